// The UI service provider: web images (one download per image, digest names, bounded decoding,
// failures answered), the minute check's timer across Release and initilize, localisation and
// program files.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/AppUIExtend.h"
#include "app/UIExtend.h"
#include "assets/AssetCache.h"
#include "assets/KivAsset.h"
#include "core/AppPath.h"
#include "foundation/FileProxy.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "support/FrameworkFixture.h"
#include "support/LoopbackHttp.h"
#include "ui/UIRenderTextureCameraPool.h"
#include "ui/UISupport.h"

namespace {

// The tests drive the one UI service instance against a loopback HTTP server that chooses its
// answer from words in the image name and counts the requests it gets. Downloads run on real
// threads, so a test makes its request, steps frames until its recorded answer has been called or
// time runs out, and then checks what arrived. Once an image is on disk or its download has
// failed, the same request is answered before the call returns, and those checks step no frames.
// The request count tells a repeated download from an answer served locally.
std::string FacePng() {
  // A file that cannot be opened yields no characters, so the result would be an empty string and
  // the server would send an empty body.
  std::ifstream in(std::string(MJ_FIXTURES) + "/assets/src/textures/face/face.png", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG header that claims a large image.
std::string HugePngHeader() {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  // The explicit length is needed: a string built from the bare literal would stop at its first
  // zero byte and be empty. The first four bytes are the chunk length, 0x0d = 13, followed by the
  // chunk name.
  b += std::string("\0\0\0\x0dIHDR", 8);
  // 0x1388 is 19 * 256 + 136 = 5000. At four bytes a pixel, such an image would need 100,000,000
  // bytes once decoded, though the whole body is only a few dozen bytes.
  b += std::string("\0\0\x13\x88\0\0\x13\x88", 8);  // 5000 x 5000
  b += std::string("\x08\x06\0\0\0", 5);
  b += std::string(4, '\0');
  return b;
}

// What one request got back. A null sprite means failure only once calls is above 0, since it is
// also null before any answer, so tests check calls first.
struct Answer {
  int calls = 0;
  std::string url;
  std::shared_ptr<engine::Sprite> sprite;
};

// The server's handler captures the fixture and touches hits_ from the server's threads, so
// TearDown stops the server before the members are destroyed.
class UIExtendTest : public FrameworkFixture {
 protected:
  void SetUp() override {
    FrameworkFixture::SetUp();
    // Relative image names are appended to this path by plain concatenation, so it must end with a
    // slash.
    AppPath::RootPath = rootPath() + "/root/";
    server_.http().Get(R"(/img/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the name is looked at, so 404 answers count as well.
      ++hits_;
      const std::string name = req.matches[1];
      if (name.find("missing") != std::string::npos) {
        res.status = 404;
      } else if (name.find("huge") != std::string::npos) {
        res.set_content(HugePngHeader(), "image/png");
      } else if (name.find("garbage") != std::string::npos) {
        res.set_content("not an image at all", "image/png");
      } else {
        res.set_content(FacePng(), "image/png");
      }
    });
    server_.Start();
    UIExtend::initilize();
  }
  void TearDown() override {
    FrameworkFixture::TearDown();
    server_.Stop();
  }
  std::string Url(const std::string& name) const { return server_.url("/img/" + name); }

  // The callback writes through a reference to the Answer, while its token lives as long as the
  // fixture. A test must therefore wait for the answer before its local Answer goes out of scope.
  // The Answer's address is passed along with the token.
  KivUI::SpriteCallback Record(Answer& a) {
    return KivUI::SpriteCallback::Token(life_.token(), &a,
                                        [&a](const std::string& url, std::shared_ptr<engine::Sprite> sp) {
                                          ++a.calls;
                                          a.url = url;
                                          a.sprite = std::move(sp);
                                        });
  }
  // Frames until `done` (downloads run on real threads), bounded in real time.
  void StepUntil(const std::function<bool()>& done) {
    // Reaching the deadline ends the loop silently, so the caller has to assert afterwards that
    // the awaited thing happened.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  mjtest::LoopbackServer server_;
  std::atomic<int> hits_{0};
  engine::Lifetime life_;
};

TEST_F(UIExtendTest, RegistersItselfAsTheWidgetsServices) {
  EXPECT_EQ(KivUI::UISupport::UIResLoader(), UIExtend::Instance());
  EXPECT_EQ(KivUI::UISupport::Get("any.key"), "any.key");
}

TEST_F(UIExtendTest, TwoRequestsForOneNewImageShareOneDownloadAndOneSprite) {
  Answer a, b;
  UIExtend* ui = UIExtend::Instance();
  ui->LoadSpriteByWWW(Url("face0001.png"), Record(a));
  ui->LoadSpriteByWWW(Url("face0001.png"), Record(b));
  // Only the first answer is awaited. The check on b right after it holds only if both callbacks
  // run within the same frame step.
  StepUntil([&] { return a.calls > 0; });
  ASSERT_EQ(a.calls, 1);
  ASSERT_EQ(b.calls, 1);
  ASSERT_NE(a.sprite, nullptr);
  EXPECT_EQ(a.sprite, b.sprite);
  EXPECT_EQ(hits_.load(), 1);
  // The first name is the key of the cached sprite, the second the file's path relative to the
  // root.
  const auto [key, rel] = UIExtend::WebImageNames(Url("face0001.png"));
  ASSERT_NE(ui->webSprite(key), nullptr);
  EXPECT_EQ(ui->webSprite(key)->refCount(), 1);  // one use for the whole set of callbacks
  EXPECT_TRUE(std::filesystem::exists(AppPath::RootPath + rel));

  // Released by its user, it goes at the minute check; the next request reads the file again.
  ui->ReleaseSprite(key);
  EXPECT_EQ(ui->webSprite(key)->refCount(), 0);
  ui->ReleaseSprite(key);  // never below 0
  EXPECT_EQ(ui->webSprite(key)->refCount(), 0);
  // Called directly instead of letting a minute of game time pass; the sprite is dropped because
  // its count is 0.
  ui->CheckUnUse();
  EXPECT_EQ(ui->webSprite(key), nullptr);
  Answer c;
  ui->LoadSpriteByWWW(Url("face0001.png"), Record(c));
  EXPECT_EQ(c.calls, 1);  // at once, from the file
  EXPECT_NE(c.sprite, nullptr);
  EXPECT_EQ(hits_.load(), 1);
}

TEST_F(UIExtendTest, URLsThatEndAlikeNameDifferentFiles) {
  // Both addresses end in 0123456789.png and differ only in the folder, 1 or 2, so names taken
  // from the ending alone would collide.
  const auto one = UIExtend::WebImageNames("http://a.example/u/1/0123456789.png");
  const auto two = UIExtend::WebImageNames("http://a.example/u/2/0123456789.png");
  EXPECT_NE(one.first, two.first);
  EXPECT_NE(one.second, two.second);
  EXPECT_EQ(one.second.rfind("icon/", 0), 0u);
  EXPECT_EQ(one.second.substr(one.second.size() - 4), ".png");
  // An https address is a full address too; a URL too short for an image name is refused.
  EXPECT_NE(UIExtend::WebImageNames("https://a.example/x/abcdefghij.jpg").first, one.first);
  EXPECT_THROW(UIExtend::WebImageNames("http://a"), std::invalid_argument);
}

TEST_F(UIExtendTest, AFailedDownloadAnswersNowAndLaterWithNothing) {
  Answer a;
  UIExtend* ui = UIExtend::Instance();
  ui->LoadSpriteByWWW(Url("missing001.png"), Record(a));
  StepUntil([&] { return a.calls > 0; });
  ASSERT_EQ(a.calls, 1);
  EXPECT_EQ(a.sprite, nullptr);
  Answer b;
  ui->LoadSpriteByWWW(Url("missing001.png"), Record(b));
  EXPECT_EQ(b.calls, 1);  // at once, not fetched again
  EXPECT_EQ(b.sprite, nullptr);
  EXPECT_EQ(hits_.load(), 1);
}

TEST_F(UIExtendTest, AnImageThatCannotBeReadAnswersItsRequestsWithNothing) {
  // Both bodies arrive with a successful HTTP status, so the failure comes from reading the image
  // and not from the download.
  for (const char* name : {"garbage01.png", "huge00001.png"}) {
    Answer a;
    UIExtend* ui = UIExtend::Instance();
    ui->LoadSpriteByWWW(Url(name), Record(a));
    StepUntil([&] { return a.calls > 0; });
    ASSERT_EQ(a.calls, 1) << name;
    EXPECT_EQ(a.sprite, nullptr) << name;
    EXPECT_TRUE(engine::Debug::RecentContains("=======LoadSpriteByWWW========not save:", engine::LogType::Error))
        << name;
    // The loader is done: a later request is answered at once, with nothing.
    Answer b;
    ui->LoadSpriteByWWW(Url(name), Record(b));
    EXPECT_EQ(b.calls, 1) << name;
    EXPECT_EQ(b.sprite, nullptr) << name;
  }
}

TEST_F(UIExtendTest, ACallbackWhoseOwnerWentIsSkipped) {
  Answer a;
  {
    // The owner ends with this block, before any frame is stepped, while the Answer outlives it
    // and can show that nothing was called.
    engine::Lifetime owner;
    UIExtend::Instance()->LoadSpriteByWWW(
        Url("face0002.png"),
        KivUI::SpriteCallback::Token(owner.token(), &a,
                                     [&a](const std::string&, std::shared_ptr<engine::Sprite>) { ++a.calls; }));
  }
  // No callback will come to signal the end, so the loader's own state is watched. Loaders are
  // looked up by the relative path, sprites by the key.
  StepUntil([&] {
    return UIExtend::Instance()->webLoader(UIExtend::WebImageNames(Url("face0002.png")).second)->state !=
           UIExtend::WebSpriteStatus::Load;
  });
  EXPECT_EQ(a.calls, 0);
}

TEST_F(UIExtendTest, AtlasSpritesAreCountedPerAtlasAndNameAndNeverBelowZero) {
  KivBundle::AssetCache::Instance()->AddObject(std::make_shared<KivBundle::KivAsset>("ui/atlas_a"));
  KivBundle::AssetCache::Instance()->AddObject(std::make_shared<KivBundle::KivAsset>("ui/atlas_b"));
  UIExtend* ui = UIExtend::Instance();
  Answer a;
  // A cached atlas answers before the call returns.
  ui->LoadSprite("star", "UI/Atlas_A", Record(a));
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.url, "star");
  ui->LoadSprite("star", "ui/atlas_a", Record(a));
  ui->LoadSprite("star", "ui/atlas_b", Record(a));
  EXPECT_EQ(ui->spriteCount("ui/atlas_a", "star"), 2);
  EXPECT_EQ(ui->spriteCount("ui/atlas_b", "star"), 1);  // its own entry, not the other atlas's
  // A release names only the sprite, not the atlas. Five releases against 2 + 1 = 3 uses bring
  // both entries to zero.
  for (int i = 0; i < 5; ++i) ui->ReleaseSprite("star");
  EXPECT_EQ(ui->spriteCount("ui/atlas_a", "star"), 0);
  EXPECT_EQ(ui->spriteCount("ui/atlas_b", "star"), 0);
  ui->LoadSprite("star", "ui/atlas_b", Record(a));
  // Had the count been allowed to fall below zero, this load would have left it at 0 or less
  // instead of 1.
  EXPECT_EQ(ui->spriteCount("ui/atlas_b", "star"), 1);  // releases past zero left no debt
}

TEST_F(UIExtendTest, InitilizeAfterReleaseStartsTheMinuteCheckAgain) {
  UIExtend* ui = UIExtend::Instance();
  // -1 means that no timer is running.
  EXPECT_NE(ui->checkTimer(), -1);
  UIExtend::Release();
  EXPECT_EQ(ui->checkTimer(), -1);
  UIExtend::initilize();
  EXPECT_EQ(UIExtend::Instance(), ui);  // the same instance and caches
  EXPECT_NE(ui->checkTimer(), -1);
}

TEST_F(UIExtendTest, LoadFileReadsUnderTheScriptFolderLowerCasedOnPhones) {
  AppPath::ScriptPath = rootPath() + "/scripts/";
  // The file is written in lower case but requested as Data/X.txt, so on a case-sensitive disk it
  // is found only if the path is lower-cased.
  WriteFile(rootPath(), "scripts/data/x.txt", "lower");
  engine::Application::SetPlatform(engine::Platform::Android);
  EXPECT_EQ(UIExtend::Instance()->LoadFile("Data/X.txt"), "lower");
  EXPECT_EQ(UIExtend::Instance()->LoadFile("Data/none.txt"), "");
}

}  // namespace

TEST_F(UIExtendTest, TheMinuteCheckSweepsTheModelViewCamerasWithoutAnyWebImage) {
  using KivUI::UIRenderTextureCameraPool;
  // The pool is static and shared by the whole process, so it is emptied here for the count of 3
  // to hold, and again at the end for later tests.
  UIRenderTextureCameraPool::Reset();
  KivUI::RenderTextureCamera* a = UIRenderTextureCameraPool::getModelCamera();
  KivUI::RenderTextureCamera* b = UIRenderTextureCameraPool::getModelCamera();
  KivUI::RenderTextureCamera* c = UIRenderTextureCameraPool::getModelCamera();
  ASSERT_TRUE(a && b && c);
  UIRenderTextureCameraPool::release(a);
  UIRenderTextureCameraPool::release(b);
  // Releasing a camera only makes it free; it stays in the pool until the sweep.
  ASSERT_EQ(UIRenderTextureCameraPool::cameras().size(), 3u);
  // Past the first minute of the check's timer the two released cameras are gone.
  AdvanceSeconds(61);
  StepFrames(2);
  const auto left = UIRenderTextureCameraPool::cameras();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], c);
  UIRenderTextureCameraPool::Reset();
}

TEST_F(UIExtendTest, TheStaticUIOperationsAnswerAsTheScriptFacadeDoes) {
  engine::GameObject* parent = engine::GameObject::Create("parent");
  parent->layer(5);
  engine::GameObject* child = engine::GameObject::Create("child");
  // A non-zero position makes the reset to zero by SetChild visible.
  child->transform()->localPosition(engine::Vector3(1, 2, 3));
  EXPECT_EQ(UIExtend::SetChild(parent, child), child);
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  EXPECT_EQ(child->transform()->localPosition(), engine::Vector3::zero());
  EXPECT_EQ(child->layer(), 5);
  EXPECT_EQ(UIExtend::SetChild(nullptr, child), child) << "nothing without a parent";
  engine::GameObject* copy = UIExtend::AddChild(parent, child);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  // The expected value comes from the other class, so this checks that the two agree, not what the
  // result is.
  EXPECT_EQ(UIExtend::V3Multiplication(engine::Vector3(1, 2, 3), engine::Vector3(2, 3, 4)),
            AppUIExtend::V3Multiplication(engine::Vector3(1, 2, 3), engine::Vector3(2, 3, 4)));
  EXPECT_EQ(UIExtend::getFixPosition(engine::Vector3(10, 20, 0), engine::Vector3(0.5f, 2, 1)),
            AppUIExtend::getFixPosition(engine::Vector3(10, 20, 0), engine::Vector3(0.5f, 2, 1)));
  EXPECT_FLOAT_EQ(UIExtend::GetTransAlpha(parent->transform()), AppUIExtend::GetTransAlpha(parent->transform()));
  // The parent holds both the child and its copy by now. The count is read only after one more
  // frame.
  UIExtend::CleanChildGo(parent);
  StepFrames(1);
  EXPECT_EQ(parent->transform()->childCount(), 0);

  // UI objects through the pools: a request the pools cannot serve is answered with a failure.
  int calls = 0;
  // Starts as true so that the final false can only have come from the callback.
  bool ok = true;
  UIExtend::LoadUI("ui/none",
                   KivBundle::PoolObjectCallback::Token(life_.token(), &calls,
                                                        [&](const std::string&, bool success, engine::GameObject*) {
                                                          ++calls;
                                                          ok = success;
                                                        }),
                   false, KivBundle::PoolType::UseTime, KivBundle::PoolUseType::UI, 10, 1);
  StepFrames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(ok);
  EXPECT_NO_THROW(UIExtend::ReleaseUI(nullptr));
}
