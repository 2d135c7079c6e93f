// The login settings file and the per-user stores: the written forms, round trips of values
// that hold the format's separators, damaged and unreadable files, and names that would leave
// the stores' folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/AppPath.h"
#include "platform/engine/Debug.h"
#include "services/SaveHelper.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"
#include "support/PlayerFixture.h"

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

// Checks two file formats and the link between them: UserAuthConfig keeps a text table whose
// server and user names decide where the SaveHelper stores behind UserSocialityConfig put their
// binary files. A test therefore logs in before it touches a store, and plants a file before the
// first Instance() call or SaveHelper construction, which is when the file is read. Both
// singletons outlive a single test, so TearDown releases them before the path is cleared.
class StoredSettingsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    AppPath::UserCfgPath = persistentPath() + "/config/";
  }
  void TearDown() override {
    UserSocialityConfig::Release();
    UserAuthConfig::Release();
    AppPath::Clear();
    PlayerFixture::TearDown();
  }
  std::string AuthFile() const { return persistentPath() + "/config/User/user_auth_config.bytes"; }
  // Saves, forgets the singleton and reads the file again.
  UserAuthConfig& Reload() {
    // Callers go on with the returned reference, since one taken earlier belongs to the released
    // instance.
    UserAuthConfig::Instance().Save();
    UserAuthConfig::Release();
    return UserAuthConfig::Instance();
  }
  // Changes the names in memory only; nothing is written until a test calls Save.
  void Login(const std::string& server, const std::string& user) {
    UserAuthConfig::Instance().SetConfig(UserAuthConfig::LoginConfigIP, server);
    UserAuthConfig::Instance().SetConfig(UserAuthConfig::LoginConfiguser, user);
  }
  static std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
};

// A byte string from a literal, zero bytes included.
template <size_t N>
std::string B(const char (&s)[N]) {
  // The array length N includes the closing zero, so N - 1 is the byte count.
  // B("\x80\xff\x00\xfe") gives 4 bytes, where a length found by searching for a zero would stop
  // at 2.
  return std::string(s, N - 1);
}

TEST_F(StoredSettingsTest, LoginSettingsAreWrittenInThePlainFormInKeyOrder) {
  auto& auth = UserAuthConfig::Instance();
  EXPECT_EQ(auth.GetValue("unknown"), "");
  auth.SetConfig("LoginConfigIP", "game.example.com");
  auth.SetConfig("LoginConfiguser", "Alice");
  auth.SetConfig("LoginConfigIP", "s2.example.com");  // replacing keeps the first position
  auth.Save();
  EXPECT_EQ(ReadFile(AuthFile()), "LoginConfigIP:s2.example.com,LoginConfiguser:Alice,\n");
  UserAuthConfig::Release();
  EXPECT_EQ(UserAuthConfig::Instance().GetValue("LoginConfiguser"), "Alice");

  // The instance goes before the file, so the next Instance() finds no file and starts empty.
  // Saving the old instance would write its two pairs back.
  UserAuthConfig::Release();
  fs::remove(AuthFile());
  UserAuthConfig::Instance().Save();
  EXPECT_EQ(ReadFile(AuthFile()), "\n") << "an empty table writes just the line end";
}

TEST_F(StoredSettingsTest, ExistingFilesReadAsBefore) {
  struct Case {
    const char* text;
    Pairs pairs;
  } cases[] = {
      {"a:1,b:2,\n", {{"a", "1"}, {"b", "2"}}},
      {"a:1,a:2,\n", {{"a", "1"}}},                                                  // the first occurrence wins
      {"a:1,junk,b:2:3,c:,:x,d:4", {{"a", "1"}, {"c", ""}, {"", "x"}, {"d", "4"}}},  // malformed pieces skipped
      {"v:a%3Ab,w:100%25,\n", {{"v", "a%3Ab"}, {"w", "100%25"}}},  // a plain pair is taken as it stands
      {"", {}},
      {"name:50%,x:%zz,\n", {{"name", "50%"}, {"x", "%zz"}}},  // a lone % is text
  };
  // In the third text "junk" has no colon and "b:2:3" has one too many, so both are dropped. "c:"
  // and ":x" keep their empty half, and "d:4" counts without a closing comma.
  for (const auto& c : cases) {
    EXPECT_EQ(UserAuthConfig::Parse(c.text), c.pairs) << c.text;
  }
  // Parse above is static and creates no instance, so this file is in place before the first
  // Instance() call loads it.
  WriteFile(persistentPath(), "config/User/user_auth_config.bytes", "LoginConfigIP:old.server,k:v,\n");
  EXPECT_EQ(UserAuthConfig::Instance().GetValue("LoginConfigIP"), "old.server");
  Reload();
  EXPECT_EQ(ReadFile(AuthFile()), "LoginConfigIP:old.server,k:v,\n") << "rewritten byte for byte";
}

TEST_F(StoredSettingsTest, SeparatorsInValuesReadBackExactlyAndPlantNothing) {
  // The values cover both written forms. A pair with a comma or colon inside its key or value is
  // escaped and marked by a third field "%"; any other pair is written as it stands, percent signs
  // included. The marker tells the reader whether "%3A" is an escape or plain text.
  const Pairs values = {
      {"LoginConfigIP", "10.0.0.7:8080"},
      {"nickname", "a,LoginConfigIP:../../evil"},
      {"note", "100%3A sure, %2c and %25"},
      {"k:e,y", "v"},
      {"plain", "no separators"},
      {"percent", "a%3Ab %2C %25"},
      {"", "an empty key"},
  };
  auto& auth = UserAuthConfig::Instance();
  for (const auto& [k, v] : values) auth.SetConfig(k, v);
  auto& again = Reload();
  // The vectors are compared whole, so order counts as well as content, and a pair planted by the
  // nickname would show up as an extra entry.
  EXPECT_EQ(again.pairs(), values);
  EXPECT_EQ(again.GetValue("LoginConfigIP"), "10.0.0.7:8080") << "host:port survives a reload";
  const std::string text = ReadFile(AuthFile());
  EXPECT_NE(text.find("plain:no separators,"), std::string::npos) << text;
  EXPECT_NE(text.find(",percent:a%3Ab %2C %25,"), std::string::npos) << "written as it is: " << text;
  // The comma turns into %2C and the inner colon into %3A, so the nickname stays one piece of the
  // file. The ":%" at its end asks for decoding on the next read.
  EXPECT_NE(text.find("nickname:a%2CLoginConfigIP%3A../../evil:%,"), std::string::npos) << text;
}

TEST_F(StoredSettingsTest, ANicknameCannotMoveTheStoresFolder) {
  Login("s1", "bob");
  UserAuthConfig::Instance().SetConfig("nickname", "a,LoginConfigIP:../../evil");
  // The reload makes the store take its names from the file's text and not from the values just
  // set.
  Reload();
  UserSocialityConfig::Instance().SetConfig("club", "k", "v");
  UserSocialityConfig::Instance().Save("club");
  EXPECT_TRUE(fs::exists(persistentPath() + "/config/User/s1/club_bob.cfg"));
  // From config/User, "../../evil" climbs two folders and would end at this path.
  EXPECT_FALSE(fs::exists(persistentPath() + "/evil"));
}

TEST_F(StoredSettingsTest, NamesThatWouldLeaveTheFolderAreRefused) {
  auto& auth = UserAuthConfig::Instance();
  for (const char* bad : {"../x", "..", ".", "a/b", "a\\b"}) {
    EXPECT_THROW(auth.SetConfig("LoginConfigIP", bad), std::invalid_argument) << bad;
    EXPECT_THROW(auth.SetConfig("LoginConfiguser", bad), std::invalid_argument) << bad;
  }
  // The length 3 is passed explicitly; built from the bare literal the string would stop at the
  // zero and be the harmless name "a".
  EXPECT_THROW(auth.SetConfig("LoginConfigIP", std::string("a\0b", 3)), std::invalid_argument);
  EXPECT_NO_THROW(auth.SetConfig("other", "../anything")) << "only the two path names are checked";
  // A refused value leaves the table untouched, so the name still reads as unset.
  EXPECT_EQ(auth.GetValue("LoginConfigIP"), "");
  auto& social = UserSocialityConfig::Instance();
  for (const char* bad : {"", "..", ".", "../../etc", "a/b", "x\\y"}) {
    EXPECT_THROW(social.SetConfig(bad, "k", "v"), std::invalid_argument) << "'" << bad << "'";
  }
  // The id is checked before a store is made for it, so six refusals leave no empty stores behind.
  EXPECT_EQ(social.storeCount(), 0u);
  // A bad name already in an old file is refused when a store would use it.
  UserAuthConfig::Release();
  WriteFile(persistentPath(), "config/User/user_auth_config.bytes", "LoginConfigIP:..,\n");
  // Even a read throws: an id without a store gets one on first use, and that needs the path built
  // from the server name.
  EXPECT_THROW(UserSocialityConfig::Instance().GetValue("club", "k"), std::invalid_argument);
}

TEST_F(StoredSettingsTest, PerUserStoresRoundTripAndKeepTheShortFormByteForByte) {
  Login("s1", "bob");
  SaveHelper store("friend7");
  EXPECT_EQ(store.dbPath(), persistentPath() + "/config/User/s1/friend7_bob.cfg");
  store.SetConfig("a", "1");
  store.SetConfig("b", "2");
  store.Save();
  // Layout: a 4-byte count, low byte first, then for each pair the key's length, the key, the
  // value's length and the value, and a line end last. Two pairs of one-letter texts take 4 + 2 *
  // 10 + 1 = 25 bytes. The literals are split before each digit because "\0" followed by "1" would
  // be read as the single octal escape \01.
  const std::string expected =
      B("\x02\0\0\0\x01\0\0\0a\x01\0\0\0"
        "1\x01\0\0\0b\x01\0\0\0"
        "2\n");
  EXPECT_EQ(ReadFile(store.dbPath()), expected);
  SaveHelper again("friend7");
  EXPECT_EQ(again.pairs(), (Pairs{{"a", "1"}, {"b", "2"}}));
}

TEST_F(StoredSettingsTest, LongTextsAndManyPairsAreBinarySafe) {
  Login("s1", "bob");
  Pairs pairs;
  // The sizes go past what one byte or a signed byte holds: 300 is 2C 01 00 00 as a length, the
  // next text has 6 + 200 = 206 bytes, and the table ends up with 203 pairs. The third value holds
  // a zero byte and bytes that are not valid UTF-8.
  pairs.emplace_back("long", std::string(300, 'x'));
  pairs.emplace_back("utf8", "\xe4\xbd\xa0\xe5\xa5\xbd" + std::string(200, 'y'));
  pairs.emplace_back("bin", B("\x80\xff\x00\xfe"));
  for (int i = 0; i < 200; ++i) pairs.emplace_back("k" + std::to_string(i), std::to_string(i));
  {
    SaveHelper store("many");
    for (const auto& [k, v] : pairs) store.SetConfig(k, v);
    store.Save();
  }
  SaveHelper again("many");
  EXPECT_EQ(again.pairs(), pairs);
}

TEST_F(StoredSettingsTest, EmptyKeysAndValuesAreSkippedWithoutLosingTheRest) {
  // Two of the five pairs have an empty half and the last repeats the key "a", whose first value
  // stays. The pair "c" after them must still be found, so a skipped pair may not upset the
  // reading position.
  const Pairs written = {{"a", "1"}, {"", "lost"}, {"b", ""}, {"c", "3"}, {"a", "again"}};
  std::vector<uint8_t> bytes = SaveHelper::Format(written);
  Pairs read;
  std::string error;
  ASSERT_TRUE(SaveHelper::Parse(bytes, read, error)) << error;
  EXPECT_EQ(read, (Pairs{{"a", "1"}, {"c", "3"}}));
}

// Pairs read whole before the damage are kept, and the file is renamed with ".bad" added, so the
// next save cannot overwrite the only copy of the damaged bytes. In the first case the length says
// 9 but only "ab" follows; in the last, f0 ff ff ff is -16 as a signed length.
TEST_F(StoredSettingsTest, DamagedStoresAreSetAsideNotDeleted) {
  Login("s1", "bob");
  const std::string path = persistentPath() + "/config/User/s1/club_bob.cfg";
  struct Case {
    std::string bytes;
    Pairs kept;
  } cases[] = {
      // count 3, one whole pair, then a length running past the end
      {B("\x03\0\0\0\x01\0\0\0a\x01\0\0\0"
         "1\x09\0\0\0ab"),
       {{"a", "1"}}},
      {B("\x02\0\0\0\x01\0\0\0a\x01\0\0\0"
         "1\n"),
       {{"a", "1"}}},                         // ends inside a length
      {B("\xff\xff\xff\xff\n"), {}},          // negative count
      {B("\x01\0\0\0\xf0\xff\xff\xff"), {}},  // negative length
  };
  for (const auto& c : cases) {
    // The previous case's copy is removed so that the check below can only see the bytes of this
    // case.
    fs::remove(path + ".bad");
    WriteFile(persistentPath(), "config/User/s1/club_bob.cfg", c.bytes);
    engine::Debug::ClearRecent();
    SaveHelper store("club");
    EXPECT_EQ(store.pairs(), c.kept);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadFile(path + ".bad"), c.bytes) << "the damaged bytes are kept";
    EXPECT_TRUE(engine::Debug::RecentContains("refreshConfigDic - ", engine::LogType::Error));
  }
  // A 3-byte file is an empty store and stays.
  WriteFile(persistentPath(), "config/User/s1/club_bob.cfg", "abc");
  // Three bytes are too few even for the 4-byte count, so there is nothing to read and nothing to
  // set aside.
  SaveHelper small("club");
  EXPECT_TRUE(small.pairs().empty());
  EXPECT_EQ(ReadFile(path), "abc");
}

TEST_F(StoredSettingsTest, SavingAnEmptyStoreLeavesTheFileAlone) {
  Login("s1", "bob");
  WriteFile(persistentPath(), "config/User/s1/empty_bob.cfg", "abc");
  SaveHelper store("empty");
  // The 3-byte file loads as an empty table, and saving that writes nothing. The login settings
  // differ here: they write a line end for an empty table.
  store.Save();
  EXPECT_EQ(ReadFile(persistentPath() + "/config/User/s1/empty_bob.cfg"), "abc");
}

TEST_F(StoredSettingsTest, ChangingTheUserMovesStoresOnRefresh) {
  Login("s1", "bob");
  auto& social = UserSocialityConfig::Instance();
  social.SetConfig("club", "k", "bob's");
  social.Save("club");
  Login("s1", "carol");
  UserAuthConfig::Instance().Save();
  // A store keeps the path it was opened with, so a new login alone does not redirect it, even
  // when saved.
  EXPECT_EQ(social.GetValue("club", "k"), "bob's") << "the store follows only on refresh";
  social.refreshAll();
  // The refresh has moved the store to club_carol.cfg, which does not exist yet. Bob's pairs must
  // be dropped here, or carol's next save would write them into her file.
  EXPECT_EQ(social.GetValue("club", "k"), "");
  social.SetConfig("club", "k", "carol's");
  social.Save("club");
  Login("s1", "bob");
  // The switch back to bob was never saved, so the refresh takes the names from memory. It covers
  // this one id, where refreshAll covers them all.
  social.refresh("club");
  EXPECT_EQ(social.GetValue("club", "k"), "bob's");
  social.refresh("club");  // no change: unsaved edits stay
  EXPECT_EQ(social.GetValue("club", "k"), "bob's");
  EXPECT_TRUE(fs::exists(persistentPath() + "/config/User/s1/club_carol.cfg"));
  // A new id creates its store and reads its file.
  WriteFile(persistentPath(), "config/User/s1/fresh_bob.cfg", Bytes(SaveHelper::Format({{"x", "y"}})));
  EXPECT_EQ(social.GetValue("fresh", "x"), "y");
}

TEST_F(StoredSettingsTest, AFailedSaveIsLoggedAndKeepsTheTable) {
  Login("s1", "bob");
  SaveHelper store("club");
  // A folder at the file's own path makes the write fail. It is made after the store is
  // constructed, so loading is not affected.
  WriteFile(store.dbPath(), "in-the-way", "a folder where the file should be");
  store.SetConfig("k", "v");
  engine::Debug::ClearRecent();
  store.Save();
  EXPECT_TRUE(
      engine::Debug::RecentContains("local file save error,the file is readonly ,Path :", engine::LogType::Error));
  EXPECT_EQ(store.GetValue("k"), "v");
  // The login settings' write errors reach the caller.
  fs::create_directories(AuthFile());  // a folder where the file should be
  // Login has already created the instance, so the folder at its path matters only to Save, which
  // throws where SaveHelper logs and carries on.
  UserAuthConfig::Instance().SetConfig("x", "y");
  EXPECT_THROW(UserAuthConfig::Instance().Save(), std::exception);
}

}  // namespace
