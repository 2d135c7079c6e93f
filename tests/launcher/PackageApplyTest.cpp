// A patch package goes into its folder whole or not at all, through a staging folder beside it,
// and what stands in its entries' way inside the folder is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/HttpPathUtils.h"
#include "support/ZipTestUtil.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a root folder of its own with the destination "game" one level down. A staging
// folder beside the destination therefore also lies inside root_, where NoStaging can see it and
// TearDown removes it.
class PackageApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/mjapply-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dest_ = root_ + "/game";
    fs::create_directories(dest_);
  }
  void TearDown() override { fs::remove_all(root_); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
  }
  bool Apply(const std::string& zip) { return KivDownload::UnZipInto(zip, dest_, nullptr, nullptr, false); }
  // Nothing of a staging folder is left beside the destination.
  bool NoStaging() const {
    // Only the level beside the destination is scanned, and the marker is matched anywhere in the
    // name, so whatever the staging name adds before or after it does not matter.
    for (const auto& e : fs::directory_iterator(root_)) {
      if (e.path().filename().string().find(".unpack-") != std::string::npos) return false;
    }
    return true;
  }

  std::string root_, dest_;
};

TEST_F(PackageApplyTest, APackageWithADamagedEntryChangesNothing) {
  Write(dest_ + "/scripts/main.lua", "old main");
  const std::string zip = root_ + "/p.zip";
  filestest::MakeZip(zip, {{"scripts/main.lua", "new main"}, {"res/b.bundle", "new bundle data"}});
  std::string bytes = Read(zip);
  // The entry really holds 15 bytes and now claims 3. A zip states the size in the local header
  // and again in the central directory, so two places must change for the archive to agree with
  // itself.
  ASSERT_EQ(filestest::SetDeclaredSize(bytes, "res/b.bundle", 3), 2);
  Write(zip, bytes);
  EXPECT_FALSE(Apply(zip));
  // The sound entry comes first in the archive, so an unpack straight into the folder would
  // already have replaced it when the damaged one fails.
  EXPECT_EQ(Read(dest_ + "/scripts/main.lua"), "old main");
  EXPECT_FALSE(fs::exists(dest_ + "/res/b.bundle"));
  EXPECT_TRUE(NoStaging());
}

TEST_F(PackageApplyTest, AWholePackageReplacesWhatStandsInItsWay) {
  // A folder where a file goes, and a file where a folder goes.
  fs::create_directories(dest_ + "/res/demo.bundle/old");
  Write(dest_ + "/scripts", "a file where the script folder goes");
  Write(dest_ + "/keep.txt", "untouched");
  const std::string zip = root_ + "/p.zip";
  // The first entry needs a folder with content removed, the second needs the file "scripts" to
  // become a folder, and the trailing slash makes the third a folder entry without data.
  filestest::MakeZip(zip, {{"res/demo.bundle", "bundle v2"}, {"scripts/demo/launcher.lua", "patched"}, {"empty/", ""}});
  ASSERT_TRUE(Apply(zip));
  EXPECT_EQ(Read(dest_ + "/res/demo.bundle"), "bundle v2");
  EXPECT_EQ(Read(dest_ + "/scripts/demo/launcher.lua"), "patched");
  EXPECT_TRUE(fs::is_directory(dest_ + "/empty"));
  EXPECT_EQ(Read(dest_ + "/keep.txt"), "untouched");
  EXPECT_TRUE(NoStaging());
}

TEST_F(PackageApplyTest, EntriesThatLeaveTheFolderRefuseTheWholePackage) {
  const std::string zip = root_ + "/p.zip";
  // The harmless entry is listed first, so its absence afterwards shows that nothing is placed
  // before the whole package has been accepted.
  filestest::MakeZip(zip, {{"ok.txt", "fine"}, {"../outside.txt", "escaped"}});
  EXPECT_FALSE(Apply(zip));
  EXPECT_FALSE(fs::exists(dest_ + "/ok.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/outside.txt"));
  EXPECT_TRUE(NoStaging());
}

}  // namespace
