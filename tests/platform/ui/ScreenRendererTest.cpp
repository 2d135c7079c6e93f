#include "platform/ui/ScreenRenderer.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "UiTestSupport.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ScreenRendererTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    Screen::SetResolution(64, 48);
    ScreenRenderer::clearColor(Color(0, 0, 0.5f, 1));
    ScreenRenderer::enabled(true);
  }
  void TearDown() override {
    ScreenRenderer::enabled(false);
    PlayerFixture::TearDown();
  }
  // An image at (x, y) from the lower-left corner of the screen.
  static Image* Box(Transform* parent, float x, float y, float w, float h, Color c) {
    RectTransform* rt = uitest::MakeRect(parent, "box", w, h);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(x, y));
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color(c);
    return img;
  }
  // Top-row-first coordinates, as the frame is stored.
  static uint32_t At(int x, int yFromBottom) {
    return ScreenRenderer::PixelAt(x, ScreenRenderer::height() - 1 - yFromBottom);
  }
};

TEST_F(ScreenRendererTest, ClearsThenDrawsImagesInHierarchyOrder) {
  Canvas* canvas = uitest::MakeCanvas();
  Box(canvas->transform(), 0, 0, 10, 10, Color(1, 0, 0, 1));
  Box(canvas->transform(), 5, 5, 10, 10, Color(0, 1, 0, 1));
  StepFrames(1);
  EXPECT_EQ(ScreenRenderer::width(), 64);
  EXPECT_EQ(ScreenRenderer::height(), 48);
  EXPECT_EQ(At(2, 2), 0xFF0000FFu);
  EXPECT_EQ(At(7, 7), 0x00FF00FFu);  // the later sibling on top
  EXPECT_EQ(At(12, 2), 0x000080FFu);
  EXPECT_EQ(At(10, 2), 0x000080FFu);  // a 10 wide box covers columns 0 to 9
}

TEST_F(ScreenRendererTest, CanvasesDrawInSortingOrderAndGroupsFade) {
  Canvas* top = uitest::MakeCanvas("top");
  top->sortingOrder(2);
  Canvas* bottom = uitest::MakeCanvas("bottom");
  Box(top->transform(), 0, 0, 20, 20, Color(1, 1, 1, 1));
  Box(bottom->transform(), 0, 0, 30, 30, Color(1, 0, 0, 1));
  // A nested canvas that sorts on its own goes above both.
  RectTransform* holder = uitest::MakeRect(bottom->transform(), "holder", 64, 48);
  Canvas* nested = holder->gameObject()->AddComponent<Canvas>();
  nested->overrideSorting(true);
  nested->sortingOrder(3);
  Image* faded = Box(holder, 32, 24, 4, 4, Color(0, 1, 0, 1));
  faded->gameObject()->AddComponent<CanvasGroup>()->alpha(0.5f);
  Box(holder, 1, 1, 2, 2, Color(0, 0, 0, 1));
  StepFrames(1);
  EXPECT_EQ(At(10, 10), 0xFFFFFFFFu);  // top over bottom although bottom came later
  EXPECT_EQ(At(25, 25), 0xFF0000FFu);
  EXPECT_EQ(At(1, 1), 0x000000FFu);  // the nested canvas over everything
  // Half green over the clear colour (0, 0, 128).
  EXPECT_EQ(At(33, 25), 0x008040FFu);
}

TEST_F(ScreenRendererTest, SpritesAreSampledAndTextIsDrawn) {
  Canvas* canvas = uitest::MakeCanvas();
  auto tex = std::make_shared<Texture2D>(2, 1, "two");
  tex->SetRawData({255, 0, 0, 255, 0, 0, 255, 255}, 2, 1);
  Image* img = Box(canvas->transform(), 0, 0, 8, 4, Color(1, 1, 1, 1));
  img->sprite(Sprite::FromTexture(tex));
  RectTransform* label = uitest::MakeRect(canvas->transform(), "label", 64, 30);
  label->anchorMin(Vector2(0, 1));
  label->anchorMax(Vector2(0, 1));
  label->pivot(Vector2(0, 1));
  label->anchoredPosition(Vector2(0, 0));
  auto* text = label->gameObject()->AddComponent<Text>();
  text->fontSize(24);
  text->text("麻");
  text->color(Color(1, 1, 0, 1));
  StepFrames(1);
  EXPECT_EQ(At(1, 1), 0xFF0000FFu);
  EXPECT_EQ(At(6, 1), 0x0000FFFFu);
  // The glyph leaves yellow pixels in the label's area.
  int yellow = 0;
  for (int y = 18; y < 48; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (At(x, y) == 0xFFFF00FFu) ++yellow;
    }
  }
  EXPECT_GT(yellow, 20);
}

TEST_F(ScreenRendererTest, TestCanvasMatchesTheCheckedInScreenshot) {
  Canvas* canvas = uitest::MakeCanvas();
  auto tex = uitest::SolidTexture(9, 9, Color32(255, 255, 255, 255));
  for (int y = 3; y < 6; ++y) {
    for (int x = 3; x < 6; ++x) tex->SetPixel(x, y, Color(1, 1, 1, 0.25f));
  }
  auto sprite = std::make_shared<Sprite>(tex, Rect(0, 0, 9, 9), Vector2(0.5f, 0.5f), "frame");
  sprite->border(Vector4(3, 3, 3, 3));
  Image* panel = Box(canvas->transform(), 2, 2, 40, 30, Color(1, 0.5f, 0, 1));
  panel->sprite(sprite);
  panel->type(Image::Type::Sliced);
  // Fills need a sprite; without one an image draws its whole rectangle.
  auto white = Sprite::FromTexture(uitest::SolidTexture(4, 4, Color32(255, 255, 255, 255)));
  Image* bar = Box(canvas->transform(), 44, 2, 18, 44, Color(0, 1, 0, 1));
  bar->sprite(white);
  bar->type(Image::Type::Filled);
  bar->fillMethod(Image::FillMethod::Vertical);
  bar->fillAmount(0.5f);
  Image* dial = Box(canvas->transform(), 4, 34, 12, 12, Color(1, 1, 1, 1));
  dial->sprite(white);
  dial->type(Image::Type::Filled);
  dial->fillMethod(Image::FillMethod::Radial360);
  dial->fillAmount(0.75f);
  RectTransform* label = uitest::MakeRect(panel->rectTransform(), "label", 40, 30);
  label->anchorMin(Vector2(0, 0));
  label->anchorMax(Vector2(1, 1));
  label->sizeDelta(Vector2(0, 0));
  auto* text = label->gameObject()->AddComponent<Text>();
  text->fontSize(14);
  text->alignment(TextAnchor::MiddleCenter);
  text->text("胡 <color=#000000>7</color>");
  StepFrames(1);

  std::vector<uint8_t> png = ScreenRenderer::EncodePNG();
  std::string actualPath = tempPath() + "/screen.png";
  ASSERT_TRUE(ScreenRenderer::SavePNG(actualPath));
  // MJ_SAVE_SCREENSHOT=<file> keeps a copy of the frame (to look at it, or to renew the fixture).
  if (const char* keep = std::getenv("MJ_SAVE_SCREENSHOT")) {
    ASSERT_TRUE(ScreenRenderer::SavePNG(keep));
  }
  std::string expectedPath = mjtest::FolderFixtures("platform/ui") + "/test_canvas.png";
  std::string expected = ReadFile(expectedPath);
  ASSERT_FALSE(expected.empty()) << "missing " << expectedPath;
  auto want = Texture2D::Decode("want", reinterpret_cast<const uint8_t*>(expected.data()), expected.size());
  ASSERT_NE(want, nullptr);
  ASSERT_EQ(want->width(), 64);
  ASSERT_EQ(want->height(), 48);
  int differing = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      Color32 w = want->GetPixel32(x, y);  // y from the bottom
      uint32_t wv = (uint32_t{w.r} << 24) | (uint32_t{w.g} << 16) | (uint32_t{w.b} << 8) | w.a;
      if (At(x, y) != wv) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "the frame drawn is at " << actualPath;
}

// Sliced, stretched, shrunk, mirrored, rotated, clipped and tinted images and scaled text over
// one another, pinned by a hash of the frame's bytes: the drawing's fast paths (runs of
// columns, repeated rows, copied and skipped stretches, whole sliced images, glyph rows) must
// give exactly what shading pixel by pixel gives.
TEST_F(ScreenRendererTest, MixedSceneFrameBytesArePinned) {
  Screen::SetResolution(160, 120);
  Canvas* canvas = uitest::MakeCanvas();
  auto tex = std::make_shared<Texture2D>(16, 12, "mixed");
  std::vector<uint8_t> px(16 * 12 * 4);
  const uint8_t alphas[6] = {255, 255, 0, 128, 255, 7};
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(i * 13);
    px[i + 1] = static_cast<uint8_t>(255 - i);
    px[i + 2] = static_cast<uint8_t>(i * 5 + 3);
    px[i + 3] = (i / 4) % 16 < 8 ? 255 : alphas[(i / 4) % 6];
  }
  tex->SetRawData(std::move(px), 16, 12);
  auto sprite = std::make_shared<Sprite>(tex, Rect(0, 0, 16, 12), Vector2(0.5f, 0.5f), "mixed");
  sprite->border(Vector4(4, 3, 5, 2));
  auto plain = std::make_shared<Sprite>(tex, Rect(0, 0, 16, 12), Vector2(0.5f, 0.5f), "plain");
  struct Piece {
    float x, y, w, h;
    Color c;
    Image::Type type;
    bool borders, center;
    float sx, sy, angle;
  };
  const Piece pieces[] = {
      {-3.3f, 4.6f, 70, 41, Color(1, 1, 1, 1), Image::Type::Sliced, true, true, 1, 1, 0},
      {30.5f, 20.25f, 55, 33, Color(0.8f, 0.6f, 1, 0.9f), Image::Type::Sliced, true, true, 1.37f, 0.8f, 0},
      {100, 60, 6, 4, Color(1, 1, 1, 1), Image::Type::Sliced, true, true, 1, 1, 0},
      {120, 10, 30, 25, Color(1, 0.5f, 0.25f, 1), Image::Type::Sliced, true, false, -1, 1, 0},
      {140.2f, 90.7f, 40, 50, Color(1, 1, 1, 0.5f), Image::Type::Simple, false, true, 1, 1, 0},
      {5, 70, 9, 7, Color(0.2f, 1, 1, 1), Image::Type::Simple, false, true, 1, 1, 0},
      {60, 80, 30, 20, Color(1, 1, 1, 1), Image::Type::Sliced, true, true, 1, 1, 30},
      {-20, -10, 200, 30, Color(1, 1, 1, 0.75f), Image::Type::Sliced, true, true, 1, -1, 0},
  };
  for (const Piece& p : pieces) {
    Image* img = Box(canvas->transform(), p.x, p.y, p.w, p.h, p.c);
    img->sprite(p.borders ? sprite : plain);
    img->type(p.type);
    img->fillCenter(p.center);
    img->transform()->localScale(Vector3(p.sx, p.sy, 1));
    if (p.angle != 0) img->transform()->localEulerAngles(Vector3(0, 0, p.angle));
  }
  const struct {
    float x, y, size, scale;
    Color c;
    const char* text;
  } labels[] = {
      {2, 2, 17, 1, Color(0.1f, 0.2f, 0.3f, 1), "Mahjong 麻将 7"},
      {40, 50, 13, 1.5f, Color(1, 1, 1, 1), "East 东风 wind"},
      {-7.5f, 95.5f, 22, 0.7f, Color(1, 0.9f, 0.2f, 0.6f), "胡牌 ready!!"},
  };
  for (const auto& l : labels) {
    RectTransform* rt = uitest::MakeRect(canvas->transform(), "label", 150, 30);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(l.x, l.y));
    rt->localScale(Vector3(l.scale, l.scale, 1));
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->fontSize(static_cast<int32_t>(l.size));
    text->horizontalOverflow(HorizontalWrapMode::Overflow);
    text->color(l.c);
    text->text(l.text);
  }
  StepFrames(1);
  ASSERT_EQ(ScreenRenderer::width(), 160);
  uint32_t hash = 2166136261u;
  for (uint8_t b : ScreenRenderer::pixels()) hash = (hash ^ b) * 16777619u;
  EXPECT_EQ(hash, 612052394u);
}

// Equal sliced images share the source rows made for the first; texels changed between
// frames are drawn as they are now, the same as from a fresh texture holding them.
TEST_F(ScreenRendererTest, EqualImagesDrawAlikeAndChangedTexelsShow) {
  Canvas* canvas = uitest::MakeCanvas();
  auto texture = [](uint8_t seed) {
    auto t = std::make_shared<Texture2D>(8, 8, "cells");
    std::vector<uint8_t> px(8 * 8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + seed);
    for (size_t i = 3; i < px.size(); i += 8) px[i] = 255;
    t->SetRawData(std::move(px), 8, 8);
    return t;
  };
  auto sliced = [](const std::shared_ptr<Texture2D>& t) {
    auto s = std::make_shared<Sprite>(t, Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f), "cells");
    s->border(Vector4(2, 2, 2, 2));
    return s;
  };
  auto first = texture(1);
  std::vector<Image*> images;
  for (int i = 0; i < 4; ++i) {
    Image* img = Box(canvas->transform(), 1 + 31 * (i % 2), 2 + 22 * (i / 2), 29, 19, Color(1, 0.5f, 0.25f, 0.8f));
    img->sprite(sliced(first));
    img->type(Image::Type::Sliced);
    images.push_back(img);
  }
  StepFrames(1);
  for (int row : {0, 1}) {
    for (int y = 0; y < 19; ++y) {
      for (int x = 0; x < 29; ++x) {
        ASSERT_EQ(At(1 + x, 2 + 22 * row + y), At(32 + x, 2 + 22 * row + y)) << x << "," << y;
      }
    }
  }
  const std::vector<uint8_t> before = ScreenRenderer::pixels();

  // The same texture object, new texels in the same buffer.
  auto fresh = texture(99);
  std::copy(fresh->rawData().begin(), fresh->rawData().end(), first->mutableRawData().begin());
  StepFrames(1);
  const std::vector<uint8_t> changed = ScreenRenderer::pixels();
  EXPECT_NE(changed, before);
  for (Image* img : images) img->sprite(sliced(fresh));
  StepFrames(1);
  EXPECT_EQ(ScreenRenderer::pixels(), changed);
}

// A label that rebuilds while the frame is drawn writes its glyphs into its font's atlas: a
// picture of the atlas drawn after it shows them, though one drawn before did not.
TEST_F(ScreenRendererTest, GlyphsWrittenWhileDrawingShowInLaterPictures) {
  std::shared_ptr<Font> font = Font::FromFile(Font::kDefaultFontPath);
  ASSERT_NE(font, nullptr);
  Canvas* canvas = uitest::MakeCanvas();
  // The atlas's first 12 x 12 texels, where the first glyph goes, drawn twice their size.
  std::shared_ptr<Texture2D> atlas(std::shared_ptr<void>(), font->atlas());
  auto picture = [&](float x) {
    RectTransform* rt = uitest::MakeRect(canvas->transform(), "atlas", 24, 24);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(x, 0));
    auto* raw = rt->gameObject()->AddComponent<RawImage>();
    raw->texture(atlas);
    raw->uvRect(Rect(0, 0, 12.0f / 1024, 12.0f / 1024));
  };
  picture(0);
  RectTransform* rt = uitest::MakeRect(canvas->transform(), "label", 60, 18);
  rt->anchorMin(Vector2(0, 0));
  rt->anchorMax(Vector2(0, 0));
  rt->pivot(Vector2(0, 0));
  rt->anchoredPosition(Vector2(0, 30));
  auto* label = rt->gameObject()->AddComponent<Text>();
  label->font(font);
  label->fontSize(12);
  picture(28);
  StepFrames(1);
  auto same = [] {
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        if (At(x, y) != At(28 + x, y)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same());
  label->text("W");
  ScreenRenderer::Render();  // the label rebuilds between the two pictures
  EXPECT_FALSE(same());
  const std::vector<uint8_t> drawn = ScreenRenderer::pixels();
  StepFrames(1);
  EXPECT_TRUE(same());
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const size_t at = (static_cast<size_t>(47 - y) * 64 + 28 + x) * 4;
      ASSERT_EQ(std::memcmp(&drawn[at], &ScreenRenderer::pixels()[at], 4), 0) << x << "," << y;
    }
  }
}

TEST_F(ScreenRendererTest, SavingWithoutAFrameFailsCleanly) {
  ScreenRenderer::enabled(false);
  std::string error;
  std::string path = tempPath() + "/none.png";
  // Frames of earlier tests may be there; a fresh size makes the point only for the message.
  if (ScreenRenderer::framesDrawn() == 0) {
    EXPECT_FALSE(ScreenRenderer::SavePNG(path, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(ScreenRenderer::SavePNG("/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
