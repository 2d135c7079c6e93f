// WAV clips: length from the header, and files that are cut or not WAV at all.
#include <gtest/gtest.h>

#include "platform/engine/AudioClip.h"
#include "support/AssetTestUtil.h"

using namespace engine;

TEST(AudioClipTest, LengthComesFromTheHeader) {
  auto bytes = assettest::ReadBytes(assettest::kSources + "/audio/ding/ding.wav");
  auto clip = AudioClip::FromWav("ding", bytes.data(), bytes.size());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->frequency(), 22050);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->samples(), 11025);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
}

TEST(AudioClipTest, CutAndForeignFilesAreHandled) {
  auto bytes = assettest::ReadBytes(assettest::kSources + "/audio/ding/ding.wav");
  // A data chunk cut short keeps the frames that are there.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 44 + 400);
  auto clip = AudioClip::FromWav("cut", cut.data(), cut.size());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 100);
  std::string error;
  std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 20);
  EXPECT_FALSE(AudioClip::FromWav("h", header.data(), header.size(), &error));
  const uint8_t junk[] = "RIFF0000WAVEjunk";
  EXPECT_FALSE(AudioClip::FromWav("j", junk, sizeof(junk) - 1, &error));
  EXPECT_FALSE(AudioClip::FromWav("n", nullptr, 0, &error));
}
