#include "support/Fixtures.h"

const char* mjtest::FixturesDir() { return MJ_FIXTURES_DIR; }
