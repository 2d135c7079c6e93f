// mjpack: the game team's packing tool. `mjpack <command> [args...]`.
#include <cstdio>
#include <cstring>
#include <exception>

#include "Commands.h"

namespace {

// One row of the dispatch table. main matches name exactly against argv[1], Usage prints usage
// unchanged, and run receives the arguments after the command name and returns the exit code of
// the process.
struct Command {
  const char* name;
  const char* usage;
  int (*run)(const mjpack::Args&);
};

// One line per subcommand.
const Command kCommands[] = {
    {"archive", "archive <root> <out.pkg>   pack a folder into a script archive", &mjpack::Archive},
    {"bundle", "bundle <folder> <out>   pack a folder into an asset bundle", &mjpack::Bundle},
    {"manifest", "manifest <bundle-root> <out.mainfest>   write the bundles' dependency table", &mjpack::Manifest},
    {"tables", "tables <json-folder> <out-folder>   write configuration tables from <Type>.json files",
     &mjpack::Tables},
    {"game", "game <game folder> <out-folder>   pack a game folder into the resource zip a first start installs",
     &mjpack::Game},
    {"patch", "patch <folder> <out.zip> <srcver> <dstver>   pack a patch package, print its update-list entry",
     &mjpack::Patch},
};

void Usage() {
  std::fprintf(stderr, "usage: mjpack <command> [args...]\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(stderr, "  %s\n", c.usage);
}

}  // namespace

// Exits with 2 when the command is missing or unknown, with 1 when it throws a std::exception, and
// otherwise with what the command returned.
int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // argc is at least 2 here, so the range is valid; for a bare "mjpack game" it is empty, and
    // the command checks the count itself.
    mjpack::Args args(argv + 2, argv + argc);
    try {
      return c.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mjpack %s: %s\n", c.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "mjpack: unknown command \"%s\"\n", argv[1]);
  Usage();
  return 2;
}
