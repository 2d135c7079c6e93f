/*
 * Checks the meshes that images generate for the simple, sliced, tiled and filled types, along
 * with native sizing and mesh effects. The fixture supplies a canvas and a bordered sprite cut
 * from the right half of a texture, and the tests resize or reconfigure an image built on them.
 * Changes to an image show up in its mesh after a canvas update, so the tests force one before
 * reading vertices. Positions are relative to the centre of the rectangle, and a summed triangle
 * area shows whether the pieces cover what they should.
 */
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ImageTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    canvas_ = uitest::MakeCanvas();
    // At 60 x 30 texels a u coordinate is x / 60, which is where the fractions in the tests come
    // from.
    tex_ = uitest::SolidTexture(60, 30, Color32(255, 255, 255, 255));
    // The right half of the texture, 30 x 30, with 10 pixel borders.
    sprite_ = std::make_shared<Sprite>(tex_, Rect(30, 0, 30, 30), Vector2(0.5f, 0.5f), "box");
    sprite_->border(Vector4(10, 10, 10, 10));
  }
  Image* MakeImage(float w, float h) {
    RectTransform* rt = uitest::MakeRect(canvas_->transform(), "img", w, h);
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->sprite(sprite_);
    return img;
  }
  // Sums half the absolute cross product of each indexed triangle. Winding does not matter, and
  // overlapping triangles count twice, so an exact match with the rectangle rules out both gaps
  // and overlaps when nothing lies outside it.
  static float Area(const VertexHelper& vh) {
    float a = 0;
    const auto& v = vh.vertices();
    const auto& i = vh.indices();
    // Adding 2 to k instead of subtracting it from the unsigned size keeps an empty index list
    // from wrapping around.
    for (size_t k = 0; k + 2 < i.size(); k += 3) {
      const Vector3& p = v[i[k]].position;
      const Vector3& q = v[i[k + 1]].position;
      const Vector3& r = v[i[k + 2]].position;
      a += std::fabs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
    }
    return a;
  }
  Canvas* canvas_ = nullptr;
  std::shared_ptr<Texture2D> tex_;
  std::shared_ptr<Sprite> sprite_;
};

TEST_F(ImageTest, SimpleImageMapsTheSpriteRectangle) {
  Image* img = MakeImage(100, 50);
  Canvas::ForceUpdateCanvases();
  const auto& v = img->mesh().vertices();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].position, Vector3(-50, -25, 0));
  EXPECT_EQ(v[2].position, Vector3(50, 25, 0));
  // The sprite starts at texel 30 and ends at 60, so u runs from 30 / 60 = 0.5 to 60 / 60 = 1.
  EXPECT_FLOAT_EQ(v[0].uv0.x, 0.5f);
  EXPECT_FLOAT_EQ(v[2].uv0.x, 1.0f);
  img->preserveAspect(true);
  Canvas::ForceUpdateCanvases();
  // The sprite is square, so in a 100 x 50 rectangle it shrinks to 50 x 50 and stays centred: the
  // left edge moves from -50 to -25.
  EXPECT_EQ(img->mesh().vertices()[0].position, Vector3(-25, -25, 0));
}

TEST_F(ImageTest, SlicedKeepsBordersAndShrinksThemWhenTheyDoNotFit) {
  Image* img = MakeImage(100, 60);
  img->type(Image::Type::Sliced);
  Canvas::ForceUpdateCanvases();
  const auto& v = img->mesh().vertices();
  // Nine pieces with four vertices each and none shared; dropping the centre piece later leaves 8
  // * 4 = 32.
  ASSERT_EQ(v.size(), 36u);
  // Lower-left corner piece: 10 x 10 at the rectangle's corner, the sprite's corner texels.
  EXPECT_EQ(v[0].position, Vector3(-50, -30, 0));
  EXPECT_EQ(v[2].position, Vector3(-40, -20, 0));
  // The left border ends at texel 30 + 10 = 40 of 60.
  EXPECT_FLOAT_EQ(v[2].uv0.x, 40.0f / 60.0f);
  EXPECT_FLOAT_EQ(Area(img->mesh()), 100 * 60);
  img->fillCenter(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(img->mesh().vertices().size(), 32u);
  img->fillCenter(true);
  // Left and right borders need 20 but only 10 is there, so both are halved to 5 and the corner
  // ends at x = -5 + 5 = 0. The height of 60 still has room, so the lower border keeps its 10 and
  // ends at -30 + 10 = -20.
  img->rectTransform()->sizeDelta(Vector2(10, 60));
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(img->mesh().vertices()[2].position, Vector3(0, -20, 0));  // left border 5
  // Preferred width is the sum of the unscaled borders, 10 + 10, whatever the current width.
  EXPECT_FLOAT_EQ(img->preferredWidth(), 20);
}

TEST_F(ImageTest, TiledRepeatsTheSpriteAndCutsTheLastTile) {
  // Uses the left half of the texture without borders, so the whole sprite repeats and its u
  // starts at 0.
  auto plain = std::make_shared<Sprite>(tex_, Rect(0, 0, 30, 30), Vector2(0.5f, 0.5f), "tile");
  Image* img = MakeImage(100, 60);
  img->sprite(plain);
  img->type(Image::Type::Tiled);
  Canvas::ForceUpdateCanvases();
  // A width of 100 takes three whole tiles of 30 and a cut one of 10, and a height of 60 takes two
  // rows.
  EXPECT_EQ(img->mesh().vertices().size(), 4u * 4 * 2);
  EXPECT_FLOAT_EQ(Area(img->mesh()), 100 * 60);
  // The fourth tile of the first row is 10 wide and samples a third of the sprite.
  const auto& v = img->mesh().vertices();
  // With four vertices a tile, the fourth tile starts at 12, and its third vertex is the upper
  // right corner.
  EXPECT_FLOAT_EQ(v[12 + 2].position.x, 50);
  EXPECT_FLOAT_EQ(v[12 + 2].uv0.x, 10.0f / 60.0f);
}

TEST_F(ImageTest, FilledCoversTheFillAmount) {
  Image* img = MakeImage(100, 80);
  img->type(Image::Type::Filled);
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
  };
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f}, {Image::FillMethod::Horizontal, 1, 0.6f},
      {Image::FillMethod::Vertical, 0, 0.5f},    {Image::FillMethod::Radial360, 0, 0.5f},
      {Image::FillMethod::Radial360, 2, 0.25f},  {Image::FillMethod::Radial360, 1, 1.0f},
      {Image::FillMethod::Radial180, 0, 0.5f},   {Image::FillMethod::Radial90, 0, 1.0f},
  };
  // The same image serves all cases, so each one sets method, origin and amount together.
  for (const Case& c : cases) {
    img->fillMethod(c.method);
    img->fillOrigin(c.origin);
    img->fillAmount(c.amount);
    Canvas::ForceUpdateCanvases();
    // Every fill through the centre (or from an edge or corner) of a rectangle cuts it in
    // proportion for these amounts.
    EXPECT_NEAR(Area(img->mesh()), 8000 * c.amount, 1.0f) << static_cast<int>(c.method) << " " << c.amount;
  }
  img->fillMethod(Image::FillMethod::Horizontal);
  img->fillAmount(0.25f);
  Canvas::ForceUpdateCanvases();
  // A quarter of 100 from the left edge ends at -50 + 25 = -25; the origin is still 0 from the
  // last case.
  EXPECT_FLOAT_EQ(img->mesh().vertices()[2].position.x, -25);
  img->fillAmount(0);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(img->mesh().currentVertCount(), 0);
  // Amounts above 1 are clamped, visible on the property without a canvas update.
  img->fillAmount(7);
  EXPECT_FLOAT_EQ(img->fillAmount(), 1);
}

TEST_F(ImageTest, NativeSizeFollowsSpriteAndCanvasPixelsPerUnit) {
  Image* img = MakeImage(7, 7);
  // Starts with stretched anchors, under which sizeDelta would be relative to the parent.
  // SetNativeSize has to bring anchorMax back to anchorMin for the result to be an absolute 30 x
  // 30.
  img->rectTransform()->anchorMin(Vector2(0, 0));
  img->rectTransform()->anchorMax(Vector2(1, 1));
  img->SetNativeSize();
  EXPECT_EQ(img->rectTransform()->anchorMax(), Vector2(0, 0));
  EXPECT_EQ(img->rectTransform()->rect().size(), Vector2(30, 30));
  canvas_->referencePixelsPerUnit(50);
  img->SetNativeSize();
  EXPECT_EQ(img->rectTransform()->rect().size(), Vector2(15, 15));
}

// A 10 x 10 image has its lower edge at -5, which the effect lifts to 0. Going back to -5 once it
// is disabled shows that vertices are generated afresh rather than changed in place. The update
// before adding the effect means that adding it must itself mark the mesh as outdated.
TEST_F(ImageTest, MeshModifiersChangeTheStream) {
  class Lift : public BaseMeshEffect {
   public:
    void ModifyMesh(VertexHelper& vh) override {
      for (auto& v : vh.vertices()) v.position.y += 5;
    }
  };
  Image* img = MakeImage(10, 10);
  Canvas::ForceUpdateCanvases();
  auto* lift = img->gameObject()->AddComponent<Lift>();
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(img->mesh().vertices()[0].position.y, 0);
  lift->enabled(false);
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(img->mesh().vertices()[0].position.y, -5);
}

}  // namespace
