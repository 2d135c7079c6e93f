// mjpack archive <root> <out.pkg>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"
#include "foundation/FileUtils.h"
#include "foundation/MurFS.h"

namespace mjpack {

int Archive(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: mjpack archive <root> <out.pkg>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  std::string root = args[0];
  while (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
  if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + root);
  // The archive must not pack itself when it is written inside the root.
  std::error_code ec;
  const fs::path out = fs::weakly_canonical(args[1], ec);

  std::vector<std::string> files;
  KivCommon::Utils::FileUtils::searchAllFiles(root, files);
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
