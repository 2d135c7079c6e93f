/*
 * Returns path macros as strings; FolderFixtures just joins text, without checking that the folder
 * exists.
 */
#include "support/Fixtures.h"

const char* mjtest::FixturesDir() { return MJ_FIXTURES_DIR; }
std::string mjtest::FolderFixtures(const std::string& folder) {
  return std::string(MJ_TESTS_DIR) + "/" + folder + "/fixtures";
}
const char* mjtest::SourceDir() { return MJ_SOURCE_DIR; }
const char* mjtest::BinaryDir() { return MJ_BINARY_DIR; }
