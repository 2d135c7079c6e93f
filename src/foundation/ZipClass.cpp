/*
 * Compresses and restores gzip data in memory, writes zip archives from one file or from scanned
 * folders, and unpacks archives through ExtractZip. Constructing a ZipData walks a folder tree and
 * gathers its files and empty folders; ZipFileFromDirectory turns these into entries, with
 * pathMark removed from their names. Both zip-writing methods use ZipWriter, which needs Begin,
 * Write and End for an entry with data and one Finish after the last entry. The destination is not
 * replaced until Finish renames the temporary file, and failures are reported by exceptions.
 */
#include "foundation/ZipClass.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/FileUtils.h"
#include "foundation/ZipExtractor.h"

namespace KivZip {
namespace {

namespace fs = std::filesystem;
using KivCommon::Utils::FileUtilsCommon;

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string RemoveAll(const std::string& s, const std::string& mark) {
  // An empty mark would be found at every position without moving i forward, so the loop below
  // would never end.
  if (mark.empty()) return s;
  std::string out;
  size_t i = 0;
  for (;;) {
    size_t j = s.find(mark, i);
    if (j == std::string::npos) break;
    out.append(s, i, j - i);
    i = j + mark.size();
  }
  out.append(s, i, std::string::npos);
  return out;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> Listing(const std::string& dir, bool folders) {
  std::vector<std::string> out;
  if (folders) {
    auto list = FileUtilsCommon::GetSubFolders(dir);
    return list ? *list : out;
  }
  // Every file of the folder, whatever its extension.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (!e.is_directory()) names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so sorting keeps the order of entries the same from run
  // to run.
  std::sort(names.begin(), names.end());
  for (auto& n : names) out.push_back(dir.empty() || dir.back() == '/' ? dir + n : dir + "/" + n);
  return out;
}

// A zip being written to a temporary file, renamed into place when it is complete.
class ZipWriter {
 public:
  ZipWriter(const std::string& path, int level) : path_(path), level_(level) {
    temp_ = FileUtilsCommon::CreateTempBeside(path);
    zf_ = zipOpen64(temp_.c_str(), APPEND_STATUS_CREATE);
    if (!zf_) {
      // A destructor does not run for an object whose constructor throws, so the temporary file
      // has to be removed here.
      std::remove(temp_.c_str());
      throw std::runtime_error("zip: cannot create " + path);
    }
    // Levels outside 0 to 9 are clamped, so -1 means stored without compression here, not zlib's
    // default level.
    if (level_ < 0) level_ = 0;
    if (level_ > 9) level_ = 9;
  }
  // If zf_ is still set, Finish never ran, for instance because an exception is unwinding. The
  // partial archive is then closed and deleted, and the file at path_ stays as it was.
  ~ZipWriter() {
    if (zf_) {
      zipClose(zf_, nullptr);
      std::remove(temp_.c_str());
    }
  }
  // The size must be known up front because it decides the zip64 form: zip reserves 0xFFFFFFFF in
  // its 32-bit size fields as a marker, so entries of that size or more need the wider fields. The
  // negative window bits select raw deflate, as zip entries carry no zlib header.
  void Begin(const std::string& name, uint64_t size) {
    zip_fileinfo zi{};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zi.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    zi.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    zi.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    zi.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    zi.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    zi.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    const int method = level_ == 0 ? 0 : Z_DEFLATED;
    // Flag bit 11: the entry name is UTF-8.
    if (zipOpenNewFileInZip4_64(zf_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, level_, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0x800,
                                size >= 0xFFFFFFFFull ? 1 : 0) != ZIP_OK)
      throw std::runtime_error("zip: cannot add entry " + name);
  }
  void Write(const void* data, size_t size) {
    if (size && zipWriteInFileInZip(zf_, data, static_cast<unsigned>(size)) != ZIP_OK)
      throw std::runtime_error("zip: write failed: " + path_);
  }
  void End() {
    if (zipCloseFileInZip(zf_) != ZIP_OK) throw std::runtime_error("zip: write failed: " + path_);
  }
  void Finish() {
    int rc = zipClose(zf_, nullptr);
    // Cleared whatever the result, so that the destructor does not close the handle a second time.
    zf_ = nullptr;
    if (rc != ZIP_OK) {
      std::remove(temp_.c_str());
      throw std::runtime_error("zip: write failed: " + path_);
    }
    std::error_code ec;
    // Must follow zipClose, which writes the central directory; before that the temporary file is
    // not a complete zip.
    fs::rename(temp_, path_, ec);
    if (ec) {
      std::remove(temp_.c_str());
      throw std::runtime_error("zip: cannot replace " + path_);
    }
  }

 private:
  std::string path_, temp_;
  int level_;
  zipFile zf_ = nullptr;
};

void AddWholeFile(ZipWriter& w, const std::string& file, const std::string& name) {
  // Read before Begin, so an unreadable file throws before an entry is opened for it.
  auto bytes = FileUtilsCommon::LoadByteFile(file);
  if (!bytes) throw std::runtime_error("zip: cannot read " + file);
  w.Begin(name, bytes->size());
  w.Write(bytes->data(), bytes->size());
  w.End();
}

}  // namespace

// gzip --------------------------------------------------------------------------------------

ZipClass::Bytes ZipClass::Compress(const Bytes& binary) {
  z_stream s{};
  if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: cannot start the compressor");
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take all
  // the input and end the stream. The 16 added to the window bits above selects the gzip wrapper,
  // which DeCompress expects as well.
  Bytes out(deflateBound(&s, static_cast<uLong>(binary.size())) + 32);
  s.next_in = const_cast<Bytef*>(binary.data());
  s.avail_in = static_cast<uInt>(binary.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&s, Z_FINISH);
  const size_t produced = s.total_out;
  deflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: compression failed");
  out.resize(produced);
  return out;
}

ZipClass::Bytes ZipClass::DeCompress(const Bytes& press) { return DeCompress(press.data(), press.size()); }

// Inflates in chunks of up to 1024 bytes. Gzip members that follow one another are joined into one
// result, and empty input gives empty output without an error.
ZipClass::Bytes ZipClass::DeCompress(const uint8_t* data, size_t size, uint64_t maxSize) {
  Bytes out;
  if (size == 0) return out;
  z_stream s{};
  if (inflateInit2(&s, 15 + 16) != Z_OK) throw std::runtime_error("gzip: cannot start the decompressor");
  s.next_in = const_cast<Bytef*>(data);
  s.avail_in = static_cast<uInt>(size);
  uint8_t chunk[1024];
  for (;;) {
    s.next_out = chunk;
    s.avail_out = sizeof chunk;
    int rc = inflate(&s, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - s.avail_out;
    // out never grows beyond maxSize, so the subtraction cannot wrap, and a chunk is checked
    // before it is appended. With maxSize 1500, a first chunk of 1024 leaves 476, so a second
    // chunk of 477 bytes throws.
    if (produced > maxSize - out.size()) {
      inflateEnd(&s);
      throw std::length_error("gzip: the data inflates to more than " + std::to_string(maxSize) + " bytes");
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (rc == Z_STREAM_END) {
      // Another member may follow; anything else after the stream is ignored.
      if (s.avail_in >= 2 && s.next_in[0] == 0x1F && s.next_in[1] == 0x8B) {
        // Readies the decoder for the next member but keeps next_in and avail_in, so reading goes
        // on right behind the finished one.
        inflateReset(&s);
        continue;
      }
      break;
    }
    if (rc == Z_OK) continue;
    // No input is left and inflate can make no progress, so the data was cut off before the end of
    // the stream.
    if (rc == Z_BUF_ERROR && s.avail_in == 0) {
      inflateEnd(&s);
      throw std::runtime_error("gzip: unexpected end of stream");
    }
    std::string msg = s.msg ? s.msg : "invalid data";
    inflateEnd(&s);
    throw std::runtime_error("gzip: " + msg);
  }
  inflateEnd(&s);
  return out;
}

// zip writing --------------------------------------------------------------------------------

void ZipClass::ZipFile(const std::string& fileToZip, const std::string& zipedFile, int32_t compressionLevel,
                       int32_t blockSize) {
  // The checks on the source and the block size come before the ZipWriter exists, so when they
  // fail no temporary file has been created.
  if (!FileUtilsCommon::IsFileExists(fileToZip))
    throw std::runtime_error("The specified file " + fileToZip + " could not be found. Zipping aborderd");
  if (blockSize <= 0) throw std::invalid_argument("zip: block size must be positive");
  std::ifstream in(fileToZip, std::ios::binary);
  if (!in) throw std::runtime_error("zip: cannot read " + fileToZip);
  const auto length = static_cast<uint64_t>(fs::file_size(fileToZip));
  ZipWriter w(zipedFile, compressionLevel);
  w.Begin(fileToZip, length);
  std::vector<char> block(static_cast<size_t>(blockSize));
  uint64_t done = 0;
  // With a block size of 4096, a file of 10000 bytes goes out as 4096, 4096 and 1808. If the file
  // shrinks meanwhile, a read of 0 bytes throws instead of looping forever.
  while (done < length) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto n = static_cast<size_t>(in.gcount());
    if (n == 0) throw std::runtime_error("zip: cannot read " + fileToZip);
    w.Write(block.data(), n);
    done += n;
  }
  w.End();
  w.Finish();
}

void ZipClass::ZipFileFromDirectory(const std::vector<ZipData>& datas, const std::string& destinationPath,
                                    int32_t compressLevel) {
  ZipWriter w(destinationPath, compressLevel);
  for (const auto& data : datas) {
    for (const auto& file : data.files) AddWholeFile(w, file, RemoveAll(file, data.pathMark));
    for (const auto& folder : data.paths) {
      // A trailing slash marks a zip entry as a folder. It has no data, so End follows Begin
      // directly.
      w.Begin(RemoveAll(folder, data.pathMark) + "/", 0);
      w.End();
    }
  }
  w.Finish();
}

// Appends to files and paths without clearing them, so results of repeated calls add up. Files in
// subfolders come before the folder's own.
void ZipClass::GetAllDirectories(const std::string& rootPath) {
  auto folders = Listing(rootPath, true);
  auto fileList = Listing(rootPath, false);
  for (const auto& d : folders) GetAllDirectories(d);
  for (const auto& f : fileList) files.push_back(f);
  if (folders.empty() && fileList.empty()) paths.push_back(rootPath);
}

// zip extraction -----------------------------------------------------------------------------

std::vector<std::string> ZipClass::UnZip(const std::string& zipfilepath, const std::string& unzippath) {
  std::string root = unzippath;
  if (root.empty() || (root.back() != '/' && root.back() != '\\')) root += '/';
  if (!FileUtilsCommon::IsFileExists(zipfilepath)) throw std::runtime_error("zip: cannot open " + zipfilepath);
  ExtractOptions o;
  o.chunkSize = 2048;
  o.skipFolderEntries = true;
  o.stopAtEmptyEntry = true;
  o.replaceObstacles = true;
  ExtractResult result = ExtractZip(zipfilepath, root, o);
  // An entry that would land outside the folder ends the extraction; what came before it is
  // the result.
  if (!result.ok() && result.status != ExtractStatus::Unsafe) throw std::runtime_error("zip: " + result.error);
  // A member of a local object is not moved automatically on return, so without std::move the list
  // would be copied.
  return std::move(result.files);
}

// ZipData ------------------------------------------------------------------------------------

ZipData::ZipData(const std::string& p, const std::vector<std::string>* fileFilter) : path(p) {
  // The filter has to be in place before the scan at the end of the constructor, which reads it. A
  // null pointer means that no file is filtered out.
  if (fileFilter) {
    filter = *fileFilter;
    hasFilter_ = true;
  }
  std::string trimmed = path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  auto k = trimmed.rfind('/');
  // Keeps the part up to the slash before the last folder: "data/ui/" gives "data/", so the file
  // "data/ui/a.png" becomes the entry "ui/a.png".
  pathMark = k == std::string::npos ? path : trimmed.substr(0, k + 1);
  GetAllDirectories(path);
}

void ZipData::GetAllDirectories(const std::string& rootPath) {
  auto folders = Listing(rootPath, true);
  auto fileList = Listing(rootPath, false);
  for (const auto& d : folders) GetAllDirectories(d);
  for (const auto& f : fileList) {
    // The filter excludes: a file whose path ends with one of the suffixes is left out, and an
    // empty filter list leaves out nothing.
    bool skip = false;
    if (hasFilter_)
      for (const auto& suffix : filter)
        if (EndsWith(f, suffix)) {
          skip = true;
          break;
        }
    if (!skip) files.push_back(Slashes(f));
  }
  // Tests the listing before filtering, so a folder whose files were all skipped does not count as
  // empty and gets no entry of its own.
  if (folders.empty() && fileList.empty()) paths.push_back(Slashes(rootPath));
}

}  // namespace KivZip
