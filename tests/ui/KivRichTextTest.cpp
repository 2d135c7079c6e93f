/*
 * Tests the rich text widget together with the plug-in that connects it to a label. The fixture
 * registers a factory, create asks it for a plug-in, and from then on text, sizes, materials and
 * link clicks pass between widget and label through that plug-in. Clicks are simulated by invoking
 * the label's event directly. The factory registration is shared state, so it is set before each
 * test and cleared after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "support/PlayerFixture.h"
#include "ui/KivRichText.h"
#include "ui/UIPluginFactory.h"

using namespace KivUI;
using Ext::UI::RichText::MurRichTextPlugin;

namespace {

// Get answers with a plug-in object even for an object without a label; IsInit then tells that it
// is not connected.
class RichFactory : public IUIPluginFactory {
 public:
  std::unique_ptr<IRichTextPlugin> GetRichText(engine::Object* obj) override { return MurRichTextPlugin::Get(obj); }
};

class KivRichTextTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    UIPluginFactory::Register(std::make_shared<RichFactory>());
    // The material switches need files to load. The static one is recognised later by its file
    // name, staticQuadMat.
    WriteFile(resourcesPath(), "mats/QuadMat.mat", R"({"shader": "UI/Default"})");
    WriteFile(resourcesPath(), "mats/staticQuadMat.mat", R"({"shader": "UI/Default"})");
  }
  void TearDown() override {
    // The registration is global and would otherwise carry over into the next test.
    UIPluginFactory::Register(nullptr);
    PlayerFixture::TearDown();
  }
  engine::ui::RichText* Label() {
    auto* go = engine::GameObject::Create("chat");
    go->AddComponent<engine::RectTransform>()->sizeDelta(engine::Vector2(300, 40));
    return go->AddComponent<engine::ui::RichText>();
  }
};

}  // namespace

TEST_F(KivRichTextTest, ClickReachesTheScriptOnceEvenAfterASecondCreate) {
  auto* label = Label();
  auto* w = KivRichText::create(label->gameObject());
  std::vector<std::string> got;
  w->registerLinkHandle([&](const std::string& n) { got.push_back(n); });
  KivRichText::create(label->gameObject());  // the first plug-in is released, not left listening
  // The first widget pointer is used again on purpose: it must still be the live one after the
  // second create. A leftover listener would put "gift" into the list twice.
  w->registerLinkHandle([&](const std::string& n) { got.push_back(n); });
  label->onHrefClick.Invoke("gift");
  EXPECT_EQ(got, std::vector<std::string>{"gift"});
  EXPECT_EQ(label->onHrefClick.GetListenerCount(), 1);
}

TEST_F(KivRichTextTest, ClickWithoutScriptCallbackDoesNothingAndCallbackErrorsAreLogged) {
  auto* label = Label();
  auto* w = KivRichText::create(label->gameObject());
  engine::Debug::ClearRecent();
  label->onHrefClick.Invoke("gift");
  EXPECT_TRUE(engine::Debug::Recent().empty());
  // The exception must stop inside the widget; if it escaped Invoke, the test would fail before
  // reaching the log check.
  w->registerLinkHandle([](const std::string&) { throw std::runtime_error("boom"); });
  label->onHrefClick.Invoke("gift");
  ASSERT_FALSE(engine::Debug::Recent().empty());
  EXPECT_NE(engine::Debug::Recent().back().message.find("boom"), std::string::npos);
}

TEST_F(KivRichTextTest, FaceThenStaticMaterialAndReleaseTwice) {
  auto* label = Label();
  auto* w = KivRichText::create(label->gameObject());
  w->setIsFaceMat(true);
  ASSERT_NE(label->inlineQuadMaterial(), nullptr);
  auto face = label->inlineQuadMaterial();
  w->setIsStaticeMat(true);
  ASSERT_NE(label->inlineQuadMaterial(), nullptr);
  EXPECT_NE(label->inlineQuadMaterial(), face);
  EXPECT_EQ(label->inlineQuadMaterial()->name(), "staticQuadMat");
  // Switching the static material off leaves no material at all; the face material set earlier
  // does not come back.
  w->setIsStaticeMat(false);
  EXPECT_EQ(label->inlineQuadMaterial(), nullptr);
  w->release();
  EXPECT_FALSE(w->hasPlugin());
  EXPECT_EQ(label->onHrefClick.GetListenerCount(), 0);
  w->release();  // nothing
  EXPECT_EQ(w->text(), "");
}

TEST_F(KivRichTextTest, ForwardsTextAndSizesAndIsInertWithoutLabelOrFactory) {
  auto* label = Label();
  auto* w = KivRichText::create(label->gameObject());
  w->text("hi <a href=x>there</a>");
  EXPECT_EQ(label->text(), "hi <a href=x>there</a>");
  w->setSize(200, 50);
  EXPECT_FLOAT_EQ(w->getWidth(), 200);
  EXPECT_FLOAT_EQ(w->getHeight(), 50);
  // Only a lower bound is checked, because the preferred width follows from the text and not from
  // the 200 set above.
  EXPECT_GT(w->getPreferredWidth(), 0);
  auto plain = MurRichTextPlugin::Get(engine::GameObject::Create("bare"));
  EXPECT_FALSE(plain->IsInit());
  EXPECT_EQ(plain->Text(), "");
  // Without a factory create still returns a widget, but one with no plug-in, whose measurements
  // read 0.
  UIPluginFactory::Register(nullptr);
  auto* none = KivRichText::create(engine::GameObject::Create("none"));
  EXPECT_FALSE(none->hasPlugin());
  EXPECT_EQ(none->getPreferredHeight(), 0.0f);
}
