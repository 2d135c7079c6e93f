// The demo's UI area as mjclient draws it: the packed demo runs headless with --screenshot, and
// the picture shows what demo/ui.lua built (felt background, sliced panel, progress bar, button,
// a row of five tiles laid out by a horizontal group, CJK labels).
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

struct Rgb {
  int r, g, b;
};

class DemoUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "demoui-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    folder_ = tmpl;
    ASSERT_EQ(RunTool("mjpack", "game " + kDemo + " " + folder_ + "/streaming").rc, 0);
    const std::string shot = folder_ + "/demo.png";
    run_ = RunTool("mjclient", kDemo + " --streaming " + folder_ + "/streaming --frames 30 --screenshot " + shot);
    std::ifstream in(shot, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    shot_ = engine::Texture2D::Decode("demo", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    shot_.reset();
  }

  // The pixel at screen point (x, y), y up from the bottom as the canvas counts it.
  static Rgb At(int x, int y) {
    engine::Color32 c = shot_->GetPixel32(x, y);
    return {c.r, c.g, c.b};
  }
  static void ExpectColor(int x, int y, Rgb want, const char* what) {
    Rgb got = At(x, y);
    EXPECT_TRUE(std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1)
        << what << " at (" << x << ", " << y << "): " << got.r << "," << got.g << "," << got.b;
  }
  // Pixels of a box that are not the given colour (text drawn over a plain ground).
  static int Differing(int x0, int y0, int x1, int y1, Rgb ground) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Rgb p = At(x, y);
        if (std::abs(p.r - ground.r) + std::abs(p.g - ground.g) + std::abs(p.b - ground.b) > 60) ++n;
      }
    return n;
  }

  static std::string folder_;
  static Result run_;
  static std::shared_ptr<engine::Texture2D> shot_;
};
std::string DemoUiTest::folder_;
Result DemoUiTest::run_;
std::shared_ptr<engine::Texture2D> DemoUiTest::shot_;

constexpr Rgb kFelt{20, 90, 50}, kGold{230, 180, 40}, kCream{250, 240, 210}, kBar{255, 128, 0}, kBarBack{60, 60, 60},
    kButton{200, 40, 40}, kTile{245, 240, 220}, kInk{30, 40, 30};

TEST_F(DemoUiTest, TheScriptsReportTheLaidOutCanvas) {
  EXPECT_EQ(run_.rc, 0) << run_.out;
  EXPECT_NE(
      run_.out.find("demo: ui canvas 720x1280 scale 1.00, 5 tiles of 118.4x90.0, first at x 40.0, button listening"),
      std::string::npos)
      << run_.out;
}

TEST_F(DemoUiTest, TheScreenshotShowsWhatTheUiScriptBuilt) {
  ASSERT_TRUE(shot_) << run_.out;
  ASSERT_EQ(shot_->width(), 720);
  ASSERT_EQ(shot_->height(), 1280);
  ExpectColor(5, 5, kFelt, "background");
  ExpectColor(715, 1275, kFelt, "background");
  // The sliced panel (600 x 200 about (360, 940)): a 4-pixel gold frame kept at its size.
  ExpectColor(61, 940, kGold, "panel frame");
  ExpectColor(360, 1038, kGold, "panel frame");
  ExpectColor(66, 940, kCream, "panel centre");
  ExpectColor(360, 845, kCream, "panel centre");
  ExpectColor(57, 940, kFelt, "outside the panel");
  // The progress bar (400 x 30 about (280, 720)) filled 60 % from the left.
  ExpectColor(85, 720, kBar, "bar fill");
  ExpectColor(315, 720, kBar, "bar fill");
  ExpectColor(325, 720, kBarBack, "bar back");
  ExpectColor(475, 720, kBarBack, "bar back");
  // The button (300 x 100 about (360, 520)).
  ExpectColor(213, 473, kButton, "button");
  ExpectColor(507, 567, kButton, "button");
  // The row: padding 10, five tiles of 118.4 with 12 between them.
  const float left = 40;
  for (int i = 0; i < 5; ++i) {
    float x = left + i * (118.4f + 12);
    ExpectColor(static_cast<int>(x + 3), 238, kTile, "tile");
    ExpectColor(static_cast<int>(x + 115), 322, kTile, "tile");
    if (i < 4) ExpectColor(static_cast<int>(x + 124), 280, kFelt, "gap between tiles");
  }
  ExpectColor(35, 280, kFelt, "row padding");
  // Labels: the title over the felt, the CJK line over the panel, the button's and the tiles'.
  EXPECT_GT(Differing(20, 1115, 700, 1205, kFelt), 800) << "title";
  EXPECT_GT(Differing(100, 910, 620, 970, kCream), 800) << "panel text";
  EXPECT_GT(Differing(230, 490, 490, 550, kButton), 400) << "button label";
  EXPECT_GT(Differing(45, 250, 155, 320, kTile), 150) << "first tile's label";
  // The panel's text is the dark ink colour, not a tint of it.
  bool ink = false;
  for (int x = 150; x < 570 && !ink; ++x) {
    Rgb p = At(x, 940);
    ink = std::abs(p.r - kInk.r) <= 2 && std::abs(p.g - kInk.g) <= 2 && std::abs(p.b - kInk.b) <= 2;
  }
  EXPECT_TRUE(ink);
}

}  // namespace
