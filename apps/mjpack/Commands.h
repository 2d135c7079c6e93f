#pragma once
// The subcommands of mjpack. Each lives in its own file and is listed in main.cpp's table.
#include <string>
#include <vector>

namespace mjpack {

using Args = std::vector<std::string>;

// mjpack archive <root> <out.pkg>: packs every file under <root> into a script archive.
int Archive(const Args& args);

}  // namespace mjpack
