#pragma once
// File and folder helpers for plain files on disk: existence tests, whole-file reads and
// writes, folder creation and deletion, tree listings and copies, and name helpers.
//
// Two copies exist: KivUtils::FileUtils (the game copy) and KivCommon::Utils::FileUtils (the
// launcher copy). They share FileUtilsCommon; the game copy adds the byte overloads of
// SaveFile, SaveFileByByte and GetImageName and compares suffixes in lower case in
// searchAllFiles; the launcher copy adds WriteAllBytes and compares suffixes exactly.
//
// Missing results are std::nullopt. File-system errors are raised as exceptions
// (std::filesystem::filesystem_error or std::runtime_error) unless an operation says otherwise.
// Files are written to a temporary file beside the target and renamed over it, so a failed
// write leaves the earlier file intact.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KivCommon::Utils {

class FileUtilsCommon {
 public:
  using Bytes = std::vector<uint8_t>;
  using Paths = std::vector<std::string>;

  static bool IsFileExists(const std::string& filePath);
  static bool IsDirectoryExists(const std::string& path);
  // The whole text as UTF-8, decoded by its byte-order mark (UTF-8, UTF-16 in either order; the
  // mark dropped; invalid bytes as U+FFFD); "" when missing.
  static std::string LoadFile(const std::string& fileName);
  static std::optional<Bytes> LoadByteFile(const std::string& fileName);
  // Writes `content` and one line end as UTF-8, replacing the file; creates the folders of a
  // new file first.
  static void SaveFile(const std::string& path, std::string_view content);
  // Creates a new file with one line per text; does nothing for an empty list or an existing file.
  static void ListSaveFile(const std::string& path, const Paths& list);
  static void DelFile(const std::string& filePath);

  static void CheckDirection(const std::string& path);
  static void ClearDirection(const std::string& path);
  static void RecursionCreateFolder(const std::string& path);
  static void CheckFileSavePath(const std::string& path);
  static void CheckFilePath(const std::string& filePath);
  static bool DeleteFiles(const std::string& path);
  static void CreateAssetFolder(const std::string& absFolder);

  static std::optional<Paths> GetSubFolders(const std::string& path);
  static std::optional<Paths> GetDirectoryFiles(const std::string& path, std::string_view exName);
  static std::optional<Paths> GetDirectoryFilesByEx(const std::string& path, std::string_view ex);
  static Paths GetSubFilesExcept(const std::string& path, std::string_view exName);
  static std::optional<Paths> GetAllFilesExcept(const std::string& path, std::string_view exName);
  static void getAllFiles(const std::string& srcPath, Paths& fileList, Paths* pathList, const Paths* filter);

  static void CopyFolder(const std::string& from, const std::string& to);
  static void CutFolder(const std::string& from, const std::string& to);
  static void CopyFiles(const std::string& srcPath, const std::string& dstPath, const Paths* filter);
  static void CopyFilesToLower(const std::string& srcPath, const std::string& dstPath, const Paths* filter);

  static std::string GetFullPath(const std::string& root, const std::string& absPath);
  static std::string GetDirectoryName(const std::string& fileName);
  static std::string getFilePath(const std::string& filePath);
  // The first match of a regular expression (PCRE2, UTF mode); nullopt for none or an empty match.
  static std::optional<std::string> GetFirstMatch(const std::string& str, const std::string& regexStr);
  static std::optional<std::string> GetFileName(const std::string& str);
  static std::optional<std::string> GetExName(const std::string& str);
  static std::string RemoveExName(const std::string& str);

  // The line end that text writes use: CR LF on the Windows player, LF elsewhere.
  static const char* LineEnd();
  // Writes bytes to `path` through a temporary file and a rename.
  static void WriteFileAtomic(const std::string& path, const void* data, size_t size);
  // Creates an empty file with a short name of its own (".~" and a few letters) in the folder
  // of `path` and returns its path: the temporary file of a save that is renamed over `path`
  // when it is complete. The name does not grow with the target's name, so every name the
  // file system takes can be saved; it never names an existing file. Throws when the file
  // cannot be created.
  static std::string CreateTempBeside(const std::string& path);
  // The same, open for writing with `mode` ("wb" or "w+b"); its path goes to `temp`. Writing
  // through the handle that created the file spares the file system a truncation, which on
  // some (ext4) makes closing the file wait for its blocks to be allocated.
  static std::FILE* OpenTempBeside(const std::string& path, std::string& temp, const char* mode = "wb");

 protected:
  static void SaveBytesCreatingFolders(const std::string& path, const Bytes& content);
  static void searchAllFilesImpl(const std::string& srcPath, Paths& fileList, const Paths* include, bool lower);
};

class FileUtils : public FileUtilsCommon {
 public:
  static void WriteAllBytes(const std::string& path, const Bytes& buffs) { SaveBytesCreatingFolders(path, buffs); }
  // Appends every file of the tree (subfolders first); with `include`, only paths ending in
  // one of its suffixes (exact comparison).
  static void searchAllFiles(const std::string& srcPath, Paths& fileList, const Paths* include = nullptr) {
    searchAllFilesImpl(srcPath, fileList, include, false);
  }
};

}  // namespace KivCommon::Utils

namespace KivUtils {

class FileUtils : public KivCommon::Utils::FileUtilsCommon {
 public:
  using FileUtilsCommon::SaveFile;
  static void SaveFile(const std::string& path, const Bytes& content) { SaveBytesCreatingFolders(path, content); }
  static void SaveFileByByte(const std::string& path, const Bytes& content) { SaveBytesCreatingFolders(path, content); }
  // The cache name of a web image: the text without slashes, its last 10 characters; nullopt
  // when 9 characters or fewer remain.
  static std::optional<std::string> GetImageName(const std::string& str);
  // As the launcher copy, comparing paths and suffixes in lower case.
  static void searchAllFiles(const std::string& srcPath, Paths& fileList, const Paths* include = nullptr) {
    searchAllFilesImpl(srcPath, fileList, include, true);
  }
};

}  // namespace KivUtils
