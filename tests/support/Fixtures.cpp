#include "support/Fixtures.h"

const char* mjtest::FixturesDir() { return MJ_FIXTURES_DIR; }
const char* mjtest::SourceDir() { return MJ_SOURCE_DIR; }
