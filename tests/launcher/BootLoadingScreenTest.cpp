// The game's boot loading screen: the background picture the scripts name, shown through the
// screen's KivImage from the atlas table.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/LoadingAgent.h"
#include "launcher/LoadingExtend.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"
#include "ui/KivImage.h"
#include "ui/UIAltasMgr.h"
#include "ui/UISupport.h"

namespace {

// Answers every sprite load at once with a sprite of the asked name.
class AtOnceLoader : public KivUI::IUIResLoader {
 public:
  // The atlas table is the one file with content here. Its row maps id "12" to the sprite bg_hall
  // in atlas/bg, so a script that names "12" should end with a sprite called "bg_hall". A request
  // for another file reads as empty.
  std::string LoadFile(const std::string& file) override {
    return file == "altas.json" ? R"([{"id": "12", "spriteName": "bg_hall", "abName": "atlas/bg"}])" : "";
  }
  // The callback runs before this returns, so the picture is in place once the script call comes
  // back and the tests can check it without stepping frames. Copying the asked name onto the blank
  // 2x2 sprite lets a test tell which picture was requested.
  void LoadSprite(const std::string& name, const std::string&, KivUI::SpriteCallback cb) override {
    auto sp = engine::Sprite::FromTexture(std::make_shared<engine::Texture2D>(2, 2));
    sp->name(name);
    cb(name, sp);
  }
  void LoadSpriteByWWW(const std::string& url, KivUI::SpriteCallback cb) override { cb(url, nullptr); }
  void ReleaseSprite(const engine::Sprite*) override {}
  void ReleaseSprite(const std::string&) override {}
  void RemoveCacheSprite(const std::string&, const std::string&) override {}
  void LoadModel(const std::string& path, KivUI::ModelCallback cb, int32_t) override {
    if (!cb.gone()) cb(path, false, nullptr);
  }
  void UnLoadModel(const std::string&, const KivUI::ModelCallback&) override {}
  void ReleaseModel(engine::GameObject*) override {}
};

class BootLoadingScreenTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    std::filesystem::create_directories(resourcesPath() + "/sprite");
    std::filesystem::copy_file(std::string(MJ_FIXTURES) + "/assets/src/textures/face/face.png",
                               resourcesPath() + "/sprite/default.png");
    // The loader and the atlas table are registered before a test builds the screen, because the
    // picture lookup goes through both.
    KivUI::UISupport::initilize(nullptr, nullptr, "altas.json", std::make_shared<AtOnceLoader>());
  }
  // The agent goes first because its screen uses the atlas and UI support that are reset after it.
  // In the first test the agent is already released by then, so Release runs twice.
  void TearDown() override {
    LoadingAgent::Release();
    KivUI::UIAltasMgr::Reset();
    KivUI::UISupport::Reset();
    PlayerFixture::TearDown();
  }
  void UseTemplate(bool withBackground) {
    std::string templ = ReadFile(std::string(MJ_FIXTURES) + "/launcher/update.prefab");
    ASSERT_FALSE(templ.empty());
    if (!withBackground) {
      const size_t at = templ.find("\"BackImage\"");
      ASSERT_NE(at, std::string::npos);
      // The 11 covers the nine letters of BackImage and its two quotes, so the whole quoted name
      // is swapped. The screen still builds, but the path "Loading/BackImage" leads nowhere.
      templ.replace(at, 11, "\"Elsewhere\"");
    }
    WriteFile(resourcesPath(), "games/default/update.prefab", templ);
  }
  // Gives null both when the screen is absent and when it has no such child, so a test that needs
  // to tell these apart looks up the screen itself first.
  engine::GameObject* Background() {
    engine::GameObject* screen = engine::GameObject::Find("_kivLoadingUI");
    engine::Transform* t = screen != nullptr ? screen->transform()->Find("Loading/BackImage") : nullptr;
    return t != nullptr ? t->gameObject() : nullptr;
  }
};

TEST_F(BootLoadingScreenTest, TheNamedPictureShowsOnTheBackground) {
  UseTemplate(true);
  // The template has to be written before this call, which builds the screen from it.
  LoadingAgent::initilize();
  engine::GameObject* back = Background();
  ASSERT_NE(back, nullptr);
  KivUI::KivImage* widget = LoadingAgent::Instance()->UI().backImage();
  ASSERT_NE(widget, nullptr) << "building the screen gives its background a KivImage";
  EXPECT_EQ(widget->gameObject(), back);
  LoadingExtend::setLoadingBackImg("12");
  engine::ui::Image* image = back->GetComponent<engine::ui::Image>();
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sprite()->name(), "bg_hall");
  EXPECT_TRUE(image->enabled());
  // An empty name changes nothing.
  LoadingExtend::setLoadingBackImg("");
  EXPECT_EQ(image->sprite()->name(), "bg_hall");
  // Releasing the agent takes the screen and its background widget away.
  LoadingAgent::Release();
  // One frame passes before the lookup, so the removal has taken effect by the time the screen is
  // searched for.
  StepFrames(1);
  EXPECT_EQ(engine::GameObject::Find("_kivLoadingUI"), nullptr);
}

TEST_F(BootLoadingScreenTest, WithoutABackgroundTheNameDoesNothing) {
  UseTemplate(false);
  LoadingAgent::initilize();
  // Proves the screen was built, so the null widget below comes from the renamed node and not from
  // a failed build.
  ASSERT_NE(engine::GameObject::Find("_kivLoadingUI"), nullptr);
  EXPECT_EQ(LoadingAgent::Instance()->UI().backImage(), nullptr);
  LoadingExtend::setLoadingBackImg("12");  // nothing to show it on
  EXPECT_EQ(Background(), nullptr);
}

}  // namespace
