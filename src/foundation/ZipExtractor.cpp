#include "foundation/ZipExtractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef MJ_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "foundation/FileUtils.h"
#include "foundation/ZipEntries.h"
#include "platform/engine/Debug.h"

namespace KivZip {
namespace {

namespace fs = std::filesystem;
using KivCommon::Utils::FileUtilsCommon;

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool IsAbsoluteName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  // A drive letter ("C:") names another root.
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// The folded parts of a relative name ("." and empty parts dropped, ".." taking the previous
// part away); nullopt when ".." would climb above the start.
std::optional<std::string> FoldRelative(const std::string& rel) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string_view part(rel.data() + start, end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::string JoinRoot(const std::string& root, const std::string& rel) {
  std::string base = Slashes(root);
  if (base.empty()) return rel.empty() ? "." : rel;
  if (rel.empty()) return base;
  if (base.back() != '/') base += '/';
  return base + rel;
}

// Where a name puts its entry under root, before the check that the place lies inside it:
// nothing for an empty name, one holding NUL, an absolute one, one climbing above root, or one
// naming root itself without being a folder ("dir/.." is root; "dir/../" names it as a folder).
struct Named {
  std::string path;
  bool isRoot = false;
};
std::optional<Named> NamedTarget(const std::string& root, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  const std::string rel = Slashes(name);
  if (IsAbsoluteName(rel)) return std::nullopt;
  auto folded = FoldRelative(rel);
  if (!folded) return std::nullopt;
  if (folded->empty() && rel.back() != '/') return std::nullopt;
  return Named{JoinRoot(root, *folded), folded->empty()};
}

bool PrefixOf(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // trailing separator of the root
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// Confines the names of one zip to one folder by the rule of ConfinedPath, with the folder
// resolved once and each folder the entries go to resolved once: an entry's place is its
// folder's place and its own name, unless a symbolic link stands at that name, which is then
// resolved in full. Meant for a plan made before anything in the folder changes.
class Confiner {
 public:
  explicit Confiner(const std::string& root) : root_(root) {
    std::error_code ec;
    canonicalRoot_ = fs::weakly_canonical(fs::path(root.empty() ? "." : Slashes(root)), ec);
    rootOk_ = !ec;
  }

  std::optional<std::string> operator()(const std::string& name) {
    auto named = NamedTarget(root_, name);
    if (!named || !Inside(named->path, named->isRoot)) return std::nullopt;
    return std::move(named->path);
  }

 private:
  bool Inside(const std::string& target, bool isRoot) {
    if (!rootOk_) return false;
    if (isRoot) return Resolves(target);
    std::error_code ec;
    const auto st = fs::symlink_status(target, ec);
    const auto slash = target.rfind('/');
    if (ec || fs::is_symlink(st) || slash == std::string::npos || slash == 0) return Resolves(target);
    const std::string parent = target.substr(0, slash);
    auto it = parents_.find(parent);
    if (it == parents_.end()) it = parents_.emplace(parent, Resolves(parent)).first;
    return it->second;
  }

  bool Resolves(const std::string& path) const {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(Slashes(path)), ec);
    return !ec && PrefixOf(canonicalRoot_, p);
  }

  std::string root_;
  fs::path canonicalRoot_;
  bool rootOk_ = false;
  std::unordered_map<std::string, bool> parents_;  // folder -> lies inside the root
};

bool Cancelled(const ExtractOptions& o) { return o.cancel && o.cancel->load(std::memory_order_relaxed); }

// The progress counters of one extraction. With several threads the callbacks run under the
// lock, so the caller sees them one at a time and in increasing order.
struct Progress {
  const ExtractOptions& o;
  std::mutex* lock = nullptr;
  int64_t entriesDone = 0, entriesTotal = 0;
  uint64_t bytesDone = 0, bytesTotal = 0;

  void Entry() {
    std::unique_lock<std::mutex> l;
    if (lock) l = std::unique_lock<std::mutex>(*lock);
    ++entriesDone;
    if (o.onEntry) o.onEntry(entriesDone, entriesTotal);
  }
  void Bytes(uint64_t n) {
    if (!o.onBytes) return;
    std::unique_lock<std::mutex> l;
    if (lock) l = std::unique_lock<std::mutex>(*lock);
    bytesDone += n;
    o.onBytes(bytesDone, bytesTotal);
  }
};

struct Failure {
  ExtractStatus status;
  std::string why;
};

// Moves an existing file to a fresh name beside it, never over another file (a rename over an
// existing file is what makes ext4 flush). Answers the new name, or "" when it stayed put.
std::string MoveAside(const std::string& target) {
  static std::atomic<uint64_t> counter{0};
  const fs::path at(target);
  const std::string folder = at.has_parent_path() ? at.parent_path().string() + "/" : std::string();
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string aside = folder + ".~old-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) break;
  }
  return {};
}

// What one thread needs to write entries: its copy buffer and, with libdeflate, the buffers and
// decompressor for entries inflated in one piece.
struct Scratch {
  explicit Scratch(size_t chunk) : buffer(chunk ? chunk : 2048) {}
  ~Scratch() {
#ifdef MJ_HAVE_LIBDEFLATE
    if (inflater) libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(inflater));
#endif
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::vector<char> buffer;
  std::vector<unsigned char> in;
  std::unique_ptr<unsigned char[]> out;  // not cleared between entries: it is written whole first
  size_t outSize = 0;
  void* inflater = nullptr;
};

// Entries whose data, compressed and not, are both at most this long are inflated in one piece
// (libdeflate), which is quicker than zlib's stream; each thread keeps two buffers of at most
// this size.
constexpr uint64_t kWholeEntryBytes = 1 << 20;

// Inflates the reader's current entry in one piece into `out`, then writes it in chunks as the
// stream would. False when the entry does not qualify (the caller streams it); `failure` is then
// untouched.
bool InflateWhole(detail::ZipReader& zip, FILE* out, const std::string& target, const ExtractOptions& o,
                  Scratch& scratch, Progress& progress, const std::atomic<bool>* stop,
                  std::optional<Failure>& failure) {
#ifdef MJ_HAVE_LIBDEFLATE
  const uint64_t packed = zip.compressedSize(), size = zip.uncompressedSize();
  if (zip.method() != 8 || size == 0 || size > kWholeEntryBytes || packed > kWholeEntryBytes || o.pauseMsPerChunk > 0 ||
      !o.checkDeclaredSize) {
    return false;
  }
  const std::string& name = zip.name();
  auto damaged = [&] { return Failure{ExtractStatus::Failed, "cannot extract entry " + name}; };
  if (!scratch.inflater) scratch.inflater = libdeflate_alloc_decompressor();
  if (!scratch.inflater || !zip.ReadStored(scratch.in)) {
    failure = damaged();
    return true;
  }
  if (scratch.outSize < size) {
    scratch.out.reset(new unsigned char[size]);
    scratch.outSize = size;
  }
  size_t actual = 0;
  // The declared size must be the data's: a shorter stream ends early, a longer one finds no room.
  if (libdeflate_deflate_decompress(static_cast<libdeflate_decompressor*>(scratch.inflater), scratch.in.data(), packed,
                                    scratch.out.get(), size, &actual) != LIBDEFLATE_SUCCESS ||
      actual != size || libdeflate_crc32(0, scratch.out.get(), size) != zip.crc()) {
    failure = damaged();
    return true;
  }
  const size_t chunk = scratch.buffer.size();
  for (size_t at = 0; at < size; at += chunk) {
    if (Cancelled(o) || (stop && stop->load(std::memory_order_relaxed))) {
      failure = Failure{ExtractStatus::Cancelled, "cancelled"};
      return true;
    }
    const size_t n = std::min<size_t>(chunk, size - at);
    if (std::fwrite(scratch.out.get() + at, 1, n, out) != n) {
      failure = Failure{ExtractStatus::Failed, "cannot write " + target};
      return true;
    }
    progress.Bytes(n);
  }
  return true;
#else
  (void)zip, (void)out, (void)target, (void)o, (void)scratch, (void)progress, (void)stop, (void)failure;
  return false;
#endif
}

// Streams the reader's current entry into a new temporary file beside `beside` (a path in the
// folder the temporary file goes to) and checks it; `temp` names the file, which is removed
// again on failure. `target` is the entry's place, for messages. `stop`, when given, is a
// second cancel flag (the other threads of an extraction that failed).
std::optional<Failure> WriteEntry(detail::ZipReader& zip, const std::string& beside, const std::string& target,
                                  const ExtractOptions& o, Scratch& scratch, Progress& progress,
                                  const std::atomic<bool>* stop, std::string& temp) {
  const std::string& name = zip.name();
  FILE* out = nullptr;
  try {
    out = FileUtilsCommon::OpenTempBeside(beside, temp);
  } catch (const std::exception&) {
    return Failure{ExtractStatus::Failed, "cannot write " + target};
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::optional<Failure> failure;
  if (InflateWhole(zip, out, target, o, scratch, progress, stop, failure)) {
    const bool closed = std::fclose(out) == 0;
    if (!failure && !closed) failure = Failure{ExtractStatus::Failed, "cannot write " + target};
    if (failure) std::remove(temp.c_str());
    return failure;
  }
  if (!zip.Open()) {
    std::fclose(out);
    std::remove(temp.c_str());
    return Failure{ExtractStatus::Failed, "cannot extract entry " + name};
  }
  std::vector<char>& buffer = scratch.buffer;
  uint64_t written = 0;
  for (;;) {
    if (Cancelled(o) || (stop && stop->load(std::memory_order_relaxed))) {
      failure = Failure{ExtractStatus::Cancelled, "cancelled"};
      break;
    }
    const int n = zip.Read(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      failure = Failure{ExtractStatus::Failed, "cannot extract entry " + name};
      break;
    }
    if (n == 0) break;
    written += static_cast<uint64_t>(n);
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      failure = Failure{ExtractStatus::Failed, "cannot write " + target};
      break;
    }
    progress.Bytes(static_cast<uint64_t>(n));
    if (o.pauseMsPerChunk > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.pauseMsPerChunk));
  }
  const bool crcOk = zip.Close();
  const bool closed = std::fclose(out) == 0;
  if (!failure && (!crcOk || (o.checkDeclaredSize && written != zip.uncompressedSize())))
    failure = Failure{ExtractStatus::Failed, "cannot extract entry " + name};
  if (!failure && !closed) failure = Failure{ExtractStatus::Failed, "cannot write " + target};
  if (failure) std::remove(temp.c_str());
  return failure;
}

// Puts the complete, checked file `temp` at `target`: the file it replaces is moved aside, the
// new one takes its name, then the old one goes. Renaming the new file over the old one instead
// would make ext4 allocate and start writing the new file's blocks at once (its guard for
// replace-by-rename saves), which stalls an unpack of many files on a busy disk. Should the new
// file fail to take the name, the old one is put back. A folder standing at the name is not
// moved, and the rename then fails. `temp` is removed on failure.
std::optional<Failure> PlaceFile(const std::string& temp, const std::string& target) {
  std::error_code ec;
  std::string aside;
  if (fs::is_regular_file(fs::symlink_status(target, ec))) aside = MoveAside(target);
  ec.clear();
  fs::rename(temp, target, ec);
  if (ec) {
    if (!aside.empty()) {
      std::error_code back;
      fs::rename(aside, target, back);
    }
    std::remove(temp.c_str());
    return Failure{ExtractStatus::Failed, "cannot write " + target};
  }
  if (!aside.empty()) std::remove(aside.c_str());
  return std::nullopt;
}

// Streams the reader's current entry into `target` through a temporary file beside it.
std::optional<Failure> CopyEntry(detail::ZipReader& zip, const std::string& target, const ExtractOptions& o,
                                 Scratch& scratch, Progress& progress, const std::atomic<bool>* stop = nullptr) {
  std::string temp;
  if (auto f = WriteEntry(zip, target, target, o, scratch, progress, stop, temp)) return f;
  return PlaceFile(temp, target);
}

// One named entry of the zip as the extraction will handle it.
struct Planned {
  detail::ZipReader::Position at;
  std::string name, target;
  bool folder = false;
};

// The entries of the zip to extract, in zip order, each confined to `folder`; nullopt (with the
// failure) when an entry would leave the folder or the entry list is damaged. Nothing is written.
std::optional<Failure> PlanEntries(detail::ZipReader& zip, const std::string& folder, const ExtractOptions& o,
                                   std::vector<Planned>& plan) {
  Confiner confine(folder);
  try {
    for (bool more = zip.First(); more; more = zip.Next()) {
      const std::string& name = zip.name();
      if (name.empty() || (o.skipFolderEntries && detail::IsFolderEntry(name))) continue;
      const bool isFolder = detail::IsFolderEntry(name);
      if (o.stopAtEmptyEntry && !isFolder && zip.compressedSize() == 0) break;
      auto target = confine(name);
      if (!target) return Failure{ExtractStatus::Unsafe, "entry leads outside the folder: " + name};
      plan.push_back(Planned{zip.position(), name, std::move(*target), isFolder});
    }
  } catch (const std::exception&) {
    return Failure{ExtractStatus::Unreadable, "damaged entry list"};
  }
  return std::nullopt;
}

std::string ParentOf(const std::string& target) {
  const auto slash = target.rfind('/');
  return slash == std::string::npos ? std::string(".") : target.substr(0, slash);
}

// Whether the entries can be written in any order with the same outcome: no two files share a
// place and no file stands where another entry needs a folder. Zips that break this (an entry
// written twice, a file later replaced by a folder) are extracted in zip order.
bool OrderFree(const std::vector<Planned>& plan) {
  std::unordered_set<std::string> files, folders;
  for (const Planned& e : plan) {
    std::string t = e.target;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    if (e.folder) {
      folders.insert(t);
    } else if (!files.insert(t).second) {
      return false;
    }
    for (std::string up = ParentOf(t); up != "." && !up.empty(); up = ParentOf(up)) {
      if (!folders.insert(up).second) break;  // its own parents are in already
    }
  }
  for (const std::string& f : files) {
    if (folders.count(f)) return false;
  }
  return true;
}

// Runs `write(k, reader, buffer)` for every k in [0, count) on `threads` threads, each with its
// own reader of the zip, the calling thread among them. Once one call fails the others stop
// within a chunk (`stop`). Answers the failure of each k (nullopt for those that passed or did
// not run).
std::vector<std::optional<Failure>> OnThreads(
    const std::string& zipFile, const ExtractOptions& o, size_t count, int threads, std::atomic<bool>& stop,
    const std::function<std::optional<Failure>(size_t, detail::ZipReader&, Scratch&)>& write) {
  std::atomic<size_t> next{0};
  std::vector<std::optional<Failure>> failures(count);
  auto work = [&] {
    detail::ZipReader zip(zipFile);
    Scratch scratch(o.chunkSize);
    for (;;) {
      const size_t k = next.fetch_add(1);
      if (k >= count || stop.load()) return;
      std::optional<Failure> f;
      try {
        f = zip.ok() ? write(k, zip, scratch) : Failure{ExtractStatus::Unreadable, "not a readable zip archive"};
      } catch (const std::exception&) {
        f = Failure{ExtractStatus::Unreadable, "damaged entry list"};
      }
      if (f) {
        failures[k] = std::move(f);
        stop = true;
        return;
      }
    }
  };
  const int extra = std::min<int>(threads, static_cast<int>(count)) - 1;
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(std::max(extra, 0)));
  for (int t = 0; t < extra; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running (and this one) do the rest
    }
  }
  work();
  for (auto& t : pool) t.join();
  return failures;
}

// The failure that counts: the first in zip order that is not a cancel caused by another's
// failure, else the first cancel.
const Failure* FirstFailure(const std::vector<std::optional<Failure>>& failures) {
  for (const auto& f : failures) {
    if (f && f->status != ExtractStatus::Cancelled) return &*f;
  }
  for (const auto& f : failures) {
    if (f) return &*f;
  }
  return nullptr;
}

// Moves the reader to the planned entry; a failure when the entry is not where the plan saw it.
std::optional<Failure> GoToPlanned(detail::ZipReader& zip, const Planned& e) {
  if (!zip.GoTo(e.at) || zip.name() != e.name) return Failure{ExtractStatus::Unreadable, "damaged entry list"};
  return std::nullopt;
}

// Extracts the planned entries on `threads` threads straight into place. The folders are made
// first, in zip order, on the calling thread; the threads then write the files one after another.
ExtractResult RunParallel(const std::string& zipFile, const std::string& folder, const ExtractOptions& o,
                          const std::vector<Planned>& plan, Progress& progress, int threads) {
  ExtractResult result;
  std::string why;
  std::vector<size_t> files;
  for (size_t i = 0; i < plan.size(); ++i) {
    const Planned& e = plan[i];
    if (Cancelled(o)) {
      result.status = ExtractStatus::Cancelled;
      result.error = "cancelled";
      return result;
    }
    if (e.folder) progress.Entry();
    if (!MakeFolderInside(folder, e.folder ? e.target : ParentOf(e.target), o.replaceObstacles, &why)) {
      result.status = ExtractStatus::Failed;
      result.error = why;
      return result;
    }
    if (!e.folder) files.push_back(i);
  }
  std::mutex lock;
  progress.lock = &lock;
  std::atomic<bool> stop{false};
  std::vector<char> written(files.size(), 0);
  const auto failures =
      OnThreads(zipFile, o, files.size(), threads, stop, [&](size_t k, detail::ZipReader& zip, Scratch& buf) {
        const Planned& e = plan[files[k]];
        if (auto f = GoToPlanned(zip, e)) return f;
        progress.Entry();
        auto f = CopyEntry(zip, e.target, o, buf, progress, &stop);
        if (!f) written[k] = 1;
        return f;
      });
  progress.lock = nullptr;
  for (size_t k = 0; k < files.size(); ++k) {
    if (written[k]) result.files.push_back(plan[files[k]].target);
  }
  if (const Failure* first = FirstFailure(failures)) {
    result.status = first->status;
    result.error = first->why;
  }
  return result;
}

// Extracts the planned entries whole or not at all: the files are written on `threads` threads
// to temporary files in `folder` itself, and only once every one is written and checked are the
// folders made and the files put in place, in zip order, on the calling thread.
ExtractResult RunWhole(const std::string& zipFile, const std::string& folder, const ExtractOptions& o,
                       const std::vector<Planned>& plan, Progress& progress, int threads) {
  ExtractResult result;
  auto fail = [&](const Failure& f) {
    result.status = f.status;
    result.error = f.why;
    return result;
  };
  std::vector<size_t> files;
  for (size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].folder) {
      progress.Entry();
    } else {
      files.push_back(i);
    }
  }
  std::string base = Slashes(folder);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string beside = (base.empty() ? std::string(".") : base) + "/entry";
  std::vector<std::string> temps(files.size());
  auto dropTemps = [&](size_t from) {
    for (size_t k = from; k < temps.size(); ++k) {
      if (!temps[k].empty()) std::remove(temps[k].c_str());
    }
  };
  std::mutex lock;
  progress.lock = &lock;
  std::atomic<bool> stop{false};
  const auto failures =
      OnThreads(zipFile, o, files.size(), threads, stop, [&](size_t k, detail::ZipReader& zip, Scratch& buf) {
        const Planned& e = plan[files[k]];
        if (auto f = GoToPlanned(zip, e)) return f;
        progress.Entry();
        std::string temp;
        auto f = WriteEntry(zip, beside, e.target, o, buf, progress, &stop, temp);
        if (!f) temps[k] = std::move(temp);
        return f;
      });
  progress.lock = nullptr;
  if (const Failure* first = FirstFailure(failures)) {
    dropTemps(0);
    return fail(*first);
  }
  // Every entry is written: from here on the folder changes, entry by entry in zip order.
  std::string why;
  size_t k = 0;
  for (size_t i = 0; i < plan.size(); ++i) {
    const Planned& e = plan[i];
    if (Cancelled(o)) {
      dropTemps(k);
      return fail(Failure{ExtractStatus::Cancelled, "cancelled"});
    }
    if (!MakeFolderInside(folder, e.folder ? e.target : ParentOf(e.target), o.replaceObstacles, &why)) {
      dropTemps(k);
      return fail(Failure{ExtractStatus::Failed, why});
    }
    if (e.folder) continue;
    std::error_code ec;
    if (o.replaceObstacles && fs::is_directory(fs::symlink_status(e.target, ec))) fs::remove_all(e.target, ec);
    auto f = PlaceFile(temps[k], e.target);
    ++k;
    if (f) {
      dropTemps(k);
      return fail(*f);
    }
    result.files.push_back(e.target);
  }
  return result;
}

ExtractResult Run(const std::string& zipFile, const std::string& folder, const ExtractOptions& o) {
  ExtractResult result;
  auto fail = [&](ExtractStatus status, std::string why) {
    result.status = status;
    result.error = std::move(why);
    return result;
  };
  std::error_code ec;
  if (!fs::is_regular_file(zipFile, ec)) return fail(ExtractStatus::Missing, "no zip at " + zipFile);
  std::string why;
  if (!MakeFolderInside(folder, folder, false, &why)) return fail(ExtractStatus::Failed, why);

  detail::ZipReader zip(zipFile);
  if (!zip.ok()) return fail(ExtractStatus::Unreadable, "not a readable zip archive");
  auto counts = [&](const std::string& name) {
    return !name.empty() && !(o.skipFolderEntries && detail::IsFolderEntry(name));
  };
  Progress progress{o};
  try {
    if (o.onEntry || o.onBytes) {
      for (bool more = zip.First(); more; more = zip.Next()) {
        if (!counts(zip.name())) continue;
        ++progress.entriesTotal;
        progress.bytesTotal += zip.uncompressedSize();
      }
    }
  } catch (const std::exception&) {
    return fail(ExtractStatus::Unreadable, "damaged entry list");
  }

  if (o.wholeOrNothing || o.threads > 1) {
    std::vector<Planned> plan;
    if (auto f = PlanEntries(zip, folder, o, plan)) return fail(f->status, f->why);
    const int threads = std::max(o.threads, 1);
    if (o.wholeOrNothing) return RunWhole(zipFile, folder, o, plan, progress, threads);
    if (OrderFree(plan)) return RunParallel(zipFile, folder, o, plan, progress, threads);
  }

  Scratch scratch(o.chunkSize);
  bool more = false;
  try {
    more = zip.First();
  } catch (const std::exception&) {
    return fail(ExtractStatus::Unreadable, "damaged entry list");
  }
  while (more) {
    if (Cancelled(o)) return fail(ExtractStatus::Cancelled, "cancelled");
    const std::string name = zip.name();
    if (counts(name)) {
      const bool isFolder = detail::IsFolderEntry(name);
      if (o.stopAtEmptyEntry && !isFolder && zip.compressedSize() == 0) break;
      progress.Entry();
      const auto target = ConfinedPath(folder, name);
      if (!target) return fail(ExtractStatus::Unsafe, "entry leads outside the folder: " + name);
      if (isFolder) {
        if (!MakeFolderInside(folder, *target, o.replaceObstacles, &why)) return fail(ExtractStatus::Failed, why);
      } else {
        if (!MakeFolderInside(folder, ParentOf(*target), o.replaceObstacles, &why))
          return fail(ExtractStatus::Failed, why);
        if (auto f = CopyEntry(zip, *target, o, scratch, progress)) return fail(f->status, f->why);
        result.files.push_back(*target);
      }
    }
    try {
      more = zip.Next();
    } catch (const std::exception&) {
      return fail(ExtractStatus::Unreadable, "damaged entry list");
    }
  }
  return result;
}

}  // namespace

std::optional<std::string> ConfinedPath(const std::string& root, const std::string& name) {
  auto named = NamedTarget(root, name);
  if (!named || !LiesInside(root, named->path)) return std::nullopt;
  return std::move(named->path);
}

bool LiesInside(const std::string& root, const std::string& path) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(fs::path(root.empty() ? "." : Slashes(root)), ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(fs::path(path.empty() ? "." : Slashes(path)), ec);
  if (ec) return false;
  return PrefixOf(r, p);
}

bool MakeFolderInside(const std::string& root, const std::string& folder, bool replaceObstacles, std::string* why) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  std::string base = Slashes(root);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base.empty()) base = ".";
  if (!fs::is_directory(base, ec)) {
    fs::create_directories(base, ec);
    if (ec || !fs::is_directory(base, ec)) return fail("cannot create the folder " + root);
  }
  std::string target = Slashes(folder);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  std::string rel;
  if (target == base || target == ".") {
    return true;
  } else if (target.size() > base.size() && target.compare(0, base.size(), base) == 0 && target[base.size()] == '/') {
    rel = target.substr(base.size() + 1);
  } else if (base == "." && !target.empty() && target[0] != '/') {
    rel = target;
  } else {
    return fail("the folder " + folder + " is not inside " + root);
  }
  // Level by level below the root, so that what stands in the way is known to lie inside it.
  std::string at = base;
  size_t start = 0;
  while (start < rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    at = at == "." ? part : at + "/" + part;
    if (fs::is_directory(at, ec)) {
      if (!LiesInside(root, at)) return fail("the folder " + at + " leads outside " + root);
      continue;
    }
    const auto st = fs::symlink_status(at, ec);
    if (fs::exists(st) || fs::is_symlink(st)) {
      if (!replaceObstacles) return fail("a file stands where the folder " + at + " must be");
      if (!LiesInside(root, fs::path(at).parent_path().string()))
        return fail("the folder " + at + " leads outside " + root);
      fs::remove(at, ec);
      if (ec) return fail("cannot delete the file standing where the folder " + at + " must be");
    }
    fs::create_directory(at, ec);
    if (ec && !fs::is_directory(at, ec)) return fail("cannot create the folder " + at);
  }
  return true;
}

ExtractResult ExtractZip(const std::string& zipFile, const std::string& folder, const ExtractOptions& options) {
  ExtractResult result;
  try {
    result = Run(zipFile, folder, options);
  } catch (const std::exception& e) {
    result.status = ExtractStatus::Failed;
    result.error = e.what();
  }
  if (options.logErrors && !result.ok() && result.status != ExtractStatus::Missing &&
      result.status != ExtractStatus::Cancelled) {
    engine::Debug::LogError("UnZip " + zipFile + " failed: " + result.error);
  }
  return result;
}

}  // namespace KivZip
