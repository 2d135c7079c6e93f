#pragma once
// Folder preparation and zip extraction of the downloader, over the one extractor and its
// confinement rule (foundation/ZipExtractor.h).
//
// A name handed to the downloader or read from a zip is only ever placed inside its folder:
// absolute names, names that climb out through ".." and places that resolve outside through
// symbolic links are refused. A file standing where a download or an unpacked entry needs a
// folder is deleted when it lies inside the storage (or unpack) folder; elsewhere it is kept
// and the operation fails.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace KivDownload {

// `root` joined with the relative `name` (backslashes read as "/"), or nullopt when `name` is
// empty, absolute, or would lead outside `root` (KivZip::ConfinedPath).
std::optional<std::string> JoinInside(const std::string& root, const std::string& name);

// Makes sure a folder exists at `path`, creating every missing level. False when something
// that is not a folder is in the way or the folder cannot be created.
bool EnsureFolder(const std::string& path);
// Makes sure the folder part of the file path `path` exists.
bool EnsureFileFolder(const std::string& path);
// The same for a path inside `root`: a file standing inside `root` where a folder must be is
// deleted first.
bool EnsureFileFolder(const std::string& path, const std::string& root);

// Threads an unpack writes its files on: the CPUs the process may run on (its affinity mask),
// at most kMaxUnpackThreads.
constexpr int kMaxUnpackThreads = 8;
int UnpackThreads();

// Extracts `zipFile` into `folder`, whole or not at all (KivZip::ExtractOptions::wholeOrNothing):
// every entry is written on UnpackThreads() threads, each with its own reader of the zip, to a
// temporary file inside `folder` and checked, and only when every entry was written are they
// put in place; a failed or cancelled unpack leaves what `folder` holds as it was (the folder
// itself is created when missing). What stands in an entry's way inside `folder` (a file where
// a folder goes, a folder where a file goes) is replaced. Progress counts entries (folders
// included): after each entry starts, done / total, from the unpacking threads one call at a
// time. Stops with false when `cancel` becomes true (checked between entries and blocks, and
// between two files while they are put in place: those placed stay, and as the versions are not
// written, the next start applies the patch again). `logErrors` writes the reason of a failure
// to the error log.
bool UnZipInto(const std::string& zipFile, const std::string& folder, const std::function<void(float)>& progress,
               const std::atomic<bool>* cancel, bool logErrors);
// Moves what `staging` holds into `dest`, folders first. Stops with
// false between two files once `cancel` is true: what was moved stays, the rest stays staged
// (a quit while a patch is placed; the versions are not written, so the next start applies
// the patch again).
bool MoveIntoPlace(const std::string& staging, const std::string& dest, const std::atomic<bool>* cancel, bool logErrors,
                   const std::string& zipFile);

}  // namespace KivDownload

namespace KivCommon::HTTP::Utils {

class HttpUtils {
 public:
  // A folder at `path` with every missing level above it; backslashes read as "/". Nothing
  // happens when the folder exists. False when a file stands in the way: with no storage
  // folder to confine it, it is kept.
  static bool RecursionCreateFolder(const std::string& path);
  // The folder part of a file path (the text before the last "/" once backslashes are read as
  // "/"; the whole path when there is no "/"), made with RecursionCreateFolder.
  static bool CheckFileSavePath(const std::string& path);
};

class UncompressUtils {
 public:
  // Extracts a zip into a folder, whole or not at all (UnZipInto); false when the zip is missing
  // or unreadable, an entry would leave the folder, or a write fails (the reason goes to the
  // error log).
  static bool UnZip(const std::string& FileToUpZip, const std::string& ZipedFolder,
                    const std::function<void(float)>& processHandler);
};

}  // namespace KivCommon::HTTP::Utils
