#pragma once
// A patch server's folder for launcher tests: the version reply, the update list and the
// patch packages as static files, served by NginxServer. Packages are zips of (name, content)
// entries; each package's size and digest (Base64 of its SHA-1) are what the list carries.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/UncompressManager.h"
#include "support/ZipTestUtil.h"

namespace mjtest {

struct PatchEntry {
  std::string srcver, dstver, package;
  int64_t size = 0;
  std::string filecrc;
};

class PatchSite {
 public:
  explicit PatchSite(std::string folder) : folder_(std::move(folder)) { std::filesystem::create_directories(folder_); }
  const std::string& folder() const { return folder_; }

  void Write(const std::string& rel, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(folder_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(std::filesystem::path(folder_) / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Remove(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(folder_) / rel, ec);
  }

  // Builds the package `rel` from the entries; its list entry from src to dst.
  PatchEntry AddPackage(const std::string& rel, const std::string& src, const std::string& dst,
                        const std::vector<std::pair<std::string, std::string>>& files) const {
    std::vector<filestest::ZipEntry> entries;
    for (const auto& [name, data] : files) entries.push_back({name, data});
    const std::string path = (std::filesystem::path(folder_) / rel).string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    filestest::MakeZip(path, entries);
    PatchEntry e{src, dst, rel, static_cast<int64_t>(std::filesystem::file_size(path)),
                 KivDownload::CrcVerify::Instance().GenHash(path)};
    return e;
  }

  static std::string ListJson(const std::vector<PatchEntry>& entries) {
    std::string s = R"({"lst": [)";
    for (size_t i = 0; i < entries.size(); ++i) {
      const auto& e = entries[i];
      if (i) s += ", ";
      s += R"({"srcver": ")" + e.srcver + R"(", "dstver": ")" + e.dstver + R"(", "size": )" + std::to_string(e.size) +
           R"(, "package": ")" + e.package + R"(", "filecrc": ")" + e.filecrc + R"("})";
    }
    return s + "]}";
  }
  void WriteList(const std::string& rel, const std::vector<PatchEntry>& entries) const {
    Write(rel, ListJson(entries));
  }

  // A version reply whose "info" record holds the given members (already JSON text).
  static std::string VersionReply(const std::string& client, const std::string& res, const std::string& baseUrl,
                                  const std::string& extra = {}) {
    return R"({"code": 0, "msg": "ok", "info": {"clientVersion": ")" + client + R"(", "clientUrl": ")" + baseUrl +
           R"(/client.html", "resourceVersion": ")" + res + R"(", "resourceUrl": ")" + baseUrl +
           R"(/patches", "is_enforce_update": "0", "download_url": ")" + baseUrl + R"(/", "updateListUrl": ")" +
           baseUrl + R"(/list.json")" + extra + "}}";
  }

 private:
  std::string folder_;
};

}  // namespace mjtest
