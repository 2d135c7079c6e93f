// The image widget on a real canvas: id and web requests with answers in any order, requests
// made before Create, native size and alpha waiting for a load, the remembered enabled state,
// the colour fade on the image's own material, breathing materials and hand-back on destroy.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "UIServicesFake.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTestSupport.h"
#include "support/PlayerFixture.h"
#include "ui/KivImage.h"
#include "ui/UIAltasMgr.h"
#include "ui/UISupport.h"

using KivUI::KivImage;
using KivUI::UIAltasMgr;
using KivUI::UISupport;

namespace {

// Maps ids to sprite names and bundles. Ids and names differ, so a test can tell which of them the
// widget compares. 7 and 8 share a bundle, while 9 lies in another.
const char kTable[] = R"([
  {"id": "7", "spriteName": "s7", "abName": "atlas/a"},
  {"id": "8", "spriteName": "s8", "abName": "atlas/a"},
  {"id": "9", "spriteName": "s9", "abName": "atlas/b"}
])";

// Puts an image of 40 x 30 on a canvas and a fake loader behind the image services. The loader
// keeps requests until Answer is called, so tests choose the order in which results arrive, and
// its logs show what was asked for, removed and released.
class KivImageTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The default picture and the id table must be in place before the services are initialised
    // with them.
    std::filesystem::create_directories(resourcesPath() + "/sprite");
    std::filesystem::copy_file(std::string(MJ_FIXTURES) + "/assets/src/textures/face/face.png",
                               resourcesPath() + "/sprite/default.png");
    res = std::make_shared<FakeResLoader>();
    res->files["altas.json"] = kTable;
    UISupport::initilize(nullptr, nullptr, "altas.json", res);
    canvas = uitest::MakeCanvas();
    rect = uitest::MakeRect(canvas->transform(), "icon", 40, 30);
    image = rect->gameObject()->AddComponent<engine::ui::Image>();
  }
  void TearDown() override {
    UIAltasMgr::Reset();
    UISupport::Reset();
    PlayerFixture::TearDown();
  }
  // Answers the pending request for `name` (sprite name or URL).
  void Answer(const std::string& name, bool withSprite = true) {
    // Takes the first request with a matching name, so two requests for the same sprite are
    // answered in the order they were made.
    for (size_t i = 0; i < res->pending.size(); ++i) {
      if (res->pending[i].name != name) continue;
      // The request is moved out and erased before its callback runs. A callback may ask for
      // another picture, which would change the list and leave a reference into it invalid.
      FakeResLoader::Pending p = std::move(res->pending[i]);
      res->pending.erase(res->pending.begin() + static_cast<std::ptrdiff_t>(i));
      p.cb(p.name, withSprite ? FakeResLoader::MakeSprite(name) : nullptr);
      return;
    }
    // Marks the test as failed but leaves only this helper, so the checks after the call still
    // run.
    FAIL() << "no pending request for " << name;
  }
  std::string Shown() const { return image->sprite() ? image->sprite()->name() : "(none)"; }

  std::shared_ptr<FakeResLoader> res;
  engine::Canvas* canvas = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::ui::Image* image = nullptr;
};

TEST_F(KivImageTest, ARepeatedIdIsSkippedAndTheForcedFormLoadsAgain) {
  // The loader now answers inside the request itself, so the results can be checked straight after
  // each call.
  res->answerAtOnce = true;
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  EXPECT_EQ(Shown(), "s7");
  EXPECT_EQ(w->pendingId(), "7");
  EXPECT_EQ(w->spriteName(), "s7");
  w->setImageByName("7");
  EXPECT_EQ(res->log.size(), 1u) << "the id on show is not asked for again, though its sprite is named s7";
  w->setImageByNameForce("7");
  EXPECT_EQ(res->log.size(), 2u);
  // The numeric form finds the same table row as the text "8" would.
  w->setImage(8);
  EXPECT_EQ(Shown(), "s8");
  EXPECT_EQ(res->removed, (std::vector<std::string>{"atlas/a/s7", "atlas/a/s7", "atlas/a/s8"}))
      << "each arrival drops the bundle's cached sprite of the id it answers";
  // The forced reload replaces the first s7 and the load of 8 replaces the second. s8 is still on
  // show, so it is not in the list.
  EXPECT_EQ(res->released, (std::vector<std::string>{"name:s7", "name:s7"})) << "the sprite replaced is handed back";
}

TEST_F(KivImageTest, IdAnswersInReverseOrderShowTheLastArrival) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  EXPECT_FALSE(image->enabled()) << "an id load hides the picture";
  w->setImageByName("9");
  Answer("s9");
  EXPECT_TRUE(image->enabled());
  // An id answer is not compared with the latest id, so the earlier request wins here because it
  // arrives last. Web answers follow the opposite rule, shown in the next test.
  Answer("s7");
  EXPECT_EQ(Shown(), "s7");
  EXPECT_TRUE(image->enabled()) << "a second answer never hides the picture again";
  EXPECT_TRUE(w->isLoadOver());
}

TEST_F(KivImageTest, ALateWebAnswerForAnOlderUrlIsDropped) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByWeb("http://pics/u1.png");
  EXPECT_TRUE(image->enabled()) << "a plain web request keeps the picture visible";
  w->setImageByWeb("http://pics/u2.png");
  Answer("http://pics/u2.png");
  // The URL no longer matches the latest request, so this picture must not replace the one from
  // u2.
  Answer("http://pics/u1.png");
  EXPECT_EQ(Shown(), "http://pics/u2.png");
  w->setImageByWebForce("http://pics/u3.png");
  EXPECT_FALSE(image->enabled()) << "the forced form hides it";
  // A failed load arrives as a null sprite. It still has to end the waiting state, or the image
  // hidden by the forced request would stay invisible.
  Answer("http://pics/u3.png", false);
  EXPECT_TRUE(image->enabled()) << "an answer without a picture restores the state and keeps the old one";
  EXPECT_EQ(Shown(), "http://pics/u2.png");
}

TEST_F(KivImageTest, AnEmptyUrlShowsTheDefaultAtOnceAlsoBeforeCreate) {
  // The component is added without Create, so the widget has not been set up yet. The default
  // picture needs no loader and can be shown even then.
  KivImage* w = rect->gameObject()->AddComponent<KivImage>();
  w->setImageByWeb("");
  ASSERT_NE(image->sprite(), nullptr);
  EXPECT_EQ(image->sharedSprite(), UIAltasMgr::GetDefault());
  EXPECT_TRUE(res->log.empty());
}

TEST_F(KivImageTest, RequestsBeforeCreateAreAskedIdFirstThenWeb) {
  KivImage* w = rect->gameObject()->AddComponent<KivImage>();
  // Asked for in the reverse of the order expected below. Before Create the requests are only
  // remembered, and Create sends the id first whatever the order of the calls.
  w->setImageByWeb("http://pics/face.png");
  w->setImageByName("8");
  EXPECT_TRUE(res->log.empty());
  KivImage::Create(rect->gameObject());
  EXPECT_EQ(res->log, (std::vector<std::string>{"sprite atlas/a/s8", "www http://pics/face.png"}));
}

TEST_F(KivImageTest, NativeSizeWaitsForTheLoadAndIsAppliedOnce) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  w->SetNativeSize();
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(40, 30)) << "waits while the load is pending";
  Answer("s7");
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(2, 2)) << "the sprite's size (2 x 2 pixels at 100 per unit)";
  // A size set by hand acts as a marker: had the earlier request stayed active, the next load
  // would bring it back to 2 x 2.
  rect->sizeDelta(engine::Vector2(50, 50));
  w->setImageByName("8");
  Answer("s8");
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(50, 50)) << "an applied request is not applied again";
  w->SetNativeSize();
  EXPECT_EQ(rect->sizeDelta(), engine::Vector2(2, 2)) << "no load pending: at once";
}

// On a stretched rect the size is counted on top of the anchor span, so a sizeDelta of 2 would
// give a width of 720 + 2 = 722. Joining the anchors first makes the span zero and the width
// exactly 2.
TEST_F(KivImageTest, NativeSizeOnAStretchedRectJoinsItsAnchors) {
  rect->anchorMin(engine::Vector2(0, 0));
  rect->anchorMax(engine::Vector2(1, 1));
  rect->sizeDelta(engine::Vector2(0, 0));
  EXPECT_FLOAT_EQ(rect->rect().width, 720) << "stretched over the canvas";
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  w->SetNativeSize();
  Answer("s7");
  EXPECT_EQ(rect->anchorMax(), rect->anchorMin());
  EXPECT_FLOAT_EQ(rect->rect().width, 2);
  EXPECT_FLOAT_EQ(rect->rect().height, 2);
}

TEST_F(KivImageTest, AlphaBeforeInitWaitsForTheNextLoadOnly) {
  KivImage* w = rect->gameObject()->AddComponent<KivImage>();
  // Nothing has been loaded, so the value is kept and the image stays opaque until an answer
  // arrives.
  w->SetAlpha(0.25f);
  EXPECT_FLOAT_EQ(image->color().a, 1.0f);
  KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  Answer("s7");
  EXPECT_FLOAT_EQ(image->color().a, 0.25f);
  // Alpha is put back by hand, so a value applied a second time would show up as 0.25 after the
  // next load.
  image->color(engine::Color(1, 1, 1, 1));
  w->setImageByName("8");
  Answer("s8");
  EXPECT_FLOAT_EQ(image->color().a, 1.0f) << "the waiting alpha is cleared once applied";
  w->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(image->color().a, 0.5f);
  // Only the alpha is changed, and the other colour channels keep their values.
  EXPECT_FLOAT_EQ(image->color().r, 1.0f);
}

TEST_F(KivImageTest, TheRememberedEnabledStateIsUsedOnce) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  Answer("s7");
  EXPECT_TRUE(image->enabled());
  w->imageEnabled(false);  // the script hides the picture
  // A load hides the picture and puts back the state it found. That state was off here, so the
  // arriving sprite must not make the picture visible against the script's wish.
  w->setImageByName("8");
  Answer("s8");
  EXPECT_FALSE(image->enabled()) << "the state before this load was off, so it stays off";
  w->imageEnabled(true);
  w->setImageByWebForce("http://pics/x.png");
  Answer("http://pics/x.png");
  EXPECT_TRUE(image->enabled());
}

TEST_F(KivImageTest, UnloadWithdrawsThePendingRequest) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  // Unloading ends the wait at once, although the loader still holds the request and will answer
  // it.
  w->unLoadSprite();
  EXPECT_TRUE(w->isLoadOver());
  Answer("s7");
  EXPECT_EQ(image->sprite(), nullptr) << "the withdrawn answer never reaches the image";
  // This entry lacks the "name:" prefix that a replaced sprite gets in the first test, so the log
  // tells the two ways of handing back apart.
  EXPECT_EQ(res->released, (std::vector<std::string>{"s7"})) << "the manager hands the orphan sprite back";
}

TEST_F(KivImageTest, TheColourFadesOnTheImagesOwnMaterialForFiveSeconds) {
  auto* other = uitest::MakeRect(canvas->transform(), "other")->gameObject()->AddComponent<engine::ui::Image>();
  // Taken before any fading, to show later that the shared material keeps its colour. Writing to
  // that material would tint every image using it.
  const engine::Color shared = engine::ui::Graphic::defaultGraphicMaterial()->GetColor("_Color");
  KivImage* w = KivImage::Create(rect->gameObject());
  StepFrames(3);
  EXPECT_EQ(image->ownMaterial(), nullptr) << "fading towards the colour it has changes nothing";
  w->setColor("255,0,0,255", true);
  AdvanceSeconds(1.0);
  ASSERT_NE(image->ownMaterial(), nullptr);
  engine::Color c = image->material()->GetColor("_Color");
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_LT(c.g, 0.5f);
  // Each frame covers 1/60 of the remaining distance, so after 60 frames green stands near 0.36.
  // The limits of 0.2 and 0.5 leave room for a frame more or less.
  EXPECT_GT(c.g, 0.2f) << "about (1 - 1/60)^60 of the way left";
  EXPECT_EQ(engine::ui::Graphic::defaultGraphicMaterial()->GetColor("_Color"), shared)
      << "the material every image shares is left alone";
  EXPECT_EQ(other->material(), engine::ui::Graphic::defaultGraphicMaterial().get());
  // Six seconds have now passed since the colour was set, which is beyond the end of the fade.
  AdvanceSeconds(5.0);
  const engine::Color stopped = image->material()->GetColor("_Color");
  AdvanceSeconds(2.0);
  EXPECT_EQ(image->material()->GetColor("_Color"), stopped) << "after five seconds the fade stops where it is";
  // Such a fade gets near its target without reaching it: after 300 frames about 0.006 of the
  // green is left.
  EXPECT_GT(stopped.g, 0.0f);

  // Without fading the colour is set at once. It is compared as bytes, so rounding of 128/255 as a
  // float does not matter.
  w->setColor("0,0,255,128", false);
  EXPECT_EQ(engine::Color32(image->material()->GetColor("_Color")), engine::Color32(0, 0, 255, 128));
}

TEST_F(KivImageTest, AColourTextThatIsNotFourBytesIsRefused) {
  KivImage* w = KivImage::Create(rect->gameObject());
  // The cases are too few parts, a value above 255, letters, an empty part among four and a
  // negative number.
  for (const char* bad : {"1,2,3", "256,0,0,0", "a,b,c,d", "1,,2,3", "-1,0,0,0"}) {
    EXPECT_THROW(w->setColor(bad, false), std::invalid_argument) << bad;
  }
  // The text is checked in full before anything is written, so a refused colour creates no
  // material and leaves the tint white.
  EXPECT_EQ(image->ownMaterial(), nullptr) << "nothing changed";
  EXPECT_EQ(w->tintColor(), engine::Color32(255, 255, 255, 255));
}

TEST_F(KivImageTest, BreathingReusesOneMaterialAndHideEffectPutsTheMaterialBack) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setBreathing(true);
  // Kept for comparison, because the later checks ask for the very same material and not just one
  // with an equal shader.
  auto first = image->ownMaterial();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->shaderName(), "UI/UI-Icon");
  w->setBreathing(false);
  EXPECT_EQ(image->ownMaterial()->shaderName(), "UI/Default");
  w->setBreathing(true);
  EXPECT_EQ(image->ownMaterial(), first) << "one breathing material however often it is switched on";

  // Hiding takes the own material off the image but the widget keeps it, so showing the effect
  // again brings back the same object.
  w->HideEffect(true);
  EXPECT_EQ(image->ownMaterial(), nullptr);
  w->HideEffect(false);
  EXPECT_EQ(image->ownMaterial(), first);
}

TEST_F(KivImageTest, DestroyHandsTheShownSpriteBackByName) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  Answer("s7");
  // Leaves a request open while s7 is still shown, so the destruction has to deal with both a
  // shown sprite and a pending one.
  w->setImageByName("9");
  // Destroys at once instead of later in the frame, so the results can be checked on the next
  // lines. The pointer w must not be used from here on.
  engine::Object::DestroyImmediate(w);
  EXPECT_EQ(image->sprite(), nullptr);
  EXPECT_EQ(res->released, (std::vector<std::string>{"name:s7"}));
  // The cached sprite of the pending request is dropped too, although it never arrived.
  EXPECT_EQ(res->removed.back(), "atlas/b/s9");
  // The answer comes after the widget is gone, so its callback must not reach the widget or the
  // image.
  Answer("s9");  // withdrawn: handed straight back
  EXPECT_EQ(image->sprite(), nullptr);
}

TEST_F(KivImageTest, DisposeDetachesUntilTheNextCreate) {
  KivImage* w = KivImage::Create(rect->gameObject());
  w->setImageByName("7");
  Answer("s7");
  w->setImageByName("8");
  w->Dispose();
  EXPECT_EQ(w->pendingId(), "7") << "the withdrawn id never showed";
  EXPECT_EQ(w->image(), nullptr);
  // With no image attached the getter answers 0, and the setter below does nothing.
  EXPECT_FLOAT_EQ(w->fillAmount(), 0.0f);
  w->color(engine::Color(0, 0, 0, 1));  // no image: nothing
  EXPECT_EQ(image->color(), engine::Color(1, 1, 1, 1));
  // Create finds the component already on the object and attaches it to its image again, so w can
  // be used as before.
  KivImage::Create(rect->gameObject());
  EXPECT_EQ(w->image(), image);
  w->fillAmount(0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
  EXPECT_EQ(w->depth(), image->depth());
}

}  // namespace
