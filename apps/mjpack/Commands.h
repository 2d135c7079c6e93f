#pragma once
// The subcommands of mjpack. Each lives in its own file and is listed in main.cpp's table.
#include <string>
#include <vector>

namespace mjpack {

using Args = std::vector<std::string>;

// mjpack archive <root> <out.pkg>: packs every file under <root> into a script archive.
int Archive(const Args& args);
// mjpack bundle <folder> <out>: packs a folder into an asset bundle.
int Bundle(const Args& args);
// mjpack manifest <bundle-root> <out.mainfest>: writes the bundles' dependency table.
int Manifest(const Args& args);
// mjpack tables <json-folder> <out-folder>: writes the configuration tables from JSON files.
int Tables(const Args& args);
// mjpack game <game folder> <out-folder>: writes the packed resource zip a first start installs.
int Game(const Args& args);
// mjpack patch <folder> <out.zip> <srcver> <dstver>: packs a patch package and prints its
// update-list entry (size and digest included).
int Patch(const Args& args);

}  // namespace mjpack
