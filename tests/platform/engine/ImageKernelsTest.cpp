// Each image kernel on a small injected image, against values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Graphics.h"
#include "platform/engine/ImageKernels.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// The tests build a source with Image or Red, get a material from Mat, blit into a RenderTexture
// and read single pixels back with At.
class ImageKernelsTest : public PlayerFixture {};

using Px = std::array<uint8_t, 4>;

// A texture from pixels given bottom row first, left to right.
std::shared_ptr<Texture2D> Image(int32_t w, int32_t h, const std::vector<Px>& px) {
  std::vector<uint8_t> raw;
  for (const Px& p : px) raw.insert(raw.end(), p.begin(), p.end());
  auto t = std::make_shared<Texture2D>(w, h);
  t->SetRawData(std::move(raw), w, h);
  return t;
}
// Writes each value to red, green and blue with full alpha, so a test can follow a single number
// and check channel 0 alone.
std::shared_ptr<Texture2D> Red(int32_t w, int32_t h, const std::vector<uint8_t>& reds) {
  std::vector<Px> px;
  for (uint8_t r : reds) px.push_back({r, r, r, 255});
  return Image(w, h, px);
}

// Rows count from the bottom, as in Image. The coordinates must lie inside the target, and the
// cast widens y before the multiplication so that the index is worked out in size_t.
Px At(const RenderTexture& rt, int32_t x, int32_t y) {
  const uint8_t* p = &rt.pixels()[(static_cast<size_t>(y) * rt.width() + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::shared_ptr<Material> Mat(const char* shader) {
  auto s = Shader::Find(shader);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
  // function that returns one.
  EXPECT_TRUE(s) << shader;
  return std::make_shared<Material>(s);
}

TEST_F(ImageKernelsTest, EveryEffectShaderIsFoundByName) {
  for (const char* name : {"Hidden/ImageEffects/FastBloom", "Hidden/ImageEffects/Simpleblur",
                           "Hidden/ImageEffects/BlurFinal", "Hidden/ImageEffects/Gray",
                           "Hidden/ImageEffects/RadialBlur", "Hidden/ImageEffects/Waves", "Hidden/ImageEffects/Waves2",
                           "qirn/camera/simplefade", "Shadow/ShadowMat", "Shadow/Shadow_0", "qirn/tool/Screenshot"}) {
    auto s = Shader::Find(name);
    // Stops the test on a null shader before the next line dereferences it.
    ASSERT_TRUE(s) << name;
    EXPECT_TRUE(s->isSupported()) << name;
  }
}

TEST_F(ImageKernelsTest, GreyWeighsTheChannelsAndKeepsAlpha) {
  auto src = Image(2, 1, {{200, 100, 50, 255}, {0, 0, 255, 128}});
  RenderTexture dst(2, 1);
  auto m = Mat("Hidden/ImageEffects/Gray");
  Graphics::Blit(src.get(), &dst, m.get());
  // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2; 0.114 * 255 = 29.07.
  EXPECT_EQ(At(dst, 0, 0), (Px{124, 124, 124, 255}));
  EXPECT_EQ(At(dst, 1, 0), (Px{29, 29, 29, 128}));
}

TEST_F(ImageKernelsTest, FadeScalesColourByRange) {
  auto src = Image(1, 1, {{200, 100, 51, 77}});
  RenderTexture dst(1, 1);
  auto m = Mat("qirn/camera/simplefade");
  // Half of 51 is 25.5 and gives 26, so this kernel rounds to nearest. At 2.0 the range itself is
  // clamped to 1: clamping just the result would turn 100 into 200. Alpha stays at 77 throughout.
  for (auto [range, want] : std::vector<std::pair<float, Px>>{
           {0.0f, {0, 0, 0, 77}}, {0.5f, {100, 50, 26, 77}}, {1.0f, {200, 100, 51, 77}}, {2.0f, {200, 100, 51, 77}}}) {
    m->SetFloat("_Range", range);
    Graphics::Blit(src.get(), &dst, m.get());
    EXPECT_EQ(At(dst, 0, 0), want) << range;
  }
}

TEST_F(ImageKernelsTest, FourTapBlurAveragesClampedBilinearTaps) {
  auto m = Mat("Hidden/ImageEffects/Simpleblur");
  // Whole-texel taps around each pixel of a 2x2 image reach all four texels (edges clamp).
  auto square = Red(2, 2, {0, 40, 80, 120});
  RenderTexture dst(2, 2);
  // For pixel (0, 0) the taps clamp to texels (0, 0), (0, 1), (1, 1) and (1, 0), which hold 0, 80,
  // 120 and 40: 240 / 4 = 60. The other pixels reach the same four texels in another order.
  Graphics::BlitMultiTap(square.get(), &dst, m.get(), {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(At(dst, x, y)[0], 60) << x << "," << y;
  // Half-texel taps interpolate: pixel 0 reads 50 and 0, pixel 1 reads 100 and 50.
  auto row = Red(2, 1, {0, 100});
  RenderTexture out(2, 1);
  Graphics::BlitMultiTap(row.get(), &out, m.get(), {{0.5f, 0}, {-0.5f, 0}});
  // The mean of the two taps: (50 + 0) / 2 = 25 here and (100 + 50) / 2 = 75 for the next pixel.
  EXPECT_EQ(At(out, 0, 0)[0], 25);
  EXPECT_EQ(At(out, 1, 0)[0], 75);
  // Down to a quarter: a 4x4 image of two halves to 1x1 at its centre mixes them evenly.
  auto halves = Red(4, 4, {0, 0, 200, 200, 0, 0, 200, 200, 0, 0, 200, 200, 0, 0, 200, 200});
  RenderTexture quarter(1, 1);
  Graphics::BlitMultiTap(halves.get(), &quarter, m.get(), {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
  // The two taps left of the centre read 0 and the two on the right read 200, so the mean is 100.
  EXPECT_EQ(At(quarter, 0, 0)[0], 100);
}

TEST_F(ImageKernelsTest, BlurFinalMixesByTheMasksRedChannel) {
  auto sharp = Red(2, 1, {0, 200});
  auto blurred = Red(2, 1, {100, 100});
  auto m = Mat("Hidden/ImageEffects/BlurFinal");
  // The blurred image goes in as _SrcTex, while the sharp one is the source of the blit. Swapping
  // them would turn the mask's meaning round.
  m->SetTexture("_SrcTex", blurred);
  RenderTexture dst(2, 1);
  Graphics::Blit(sharp.get(), &dst, m.get());  // no mask: all blurred
  EXPECT_EQ(At(dst, 0, 0)[0], 100);
  EXPECT_EQ(At(dst, 1, 0)[0], 100);
  // The second mask pixel is full in green and blue but has no red, which shows that the other
  // channels carry no weight.
  m->SetTexture("_MaskTex", Image(2, 1, {{255, 0, 0, 255}, {0, 255, 255, 255}}));
  Graphics::Blit(sharp.get(), &dst, m.get());
  EXPECT_EQ(At(dst, 0, 0)[0], 100);  // white in red: blurred
  EXPECT_EQ(At(dst, 1, 0)[0], 200);  // no red: sharp
  // A mask of one texel stretches over the whole target. 128 / 255 is about 0.502, so 200 - 100 *
  // 0.502 = 149.8, which rounds to 150.
  m->SetTexture("_MaskTex", Red(1, 1, {128}));
  Graphics::Blit(sharp.get(), &dst, m.get());
  EXPECT_EQ(At(dst, 1, 0)[0], 150);  // half way between 200 and 100
}

TEST_F(ImageKernelsTest, BloomPassesThresholdBlurAndAdd) {
  auto m = Mat("Hidden/ImageEffects/FastBloom");
  // The passes share this vector. Its 0.5 entries give the threshold of pass 1, 0.5 * 255 = 127.5,
  // and the intensity of pass 0.
  m->SetVector("_Parameter", Vector4(1.0f, 0.0f, 0.5f, 0.5f));
  auto bright = Red(2, 2, {200, 200, 200, 200});
  RenderTexture down(1, 1);
  Graphics::Blit(bright.get(), &down, m.get(), 1);
  // The difference is 72.5 and rounds up.
  EXPECT_EQ(At(down, 0, 0)[0], 73);  // 200 - 127.5
  // The blur passes: an impulse of 255 spreads by the 7-tap weights.
  auto impulse = Red(7, 1, {0, 0, 0, 255, 0, 0, 0});
  RenderTexture spread(7, 1);
  // Both passes blur along the row and must agree. The impulse sits in the middle of seven texels,
  // so pixel 0 meets it with its outermost tap alone.
  for (int pass : {3, 5}) {
    Graphics::Blit(impulse.get(), &spread, m.get(), pass);
    EXPECT_EQ(At(spread, 3, 0)[0], 83) << pass;  // 0.324 * 255
    EXPECT_EQ(At(spread, 2, 0)[0], 59) << pass;  // 0.232 * 255
    EXPECT_EQ(At(spread, 4, 0)[0], 59) << pass;
    EXPECT_EQ(At(spread, 0, 0)[0], 5) << pass;  // 0.0205 * 255
  }
  // Vertically the single row only meets itself (clamped): unchanged.
  Graphics::Blit(impulse.get(), &spread, m.get(), 2);
  // All seven taps land on the same texel, so the weights have to add up to 1, within rounding,
  // for 255 to survive.
  EXPECT_EQ(At(spread, 3, 0)[0], 255);
  EXPECT_EQ(At(spread, 2, 0)[0], 0);
  // The final pass adds intensity times the bloom, clamped.
  auto src = Red(2, 1, {100, 250});
  m->SetTexture("_Bloom", Red(1, 1, {80}));
  RenderTexture out(2, 1);
  Graphics::Blit(src.get(), &out, m.get(), 0);
  // The single bloom texel covers both pixels: 100 + 0.5 * 80 = 140, while 250 + 40 = 290 is cut
  // to 255.
  EXPECT_EQ(At(out, 0, 0)[0], 140);
  EXPECT_EQ(At(out, 1, 0)[0], 255);
  EXPECT_EQ(At(out, 1, 0)[3], 255);
}

TEST_F(ImageKernelsTest, RadialBlurAveragesTowardsTheCentre) {
  auto m = Mat("Hidden/ImageEffects/RadialBlur");
  m->SetFloat("_CenterX", 0.5f);
  m->SetFloat("_CenterY", 0.5f);
  // At this strength each further sample moves a fifth of the way to the centre, so the sixth
  // lands on it.
  m->SetFloat("_Strength", 10.0f);
  auto ramp = Red(5, 1, {0, 50, 100, 150, 200});
  RenderTexture dst(5, 1);
  Graphics::Blit(ramp.get(), &dst, m.get());
  // Pixel 4 samples texels 4, 3.6, 3.2, 2.8, 2.4 and 2: 200, 180, 160, 140, 120, 100.
  EXPECT_EQ(At(dst, 4, 0)[0], 150);
  EXPECT_EQ(At(dst, 2, 0)[0], 100);  // the centre stays
  // With no strength all samples stay on the pixel itself, so it keeps its value.
  m->SetFloat("_Strength", 0.0f);
  Graphics::Blit(ramp.get(), &dst, m.get());
  EXPECT_EQ(At(dst, 4, 0)[0], 200);
}

TEST_F(ImageKernelsTest, WavesShiftRowsSideways) {
  auto m = Mat("Hidden/ImageEffects/Waves");
  // Zero speed takes time out of the wave, leaving a shift that depends on the row alone.
  m->SetFloat("_Speed", 0.0f);
  m->SetFloat("_Amplitude", 0.25f);  // a quarter of 4 texels: one texel at the crests
  std::vector<uint8_t> reds;
  for (int y = 0; y < 4; ++y)
    for (uint8_t v : {0, 40, 80, 120}) reds.push_back(v);
  // All rows hold the same ramp, so a changed row can only come from a sideways shift.
  auto img = Red(4, 4, reds);
  RenderTexture dst(4, 4);
  Graphics::Blit(img.get(), &dst, m.get());
  // Row 0 (v = 1/8): sin(pi/2) = 1, shifted by +1 texel; row 1 (v = 3/8): by -1.
  std::vector<uint8_t> row0, row1;
  for (int x = 0; x < 4; ++x) {
    row0.push_back(At(dst, x, 0)[0]);
    row1.push_back(At(dst, x, 1)[0]);
  }
  // A shift of +1 makes each pixel read its right-hand neighbour, and the last one clamps to 120.
  // Row 1 reads from the left, so 0 appears twice.
  EXPECT_EQ(row0, (std::vector<uint8_t>{40, 80, 120, 120}));
  EXPECT_EQ(row1, (std::vector<uint8_t>{0, 0, 40, 80}));
}

TEST_F(ImageKernelsTest, RingWavePushesPixelsOnItsCrest) {
  auto m = Mat("Hidden/ImageEffects/Waves2");
  // The centre of row 2 is at 2.5 / 4 = 0.625, so the pixel tested there has no vertical distance
  // and is pushed along its row only.
  m->SetVector("_startPos", Vector4(0.5f, 0.625f, 0, 0));
  // Pixel (3, 2) lies 0.375 right of the centre: distanceFactor puts it on the crest (sin = 1),
  // totalFactor 100 makes the push one full width, towards the centre and past it.
  m->SetFloat("_distanceFactor", static_cast<float>(M_PI / 2 / 0.375));
  m->SetFloat("_timeFactor", 0.0f);
  m->SetFloat("_totalFactor", 100.0f);
  m->SetFloat("_waveWidth", 1.0f);
  // The ring's radius equals the pixel's distance, so the push isn't weakened. The sample point is
  // 0.875 - 1 = -0.125, which clamps to column 0.
  m->SetFloat("_curWaveDis", 0.375f);
  std::vector<uint8_t> reds;
  for (int i = 0; i < 16; ++i) reds.push_back(static_cast<uint8_t>(i * 10));
  auto img = Red(4, 4, reds);
  RenderTexture dst(4, 4);
  Graphics::Blit(img.get(), &dst, m.get());
  EXPECT_EQ(At(dst, 3, 2)[0], 80);  // texel (0, 2)
  // Outside the ring's width nothing moves.
  m->SetFloat("_waveWidth", 0.0f);
  Graphics::Blit(img.get(), &dst, m.get());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(At(dst, i % 4, i / 4)[0], i * 10);
}

// Every pixel of a same-size ring wave against the formula worked out pixel by pixel (the same
// float steps), on a centred ring (mirrored columns and rows share their distances) and an
// off-centre one whose width leaves pixels outside it.
TEST_F(ImageKernelsTest, RingWaveMatchesItsFormulaAtEveryPixel) {
  // The fields feed the material properties set below: start position, distance factor, total
  // factor, wave width and current wave distance. The initialisers depend on this order.
  struct Ring {
    int32_t w, h;
    float sx, sy, df, tot, width, cur;
  };
  uint32_t seed = 7;
  for (const Ring& g :
       {Ring{40, 30, 0.5f, 0.5f, 60.0f, 20.0f, 1.0f, 0.5f}, Ring{37, 23, 0.3f, 0.55f, 45.0f, 80.0f, 0.6f, 0.35f},
        Ring{9, 41, 0.9f, 0.1f, 20.0f, 300.0f, 0.3f, 0.6f}}) {
    std::vector<uint8_t> raw(static_cast<size_t>(g.w) * g.h * 4);
    for (uint8_t& b : raw) {
      // A fixed seed gives the same bytes on each run, and unsigned arithmetic wraps by
      // definition. The top byte is used because the low bits of such a generator repeat after
      // short periods.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    auto src = std::make_shared<Texture2D>(g.w, g.h);
    // Copied rather than moved, because the expected values are read from raw further down.
    src->SetRawData(raw, g.w, g.h);
    auto m = Mat("Hidden/ImageEffects/Waves2");
    m->SetVector("_startPos", Vector4(g.sx, g.sy, 0, 0));
    m->SetFloat("_distanceFactor", g.df);
    // Drops the time term, so the formula below needs no clock.
    m->SetFloat("_timeFactor", 0.0f);
    m->SetFloat("_totalFactor", g.tot);
    m->SetFloat("_waveWidth", g.width);
    m->SetFloat("_curWaveDis", g.cur);
    RenderTexture dst(g.w, g.h);
    Graphics::Blit(src.get(), &dst, m.get());
    const ImageView view = ViewOf(src.get());
    // Multiplying by these reciprocals is part of the comparison. Dividing by the width instead
    // could round differently and change a byte.
    const float iw = 1.0f / g.w, ih = 1.0f / g.h, aspect = static_cast<float>(g.w) / g.h;
    int32_t moved = 0;
    for (int32_t y = 0; y < g.h; ++y) {
      for (int32_t x = 0; x < g.w; ++x) {
        const float u = (x + 0.5f) * iw, v = (y + 0.5f) * ih;
        // Scaling the horizontal distance by the aspect ratio makes the ring round on an image
        // that isn't square.
        const float dx = (g.sx - u) * aspect, dy = g.sy - v;
        const float r = std::sqrt(dx * dx + dy * dy);
        // The strength falls off with the distance from the ring. With width 0.6, ring at 0.35 and
        // r = 0.45 it is 0.6 - 0.1 = 0.5; from 0.6 away on it is 0.
        const float k = std::clamp(g.width - std::fabs(g.cur - r), 0.0f, 1.0f);
        const uint8_t* p = &raw[(static_cast<size_t>(y) * g.w + x) * 4];
        Px want = {p[0], p[1], p[2], p[3]};
        // Pixels the wave doesn't reach must equal the source byte for byte. The test on r also
        // keeps the division below away from zero at the exact centre.
        if (k > 0.0f && r > 0.0f) {
          const float s = std::sin(r * g.df) * g.tot * 0.01f * k / r;
          float rgba[4];
          // The expectation uses the engine's own sampler, so this test checks where a pixel is
          // read from and not how texels are interpolated.
          ImageKernels::Sample(view, u + dx * s, v + dy * s, rgba);
          // The cast drops the fraction, so 80.9 becomes 80. Bytes are compared exactly, so a
          // change to how the ring kernel rounds has to be made here too.
          for (int i = 0; i < 4; ++i) want[static_cast<size_t>(i)] = static_cast<uint8_t>(rgba[i]);
          ++moved;
        }
        ASSERT_EQ(At(dst, x, y), want) << g.w << "x" << g.h << " at " << x << "," << y;
      }
    }
    // Without a moved pixel the comparison would only prove a plain copy.
    EXPECT_GT(moved, 0);
  }
}

TEST_F(ImageKernelsTest, ShadowTintGreysEverythingButTheWhiteBackground) {
  auto m = Mat("Shadow/ShadowMat");
  // 0.71 * 255 = 181.05, hence 181 below. The tint replaces all four channels, alpha included,
  // whatever the pixel's own colour was.
  m->color(Color(0.71f, 0.71f, 0.71f, 0.71f));
  auto rt = std::make_shared<RenderTexture>(2, 1);
  rt->Create();
  const uint8_t px[8] = {255, 255, 255, 255, 10, 20, 30, 255};
  // Writes through an iterator, so the target's buffer must already hold its 2 * 1 * 4 = 8 bytes.
  std::copy(px, px + 8, rt->pixels().begin());
  // The post-render quad over the unit square tints the active target in place.
  RenderTexture::active(rt.get());
  GL::PushMatrix();
  GL::LoadOrtho();
  GL::SetPass(m.get(), 0);
  GL::Begin(GL::QUADS);
  // Corners run anticlockwise from the bottom left, and each doubles as its own texture
  // coordinate, so the image isn't flipped. Index 2 is the corner (1, 1) checked below.
  const float q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& v : q) {
    GL::TexCoord2(v[0], v[1]);
    GL::Vertex3(v[0], v[1], -99.99f);
  }
  GL::End();
  GL::PopMatrix();
  // The active target is global state, so it is cleared before the texture it points to goes away.
  RenderTexture::active(nullptr);
  EXPECT_EQ(At(*rt, 0, 0), (Px{255, 255, 255, 255}));
  EXPECT_EQ(At(*rt, 1, 0), (Px{181, 181, 181, 181}));
  // The vertices, texture coordinates and ortho flag are records of the last drawing and remain
  // after End and PopMatrix. The depth of 0 shows that the push and pop balanced.
  ASSERT_EQ(GL::lastVertices().size(), 4u);
  EXPECT_FLOAT_EQ(GL::lastVertices()[2].z, -99.99f);
  EXPECT_EQ(GL::lastTexCoords()[2], Vector2(1, 1));
  EXPECT_TRUE(GL::lastOrtho());
  EXPECT_EQ(GL::matrixDepth(), 0);
}

TEST_F(ImageKernelsTest, CopiesScaleBilinearlyAndPlainBlitsCopy) {
  auto row = Red(2, 1, {0, 100});
  RenderTexture one(1, 1);
  auto m = Mat("qirn/tool/Screenshot");
  Graphics::Blit(row.get(), &one, m.get());
  // The one target pixel is centred between the two texels, so it takes half of each.
  EXPECT_EQ(At(one, 0, 0)[0], 50);
  auto img = Image(1, 1, {{1, 2, 3, 4}});
  RenderTexture same(1, 1);
  Graphics::Blit(img.get(), &same);
  EXPECT_EQ(At(same, 0, 0), (Px{1, 2, 3, 4}));
  // A material whose shader has no kernel copies.
  Material plain("Standard");
  // The target still holds 50 from the first blit, so a blit that did nothing would show.
  Graphics::Blit(img.get(), &one, &plain);
  EXPECT_EQ(At(one, 0, 0), (Px{1, 2, 3, 4}));
  // Reading and writing the same texture works from a copy.
  auto g = Mat("Hidden/ImageEffects/Gray");
  Graphics::Blit(&same, &same, g.get());
  EXPECT_EQ(At(same, 0, 0)[3], 4);
}

// The hand-written wide loops (taken where the CPU has them) and the portable ones write the same
// bytes, at widths with and without a tail of fewer than eight pixels and across resizes.
TEST_F(ImageKernelsTest, WideAndPortableLoopsWriteTheSameBytes) {
  // Source width and height, then target width and height. Among the target widths, 97 = 12 * 8 +
  // 1 leaves a tail of one pixel, 16 leaves none, and 1 never fills a group of eight.
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  const std::vector<Size> sizes = {{97, 61, 97, 61}, {16, 9, 16, 9},   {9, 13, 9, 13}, {1, 5, 1, 5},
                                   {50, 40, 37, 23}, {23, 17, 64, 48}, {2, 2, 8, 3}};
  struct Setting {
    const char* shader;
    std::function<void(Material&)> set;
  };
  const std::vector<Setting> settings = {
      {"Hidden/ImageEffects/RadialBlur",
       [](Material& m) {
         m.SetFloat("_CenterX", 0.5f);
         m.SetFloat("_CenterY", 0.5f);
         m.SetFloat("_Strength", 1.0f);
       }},
      {"Hidden/ImageEffects/RadialBlur",
       [](Material& m) {
         m.SetFloat("_CenterX", 0.3f);
         // A centre outside the image and a negative strength send samples past the edges, where
         // both loops have to clamp alike.
         m.SetFloat("_CenterY", 1.2f);
         m.SetFloat("_Strength", -7.0f);
       }},
      {"Hidden/ImageEffects/RadialBlur",
       [](Material& m) {
         m.SetFloat("_CenterX", 0.6f);
         m.SetFloat("_CenterY", 0.4f);
         m.SetFloat("_Strength", 60.0f);
       }},
      {"Hidden/ImageEffects/Waves",
       [](Material& m) {
         // With a speed other than zero the result depends on the clock. No frame is stepped
         // between the two blits, so they see the same time.
         m.SetFloat("_Speed", 10.0f);
         m.SetFloat("_Amplitude", 0.05f);
       }},
      {"Hidden/ImageEffects/Waves",
       [](Material& m) {
         m.SetFloat("_Speed", 0.0f);
         m.SetFloat("_Amplitude", -0.7f);
       }},
      {"Hidden/ImageEffects/Waves2",
       [](Material& m) {
         m.SetVector("_startPos", Vector4(0.5f, 0.5f, 0, 0));
         m.SetFloat("_distanceFactor", 60.0f);
         m.SetFloat("_timeFactor", -20.0f);
         m.SetFloat("_totalFactor", 20.0f);
         m.SetFloat("_waveWidth", 1.0f);
         m.SetFloat("_curWaveDis", 0.5f);
       }},
      {"Hidden/ImageEffects/Waves2",
       [](Material& m) {
         m.SetVector("_startPos", Vector4(0.2f, 0.7f, 0, 0));
         m.SetFloat("_distanceFactor", 30.0f);
         m.SetFloat("_timeFactor", 5.0f);
         m.SetFloat("_totalFactor", 150.0f);
         // A narrow ring leaves moved and unmoved pixels side by side, so a group of eight can
         // hold both kinds.
         m.SetFloat("_waveWidth", 0.1f);
         m.SetFloat("_curWaveDis", 0.3f);
       }},
      {"Hidden/ImageEffects/Gray", [](Material&) {}},
      {"Hidden/ImageEffects/FastBloom", [](Material& m) { m.SetVector("_Parameter", Vector4(1.5f, 0, 0.2f, 0.5f)); }},
  };
  uint32_t seed = 99;
  for (const Size& z : sizes) {
    std::vector<uint8_t> raw(static_cast<size_t>(z.sw) * z.sh * 4);
    for (uint8_t& b : raw) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 24);
    }
    auto src = std::make_shared<Texture2D>(z.sw, z.sh);
    src->SetRawData(std::move(raw), z.sw, z.sh);
    for (const Setting& s : settings) {
      auto m = Mat(s.shader);
      s.set(*m);
      for (int pass : {0, 2}) {
        // Pass 2 is a blur pass of the bloom shader, so the other shaders run with pass 0 alone.
        if (pass == 2 && std::string(s.shader) != "Hidden/ImageEffects/FastBloom") continue;
        RenderTexture wide(z.dw, z.dh), narrow(z.dw, z.dh);
        Graphics::Blit(src.get(), &wide, m.get(), pass);
        // A global switch. It goes back on straight after the second blit, so the next round's
        // first blit and later tests can take the wide loops again.
        ImageKernels::AllowWideLoops(false);
        Graphics::Blit(src.get(), &narrow, m.get(), pass);
        ImageKernels::AllowWideLoops(true);
        EXPECT_EQ(wide.pixels(), narrow.pixels())
            << s.shader << " " << z.sw << "x" << z.sh << " to " << z.dw << "x" << z.dh;
      }
    }
  }
}

}  // namespace
