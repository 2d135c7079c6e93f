#pragma once
// The one zip extractor of the system and its path-confinement rule. Every routine that
// unpacks a zip into a folder (the first-run install, the patch packages of both downloaders,
// the build-time ZipClass::UnZip) runs ExtractZip with the options it needs.
//
// Confinement: a name read from outside (a zip entry, a download name, a log file name) is
// only ever placed inside its folder. Backslashes are read as "/". A name that is absolute
// ("/x", "\x", "C:x"), that climbs above the folder through "..", or whose place resolves
// outside the folder through symbolic links that already exist is refused. Each file is written
// to a temporary file beside its target, checked, and only then put in the target's place, so
// a link standing at the target's name is replaced, never written through.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KivZip {

// `root` joined with the relative `name`, with "." and ".." parts folded, or nullopt when the
// name is refused (see above). A name that folds to nothing gives nullopt unless it names a
// folder (ends in "/" or "\"); then it is the root itself.
std::optional<std::string> ConfinedPath(const std::string& root, const std::string& name);

// True when `path` lies inside `root` (or is `root`) once the symbolic links that exist along
// both are resolved. Neither needs to exist.
bool LiesInside(const std::string& root, const std::string& path);

// Makes the folder `folder`, which lies inside `root` (as ConfinedPath gives it), with every
// missing level. Something that is not a folder standing where a level must be is deleted
// when `replaceObstacles` is set and it lies inside `root`; otherwise the call fails. `root`
// itself is created when missing, never replaced. False with the reason in `why` on failure.
bool MakeFolderInside(const std::string& root, const std::string& folder, bool replaceObstacles,
                      std::string* why = nullptr);

struct ExtractOptions {
  // Bytes read and written per step.
  size_t chunkSize = 2048;
  // Pause after each chunk (the first-run install leaves the device room to draw its frames).
  int pauseMsPerChunk = 0;
  // Checked before each entry and between chunks: once true, the extraction stops, removes the
  // temporary file of the entry in hand and writes nothing more.
  const std::atomic<bool>* cancel = nullptr;
  // Called as each named entry starts, with the entries started so far and the number of named
  // entries (folders included), counted in a first pass.
  std::function<void(int64_t done, int64_t total)> onEntry;
  // Called after each chunk with the bytes written over all entries and the sum of the sizes the
  // entries declare.
  std::function<void(uint64_t done, uint64_t total)> onBytes;
  // A file standing inside the folder where an entry needs a folder is deleted; otherwise the
  // extraction fails and keeps it.
  bool replaceObstacles = false;
  // The reason of a failure goes to the engine's error log ("UnZip <zip> failed: <reason>").
  bool logErrors = false;
  // An entry whose data is not exactly as long as the size it declares fails (the reader checks
  // the CRC only once the declared size has been read in full, so short data would otherwise
  // pass as a shorter file).
  bool checkDeclaredSize = true;
  // Folder entries are passed over: no folder is made and they are not counted.
  bool skipFolderEntries = false;
  // The extraction ends (successfully) at the first file entry whose compressed size is 0.
  bool stopAtEmptyEntry = false;
  // Threads that write the files, each with its own reader of the zip (1: this thread alone,
  // in zip order). With more, every entry is checked against the folder before anything is
  // written, the folders are made first, and the files are then written in no fixed order;
  // onEntry and onBytes are called from those threads, one call at a time, with counts that
  // only grow. A zip whose outcome depends on the order (a name given twice, a file where
  // another entry needs a folder) is extracted in zip order.
  int threads = 1;
  // Whole or not at all: every entry is checked against the folder and written, on `threads`
  // threads, to a temporary file in the folder itself (the folder is created when missing)
  // before anything in it changes; only then are the entries' folders made and the files put
  // in place, in zip order (what stands in their way replaced as replaceObstacles says). A
  // failure or cancel before that point leaves the folder's contents as they were; a cancel
  // while the files are put in place stops between two files and keeps those placed.
  bool wholeOrNothing = false;
};

enum class ExtractStatus {
  Ok,
  Missing,     // no zip file at the path
  Unreadable,  // not a zip, or a damaged entry list
  Unsafe,      // an entry would land outside the folder; nothing of it was written
  Cancelled,
  Failed,  // a folder could not be made, an entry's data is damaged, or a write failed
};

struct ExtractResult {
  ExtractStatus status = ExtractStatus::Ok;
  std::string error;               // the reason, for every status but Ok
  std::vector<std::string> files;  // the files written, in zip order
  bool ok() const { return status == ExtractStatus::Ok; }
};

// Extracts `zipFile` into `folder` (created when missing), entry by entry in zip order (or on
// several threads, see ExtractOptions::threads). Entries written before a failure stay; the
// entry that fails leaves no partial file and keeps the file it would have replaced. Never
// throws.
ExtractResult ExtractZip(const std::string& zipFile, const std::string& folder, const ExtractOptions& options = {});

}  // namespace KivZip
