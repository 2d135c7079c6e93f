// mjpack archive <root> <out.pkg>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "Commands.h"
#include "foundation/MurFS.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& p, const fs::path& root) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// Collects the files under `dir` (named through `dir`, so a link inside the root packs its
// target under the link's name). A link whose target lies outside the root is skipped with a
// warning, and so is a link to a folder that the walk is already inside (a loop).
// `open` holds the real paths of the folders from the root down to `dir`.
void Walk(const fs::path& dir, const fs::path& realRoot, std::vector<fs::path>& open, std::vector<std::string>& files) {
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e);
  for (const auto& e : entries) {
    std::error_code ec;
    const bool link = e.is_symlink(ec);
    fs::path real = fs::canonical(e.path(), ec);
    if (ec) {
      std::fprintf(stderr, "mjpack archive: warning: skipped %s: %s\n", e.path().string().c_str(),
                   link ? "the link's target does not exist" : ec.message().c_str());
      continue;
    }
    if (link && !Inside(real, realRoot)) {
      std::fprintf(stderr, "mjpack archive: warning: skipped %s: the link leaves the root (%s)\n",
                   e.path().string().c_str(), real.string().c_str());
      continue;
    }
    if (fs::is_directory(real, ec)) {
      if (std::find(open.begin(), open.end(), real) != open.end()) {
        std::fprintf(stderr, "mjpack archive: warning: skipped %s: the link loops back to %s\n",
                     e.path().string().c_str(), real.string().c_str());
        continue;
      }
      open.push_back(real);
      Walk(e.path(), realRoot, open, files);
      open.pop_back();
    } else if (fs::is_regular_file(real, ec)) {
      files.push_back(e.path().generic_string());
    }
  }
}

}  // namespace

int Archive(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mjpack archive <root> <out.pkg>\n");
    return 2;
  }
  std::string root = args[0];
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + root);
  // The archive must not pack itself when it is written inside the root.
  std::error_code ec;
  const fs::path out = fs::weakly_canonical(args[1], ec);

  const fs::path realRoot = fs::canonical(root);
  std::vector<fs::path> open{realRoot};
  std::vector<std::string> files;
  Walk(root, realRoot, open, files);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const std::string& f) {
                               std::error_code e;
                               return fs::weakly_canonical(f, e) == out;
                             }),
              files.end());
  std::sort(files.begin(), files.end());

  auto writer = MurFS::MurFSFileWriter::GetWriter(args[1]);
  writer->WriteFiles(root, files);
  const int64_t size = writer->GetFileLength();
  writer->Dispose();
  std::printf("mjpack archive: %zu files, %lld bytes -> %s\n", files.size(), static_cast<long long>(size),
              args[1].c_str());
  return 0;
}

}  // namespace mjpack
