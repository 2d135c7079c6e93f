/*
 * Looks up files by extensionless name below a root folder and checks which file wins, which names
 * are refused and what the loaders return. Each test works on real files in its own temporary
 * folder: it writes them, then queries. The root is static state in Resources, so the fixture sets
 * it before a test and clears it afterwards.
 */
#include "platform/engine/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace engine {
namespace {

namespace fs = std::filesystem;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test runs from sharing a folder. The root sits one level below the
    // base, so a test can also place a file just outside the root.
    base_ = fs::temp_directory_path() / ("mj_resources_" + std::to_string(std::random_device{}()));
    root_ = base_ / "Resources";
    fs::create_directories(root_);
    Resources::SetRoot(root_.string());
  }
  void TearDown() override {
    // The root is cleared before its folder goes. Passing an error code makes a failed removal
    // report there and not throw out of the teardown.
    Resources::SetRoot("");
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // Writes below the root unless another folder is given, creating the parents first. Binary mode
  // stops line-ending translation, so the byte-exact checks hold.
  void Write(const fs::path& rel, const std::string& content, const fs::path& under = {}) {
    fs::path p = (under.empty() ? root_ : under) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

  fs::path base_;
  fs::path root_;
};

TEST_F(ResourcesTest, FindsByNameWithoutExtension) {
  Write("Cfg/CoreCfg.json", R"({"root":"game"})");
  Write("Top.xml", "<a/>");
  EXPECT_EQ(Resources::FindFile("Cfg/CoreCfg"), (root_ / "Cfg/CoreCfg.json").string());
  EXPECT_EQ(Resources::LoadText("Cfg/CoreCfg"), R"({"root":"game"})");
  EXPECT_EQ(Resources::LoadText("Top"), "<a/>");
  EXPECT_TRUE(Resources::Exists("Cfg/CoreCfg"));
  EXPECT_FALSE(Resources::Exists("Cfg/Missing"));
  EXPECT_FALSE(Resources::Exists("Nope/CoreCfg"));
  // The name is given without its extension; the full file name is not a name.
  EXPECT_FALSE(Resources::Exists("Cfg/CoreCfg.json"));
}

TEST_F(ResourcesTest, PrefersTxtThenJsonThenBytesThenAlphabetical) {
  Write("a.lua", "lua");
  Write("a.xml", "xml");
  Write("a.bytes", "bytes");
  Write("a.json", "json");
  Write("a.txt", "txt");
  const char* expected[] = {"txt", "json", "bytes", "lua", "xml"};
  // Each pass checks the current winner and deletes it to uncover the next rank. The files were
  // written in a different order, so creation order cannot explain the result.
  for (const char* ext : expected) {
    EXPECT_EQ(Resources::LoadText("a"), ext);
    fs::remove(root_ / (std::string("a.") + ext));
  }
  EXPECT_FALSE(Resources::Exists("a"));
}

TEST_F(ResourcesTest, OnlyRegularFilesWithOneExtension) {
  // None of these may answer to "b": a second dot makes the stem "b.json", and .meta files are
  // passed over even with a single extension.
  Write("b.json.meta", "meta");
  Write("b.meta", "meta");
  Write("b.json.bak", "bak");
  Write("bb.txt", "longer stem");
  Write("b", "no extension");
  fs::create_directories(root_ / "b.txt");  // a folder, not an asset
  EXPECT_FALSE(Resources::Exists("b"));
  Write("b.json", "yes");
  EXPECT_EQ(Resources::LoadText("b"), "yes");
}

TEST_F(ResourcesTest, RefusesNamesThatLeaveTheFolder) {
  // Both targets really exist, so a miss below comes from the name being refused and not from an
  // absent file.
  Write("secret.txt", "outside", base_);
  Write("Cfg/CoreCfg.json", "{}");
  ASSERT_TRUE(fs::exists(base_ / "secret.txt"));
  const std::string bad[] = {
      "../secret",  "Cfg/../../secret", "Cfg/../Cfg/CoreCfg", "/etc/passwd", (base_ / "secret").string(),
      "",           "Cfg//CoreCfg",     "./Cfg/CoreCfg",      "Cfg/",        "C:/secret",
      "..\\secret", "Cfg\\CoreCfg"};
  for (const std::string& name : bad) {
    EXPECT_FALSE(Resources::IsValidName(name)) << name;
    EXPECT_EQ(Resources::FindFile(name), std::nullopt) << name;
    EXPECT_EQ(Resources::LoadBytes(name), std::nullopt) << name;
    EXPECT_EQ(Resources::Load<TextAsset>(name), nullptr) << name;
  }
  // The explicit length of 12 carries the view past the embedded zero; built from the pointer
  // alone it would end after "Cfg/Core".
  EXPECT_FALSE(Resources::IsValidName(std::string_view("Cfg/Core\0Cfg", 12)));
  EXPECT_TRUE(Resources::IsValidName("Cfg/CoreCfg"));
  EXPECT_TRUE(Resources::IsValidName("a..b/c"));  // dots inside a part are fine
}

TEST_F(ResourcesTest, CaseInsensitiveOnlyWhenNoExactMatch) {
  Write("Cfg/CoreCfg.json", "exact");
  EXPECT_EQ(Resources::LoadText("cfg/corecfg"), "exact");
  EXPECT_EQ(Resources::LoadText("CFG/CORECFG"), "exact");
  Write("Cfg/corecfg.txt", "lower");
  // Both spellings exist: each name finds its own file first.
  EXPECT_EQ(Resources::LoadText("Cfg/corecfg"), "lower");
  // Exact spelling outranks extension order: corecfg.txt would win on its extension, yet the .json
  // file with the matching case is chosen.
  EXPECT_EQ(Resources::LoadText("Cfg/CoreCfg"), "exact");
}

TEST_F(ResourcesTest, BytesAreExactTextLosesByteOrderMark) {
  std::string raw = "\xEF\xBB\xBFhello";
  Write("bom.txt", raw);
  // The length is passed because the first byte is zero, which would otherwise give an empty
  // string.
  std::string binary("\x00\x01\xFF\x00", 4);
  Write("bin.bytes", binary);
  auto bytes = Resources::LoadBytes("bom");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), raw);
  EXPECT_EQ(Resources::LoadText("bom"), "hello");
  auto bin = Resources::LoadBytes("bin");
  ASSERT_TRUE(bin);
  EXPECT_EQ(std::string(bin->begin(), bin->end()), binary);
  Write("empty.txt", "");
  // An empty file still counts as found: the result is an empty string, not a missing value.
  EXPECT_EQ(Resources::LoadText("empty"), "");
}

TEST_F(ResourcesTest, LoadTextAsset) {
  Write("Cfg/AppCfg.json", "\xEF\xBB\xBF{}");
  auto asset = Resources::Load<TextAsset>("cfg/appcfg");
  ASSERT_NE(asset, nullptr);
  // The asset's name takes its spelling from the file on disk, not from the lower-case request.
  EXPECT_EQ(asset->name(), "AppCfg");
  EXPECT_EQ(asset->text(), "{}");
  // The raw bytes keep the mark: 3 bytes plus the 2 of "{}".
  EXPECT_EQ(asset->bytes().size(), 5u);
  EXPECT_GT(asset->GetInstanceID(), 0);
  auto again = Resources::Load<TextAsset>("Cfg/AppCfg");
  ASSERT_NE(again, nullptr);
  // Loads are not cached; each call builds a new asset with its own id.
  EXPECT_NE(again->GetInstanceID(), asset->GetInstanceID());
  EXPECT_EQ(Resources::Load<TextAsset>("Cfg/Missing"), nullptr);
}

TEST_F(ResourcesTest, NoRootFindsNothing) {
  Write("x.txt", "x");
  Resources::SetRoot("");
  EXPECT_FALSE(Resources::Exists("x"));
  // A root that does not exist is accepted and simply finds nothing.
  Resources::SetRoot((base_ / "does-not-exist").string());
  EXPECT_FALSE(Resources::Exists("x"));
  Resources::SetRoot(root_.string());
  EXPECT_EQ(Resources::root(), root_.string());
  // The earlier misses for this name are not remembered once the root is back.
  EXPECT_TRUE(Resources::Exists("x"));
}

}  // namespace
}  // namespace engine
