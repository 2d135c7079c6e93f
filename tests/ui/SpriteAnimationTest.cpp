// Sprite-list and shader sprite-sheet animations on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Time.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"
#include "ui/SpriteAnimation.h"
#include "ui/SpriteSheetAnimation.h"

namespace {

using namespace KivUI;
using engine::GameObject;

// Each frame gets a texture and sprite of its own, so a sprite pointer is enough to identify a
// frame. Tests call this as ::Frames because the fixture's own Frames, which steps time, hides the
// name.
std::vector<SpriteAssetInfor> Frames(int n) {
  std::vector<SpriteAssetInfor> out;
  for (int i = 0; i < n; ++i) {
    auto tex = std::make_shared<engine::Texture2D>(4, 4, "f" + std::to_string(i));
    out.push_back(SpriteAssetInfor::Of(engine::Sprite::FromTexture(tex), i));
  }
  return out;
}

class SpriteAnimationTest : public PlayerFixture {
 protected:
  // Frames of `dt` seconds each.
  static void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) engine::Player::Step(dt);
  }
  // The index of the frame an image shows in `frames`, -1 for none of them.
  static int Shown(const engine::ui::Image* image, const std::vector<SpriteAssetInfor>& frames) {
    // Compares pointers, not names. A component holds a copy of the list, but the copies share
    // their sprites, so the caller's list still matches.
    for (size_t i = 0; i < frames.size(); ++i)
      if (image->sprite() == frames[i].sprite.get()) return static_cast<int>(i);
    return -1;
  }
  // Adds the component while the object is inactive, so `setup` has set its fields before it is
  // first enabled. The image is added first, so it is there by then. The object is active on
  // return.
  template <class T>
  T* OnImage(const std::string& name, std::function<void(T*)> setup = nullptr) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->AddComponent<engine::ui::Image>();
    T* c = go->AddComponent<T>();
    if (setup) setup(c);
    go->SetActive(true);
    return c;
  }
};

TEST_F(SpriteAnimationTest, ThirtyFramesPerSecondOnAFiftiethSecondStepChangesEverySecondStep) {
  engine::Time::fixedDeltaTime(0.02f);
  auto frames = ::Frames(4);
  auto* anim = OnImage<SpriteAnimation>("anim", [&](SpriteAnimation* a) { a->SpriteFrames = frames; });
  auto* image = anim->GetComponent<engine::ui::Image>();
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    Frames(1, 0.02);
    seen.push_back(Shown(image, frames));
  }
  // A frame lasts 1/30 s, about 0.033. One step of 0.02 falls short and two pass it, and the
  // excess is dropped, so changes come on steps 2, 4, 6 and 8. With the excess carried over, step
  // 7 would already be back at frame 0, since 0.14 s x 30 is 4.2 frames.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));
}

TEST_F(SpriteAnimationTest, BackwardFromTheFirstFrameGoesOnAtTheLast) {
  engine::Time::fixedDeltaTime(0.02f);
  auto frames = ::Frames(5);
  auto* anim = OnImage<SpriteAnimation>("anim", [&](SpriteAnimation* a) { a->SpriteFrames = frames; });
  Frames(1, 0.02);
  // After one step of 0.02 s the frame is still 0. The next step passes 1/30 s and moves back
  // once, from 0 to 4, and the third is too short for another change.
  anim->Foward = false;
  Frames(2, 0.02);
  EXPECT_EQ(anim->mCurFrame, 4);
  EXPECT_EQ(Shown(anim->GetComponent<engine::ui::Image>(), frames), 4);
}

TEST_F(SpriteAnimationTest, SetSpriteIndexes) {
  auto frames = ::Frames(5);
  auto* anim = OnImage<SpriteAnimation>("anim", [&](SpriteAnimation* a) { a->SpriteFrames = frames; });
  auto* image = anim->GetComponent<engine::ui::Image>();
  // No frame is stepped in this test, so each change of sprite comes from SetSprite itself.
  anim->SetSprite(3);
  EXPECT_EQ(Shown(image, frames), 3);
  anim->SetSprite(7);  // past the end: frame 1
  EXPECT_EQ(Shown(image, frames), 1);
  anim->SetSprite(-1);  // nothing
  EXPECT_EQ(Shown(image, frames), 1);
  // A one-frame list has no frame 1: its only frame stands in.
  auto one = ::Frames(1);
  anim->SpriteFrames = one;
  anim->SetSprite(1);
  EXPECT_EQ(Shown(image, one), 0);
  // With no list at all, unlike a list of one, the count is -1 and SetSprite leaves the image as
  // it was.
  anim->SpriteFrames.reset();
  EXPECT_EQ(anim->FrameCount(), -1);
  anim->SetSprite(0);
  EXPECT_EQ(Shown(image, one), 0);
  // Without an image the object's sprite renderer shows the frame.
  GameObject* go = GameObject::Create("renderer");
  auto* sr = go->AddComponent<engine::SpriteRenderer>();
  auto* other = go->AddComponent<SpriteAnimation>();
  other->SpriteFrames = frames;
  other->SetSprite(2);
  EXPECT_EQ(sr->sprite(), frames[2].sprite);
}

TEST_F(SpriteAnimationTest, StopRewindAndDisableGoBackToTheFirstFrame) {
  engine::Time::fixedDeltaTime(0.02f);
  auto frames = ::Frames(3);
  auto* anim = OnImage<SpriteAnimation>("anim", [&](SpriteAnimation* a) { a->SpriteFrames = frames; });
  auto* image = anim->GetComponent<engine::ui::Image>();
  // The image's own colour, white here, is kept as orgColor; disabling restores it after the tint
  // below.
  EXPECT_EQ(anim->orgColor, engine::Color(1, 1, 1, 1));
  // Four steps bring two changes, on steps 2 and 4, hence frame 2.
  Frames(4, 0.02);
  EXPECT_EQ(anim->mCurFrame, 2);
  anim->Stop();
  EXPECT_FALSE(anim->IsPlaying);
  EXPECT_EQ(Shown(image, frames), 0);
  Frames(4, 0.02);
  EXPECT_EQ(anim->mCurFrame, 0);
  // Rewind also starts the animation again after Stop, and two steps then bring one change.
  anim->Rewind();
  EXPECT_TRUE(anim->IsPlaying);
  Frames(2, 0.02);
  EXPECT_EQ(anim->mCurFrame, 1);
  image->color(engine::Color(1, 0, 0, 0.5f));
  // Disabling undoes the half-transparent red as well as the frame, and the image shows both at
  // once without a step.
  anim->gameObject()->SetActive(false);
  EXPECT_EQ(image->color(), engine::Color(1, 1, 1, 1));
  EXPECT_EQ(anim->mCurFrame, 0);
  EXPECT_EQ(Shown(image, frames), 0);
}

TEST_F(SpriteAnimationTest, ImageAnimationShowsOneSpritePerFrameTimeAfterTheNextFrame) {
  auto frames = ::Frames(3);
  auto asset = std::make_shared<UISpriteAsset>();
  asset->listSpriteAssetInfor = frames;
  // Binary fractions keep the waits exact: 8 sprites a second, frames of 1/16 s.
  engine::Application::SetTargetFrameRate(16);
  // ImageAnimation is an image itself, so OnImage, which adds a separate one, is not used. The
  // object is still inactive while the rate and frames are set.
  auto* anim = [&] {
    GameObject* go = GameObject::Create("image");
    go->SetActive(false);
    auto* a = go->AddComponent<ImageAnimation>();
    a->FPS = 8;
    a->Assets = asset;
    go->SetActive(true);
    return a;
  }();
  // An entry of -1 means that the image shows none of the frames. From the third step on, each
  // sprite stays for two steps of 1/16 s, and the ninth step is back at sprite 0.
  std::vector<int> seen;
  for (int i = 0; i < 10; ++i) {
    Frames(1, 0.0625);
    seen.push_back(Shown(anim, frames));
  }
  // The frame after enabling, then 1/8 s per sprite.
  EXPECT_EQ(seen, (std::vector<int>{-1, -1, 0, 0, 1, 1, 2, 2, 0, 0}));
  // Each enable plays again, but one stepping task runs, not one more per cycle.
  for (int i = 0; i < 3; ++i) {
    anim->gameObject()->SetActive(false);
    anim->gameObject()->SetActive(true);
  }
  // Play on a running animation must not start a second task, which would step the sprites twice
  // as fast.
  anim->Play();
  EXPECT_EQ(anim->runningCoroutines(), 1);
  anim->Pause();
  // The six steps that follow last 3/8 s, enough for three sprites if Pause did not hold the
  // index.
  int before = anim->index;
  Frames(6, 0.0625);
  EXPECT_EQ(anim->index, before);
  anim->Resume();
  anim->Rewind();
  Frames(2, 0.0625);  // the next sprite shown is the first
  EXPECT_EQ(Shown(anim, frames), 0);
  anim->Stop();
  EXPECT_FALSE(anim->stepping());
}

TEST_F(SpriteAnimationTest, ImageAnimationWithoutRateOrFramesStaysStill) {
  // Variant 0 has two frames but a rate of 0, variant 1 a rate of 10 but an empty list, and
  // variant 2 a rate of 10 but no asset at all.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    GameObject* go = GameObject::Create("still");
    go->SetActive(false);
    auto* a = go->AddComponent<ImageAnimation>();
    a->FPS = variant == 0 ? 0.0f : 10.0f;
    if (variant != 2) {
      a->Assets = std::make_shared<UISpriteAsset>();
      if (variant == 0) a->Assets->listSpriteAssetInfor = ::Frames(2);
    }
    go->SetActive(true);
    EXPECT_FALSE(a->stepping());
    // Ten steps make half a second, in which a rate of 10 would have shown about five sprites.
    Frames(10, 0.05);
    EXPECT_EQ(a->sprite(), nullptr);
  }
}

TEST_F(SpriteAnimationTest, SheetTwoResetsItsMaterialAndStopsAfterOnePass) {
  engine::Application::SetTargetFrameRate(30);
  auto* sheet = OnImage<SpriteAnimation2>("sheet", [](SpriteAnimation2* s) {
    s->ImageShader = "Sheet/Scroll";
    s->Cells = 8;
    s->Speed = 4;
  });
  engine::Material* m = sheet->material();
  ASSERT_NE(m, nullptr);
  // The image has to draw with the very material the sheet writes to, or changes of speed would
  // not show.
  EXPECT_EQ(sheet->GetComponent<engine::ui::Image>()->material(), m);
  EXPECT_EQ(m->shaderName(), "Sheet/Scroll");
  StepFrames(1);
  EXPECT_FLOAT_EQ(m->GetFloat("_Speed"), 4.0f);
  EXPECT_EQ(m->GetInt("_Cells"), 8);
  EXPECT_EQ(m->GetInt("_SetY"), -1);
  sheet->SetSpeed(2);
  EXPECT_FLOAT_EQ(m->GetFloat("_Speed"), 2.0f);
  sheet->PlayOnce();  // back to the speed it was made with
  EXPECT_FLOAT_EQ(sheet->GetSpeed(), 4.0f);
  // One pass is 8 cells at speed 4, so 2 s or 60 frames at 30 a second: after 59 it still runs and
  // the next frame stops it. At the speed of 2 set above, the pass would take 120 frames.
  StepFrames(59);
  EXPECT_FLOAT_EQ(sheet->GetSpeed(), 4.0f);
  StepFrames(1);
  // Stopping means speed 0 in both the component and the material.
  EXPECT_FLOAT_EQ(sheet->GetSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Speed"), 0.0f);
  EXPECT_FALSE(sheet->isPlayOnce);
  // With no target frame rate (negative) it stops after the first frame.
  engine::Application::SetTargetFrameRate(-1);
  sheet->PlayOnce();
  StepFrames(1);
  EXPECT_FLOAT_EQ(sheet->GetSpeed(), 0.0f);
  // Enabling again resets it to its own speed.
  sheet->gameObject()->SetActive(false);
  sheet->gameObject()->SetActive(true);
  EXPECT_FLOAT_EQ(m->GetFloat("_Speed"), 4.0f);
}

TEST_F(SpriteAnimationTest, SheetTwoAtSpeedZeroStopsPlayingOnceAtOnce) {
  engine::Application::SetTargetFrameRate(30);
  auto* sheet = OnImage<SpriteAnimation2>("sheet", [](SpriteAnimation2* s) {
    s->Cells = 8;
    s->Speed = 0;
  });
  sheet->PlayOnce();
  // At speed 0 a pass would never end, so PlayOnce has to clear the flag right away instead of
  // waiting.
  EXPECT_FALSE(sheet->isPlayOnce);
  StepFrames(3);
  EXPECT_FALSE(sheet->isPlayOnce);
  EXPECT_FLOAT_EQ(sheet->material()->GetFloat("_Speed"), 0.0f);
}

TEST_F(SpriteAnimationTest, SheetThreeStepsLoopOrStopOnce) {
  engine::Application::SetTargetFrameRate(10);  // one step a frame
  struct Case {
    int speed;
    int max;
    bool once;
    // The value of _Step after each frame; the length of this list also sets how many frames the
    // case runs.
    std::vector<int> steps;
  };
  // A looping sheet goes one step beyond `max` before it returns to 0: with max 5 it shows 6 for a
  // frame. Backwards, the size of the step counts, so with max 3 it reaches -4 first. Played once,
  // it halts on `max` itself and stays there.
  const Case cases[] = {
      {1, 5, false, {1, 2, 3, 4, 5, 6, 0, 1}},
      {-1, 3, false, {-1, -2, -3, -4, 0, -1}},
      {1, 5, true, {1, 2, 3, 4, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed * 10 + c.max);
    auto* sheet = OnImage<SpriteAnimation3>("sheet3", [&](SpriteAnimation3* s) {
      s->Speed = c.speed;
      s->max = c.max;
      s->Cells = 12;
    });
    engine::Material* m = sheet->material();
    // The test sets no column count, so 6 is the component's default.
    EXPECT_EQ(m->GetInt("_Column"), 6);
    EXPECT_EQ(m->GetInt("_Cells"), 12);
    EXPECT_FLOAT_EQ(m->GetFloat("_Step"), 0.0f);
    if (c.once) sheet->PlayOnce();
    std::vector<int> seen;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      StepFrames(1);
      seen.push_back(static_cast<int>(m->GetFloat("_Step")));
    }
    EXPECT_EQ(seen, c.steps);
    sheet->Stop();  // frozen at step 0
    StepFrames(3);
    EXPECT_FLOAT_EQ(m->GetFloat("_Step"), 0.0f);
    // Destroyed at once, so the old sheet is gone before the next case creates one under the same
    // name.
    engine::Object::DestroyImmediate(sheet->gameObject());
  }
}

TEST_F(SpriteAnimationTest, SpriteStepAndSheetsOnSpriteRenderers) {
  GameObject* go = GameObject::Create("step");
  go->SetActive(false);
  auto* sr = go->AddComponent<engine::SpriteRenderer>();
  auto* step = go->AddComponent<SpriteStep>();
  step->Cells = 4;
  step->Step = 2;
  go->SetActive(true);
  StepFrames(1);
  ASSERT_NE(step->material(), nullptr);
  EXPECT_EQ(sr->sharedMaterial(), step->material());
  // The test does not assign SpriteSource; the component finds the renderer on its own object.
  EXPECT_EQ(step->SpriteSource.get(), sr);
  EXPECT_FLOAT_EQ(step->material()->GetFloat("_Step"), 2.0f);
  EXPECT_EQ(step->material()->GetInt("_Cells"), 4);
  // SetStep writes to the material without waiting for a frame and keeps the fraction.
  step->SetStep(3.5f);
  EXPECT_FLOAT_EQ(step->material()->GetFloat("_Step"), 3.5f);
}

TEST_F(SpriteAnimationTest, UvTileSeqWritesOnlyTileMaterialsOfActiveObjects) {
  GameObject* root = GameObject::Create("root");
  auto tile = std::make_shared<engine::Material>("Effect/UVTile");
  auto plain = std::make_shared<engine::Material>("Mobile/Diffuse");
  auto* tiled = root->AddComponent<engine::MeshRenderer>();
  // Both materials sit on one renderer, which shows that the choice is made for each material and
  // not for the renderer as a whole.
  tiled->sharedMaterials({tile, plain});
  GameObject* child = GameObject::Create("plain");
  child->transform()->SetParent(root->transform(), false);
  auto* untouched = child->AddComponent<engine::MeshRenderer>();
  // Shares `plain` with the root's renderer, so a write to the shared material would show up in
  // the checks below.
  untouched->sharedMaterials({plain});
  GameObject* hidden = GameObject::Create("hidden");
  hidden->transform()->SetParent(root->transform(), false);
  auto* off = hidden->AddComponent<engine::MeshRenderer>();
  // This material has the tile shader and would be written to if its object were active.
  off->sharedMaterials({std::make_shared<engine::Material>("Effect/UVTile")});
  hidden->SetActive(false);
  auto* seq = root->AddComponent<UvTileSeq>();
  seq->index = 3;
  seq->Col = 4;
  seq->Row = 2;
  StepFrames(1);
  // Written values are read through materials(), the untouched renderers through
  // sharedMaterials(), so that the check itself asks for no copies.
  engine::Material* m = tiled->materials()[0].get();
  EXPECT_EQ(m->GetInt("_Index"), 3);
  EXPECT_EQ(m->GetInt("_SizeX"), 4);
  EXPECT_EQ(m->GetInt("_SizeY"), 2);
  EXPECT_FALSE(tiled->materials()[1]->HasProperty("_Index"));
  EXPECT_EQ(untouched->sharedMaterials()[0], plain);  // not even copied
  EXPECT_FALSE(plain->HasProperty("_Index"));
  EXPECT_FALSE(off->sharedMaterials()[0]->HasProperty("_Index"));
}

}  // namespace
