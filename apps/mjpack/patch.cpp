// mjpack patch <folder> <out.zip> <srcver> <dstver>: packs a folder laid out as the app's root
// folder (scripts/..., res/...) into a patch package and prints its update-list entry.
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Commands.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

// Base64 of the file's SHA-1, the digest the launcher checks a package by.
std::string Sha1Base64(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  std::string out(4 * ((len + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), md, static_cast<int>(len));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool IsVersion(const std::string& v) {
  if (v.empty() || v.front() == '.' || v.back() == '.') return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '.' ? (i > 0 && v[i - 1] == '.') : (v[i] < '0' || v[i] > '9')) return false;
  }
  return true;
}

}  // namespace

int Patch(const Args& args) {
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: mjpack patch <folder> <out.zip> <srcver> <dstver>\n");
    return 2;
  }
  if (!IsVersion(args[2]) || !IsVersion(args[3])) throw std::runtime_error("versions are dotted numbers");
  if (fs::path(args[1]).extension() != ".zip") throw std::runtime_error("a patch package's name ends in .zip");
  // The package is a zip of the folder's files under their relative names, as a bundle is.
  if (const int rc = Bundle({args[0], args[1]}); rc != 0) return rc;
  const auto size = fs::file_size(args[1]);
  std::printf("{\"srcver\": \"%s\", \"dstver\": \"%s\", \"size\": %llu, \"package\": \"%s\", \"filecrc\": \"%s\"}\n",
              args[2].c_str(), args[3].c_str(), static_cast<unsigned long long>(size),
              fs::path(args[1]).filename().string().c_str(), Sha1Base64(args[1]).c_str());
  return 0;
}

}  // namespace mjpack
