#pragma once
// The checked-in fixtures: tests/fixtures holds what tests of several folders read, and a test
// folder's own fixtures sit beside its tests (tests/<folder>/fixtures). Their absolute paths are
// compiled into one source only, so the test sources themselves do not depend on where the tree
// is checked out.
#include <string>

namespace mjtest {
const char* FixturesDir();
// The fixtures only the tests of `folder` (as under tests/: "ui", "platform/ui", "apps") read.
std::string FolderFixtures(const std::string& folder);
// The checked-out sources (src/), for tests that compare the built program with them.
const char* SourceDir();
// The build folder, where the built tools are (apps/<tool>/<tool>).
const char* BinaryDir();
}  // namespace mjtest
#define MJ_FIXTURES ::mjtest::FixturesDir()
