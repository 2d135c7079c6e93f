/*
 * Routes log messages to the engine's debug output, to listeners and to an upload thread, and
 * keeps unsent entries in a cache file between runs. Initialize creates the single instance and
 * hooks LogCallback into engine::Debug; that callback queues errors and exceptions with
 * MurLogThread and then tells the listeners. On capturing platforms Initialize also starts the
 * upload thread and queues what the last run saved. Release is the closing step: it stops the
 * thread and writes what is still pending to the cache file. WirteFile stands apart and appends a
 * timed line to a file in the log folder.
 */
#include "foundation/MurLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "foundation/MurLogThread.h"
#include "foundation/ZipExtractor.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"

namespace KivUtils {

// Null until Initialize and again after Reset; GetLogPlugin hands out this pointer without
// ownership.
std::unique_ptr<MurLog> MurLog::_instance;

namespace {

std::function<std::string()>& LogPathProvider() {
  static std::function<std::string()> provider;
  return provider;
}

// Platforms where Initialize starts the upload thread and reads the cache file; elsewhere the file
// is left untouched at start.
bool CapturesOn(engine::Platform p) {
  return p == engine::Platform::Android || p == engine::Platform::IPhone || p == engine::Platform::WindowsPlayer;
}

// "yyyy-MM-dd HH:mm:ss" of the device's local wall clock.
std::string LocalTimeText() {
  using namespace std::chrono;
  // The clock value is already local time, so it is split as if it were UTC, with no zone
  // conversion. Flooring keeps the parts right: 86399999 ms gives 1970-01-01 23:59:59.
  const int64_t ms = engine::Clock::Instance().LocalWallClockMs();
  const sys_time<milliseconds> t{milliseconds(ms)};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<seconds>(t - day)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

bool IsDriveRooted(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsRooted(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

// True when the relative name stays inside its folder and names something in it.
bool StaysInside(const std::string& path) {
  // `depth` counts the folders entered so far and `named` tells whether the last step was a name
  // and not "..". So "a/../b" passes, "../a" fails at depth -1, and "a/b/.." fails because it ends
  // on a folder reached by going up.
  int depth = 0;
  bool named = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    if (part == "..") {
      if (--depth < 0) return false;
      named = false;
    } else if (!part.empty() && part != ".") {
      ++depth;
      named = true;
    }
    start = end + 1;
  }
  return named && depth > 0;
}

}  // namespace

MurLog::~MurLog() {
  // The hooked lambda holds a raw pointer to this object, so the hook must go before the object
  // does. An id of 0 means no hook was added.
  if (hookId_ != 0) engine::Debug::RemoveLogHandler(hookId_);
}

void MurLog::Initialize(const std::string& url, const std::string& appTag, const std::string& version, bool isDevelop,
                        int32_t logLevel, const std::string& logFile) {
  // A second call changes nothing, not even the level or the cache file, until Reset has run.
  if (_instance) return;
  _instance.reset(new MurLog());
  MurLog* log = _instance.get();
  log->_logFile = logFile;
  log->_LogLevel = logLevel;
  log->_isDevelop = isDevelop;
  // Hooked only after the fields are set, since a message may arrive as soon as the handler is in
  // place.
  log->hookId_ =
      engine::Debug::AddLogHandler([log](const std::string& condition, const std::string& stackTrace,
                                         engine::LogType type) { log->LogCallback(condition, stackTrace, type); });
  if (CapturesOn(engine::Application::platform())) {
    // The thread must be initialised before _UpLoadCache, which hands it the saved entries.
    MurLogThread::Initialize(isDevelop ? kDevelopInterval : kReleaseInterval, url, appTag, version);
    log->_UpLoadCache();
  }
}

ILog* MurLog::GetLogPlugin() { return _instance.get(); }

void MurLog::ReSetInfo(const std::string& appTag, const std::string& version) {
  MurLogThread::ReSetInfo(appTag, version);
}

void MurLog::SetLogPathProvider(std::function<std::string()> provider) { LogPathProvider() = std::move(provider); }

std::string MurLog::LogPath() {
  const auto& provider = LogPathProvider();
  // Without a provider, or after an empty one is set, the persistent data folder is used.
  return provider ? provider() : engine::Application::persistentDataPath();
}

// Drops the instance, and with it the debug hook and the listeners, so that Initialize can run
// again. Unlike Release, it does not call _SaveToCache.
void MurLog::Reset() {
  MurLogThread::Release();
  _instance.reset();
}

std::string MurLog::Obj2String(const LogValues& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    // The separator goes between values only, and an empty value still keeps its place.
    if (i > 0) out += kSeparator;
    out += values[i].text();
  }
  return out;
}

void MurLog::LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
  if (type == engine::LogType::Error || type == engine::LogType::Exception) {
    MurLogThread::AddExcption(condition, stackTrace);
  }
  // A copy, so that a listener may add or remove listeners while it runs.
  const std::vector<LogListener> listeners = handler;
  try {
    for (const auto& l : listeners) (*l)(condition, stackTrace, type);
  } catch (...) {
    // A failing listener ends this message's broadcast; the logger goes on.
  }
}

void MurLog::_UpLoadLogs(const std::vector<std::string>& logs) { MurLogThread::UpLoadLogs(logs); }

// The same listener may be registered twice and is then called twice for each message.
void MurLog::RegisterLogListener(const LogListener& listener) {
  if (listener == nullptr || !*listener) return;
  handler.push_back(listener);
}

void MurLog::RemoveLogListener(const LogListener& listener) {
  if (listener == nullptr) return;
  // Searches from the newest registration and removes just one: taking A out of [A, B, A] leaves
  // [A, B]. A listener removed during a broadcast can still receive that message, because
  // LogCallback walks a copy.
  for (auto it = handler.rbegin(); it != handler.rend(); ++it) {
    if (*it == listener) {
      // erase needs a forward iterator, and the base of a reverse iterator lies one element
      // further on, hence the std::next.
      handler.erase(std::next(it).base());
      return;
    }
  }
}

void MurLog::Log(const LogValues& values) {
  // Tested before the values are joined, so a suppressed message costs no string building.
  if (!_CanOutPut(LogLevel::Log)) return;
  std::string msg = Obj2String(values);
  engine::Debug::Log(msg);
  MurLogLocal::writeLog(msg);
}

void MurLog::LogWarnning(const LogValues& values) {
  if (!_CanOutPut(LogLevel::Warning)) return;
  engine::Debug::LogWarning(Obj2String(values));
}

void MurLog::LogError(const LogValues& values) {
  if (!_CanOutPut(LogLevel::Error)) return;
  engine::Debug::LogError(Obj2String(values));
}

void MurLog::WirteFile(const std::string& absPath, const std::string& context) {
  // A rooted name is taken as it is and a relative one under the log folder; either must lie
  // inside the log folder once symbolic links are resolved.
  const std::string folder = LogPath();
  std::optional<std::string> inside;
  // Must be tested first: "C:\x" does not start with a slash and would otherwise be taken for a
  // relative name. Such names are refused.
  if (IsDriveRooted(absPath)) {
    inside = std::nullopt;
  } else if (IsRooted(absPath)) {
    std::string rooted = absPath;
    std::replace(rooted.begin(), rooted.end(), '\\', '/');
    // The second test refuses the log folder itself, leaving only paths strictly below it.
    if (KivZip::LiesInside(folder, rooted) && !KivZip::LiesInside(rooted, folder)) inside = rooted;
  } else if (StaysInside(absPath)) {
    inside = KivZip::ConfinedPath(folder, absPath);
  }
  if (!inside) throw std::invalid_argument("WirteFile: the file name must stay inside the log folder: " + absPath);
  const std::string& path = *inside;
  std::string line = LocalTimeText() + "[Info]:" + context + KivCommon::Utils::FileUtilsCommon::LineEnd();
  // O_APPEND puts each write at the current end of the file. A missing file is created, but a
  // missing folder makes the open fail and throw.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("WirteFile: cannot open " + path + ": " + std::strerror(errno));
  const char* p = line.data();
  size_t left = line.size();
  // write may accept only part of the line, so the loop continues from where it stopped; a call
  // interrupted by a signal is simply repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      throw std::runtime_error("WirteFile: cannot write " + path + ": " + std::strerror(err));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

void MurLog::Release() {
  // The thread ends first, so that a batch whose post quit cut short is saved with the rest.
  MurLogThread::StopThread();
  // The pending entries are fetched from MurLogThread, so this has to happen before its Release.
  // The MurLog instance and its debug hook stay in place.
  _SaveToCache();
  MurLogThread::Release();
}

// Reads the layout written by _SaveToCache: an int32 count, then that many UTF strings. It is all
// or nothing: if the count says 3 and the third string cannot be read, the two already read are
// dropped as well.
void MurLog::_UpLoadCache() {
  using KivCommon::Utils::FileUtils;
  if (_logFile.empty() || !FileUtils::IsFileExists(_logFile)) return;
  std::vector<std::string> entries;
  bool whole = false;
  try {
    auto bytes = FileUtils::LoadByteFile(_logFile);
    if (bytes && !bytes->empty()) {
      KivCommon::Utils::ByteArray buf(std::move(*bytes));
      int32_t count = buf.ReadInt();
      // A negative count leaves `whole` false, so the file is treated as unreadable.
      if (count >= 0) {
        for (int32_t i = 0; i < count; ++i) entries.push_back(buf.ReadUTFString());
        whole = true;
      }
    }
  } catch (const std::exception&) {
    whole = false;  // shorter than its count or a length says: nothing from it is queued
  }
  try {
    // The file is deleted whether or not it could be read, so a damaged one is not tried at every
    // start. From here the entries exist only in memory until they are uploaded or saved again.
    FileUtils::DelFile(_logFile);
  } catch (const std::exception&) {
  }
  if (whole) _UpLoadLogs(entries);
}

void MurLog::_SaveToCache() {
  using KivCommon::Utils::FileUtils;
  if (_logFile.empty()) return;
  auto pending = MurLogThread::GetExcption();
  // With nothing pending no file is written, not even one with a count of 0.
  if (!pending || pending->empty()) return;
  try {
    // The new file replaces any old one in a single rename.
    KivCommon::Utils::ByteArray buf;
    // The count must come first and match the strings that follow, because _UpLoadCache reads
    // exactly that many; change both methods together.
    buf.WriteInt(static_cast<int32_t>(pending->size()));
    for (const auto& e : *pending) buf.WriteUTF(e);
    FileUtils::WriteAllBytes(_logFile, buf.View());
  } catch (const std::exception&) {
    // The entries are lost; quit goes on.
  }
}

}  // namespace KivUtils
