// The demo's camera area as mjclient draws it: the packed demo runs headless with --screenshot,
// and the picture's bottom shows the table seen through demo/camera.lua's camera (a bundle
// template carrying a bloom image effect).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/engine/Texture.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using Result = mjtest::ToolResult;
using mjtest::RunTool;
const std::string kDemo = mjtest::DemoFolder();

TEST(DemoCameraTest, TheScreenshotShowsTheTableUnderTheCamera) {
  std::string tmpl = (fs::temp_directory_path() / "democam-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string folder = tmpl;
  ASSERT_EQ(RunTool("mjpack", "game " + kDemo + " " + folder + "/streaming").rc, 0);
  const std::string shot = folder + "/demo.png";
  Result run = RunTool("mjclient", kDemo + " --streaming " + folder + "/streaming --frames 30 --screenshot " + shot);
  std::ifstream in(shot, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = engine::Texture2D::Decode("demo", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::error_code ec;
  fs::remove_all(folder, ec);
  EXPECT_EQ(run.rc, 0) << run.out;
  // Four cameras: this area's two and the table area's player camera with its 2D child.
  EXPECT_NE(run.out.find("demo: camera 320x180 of 18 pieces, read true, 4 cameras, effect IE_Bloom"), std::string::npos)
      << run.out;
  ASSERT_TRUE(img);
  // The view spans x 200..520, y 20..200 (from the bottom). Count the table's colours in it.
  int felt = 0, tiles = 0, sky = 0, bloomed = 0;
  for (int y = 22; y < 198; ++y) {
    for (int x = 202; x < 518; ++x) {
      engine::Color32 c = img->GetPixel32(x, y);
      if (c.g > c.r + 30 && c.g > c.b + 20) ++felt;      // green felt, shaded
      if (c.r > 180 && c.g > 170 && c.b > 140) ++tiles;  // cream tiles and white dice
      if (c.r == 25 && c.g == 30 && c.b == 45) ++sky;    // the camera's background
      // No piece is white (the dice are 250): pure white is the bloom effect lifting them.
      if (c.r >= 253 && c.g >= 253 && c.b >= 253) ++bloomed;
    }
  }
  EXPECT_GT(felt, 5000) << "the felt fills much of the view";
  EXPECT_GT(tiles, 200) << "tiles and dice stand on it";
  EXPECT_GT(sky, 500) << "the background shows around the table";
  EXPECT_GT(bloomed, 300) << "the camera template's bloom effect brightens the pieces";
  // Outside the view the UI area's felt background is untouched.
  engine::Color32 outside = img->GetPixel32(190, 100);
  EXPECT_EQ(outside.r, 20);
  EXPECT_EQ(outside.g, 90);
}

}  // namespace
