// The framework as the shipped client links it (this program is linked as mjclient is) holds
// every component type and every script class that the sources register. The expected lists
// are read from the source tree, so a type added anywhere is checked without an edit here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/BootFixture.h"
#include "core/LuaMgr.h"
#include "core/LuaSvr.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/lua/Core.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace {

struct Registration {
  std::string name;
  std::string where;  // file, for the failure message
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every match of `pattern` in the sources under src/, as (capture `group`, file).
std::vector<Registration> Scan(const std::regex& pattern, int group, int namedGroup = -1) {
  std::vector<Registration> found;
  for (const auto& entry : fs::recursive_directory_iterator(mjtest::SourceDir())) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    // Line comments dropped: examples in them are not registrations.
    static const std::regex kComment(R"(//[^\n]*)");
    const std::string text = std::regex_replace(ReadAll(entry.path()), kComment, "");
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
      std::string name = namedGroup >= 0 && (*it)[namedGroup].matched ? (*it)[namedGroup].str() : (*it)[group].str();
      if (namedGroup < 0 || !(*it)[namedGroup].matched) {
        // A type written with its namespaces registers under its own name.
        if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
      }
      found.push_back({name, fs::relative(entry.path(), mjtest::SourceDir()).string()});
    }
  }
  return found;
}

// ENGINE_COMPONENT(Type) and ENGINE_COMPONENT_NAMED(Type, "Name") written at the start of a
// line (the macro's own definition and mentions in comments are not).
std::vector<Registration> ComponentsInSources() {
  static const std::regex kUse(
      R"re((?:^|\n)[ \t]*ENGINE_COMPONENT(?:_NAMED)?\(\s*([A-Za-z_][\w:]*)\s*(?:,\s*"([^"]+)"\s*)?\))re");
  return Scan(kUse, 1, 2);
}

// b.cls<T...>("Name") and b.reflect<T...>("Name"): the classes scripts reach, by the name
// they reach them under.
std::vector<Registration> ScriptClassesInSources() {
  static const std::regex kUse(R"re(\.(?:cls|reflect)\s*<[\w:\s,<>*]*?>\s*\(\s*"([^"]+)")re");
  return Scan(kUse, 1);
}

class RegistryTest : public BootFixture {};

TEST_F(RegistryTest, TheSourcesAreScanned) {
  // The scan itself finds what it looks for: types from the engine, the tiles and the effects.
  std::set<std::string> components, classes;
  for (const auto& r : ComponentsInSources()) components.insert(r.name);
  for (const auto& r : ScriptClassesInSources()) classes.insert(r.name);
  for (const char* name : {"Camera", "MahEntity", "IE_Gray", "KivImage", "PageScrollControl", "ShadowWidget"})
    EXPECT_TRUE(components.count(name)) << name;
  for (const char* name : {"MahTingC", "ChessMgr", "AppUIExtend"}) EXPECT_TRUE(classes.count(name)) << name;
  EXPECT_FALSE(components.count("Type"));
}

TEST_F(RegistryTest, EveryComponentTypeInTheSourcesIsRegistered) {
  for (const auto& r : ComponentsInSources()) {
    const engine::ComponentType* type = engine::ComponentRegistry::Find(r.name);
    EXPECT_NE(type, nullptr) << r.name << " (" << r.where << ") is not in the component registry";
  }
}

TEST_F(RegistryTest, EveryScriptClassInTheSourcesIsInTheStartedGame) {
  WriteGame();
  HandOver();
  ASSERT_GT(StepUntil(AppMain::BootStage::LuaRunning), 0);
  ASSERT_NE(LuaMgr::luaSvr.get(), nullptr);
  lua::State* state = LuaMgr::luaSvr->luaState();
  ASSERT_NE(state, nullptr);
  const lua::StateCore* core = lua::StateCore::From(state->L());
  for (const auto& r : ScriptClassesInSources()) {
    EXPECT_TRUE(core->byName.count(r.name)) << r.name << " (" << r.where << ") is not registered for scripts";
  }
}

}  // namespace
