#pragma once
// Runs one of the built tools (mjclient, mjpack) as a child process the way a game team does,
// for the tests of the tools, the demo and the tests that pack their bundle fixtures.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/Fixtures.h"

namespace mjtest {

struct ToolResult {
  int rc = -1;      // the exit status; -1 when the tool did not exit on its own
  std::string out;  // standard output (with standard error when joined)
  std::string err;  // standard error when kept apart
};

// Where the tool's standard error goes.
enum class ToolErr { Drop, Join, Keep };

// The built tool under the build folder.
inline std::string ToolPath(const std::string& program) {
  return std::string(BinaryDir()) + "/apps/" + program + "/" + program;
}

// Runs `program` with `args` (shell words: quote paths) and `env` (assignments such as
// "TMPDIR=/x", or empty) in front, and waits for it.
inline ToolResult RunTool(const std::string& program, const std::string& args, ToolErr err = ToolErr::Drop,
                          const std::string& env = {}) {
  ToolResult r;
  std::string errFile;
  std::string redirect = " 2>/dev/null";
  if (err == ToolErr::Join) {
    redirect = " 2>&1";
  } else if (err == ToolErr::Keep) {
    errFile = (std::filesystem::temp_directory_path() / "mjtool-err-XXXXXX").string();
    const int fd = ::mkstemp(errFile.data());
    if (fd < 0) return r;
    ::close(fd);
    redirect = " 2>'" + errFile + "'";
  }
  const std::string cmd = (env.empty() ? "" : env + " ") + "'" + ToolPath(program) + "' " + args + redirect;
  if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (!errFile.empty()) {
    std::ifstream in(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove(errFile, ec);
  }
  return r;
}

// The demo game folder in the source tree.
inline std::string DemoFolder() { return std::string(MJ_FIXTURES) + "/../../samples/demo"; }

}  // namespace mjtest
