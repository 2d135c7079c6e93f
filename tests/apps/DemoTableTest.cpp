// The demo's table area as mjclient draws it: the packed demo runs headless with --screenshot,
// and the strip across the screen shows the table from the player camera (the table camera that
// ChessExtend.CreateMainCamera built), its walls of tiles on the felt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/engine/Texture.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

TEST(DemoTableTest, TheScreenshotShowsTheTableFromThePlayerCamera) {
  std::string tmpl = (fs::temp_directory_path() / "demotable-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string folder = tmpl;
  ASSERT_EQ(mjtest::RunTool("mjpack", "game " + mjtest::DemoFolder() + " " + folder + "/streaming").rc, 0);
  const std::string shot = folder + "/demo.png";
  mjtest::ToolResult run = mjtest::RunTool(
      "mjclient", mjtest::DemoFolder() + " --streaming " + folder + "/streaming --frames 120 --screenshot " + shot);
  std::ifstream in(shot, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = engine::Texture2D::Decode("demo", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::error_code ec;
  fs::remove_all(folder, ec);
  EXPECT_EQ(run.rc, 0) << run.out;
  EXPECT_NE(run.out.find("demo: table tap picks tile 18"), std::string::npos) << run.out;
  ASSERT_TRUE(img);
  // The view spans x 20..700, y 332..462 (from the bottom).
  int felt = 0, tiles = 0, sky = 0;
  for (int y = 334; y < 460; ++y) {
    for (int x = 22; x < 698; ++x) {
      engine::Color32 c = img->GetPixel32(x, y);
      if (c.g > c.r + 30 && c.g > c.b + 10 && c.g < 150) ++felt;  // the table's dark green, shaded
      if (c.r > 170 && c.g > 170 && c.b > 170) ++tiles;           // white tiles and dice
      if (c.r == 25 && c.g == 30 && c.b == 45) ++sky;             // the camera's background
    }
  }
  EXPECT_GT(felt, 5000) << "the table fills the middle of the view";
  EXPECT_GT(tiles, 500) << "the walls of tiles stand on it";
  EXPECT_GT(sky, 20000) << "the background shows on both sides";
  // Above and below the strip the UI area's felt is untouched.
  for (int y : {326, 468}) {
    engine::Color32 c = img->GetPixel32(10, y);
    EXPECT_EQ(c.r, 20) << y;
    EXPECT_EQ(c.g, 90) << y;
  }
}

}  // namespace
