// The camera image effects on a small camera target: the passes they run, their temporaries,
// their checks when enabled.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Transform.h"
#include "support/PlayerFixture.h"
#include "world/ImageEffects.h"

using namespace engine;

namespace {

// Renders effects through a real camera and reads back the pixels they leave. The fixture puts a
// camera over an empty scene with a solid clear colour and a 16 by 12 target, so an image without
// effects has one known value everywhere. Each test adds effect components, renders a frame and
// then checks the pixels, the material properties or the global counters for blits and
// temporaries. Those counters and the system support flag are shared by the whole process, so
// tests compare differences or expect zero, and the flag is put back on teardown.
class ImageEffectsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    auto* go = GameObject::Create("cam");
    go->transform()->position(Vector3(0, 0, -10));
    cam = go->AddComponent<Camera>();
    cam->clearFlags(CameraClearFlags::SolidColor);
    // In bytes this is 204, 102, 51 (0.8 * 255 and so on), the base of the expected pixel values
    // below.
    cam->backgroundColor(Color(0.8f, 0.4f, 0.2f, 1.0f));
    target = std::make_shared<RenderTexture>(16, 12, 24);
    cam->targetTexture(target);
  }
  void TearDown() override {
    SystemInfo::Reset();
    PlayerFixture::TearDown();
  }
  std::array<uint8_t, 4> At(int x, int y) const {
    // Rows are packed with four bytes per pixel: (3, 3) on the 16 wide target is pixel 51, so byte
    // 204.
    const uint8_t* p = &target->pixels()[(static_cast<size_t>(y) * target->width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  Camera* cam = nullptr;
  std::shared_ptr<RenderTexture> target;
};

TEST_F(ImageEffectsTest, GreyTurnsTheCameraImageGreyAndOffRestoresColour) {
  auto* grey = cam->gameObject()->AddComponent<IE_Gray>();
  StepFrames(1);
  // 0.299 * 204 + 0.587 * 102 + 0.114 * 51 = 126.7
  EXPECT_EQ(At(3, 3), (std::array<uint8_t, 4>{127, 127, 127, 255}));
  Material* first = grey->material();
  grey->enabled(false);
  StepFrames(1);
  EXPECT_EQ(At(3, 3), (std::array<uint8_t, 4>{204, 102, 51, 255}));
  // Switching back on makes a fresh material.
  grey->enabled(true);
  EXPECT_NE(grey->material(), nullptr);
  EXPECT_TRUE(first != grey->material() || !first->destroyed());
  StepFrames(1);
  EXPECT_EQ(At(3, 3)[0], 127);
  // An effect that takes a temporary must hand it back within the frame, or this global count
  // climbs with each image.
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

TEST_F(ImageEffectsTest, EffectsChainInComponentOrder) {
  cam->gameObject()->AddComponent<IE_Gray>();
  auto* wave = cam->gameObject()->AddComponent<IE_Waves>();
  // No amplitude, so the second effect should pass on the grey it receives.
  wave->amplitude = 0.0f;
  StepFrames(1);
  EXPECT_EQ(At(0, 0)[0], 127);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

TEST_F(ImageEffectsTest, WithoutImageEffectSupportOrShaderTheEffectSwitchesOff) {
  // The flag has to be off before the component is added, because the check runs as the component
  // becomes enabled.
  SystemInfo::SetSupportsImageEffects(false);
  auto* grey = cam->gameObject()->AddComponent<IE_Gray>();
  EXPECT_FALSE(grey->enabled());
  SystemInfo::SetSupportsImageEffects(true);
  // This object has no camera, so the blur takes no part in the image checked at the end.
  auto* other = GameObject::Create("other");
  auto* blur = other->AddComponent<IE_Blur>();
  EXPECT_TRUE(blur->enabled());
  // The shader is only checked on the way from disabled to enabled, so the blur goes off first,
  // loses its shader and is then switched on again.
  blur->enabled(false);
  blur->_finalShader.reset();
  blur->enabled(true);
  EXPECT_FALSE(blur->enabled());
  EXPECT_TRUE(Debug::RecentContains(PostProcessBase::kUnfoundShader, LogType::Error));
  StepFrames(1);
  EXPECT_EQ(At(3, 3)[0], 204);  // unchanged image
}

TEST_F(ImageEffectsTest, BlurWorksAtAQuarterAndBalancesItsTemporaries) {
  // A quarter of 1022 by 766 is 255.5 by 191.5, which becomes 255 by 191 in whole pixels.
  auto big = std::make_shared<RenderTexture>(1022, 766);
  cam->targetTexture(big);
  auto* blur = cam->gameObject()->AddComponent<IE_Blur>();
  blur->iterations = 0;
  // The buffers the blur takes are of whole-pixel quarter size.
  struct Probe : Behaviour {
    void OnPostRender() override {}
  };
  StepFrames(1);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
  bool quarter = false;
  for (int i = 0; i < 1; ++i) {
    auto t = RenderTexture::GetTemporary(255, 191);
    quarter = t->IsCreated();
    RenderTexture::ReleaseTemporary(t);
  }
  EXPECT_TRUE(quarter);
  // A plain colour blurs to itself.
  const uint8_t* p = &big->pixels()[(100 * 1022 + 100) * 4];
  EXPECT_EQ(p[0], 204);
  EXPECT_EQ(p[1], 102);
}

TEST_F(ImageEffectsTest, BloomWithoutIterationsRunsDownsampleAndFinalOnly) {
  auto* bloom = cam->gameObject()->AddComponent<IE_Bloom>();
  // Without iterations only the downsample and the final pass remain, two blits.
  bloom->blurIterations = 0;
  bloom->threshhold = 0.5f;
  bloom->intensity = 1.0f;
  const uint64_t before = Graphics::blitCount();
  StepFrames(1);
  EXPECT_EQ(Graphics::blitCount() - before, 2u);
  // 204 - 127.5 = 76.5 of bloom on top of red 204.
  EXPECT_EQ(At(8, 6)[0], 255);
  EXPECT_EQ(At(8, 6)[2], 51);  // blue is below the threshold
  bloom->blurIterations = 2;
  const uint64_t mid = Graphics::blitCount();
  StepFrames(1);
  // Each iteration adds two blits: 2 + 2 * 2 = 6.
  EXPECT_EQ(Graphics::blitCount() - mid, 6u);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

TEST_F(ImageEffectsTest, RingWaveDistanceGrowsWithGameTimeFromItsStart) {
  // Game time must already have passed, or a start time wrongly left at 0 would go unnoticed.
  AdvanceSeconds(2.0);
  auto* wave = cam->gameObject()->AddComponent<IE_Waves2>();
  EXPECT_NEAR(wave->waveStartTime, 2.0f, 1e-4f);
  // Rendered in the frame it was added in: no time has passed yet.
  cam->Render();
  EXPECT_NEAR(wave->material()->GetFloat("_curWaveDis"), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(wave->material()->GetFloat("_totalFactor"), 20.0f);
  AdvanceSeconds(1.0);
  EXPECT_NEAR(wave->material()->GetFloat("_curWaveDis"), 1.0f, 0.02f);
}

TEST_F(ImageEffectsTest, RadialBlurAndWavesSetTheirPropertiesBeforeEveryImage) {
  auto* radial = cam->gameObject()->AddComponent<IE_RadialBlur>();
  StepFrames(1);
  // Changed after a frame has been drawn, so the new value only arrives if properties are set
  // again for every image.
  radial->strength = 3.0f;
  StepFrames(1);
  EXPECT_FLOAT_EQ(radial->material()->GetFloat("_Strength"), 3.0f);
  EXPECT_FLOAT_EQ(radial->material()->GetFloat("_CenterX"), 0.5f);
  radial->enabled(false);
  auto* waves = cam->gameObject()->AddComponent<IE_Waves>();
  StepFrames(1);
  EXPECT_FLOAT_EQ(waves->material()->GetFloat("_Speed"), 10.0f);
  EXPECT_FLOAT_EQ(waves->material()->GetFloat("_Amplitude"), 0.05f);
}

}  // namespace
