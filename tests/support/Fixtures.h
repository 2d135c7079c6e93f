#pragma once
// The checked-in fixtures folder (tests/fixtures). Its absolute path is compiled into one
// source only, so the test sources themselves do not depend on where the tree is checked out.
namespace mjtest {
const char* FixturesDir();
// The checked-out sources (src/), for tests that compare the built program with them.
const char* SourceDir();
}  // namespace mjtest
#define MJ_FIXTURES ::mjtest::FixturesDir()
