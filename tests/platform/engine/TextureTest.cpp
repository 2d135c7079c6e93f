// Image decoding: orientation (bottom row first), size limits and bad data.
#include <gtest/gtest.h>

#include "platform/engine/Texture.h"
#include "support/AssetTestUtil.h"

using namespace engine;

TEST(TextureTest, PngDecodesWithTheBottomRowFirst) {
  auto bytes = assettest::ReadBytes(assettest::kSources + "/textures/face/face.png");
  auto tex = Texture2D::Decode("face", bytes.data(), bytes.size());
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 2);
  EXPECT_EQ(tex->height(), 2);
  // The file's top row is red, green; its bottom row blue, white.
  EXPECT_EQ(tex->GetPixel32(0, 1).r, 255);
  EXPECT_EQ(tex->GetPixel32(1, 1).g, 255);
  EXPECT_EQ(tex->GetPixel32(0, 0).b, 255);
  EXPECT_EQ(tex->GetPixel32(1, 0).r, 255);
  EXPECT_EQ(tex->GetPixel32(5, 5).a, 0) << "outside reads clear";
}

TEST(TextureTest, BadBytesLeaveTheTextureUnchanged) {
  Texture2D tex(3, 1);
  auto bytes = assettest::ReadBytes(assettest::kSources + "/textures/face/face.png");
  bytes.resize(bytes.size() - 20);
  EXPECT_FALSE(tex.LoadImage(bytes));
  EXPECT_FALSE(tex.LoadImage(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(tex.LoadImage(std::vector<uint8_t>{}));
  EXPECT_EQ(tex.width(), 3);
  EXPECT_FALSE(tex.Reinitialize(-1, 2));
  EXPECT_FALSE(tex.Reinitialize(100000, 2));
}
