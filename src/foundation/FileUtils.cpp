/*
 * Collects helpers for reading, writing, listing, copying and deleting files, and for taking paths
 * apart as plain strings. Saves build their whole content in memory and pass it to
 * WriteFileAtomic, which fills a temporary file beside the target and renames it into place. Tree
 * operations recurse over List, whose sorted output fixes their order. Name helpers use cached
 * PCRE2 patterns or a hand-written scan. The pattern cache and the temporary-name counter are the
 * only state kept here, and both can be used from several threads.
 */
#include "foundation/FileUtils.h"

// Must come before pcre2.h: it maps the generic pcre2_ names to the 8-bit functions, which fit the
// bytes of std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fcntl.h>
#include <pcre2.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "foundation/Utf8Codec.h"
#include "platform/engine/Application.h"

namespace KivCommon::Utils {
namespace {

namespace fs = std::filesystem;

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The length test keeps the subtraction from wrapping around. An empty suffix matches every
// string.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Inserted text is not searched again, so replacing "a" by "aa" in "a/b/a" ends with "aa/b/aa". An
// empty search text is refused because it would be found at every position without moving forward.
std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) throw std::invalid_argument("FileUtils: the text to replace is empty");
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t j = s.find(from, i);
    if (j == std::string::npos) break;
    out.append(s, i, j - i);
    out += to;
    i = j + from.size();
  }
  out.append(s, i, std::string::npos);
  return out;
}

// A child of a listed folder, named as the platform lists it.
std::string ChildPath(const std::string& dir, const std::string& name) {
  // An empty folder gives the bare name; a slash in front would turn it into a path from the root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Direct children of a folder, files or folders, sorted by name so listings are repeatable.
std::vector<std::string> List(const std::string& dir, bool folders) {
  std::vector<std::string> names;
  // The iterator throws when the folder is missing or unreadable, so callers that want a soft
  // answer test IsDirectoryExists first.
  for (const auto& e : fs::directory_iterator(dir)) {
    std::error_code ec;
    bool isDir = e.is_directory(ec);
    // Links are followed: a link to a folder is listed as a folder, and a broken link appears in
    // neither listing.
    if (folders ? isDir : (!isDir && e.exists(ec))) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& n : names) out.push_back(ChildPath(dir, n));
  return out;
}

std::string NameOf(const std::string& path) {
  // Trailing separators go first, so "a/b/" gives "b".
  auto p = path;
  while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  auto k = p.find_last_of("/\\");
  return k == std::string::npos ? p : p.substr(k + 1);
}

// The extension is compared without its dot and with case. A path for which GetExName finds
// nothing counts as different, so the "except" listings keep it.
bool ExtensionDiffers(const std::string& file, std::string_view exName) {
  auto ex = FileUtilsCommon::GetExName(file);
  return !ex || *ex != exName;
}

// PCRE2 patterns are compiled once and shared; matching uses a per-call match block.
struct CompiledPattern {
  // Owned by this object. Instances are shared by pointer and not copied, since a copy would free
  // the code twice.
  pcre2_code* code = nullptr;
  ~CompiledPattern() {
    if (code) pcre2_code_free(code);
  }
};

// The lock covers lookup and compilation, so two threads do not compile the same pattern at once.
// A pattern that fails to compile throws and is not cached.
std::shared_ptr<CompiledPattern> Compile(const std::string& pattern) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<CompiledPattern>> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(pattern);
  if (it != cache.end()) return it->second;
  int err = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_MATCH_INVALID_UTF lets names that are not valid UTF-8 be searched; without it such a
  // subject would make the match return an error.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw std::invalid_argument("FileUtils: bad regular expression \"" + pattern +
                                "\": " + reinterpret_cast<const char*>(msg));
  }
  auto compiled = std::make_shared<CompiledPattern>();
  compiled->code = code;
  // Emptying the cache bounds its growth. A match in progress keeps its pattern alive through its
  // own shared_ptr.
  if (cache.size() > 256) cache.clear();
  cache.emplace(pattern, compiled);
  return compiled;
}

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3
// gives 0xC0.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One alternative of the extension pattern: the text after the last `sep`-free run of the
// name, that is a match of [^sep.]+$ at start i, preceded by sep, at least one non-sep
// character, and one more character that is not a line feed.
std::optional<size_t> ExtensionStart(const std::string& s, char sep, char excluded) {
  const size_t n = s.size();
  // The suffix that holds neither `excluded` nor '.' starts at `first`.
  size_t first = n;
  while (first > 0 && s[first - 1] != excluded && s[first - 1] != '.') --first;
  // Going upwards from `first` makes the first accepted start the leftmost match. In "/a/b.txt"
  // `first` is 5, k is 4 (the dot) and j is 2, leaving "b" between them, so 5 is returned.
  for (size_t i = first; i < n; ++i) {
    // A match must begin on a whole character.
    if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
    if (i == 0) continue;
    // The "any character" right before i.
    size_t k = i - 1;
    while (k > 0 && IsContinuation(static_cast<unsigned char>(s[k]))) --k;
    // A dot in the pattern does not match a line feed.
    if (s[k] == '\n') continue;
    // The nearest separator before k must leave at least one character between it and k.
    if (k == 0) continue;
    // Only the nearest separator can serve, as the run after it may not contain another. In
    // "/.txt" at i = 2, k is 1 and j is 0, so 1 > 0 rejects this start and the loop tries i = 3.
    size_t j = s.rfind(sep, k - 1);
    if (j == std::string::npos || j + 1 > k - 1) continue;
    return i;
  }
  return std::nullopt;
}

// Shared by all threads. Together with the process id it keeps temporary names apart.
std::atomic<uint64_t> g_tempCounter{0};

}  // namespace

// The error_code overload turns access errors into false instead of an exception. Folders give
// false too.
bool FileUtilsCommon::IsFileExists(const std::string& filePath) {
  std::error_code ec;
  return !filePath.empty() && fs::is_regular_file(filePath, ec);
}

bool FileUtilsCommon::IsDirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// A missing file is nullopt, but one that exists and cannot be opened or read throws.
std::optional<FileUtilsCommon::Bytes> FileUtilsCommon::LoadByteFile(const std::string& fileName) {
  if (!IsFileExists(fileName)) return std::nullopt;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("FileUtils: cannot open " + fileName);
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg reports failure as -1, which would become a huge size if cast directly.
  Bytes bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("FileUtils: cannot read " + fileName);
  return bytes;
}

// A missing file and an empty one both give "".
std::string FileUtilsCommon::LoadFile(const std::string& fileName) {
  auto bytes = LoadByteFile(fileName);
  if (!bytes) return "";
  return Utf8Codec::DecodeByBom(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

const char* FileUtilsCommon::LineEnd() {
  return engine::Application::platform() == engine::Platform::WindowsPlayer ? "\r\n" : "\n";
}

namespace {

// Creates a file of a short name of its own beside `path`, exclusively; its descriptor, or -1.
int CreateExclusiveBeside(const std::string& path, std::string& temp) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const auto slash = p.rfind('/');
  // The folder part keeps its slash. For a bare file name it is empty, and the temporary file goes
  // to the working directory, where the target is as well.
  const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  auto base36 = [](uint64_t v) {
    std::string s;
    do {
      // Digits come out lowest first and are put in front: 36 gives "0", then "10". The do loop
      // makes 0 come out as "0" and not as empty text.
      s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
      v /= 36;
    } while (v);
    return s;
  };
  const std::string pid = base36(static_cast<uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temp = folder + ".~" + pid + "-" + base36(++g_tempCounter);
    // O_EXCL makes creation fail if the name is taken, so no existing file is opened. A file
    // renamed into place keeps the mode given here, less the umask.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a taken name is worth another try. Other errors return at once with errno intact for
    // the caller's message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

// Leaves an empty, closed file behind; the caller has to rename or remove it.
std::string FileUtilsCommon::CreateTempBeside(const std::string& path) {
  std::string temp;
  const int fd = CreateExclusiveBeside(path, temp);
  if (fd < 0)
    throw std::runtime_error("FileUtils: cannot create a temporary file for " + path + ": " + std::strerror(errno));
  ::close(fd);
  return temp;
}

// On success the caller owns both the stream and the file. The mode must suit a descriptor opened
// for reading and writing.
std::FILE* FileUtilsCommon::OpenTempBeside(const std::string& path, std::string& temp, const char* mode) {
  const int fd = CreateExclusiveBeside(path, temp);
  if (fd < 0)
    throw std::runtime_error("FileUtils: cannot create a temporary file for " + path + ": " + std::strerror(errno));
  // From here the stream owns the descriptor, and fclose closes both. If fdopen fails, the
  // descriptor and the file are still ours to clean up.
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    ::close(fd);
    std::remove(temp.c_str());
    throw std::runtime_error("FileUtils: cannot create a temporary file for " + path);
  }
  return f;
}

void FileUtilsCommon::WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string temp;
  FILE* f = OpenTempBeside(path, temp);
  // A size of 0 skips fwrite, since the data pointer of an empty vector may be null.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // The call stands left of && so that it runs even after a failed write. The same order below
  // makes sure the stream is closed, and errors that show only on flushing or closing, such as a
  // full disk, are noticed.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(temp.c_str());
    throw std::runtime_error("FileUtils: cannot write " + path);
  }
  std::error_code ec;
  // The temporary file lies in the target's folder, so the rename stays within one directory and
  // replaces an old file in a single step. Readers see the old content or the new, not a part of
  // it.
  fs::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw fs::filesystem_error("FileUtils: cannot replace file", path, ec);
  }
}

void FileUtilsCommon::SaveBytesCreatingFolders(const std::string& path, const Bytes& content) {
  // A bare file name has no folder part to create.
  if (!IsFileExists(path) && Slashes(path).find('/') != std::string::npos) CheckFileSavePath(path);
  WriteFileAtomic(path, content.data(), content.size());
}

void FileUtilsCommon::SaveFile(const std::string& path, std::string_view content) {
  // Cleaned before the line end is added. One line end is appended even if the content is empty or
  // already ends with one.
  std::string text = Utf8Codec::Sanitize(content);
  text += LineEnd();
  // Without the slash test a bare "a.txt" would reach CheckFileSavePath, which would create a
  // folder of that name where the file should go.
  if (!IsFileExists(path) && Slashes(path).find('/') != std::string::npos) CheckFileSavePath(path);
  WriteFileAtomic(path, text.data(), text.size());
}

void FileUtilsCommon::ListSaveFile(const std::string& path, const Paths& list) {
  // Does not overwrite: an existing file stays as it is. The target's folder must already exist,
  // as none is created here.
  if (list.empty() || IsFileExists(path)) return;
  std::string text;
  for (const auto& line : list) {
    text += Utf8Codec::Sanitize(line);
    text += LineEnd();
  }
  WriteFileAtomic(path, text.data(), text.size());
}

void FileUtilsCommon::DelFile(const std::string& filePath) {
  if (IsFileExists(filePath)) fs::remove(filePath);
}

void FileUtilsCommon::CheckDirection(const std::string& path) {
  if (!IsDirectoryExists(path)) fs::create_directories(path);
}

void FileUtilsCommon::ClearDirection(const std::string& path) {
  // Everything below the folder is deleted, so the caller must be sure of the path.
  if (IsDirectoryExists(path)) fs::remove_all(path);
  fs::create_directories(path);
}

// A file standing where the folder goes is deleted to make room. The downloader keeps such a
// file and fails instead, so it has its own folder helper (KivDownload::EnsureFolder).
void FileUtilsCommon::RecursionCreateFolder(const std::string& path) {
  if (IsDirectoryExists(path)) return;
  std::string p = Slashes(path);
  // With a trailing slash the file test below would not recognise a file of that name.
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty()) return;
  // Only the last part of the path is cleared this way; a file standing higher up makes
  // create_directories throw.
  if (IsFileExists(p)) fs::remove(p);
  fs::create_directories(p);
}

void FileUtilsCommon::CheckFileSavePath(const std::string& path) {
  std::string p = Slashes(path);
  // "a/b/c.txt" creates "a/b". Without a slash the whole text is taken as the folder.
  auto k = p.rfind('/');
  RecursionCreateFolder(k == std::string::npos ? p : p.substr(0, k));
}

void FileUtilsCommon::CheckFilePath(const std::string& filePath) { RecursionCreateFolder(getFilePath(filePath)); }

// Returns true only when the folder itself is gone. Deletion is not undone on failure, so false
// can leave a partly emptied tree.
bool FileUtilsCommon::DeleteFiles(const std::string& path) {
  if (!IsDirectoryExists(path)) return false;
  try {
    for (const auto& f : List(path, false)) fs::remove(f);
    for (const auto& d : List(path, true)) {
      // The whole path is tested, not just the last name: below "/Boot/data" each subfolder is
      // spared. The folder given by the first caller is not tested itself.
      if (d.find('$') == std::string::npos && d.find("Boot") == std::string::npos) DeleteFiles(d);
    }
    // The folder must now be empty; a spared subfolder makes this fail.
    if (!fs::is_empty(path)) return false;
    fs::remove(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void FileUtilsCommon::CreateAssetFolder(const std::string& absFolder) {
  const std::string& data = engine::Application::dataPath();
  auto k = data.rfind('/');
  // The slash is kept: "/p/Assets" gives "/p/".
  std::string parent = k == std::string::npos ? data : data.substr(0, k + 1);
  // The folder is wiped if it exists, so absFolder has to name a folder of its own. An empty one
  // would resolve to the parent.
  ClearDirection(GetFullPath(parent, absFolder));
}

// A missing folder is nullopt, an empty one an empty list.
std::optional<FileUtilsCommon::Paths> FileUtilsCommon::GetSubFolders(const std::string& path) {
  if (!IsDirectoryExists(path)) return std::nullopt;
  return List(path, true);
}

std::optional<FileUtilsCommon::Paths> FileUtilsCommon::GetDirectoryFiles(const std::string& path,
                                                                         std::string_view exName) {
  if (!IsDirectoryExists(path)) return std::nullopt;
  return GetSubFilesExcept(path, exName);
}

std::optional<FileUtilsCommon::Paths> FileUtilsCommon::GetDirectoryFilesByEx(const std::string& path,
                                                                             std::string_view ex) {
  if (!IsDirectoryExists(path)) return std::nullopt;
  Paths out;
  for (auto& f : List(path, false)) {
    auto e = GetExName(f);
    // The match is exact and without the dot: "png" finds "/a/b.png", but ".png" and "PNG" do not.
    if (e && *e == ex) out.push_back(std::move(f));
  }
  return out;
}

FileUtilsCommon::Paths FileUtilsCommon::GetSubFilesExcept(const std::string& path, std::string_view exName) {
  // Throws where the neighbouring listings return nullopt, so they check the folder before calling
  // it.
  if (!IsDirectoryExists(path)) throw std::runtime_error("FileUtils: folder not found: " + path);
  Paths out;
  for (auto& f : List(path, false))
    if (ExtensionDiffers(f, exName)) out.push_back(std::move(f));
  return out;
}

std::optional<FileUtilsCommon::Paths> FileUtilsCommon::GetAllFilesExcept(const std::string& path,
                                                                         std::string_view exName) {
  if (!IsDirectoryExists(path)) return std::nullopt;
  Paths out = GetSubFilesExcept(path, exName);
  // A folder's own files come before those of its subfolders. A subfolder that vanishes before its
  // turn is skipped.
  for (const auto& d : List(path, true)) {
    auto sub = GetAllFilesExcept(d, exName);
    if (sub) out.insert(out.end(), sub->begin(), sub->end());
  }
  return out;
}

void FileUtilsCommon::searchAllFilesImpl(const std::string& srcPath, Paths& fileList, const Paths* include,
                                         bool lower) {
  // Subfolders come first, so the deepest files lead the list.
  for (const auto& d : List(srcPath, true)) searchAllFilesImpl(d, fileList, include, lower);
  for (const auto& f : List(srcPath, false)) {
    if (!include) {
      fileList.push_back(Slashes(f));
      continue;
    }
    // Lower case serves only the comparison; the list receives the path in its original case.
    // Suffixes are tested against the whole path.
    const std::string name = lower ? Utf8Codec::ToLower(f) : f;
    for (const auto& suffix : *include) {
      if (EndsWith(name, lower ? Utf8Codec::ToLower(suffix) : suffix)) {
        fileList.push_back(Slashes(f));
        // Stops at the first hit, so a file matching two suffixes is added once.
        break;
      }
    }
  }
}

void FileUtilsCommon::getAllFiles(const std::string& srcPath, Paths& fileList, Paths* pathList, const Paths* filter) {
  // Both listings are taken up front because the last line needs to know whether the folder was
  // empty.
  auto folders = List(srcPath, true);
  auto files = List(srcPath, false);
  for (const auto& d : folders) getAllFiles(d, fileList, pathList, filter);
  for (const auto& f : files) {
    bool skip = false;
    // The filter excludes, in contrast to the include list of searchAllFilesImpl.
    if (filter)
      for (const auto& suffix : *filter)
        if (EndsWith(f, suffix)) {
          skip = true;
          break;
        }
    if (!skip) fileList.push_back(Slashes(f));
  }
  // Only folders with no entries are reported. One whose files were all filtered out is not.
  if (pathList && folders.empty() && files.empty()) pathList->push_back(Slashes(srcPath));
}

void FileUtilsCommon::CopyFolder(const std::string& from, const std::string& to) {
  if (!IsDirectoryExists(to)) fs::create_directories(to);
  // Names are appended directly, so `to` has to end with a slash: "out" and "a" would give "outa".
  for (const auto& d : List(from, true)) CopyFolder(d + "/", to + NameOf(d) + "/");
  for (const auto& f : List(from, false)) fs::copy_file(f, to + NameOf(f), fs::copy_options::overwrite_existing);
}

void FileUtilsCommon::CutFolder(const std::string& from, const std::string& to) {
  if (!IsDirectoryExists(to)) fs::create_directories(to);
  for (const auto& d : List(from, true)) CutFolder(d + "/", to + NameOf(d) + "/");
  for (const auto& f : List(from, false)) {
    // Each file is removed only after its copy succeeded, so a failing copy throws with the source
    // file still there. The emptied source folders remain.
    fs::copy_file(f, to + NameOf(f), fs::copy_options::overwrite_existing);
    fs::remove(f);
  }
}

void FileUtilsCommon::CopyFiles(const std::string& srcPath, const std::string& dstPath, const Paths* filter) {
  // getFilePath cuts off the last part, so both paths should end with a slash: "a/src/" gives
  // "a/src", but "a/src" gives "a".
  const std::string src = getFilePath(srcPath), dst = getFilePath(dstPath);
  Paths files, folders;
  getAllFiles(src, files, &folders, filter);
  // Empty folders are made here because no file would bring them along; the others are created as
  // their files are copied. The replacement works since getAllFiles returns forward slashes, as
  // src has.
  for (const auto& d : folders) RecursionCreateFolder(ReplaceAll(d, src, dst));
  for (const auto& f : files) {
    std::string target = ReplaceAll(f, src, dst);
    RecursionCreateFolder(getFilePath(target));
    fs::copy_file(f, target, fs::copy_options::overwrite_existing);
  }
}

void FileUtilsCommon::CopyFilesToLower(const std::string& srcPath, const std::string& dstPath, const Paths* filter) {
  const std::string src = getFilePath(srcPath), dst = getFilePath(dstPath);
  Paths files, folders;
  getAllFiles(src, files, &folders, filter);
  for (const auto& d : folders) RecursionCreateFolder(dst + Utf8Codec::ToLower(ReplaceAll(d, src, "")));
  for (const auto& f : files) {
    // Only the part below src is lowered: with src "a/Src" and dst "Out", "a/Src/Sub/B.TXT"
    // becomes "Out/sub/b.txt". Names that differ only in case meet in one target, and the later
    // copy wins.
    std::string target = dst + Utf8Codec::ToLower(ReplaceAll(f, src, ""));
    RecursionCreateFolder(getFilePath(target));
    fs::copy_file(f, target, fs::copy_options::overwrite_existing);
  }
}

std::string FileUtilsCommon::GetFullPath(const std::string& root, const std::string& absPath) {
  std::string joined;
  // A path starting with a slash ignores the root: "/r" and "/x" give "/x", while "/r" and "x"
  // give "/r/x". Parts such as ".." are not resolved.
  if (root.empty() || (!absPath.empty() && absPath.front() == '/'))
    joined = absPath;
  else if (root.back() == '/' || root.back() == '\\')
    joined = root + absPath;
  else
    joined = root + "/" + absPath;
  return Slashes(joined);
}

std::string FileUtilsCommon::GetDirectoryName(const std::string& fileName) {
  auto k = fileName.rfind('/');
  // Throws without a slash, where getFilePath returns its input. Backslashes do not count as
  // separators here.
  if (k == std::string::npos) throw std::invalid_argument("FileUtils: no folder in file name \"" + fileName + "\"");
  return fileName.substr(0, k);
}

std::string FileUtilsCommon::getFilePath(const std::string& filePath) {
  std::string p = Slashes(filePath);
  auto k = p.rfind('/');
  return k == std::string::npos ? p : p.substr(0, k);
}

std::optional<std::string> FileUtilsCommon::GetFirstMatch(const std::string& str, const std::string& regexStr) {
  auto pattern = Compile(regexStr);
  // The smart pointer frees the match block on each way out.
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(pattern->code, nullptr), &pcre2_match_data_free);
  int rc = pcre2_match(pattern->code, reinterpret_cast<PCRE2_SPTR>(str.data()), str.size(), 0, 0, md.get(), nullptr);
  // Covers "no match" as well as matching errors.
  if (rc < 0) return std::nullopt;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  // An empty match counts as none, and the test keeps the length below from wrapping around.
  if (ov[1] <= ov[0]) return std::nullopt;
  return str.substr(ov[0], ov[1] - ov[0]);
}

std::optional<std::string> FileUtilsCommon::GetFileName(const std::string& str) {
  // The look-behinds need a separator: "a/b.txt" gives "b.txt", but a bare "b.txt" gives nullopt.
  return GetFirstMatch(str, "(?<=\\\\)[^\\\\]+$|(?<=/)[^/]+$");
}

// The extension pattern, (?<=\\[^\\]+.)[^\\.]+$|(?<=/[^/]+.)[^/.]+$, has variable-length
// look-behinds, which PCRE2 does not take; this finds the same leftmost match by hand.
std::optional<std::string> FileUtilsCommon::GetExName(const std::string& str) {
  auto a = ExtensionStart(str, '\\', '\\');
  auto b = ExtensionStart(str, '/', '/');
  std::optional<size_t> start = a;
  // The earlier start wins, as it would in a leftmost search over both alternatives. A path
  // without separators gives nullopt, even "b.txt". A name without a dot can still match, because
  // the "any character" may be the slash: "/a/bcd" gives "bcd".
  if (b && (!start || *b < *start)) start = b;
  if (!start) return std::nullopt;
  return str.substr(*start);
}

std::string FileUtilsCommon::RemoveExName(const std::string& str) {
  // Takes the first run of text that a dot follows: "a/b.c.txt" becomes "a/b". Dots in folder
  // names count too, so "d.x/b.txt" becomes "d". Without a match the input is returned.
  auto m = GetFirstMatch(str, "[^\\.]+(?=\\.)");
  return m ? *m : str;
}

}  // namespace KivCommon::Utils

namespace KivUtils {

// Keeps the last ten characters once all slashes are dropped: "ab/cdefghijkl" becomes
// "abcdefghijkl" and then "cdefghijkl". Fewer than ten give nullopt.
std::optional<std::string> FileUtils::GetImageName(const std::string& str) {
  std::string s;
  s.reserve(str.size());
  for (char c : str)
    if (c != '/') s.push_back(c);
  size_t count = Utf8Codec::CodePointCount(s);
  if (count <= 9) return std::nullopt;
  // Step back ten characters from the end.
  size_t i = s.size();
  // Each round moves back over one whole UTF-8 character, continuation bytes included, so the cut
  // does not split one.
  for (int n = 0; n < 10 && i > 0; ++n) {
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  }
  return s.substr(i);
}

}  // namespace KivUtils
