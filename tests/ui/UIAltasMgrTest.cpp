// The atlas sprite manager: table reading rules, one load per sprite name shared in request
// order, withdrawal, web pictures by URL, failures and callbacks that throw.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UIServicesFake.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"
#include "ui/UIAltasMgr.h"
#include "ui/UISupport.h"

using KivUI::SpriteCallback;
using KivUI::UIAltasMgr;
using KivUI::UISupport;

namespace {

// Six rows chosen to collide. The two a1 rows differ in sprite and bundle, a1 and a2 name the same
// sprite s in different bundles, Card1 has a capital in its id, and u has no spriteName. Changing
// a row changes the counts and names expected below.
const char kTable[] = R"([
  {"id": "a1", "spriteName": "s", "abName": "b1"},
  {"id": "a1", "spriteName": "t", "abName": "b2"},
  {"id": "a2", "spriteName": "s", "abName": "b3"},
  {"id": "Card1", "spriteName": "c", "abName": "b1"},
  {"id": "u", "abName": "b9"},
  {"id": "w", "spriteName": "w", "abName": "bw"}
])";

// SetUp prepares an owner and a fake loader but starts no services, so a test can still change the
// loader's files or answer mode, or run with no manager. The manager and UISupport hold static
// state, so TearDown resets both, or one test's table and tasks would reach the next.
class UIAltasMgrTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    owner = engine::GameObject::Create("widget");
    res = std::make_shared<FakeResLoader>();
    res->files["altas.json"] = kTable;
  }
  void TearDown() override {
    UIAltasMgr::Reset();
    UISupport::Reset();
    PlayerFixture::TearDown();
  }
  // Passes the fake loader to UISupport, which brings up the manager and has it read `file` from
  // the loader's files. The sprite calls only find a table after this.
  void Start(const std::string& file = "altas.json") { UISupport::initilize(nullptr, nullptr, file, res); }
  // A callback of `owner` that records (tag name sprite?).
  SpriteCallback Recorder(const std::string& tag, const void* op = nullptr) {
    // The second argument tells callbacks of one owner apart, so tests that need separate requests
    // pass different addresses. The lambda writes to the fixture's `got`. Tag x answered with name
    // s and a sprite called s is recorded as "x:s+s", and a null sprite as "x:s+none".
    return SpriteCallback::Of(owner, op ? op : this, [this, tag](const std::string& name, auto sp) {
      got.push_back(tag + ":" + name + (sp ? "+" + sp->name() : "+none"));
    });
  }
  engine::GameObject* owner = nullptr;
  std::shared_ptr<FakeResLoader> res;
  std::vector<std::string> got;
};

TEST_F(UIAltasMgrTest, TheFirstEntryOfAnIdCountsAndRequestsAreLowerCased) {
  Start();
  ASSERT_NE(UIAltasMgr::Instance(), nullptr);
  // Six rows leave five entries because the second a1 row is dropped.
  EXPECT_EQ(UIAltasMgr::Instance()->tableSize(), 5u);
  UIAltasMgr::LoadSprite("A1", Recorder("x"));
  // A1 becomes a1 and takes the first row, b1/s, not b2/t. The loader logs the request when it is
  // made, while the callback waits for AnswerNext.
  EXPECT_EQ(res->log, (std::vector<std::string>{"sprite b1/s"}));
  res->AnswerNext();
  // A hit reports the sprite name from the table, here s, and not the id that was asked for.
  EXPECT_EQ(got, (std::vector<std::string>{"x:s+s"}));
  const auto* u = UIAltasMgr::Instance()->Find("u");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->spriteName, "") << "a missing member reads as empty text";
}

TEST_F(UIAltasMgrTest, AnUpperCaseTableIdIsNeverFound) {
  WriteFile(resourcesPath(), "sprite/default.png", "");  // no decodable default: null sprite
  Start();
  UIAltasMgr::LoadSprite("Card1", Recorder("x"));
  // Requests are lower-cased but table ids keep their case, so both spellings search for card1 and
  // miss the stored Card1. A miss is answered inside the call, with the lower-cased id as the
  // name, so no AnswerNext is needed here.
  UIAltasMgr::LoadSprite("card1", Recorder("y"));
  UIAltasMgr::LoadSprite("", Recorder("z"));
  EXPECT_TRUE(res->log.empty()) << "no load for ids the table lacks";
  EXPECT_EQ(got, (std::vector<std::string>{"x:card1+none", "y:card1+none", "z:+none"}));
}

TEST_F(UIAltasMgrTest, IdsTheTableLacksGetTheBuiltInDefaultSprite) {
  // The picture is put in place before Start, so it is there whenever the manager comes to read
  // its default.
  std::filesystem::create_directories(resourcesPath() + "/sprite");
  std::filesystem::copy_file(std::string(MJ_FIXTURES) + "/assets/src/textures/face/face.png",
                             resourcesPath() + "/sprite/default.png");
  Start();
  auto def = UIAltasMgr::GetDefault();
  ASSERT_NE(def, nullptr);
  std::shared_ptr<engine::Sprite> seen;
  UIAltasMgr::LoadSprite("NoSuchId", SpriteCallback::Of(owner, nullptr, [&](const std::string& name, auto sp) {
                           got.push_back(name);
                           seen = sp;
                         }));
  EXPECT_EQ(got, (std::vector<std::string>{"nosuchid"}));
  // Pointer equality: a miss hands out the same default sprite that GetDefault returns, not a copy
  // made for the request.
  EXPECT_EQ(seen, def);
}

TEST_F(UIAltasMgrTest, OneLoadPerSpriteNameSharedInRequestOrder) {
  Start();
  // Tasks are keyed by sprite name alone. All three requests resolve to s, so the first one loads
  // from b1 and a2's bundle b3 is never asked for. The differing op addresses keep the three
  // callbacks distinct.
  UIAltasMgr::LoadSprite("a1", Recorder("first", &got));
  UIAltasMgr::LoadSprite("a2", Recorder("second", &res));  // same sprite name, other bundle
  UIAltasMgr::LoadSprite("a1", Recorder("third", &owner));
  EXPECT_EQ(res->log.size(), 1u);
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 1u);
  res->AnswerNext();
  EXPECT_EQ(got, (std::vector<std::string>{"first:s+s", "second:s+s", "third:s+s"}));
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
  // An answered task leaves the pending set and is kept as idle, so the counts go from 1 pending
  // and 0 idle to 0 and 1.
  EXPECT_EQ(UIAltasMgr::Instance()->idleCount(), 1u);
  // The idle task is reused: no new one for the next load.
  UIAltasMgr::LoadSprite("w", Recorder("again"));
  EXPECT_EQ(UIAltasMgr::Instance()->idleCount(), 0u);
  res->AnswerNext(false);
  EXPECT_EQ(got.back(), "again:w+none") << "a failed load answers with nothing";
}

TEST_F(UIAltasMgrTest, AWithdrawnRequestIsNeverCalledAndItsSpriteGoesBack) {
  Start();
  auto cb = Recorder("x");
  UIAltasMgr::LoadSprite("a1", cb);
  // The id is lower-cased here too, so A1 withdraws the request made as a1. With its last callback
  // gone the task stops being pending at once, although the loader still holds the request.
  UIAltasMgr::UnLoadSprite("A1", cb);
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
  // The late answer finds no one waiting, so the sprite is given back to the loader; otherwise its
  // load would stay unbalanced.
  res->AnswerNext();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(res->released, (std::vector<std::string>{"s"}));
  // Withdrawing one of two keeps the other; an unknown id or callback does nothing.
  auto a = Recorder("a", &got);
  auto b = Recorder("b", &res);
  UIAltasMgr::LoadSprite("a1", a);
  UIAltasMgr::LoadSprite("a1", b);
  UIAltasMgr::UnLoadSprite("nope", a);
  // This callback has the same owner as a and b but another op, so it matches neither and both
  // stay registered.
  UIAltasMgr::UnLoadSprite("a1", Recorder("c", &owner));
  UIAltasMgr::UnLoadSprite("a1", a);
  res->AnswerNext();
  EXPECT_EQ(got, (std::vector<std::string>{"b:s+s"}));
}

TEST_F(UIAltasMgrTest, DestroyedOwnersAreSkippedAndThrowingCallbacksAreLogged) {
  Start();
  auto* other = engine::GameObject::Create("other");
  // The order matters: the dead owner comes first and the throwing callback second, so "after" is
  // reached only if neither of them stops the loop over the callbacks.
  UIAltasMgr::LoadSprite("a1",
                         SpriteCallback::Of(other, nullptr, [&](const std::string&, auto) { got.push_back("dead"); }));
  UIAltasMgr::LoadSprite(
      "a1", SpriteCallback::Of(owner, &got, [](const std::string&, auto) { throw std::runtime_error("boom"); }));
  UIAltasMgr::LoadSprite("a1", Recorder("after"));
  // The owner dies between request and answer, so whether it is alive has to be judged when the
  // answer is delivered, not when the request is made.
  engine::Object::DestroyImmediate(other);
  res->AnswerNext();
  EXPECT_EQ(got, (std::vector<std::string>{"after:s+s"}));
  EXPECT_TRUE(engine::Debug::RecentContains("SpriteTask execute error : boom", engine::LogType::Error));
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
}

TEST_F(UIAltasMgrTest, ALoadAnsweredInsideTheRequestStillReachesItsCaller) {
  // The loader now answers before its load call returns. The callback must already be on the task
  // by then, or the answer would find nobody to call, and the finished task must not be left
  // pending.
  res->answerAtOnce = true;
  Start();
  UIAltasMgr::LoadSprite("a1", Recorder("x"));
  EXPECT_EQ(got, (std::vector<std::string>{"x:s+s"}));
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
}

TEST_F(UIAltasMgrTest, WebPicturesAreSharedByUrl) {
  Start();
  const std::string url = "https://img.example/Face.PNG";
  // URLs are the key exactly as given: the capitals in Face.PNG survive in the log and in the
  // reported name, unlike sprite ids. The third argument of the next call does not keep it from
  // joining the same load.
  UIAltasMgr::LoadSpriteWWW(url, Recorder("a", &got));
  UIAltasMgr::LoadSpriteWWW(url, Recorder("b", &res), true);
  EXPECT_EQ(res->log, (std::vector<std::string>{"www " + url}));
  res->AnswerNext();
  EXPECT_EQ(got, (std::vector<std::string>{"a:" + url + "+" + url, "b:" + url + "+" + url}));
  auto c = Recorder("c");
  UIAltasMgr::LoadSpriteWWW(url, c);
  // Withdrawn before any answer, so the task is dropped just as with table sprites.
  UIAltasMgr::UnLoadSpriteWWW(url, c);
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
}

TEST_F(UIAltasMgrTest, WithoutAManagerOrTableEverythingIsNeutral) {
  // No Start here, so there is no manager. Loads still answer at once, with an empty name and no
  // sprite, so callers are not left waiting, and the unload and remove calls do nothing.
  UIAltasMgr::LoadSprite("a1", Recorder("x"));
  UIAltasMgr::LoadSpriteWWW("http://u", Recorder("y"));
  UIAltasMgr::UnLoadSprite("a1", Recorder("x"));
  UIAltasMgr::RemoveCachedSprite("a1");
  EXPECT_EQ(UIAltasMgr::GetDefault(), nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"x:+none", "y:+none"}));

  // A table that does not read leaves the table empty.
  res->files["bad.json"] = "{not json";
  // The manager is still created when its table cannot be parsed; it just has no entries.
  UISupport::initilize(nullptr, nullptr, "bad.json", res);
  EXPECT_EQ(UIAltasMgr::Instance()->tableSize(), 0u);
  // A second initilize replaces the services but does not reload the table.
  UISupport::initilize(nullptr, nullptr, "altas.json", res);
  EXPECT_EQ(UIAltasMgr::Instance()->tableSize(), 0u);
}

TEST_F(UIAltasMgrTest, RemoveCachedSpriteAndDispose) {
  Start();
  // The id is looked up like a request, lower-cased and turned into bundle and sprite, b1/s. An id
  // without an entry sends nothing to the loader.
  UIAltasMgr::RemoveCachedSprite("A1");
  UIAltasMgr::RemoveCachedSprite("missing");
  EXPECT_EQ(res->removed, (std::vector<std::string>{"b1/s"}));
  UIAltasMgr::LoadSprite("a1", Recorder("x"));
  // Disposing keeps the instance but drops its pending tasks and its table. The callback x is
  // therefore not called, and the later a1 request is answered as a miss, under its id and with no
  // load.
  UIAltasMgr::Dispose();
  EXPECT_NE(UIAltasMgr::Instance(), nullptr);
  EXPECT_EQ(UIAltasMgr::Instance()->pendingCount(), 0u);
  UIAltasMgr::LoadSprite("a1", Recorder("y"));
  EXPECT_EQ(got, (std::vector<std::string>{"y:a1+none"}));
  // The only request the loader still holds is the one made before Dispose, since y caused none.
  res->AnswerNext();  // the old load's sprite goes back
  EXPECT_EQ(res->released, (std::vector<std::string>{"s"}));
}

}  // namespace
