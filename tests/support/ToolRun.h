#pragma once
// Runs one of the built tools (mjclient, mjpack) the way a game team does, for the tests of the
// tools and the demo. MJ_BIN_DIR is the build folder, given to each test program.
#include <sys/wait.h>
#include "support/Fixtures.h"

#include <cstdio>
#include <string>

namespace mjtest {

struct ToolResult {
  int rc = -1;
  std::string out;  // standard output; standard error is dropped
};

inline ToolResult RunTool(const std::string& program, const std::string& args) {
  const std::string cmd = std::string(MJ_BIN_DIR) + "/apps/" + program + "/" + program + " " + args + " 2>/dev/null";
  ToolResult r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  const int status = pclose(pipe);
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The demo game folder in the source tree.
inline std::string DemoFolder() { return std::string(MJ_FIXTURES) + "/../../samples/demo"; }

}  // namespace mjtest
