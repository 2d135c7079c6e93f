// Screen capture for sharing: capture folders, camera captures and their clamped rectangle,
// the screen capture task, the development PNG tool, and captures of a small test scene
// compared with checked-in pictures.
#include <gtest/gtest.h>

#include <cmath>
#include "support/Fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "support/PlayerFixture.h"
#include "ui/CaptureHelp.h"

namespace fs = std::filesystem;
using namespace engine;
using CaptureHelp::CaptureScreenHelp;
using CaptureHelp::SaveToPng;

namespace {

// A missing file gives an empty vector. The extra parentheses around the first iterator keep the
// line from being parsed as a function declaration.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Callers assert on the result before using it, so an absent or unreadable picture fails the test
// at that point.
std::shared_ptr<Texture2D> Decode(const std::string& path) {
  auto bytes = Bytes(path);
  return Texture2D::Decode("x", bytes.data(), bytes.size());
}

// A test scene: a red box and a green box in front of a blue background.
Camera* Scene() {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag("MainCamera");
  camGo->transform()->position(Vector3(0, 1, -8));
  camGo->transform()->LookAt(Vector3(0, 0, 0));
  auto* cam = camGo->AddComponent<Camera>();
  cam->clearFlags(CameraClearFlags::SolidColor);
  // The corner pixel check in the rectangle size test depends on this colour, so change both
  // together.
  cam->backgroundColor(Color(0.1f, 0.2f, 0.6f, 1.0f));
  auto box = [](const Vector3& pos, const Vector3& scale, const Color& c) {
    GameObject* g = GameObject::CreatePrimitive(PrimitiveType::Cube);
    g->transform()->position(pos);
    g->transform()->localScale(scale);
    // The turn about the vertical axis shows two side faces of each cube instead of one flat
    // front.
    g->transform()->rotation(Quaternion::Euler(0, 30, 0));
    auto m = std::make_shared<Material>("Standard");
    m->color(c);
    g->GetComponent<Renderer>()->sharedMaterial(m);
  };
  box(Vector3(-1.2f, 0, 0), Vector3(1.5f, 1.5f, 1.5f), Color(0.9f, 0.2f, 0.1f, 1));
  box(Vector3(1.3f, -0.5f, 1), Vector3(1, 2, 1), Color(0.2f, 0.8f, 0.3f, 1));
  return cam;
}

// A grey image effect on the camera, through the grey shader's kernel.
struct GreyEffect : Behaviour {
  std::shared_ptr<Material> mat = std::make_shared<Material>(Shader::Find("Hidden/ImageEffects/Gray"));
  void OnRenderImage(RenderTexture* src, RenderTexture* dst) override { Graphics::Blit(src, dst, mat.get()); }
};

// The capture callback is static and outlives a test, while the lambdas set here refer to local
// counters. TearDown clears it before the player is shut down, so nothing can call into a finished
// test.
class CaptureHelpTest : public PlayerFixture {
 protected:
  void TearDown() override {
    CaptureScreenHelp::setCall(nullptr);
    PlayerFixture::TearDown();
  }
  // Only the path is built, not the folder. The refused-names test relies on the folder being
  // absent until a capture or a test creates it.
  std::string Share() const { return persistentPath() + "/shareImg"; }

  // Compares a capture with a checked-in picture (MJ_WRITE_FIXTURES=1 writes it instead).
  void ExpectLike(const Texture2D& got, const std::string& name) {
    const std::string path = mjtest::FolderFixtures("ui") + "/" + name;
    // Only the variable's presence counts, so even a value of 0 writes the picture. The comparison
    // below still runs and then checks the PNG just written.
    if (std::getenv("MJ_WRITE_FIXTURES") != nullptr) {
      fs::create_directories(fs::path(path).parent_path());
      // The stream is a temporary that closes at the end of this statement, so the decode below
      // reads a complete file.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(got.EncodeToPNG().data()),
                 static_cast<std::streamsize>(got.EncodeToPNG().size()));
    }
    auto want = Decode(path);
    ASSERT_TRUE(want) << path;
    ASSERT_EQ(want->width(), got.width());
    ASSERT_EQ(want->height(), got.height());
    // PNG is lossless, so the pixels are compared exactly, with no tolerance. The asserts above
    // leave only this helper, and the calling test continues after them.
    EXPECT_TRUE(want->rawData() == got.rawData()) << name << " differs from the checked-in picture";
  }
};

TEST_F(CaptureHelpTest, NewFolderEmptiesShareImgButTheRetainedFolder) {
  fs::create_directories(Share() + "/room0");
  fs::create_directories(Share() + "/room2/inner");
  WriteFile(Share(), "room0/keep.jpg", "k");
  WriteFile(Share(), "room2/inner/old.jpg", "o");
  WriteFile(Share(), "loose.txt", "l");
  Screen::SetResolution(32, 24);
  Camera* cam = Scene();
  int calls = 0;
  CaptureScreenHelp::setCall([&](int32_t id) {
    EXPECT_EQ(id, 30);
    ++calls;
  });
  // The arguments after the rectangle are the target folder, the retained folder and the file
  // name. room1 does not exist yet, and creating it is what empties shareImg: room2 goes with its
  // nested file, and so does the loose file, while room0 stays.
  auto tex = CaptureScreenHelp::Capture3(cam, Rect(0, 0, 32, 24), "room1", "room0", "shot");
  ASSERT_TRUE(tex);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(fs::exists(Share() + "/room2"));
  EXPECT_FALSE(fs::exists(Share() + "/loose.txt"));
  EXPECT_TRUE(fs::exists(Share() + "/room0/keep.jpg"));
  EXPECT_TRUE(fs::exists(Share() + "/room1/shot.jpg"));
  // A second capture into room1 deletes nothing.
  WriteFile(Share(), "other.txt", "x");
  // room1 now exists, so other.txt survives although it lies outside both the target and the
  // retained folder. The callback count of 2 shows one call for each successful capture.
  ASSERT_TRUE(CaptureScreenHelp::Capture3(cam, Rect(0, 0, 32, 24), "room1", "room0", "shot2"));
  EXPECT_TRUE(fs::exists(Share() + "/other.txt"));
  EXPECT_TRUE(fs::exists(Share() + "/room1/shot.jpg"));
  EXPECT_EQ(calls, 2);
}

TEST_F(CaptureHelpTest, AFullScreenCaptureIsAJpegOfTheScreenSize) {
  Camera* cam = Scene();
  auto tex = CaptureScreenHelp::Capture3(cam, Rect(0, 0, 720, 1280), "share", "", "full");
  ASSERT_TRUE(tex);
  const std::string path = persistentPath() + "/shareImg/share/full.jpg";
  EXPECT_EQ(CaptureScreenHelp::CapturePath("share", "full"), path);
  auto bytes = Bytes(path);
  ASSERT_GE(bytes.size(), 4u);
  // FF D8 is the marker that opens a JPEG stream, so this checks the content and not just the
  // extension. The size assert above guards the indexing.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  auto back = Decode(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 720);
  EXPECT_EQ(back->height(), 1280);
  EXPECT_FALSE(CaptureScreenHelp::hasCall());  // no caller: the file is still written
  EXPECT_EQ(cam->targetTexture(), nullptr) << "the camera's target is restored";
}

// The camera's view drawn straight into a texture of the given size.
PixelBuffer DirectRender(Camera* cam, int32_t w, int32_t h) {
  // This is the reference image for the capture tests, drawn without the capture helper. The old
  // target is held while it is replaced and put back afterwards, so later checks that the camera
  // has no target still mean something.
  auto rt = std::make_shared<RenderTexture>(w, h, 0, RenderTextureFormat::ARGB32);
  std::shared_ptr<RenderTexture> previous = cam->targetTexture();
  cam->targetTexture(rt);
  cam->Render();
  cam->targetTexture(previous);
  return rt->pixels();
}

TEST_F(CaptureHelpTest, TheCameraDrawsIntoATextureOfTheRectanglesSize) {
  // Rectangles larger and smaller than the screen, and of another shape: each capture is the
  // camera's whole view at that size, pixel for pixel.
  Camera* cam = Scene();
  // The first two sizes share the 9:16 shape and the last is 2:1, so both scaling and a change of
  // aspect are covered.
  for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{1080, 1920}, {360, 640}, {200, 100}}) {
    auto tex =
        CaptureScreenHelp::Capture3(cam, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), "share", "", "size");
    ASSERT_TRUE(tex) << w << "x" << h;
    EXPECT_EQ(tex->width(), w);
    EXPECT_EQ(tex->height(), h);
    EXPECT_TRUE(tex->rawData() == DirectRender(cam, w, h)) << w << "x" << h << " is the view at that size";
    // Only the size of the saved file is compared, because JPEG is lossy; the exact pixel check
    // uses the returned texture. Each round writes the same file name, so the decoded size also
    // shows that the previous file was replaced.
    auto back = Decode(persistentPath() + "/shareImg/share/size.jpg");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), w);
    EXPECT_EQ(back->height(), h);
  }
  // The known scene: its blue background at a corner.
  auto tex = CaptureScreenHelp::Capture3(cam, Rect(0, 0, 360, 640), "share", "", "scene");
  ASSERT_TRUE(tex);
  // The background (0.1, 0.2, 0.6) times 255 is 25.5, 51 and 153, which gives 26, 51 and 153 after
  // rounding. The pixel comes from the texture in memory, so JPEG loss cannot shift it.
  const Color32 corner = tex->GetPixel32(0, 639);
  EXPECT_EQ(corner.r, 26);
  EXPECT_EQ(corner.g, 51);
  EXPECT_EQ(corner.b, 153);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
  EXPECT_EQ(cam->targetTexture(), nullptr);
}

TEST_F(CaptureHelpTest, TheRectangleIsReadAtItsOwnPositionInThatTexture) {
  Camera* cam = Scene();
  const PixelBuffer view = DirectRender(cam, 40, 30);
  // The rectangle's size sets the render size, 40 x 30, and its position is then applied inside
  // that same image. Only columns 10 to 39 and rows 20 to 29 overlap it, so a 30 x 10 block holds
  // picture and the rest of the result is transparent black.
  auto tex = CaptureScreenHelp::Capture3(cam, Rect(10, 20, 40, 30), "share", "", "part");
  ASSERT_TRUE(tex);
  ASSERT_EQ(tex->width(), 40);
  ASSERT_EQ(tex->height(), 30);
  // Pixels are four bytes each in rows of 40. For example, (10, 20) starts at byte (20 * 40 + 10)
  // * 4 = 3240, and (39, 29) starts at 4796, the last pixel of the 4800-byte buffer.
  auto at = [&](int32_t x, int32_t y) {
    return Color32(view[(y * 40 + x) * 4], view[(y * 40 + x) * 4 + 1], view[(y * 40 + x) * 4 + 2],
                   view[(y * 40 + x) * 4 + 3]);
  };
  EXPECT_EQ(tex->GetPixel32(0, 0), at(10, 20));
  EXPECT_EQ(tex->GetPixel32(29, 9), at(39, 29));
  EXPECT_EQ(tex->GetPixel32(30, 0), Color32(0, 0, 0, 0)) << "past the texture's edge";
  EXPECT_EQ(tex->GetPixel32(0, 10), Color32(0, 0, 0, 0));
}

TEST_F(CaptureHelpTest, RectanglesWithoutPixelsOrTooLargeAreRefused) {
  Camera* cam = Scene();
  int calls = 0;
  CaptureScreenHelp::setCall([&](int32_t) { ++calls; });
  // The cases are zero width, a height below one whole pixel, a negative width, a side that is too
  // large in each direction, and NaN. NaN makes ordered comparisons false, so a check such as
  // `width <= 0` alone would let it through.
  for (const Rect& r : {Rect(0, 0, 0, 10), Rect(0, 0, 10, 0.5f), Rect(0, 0, -5, 10), Rect(0, 0, 8193, 10),
                        Rect(0, 0, 10, 1e9f), Rect(0, 0, std::nanf(""), 10)}) {
    EXPECT_FALSE(CaptureScreenHelp::Capture3(cam, r, "share", "", "bad")) << r.width << "x" << r.height;
  }
  // A refusal is reported by the empty return value alone; the callback stays silent.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(Share() + "/share/bad.jpg"));
}

TEST_F(CaptureHelpTest, NamesWithSeparatorsDotsOrNothingAreRefused) {
  Camera* cam = Scene();
  int calls = 0;
  CaptureScreenHelp::setCall([&](int32_t) { ++calls; });
  // These tuples hold folder, file and retained folder, while Capture3 takes the retained folder
  // before the file, hence the swapped order in the call. In the last case only the retained name
  // is bad, and that is enough to refuse the capture.
  for (auto [folder, file, retain] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"../x", "a", ""},
                                                                      {"a/b", "a", ""},
                                                                      {"a", "..", ""},
                                                                      {"a", "b\\c", ""},
                                                                      {"", "a", ""},
                                                                      {"a", "", ""},
                                                                      {"a", "b", "../c"}}) {
    EXPECT_FALSE(CaptureScreenHelp::Capture3(cam, Rect(0, 0, 8, 8), folder, retain, file)) << folder << " " << file;
  }
  EXPECT_EQ(calls, 0);
  // The names are checked before any folder work, so a refused capture does not even create
  // shareImg.
  EXPECT_FALSE(fs::exists(Share()));
  EXPECT_FALSE(fs::exists(persistentPath() + "/x.jpg"));
}

TEST_F(CaptureHelpTest, CapturesOfTheTestSceneMatchTheCheckedInPictures) {
  Screen::SetResolution(48, 32);
  Camera* cam = Scene();
  auto plain = CaptureScreenHelp::Capture3(cam, Rect(0, 0, 48, 32), "scene", "", "plain");
  ASSERT_TRUE(plain);
  ExpectLike(*plain, "scene.png");
  // The effect stays on the camera once added, so the plain picture has to be captured first.
  cam->gameObject()->AddComponent<GreyEffect>();
  auto grey = CaptureScreenHelp::Capture3(cam, Rect(0, 0, 48, 32), "scene", "", "grey");
  ASSERT_TRUE(grey);
  ExpectLike(*grey, "scene_grey.png");
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

// A coroutine needs a behaviour to run on, and this empty one serves only as that host.
struct TaskHost : Behaviour {};

TEST_F(CaptureHelpTest, TheScreenCaptureTaskReadsTheScreenAtTheEndOfTheFrame) {
  Screen::SetResolution(24, 16);
  Scene();
  auto* host = GameObject::Create("host")->AddComponent<TaskHost>();
  host->StartCoroutine(CaptureScreenHelp::CaptureScreen("screen", "", "now"));
  const std::string path = persistentPath() + "/shareImg/screen/now.jpg";
  StepFrames(1);
  EXPECT_FALSE(fs::exists(path)) << "written after the second frame end";
  StepFrames(1);
  auto back = Decode(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 24);
  EXPECT_EQ(back->height(), 16);
  // Refused names start nothing.
  host->StartCoroutine(CaptureScreenHelp::CaptureScreen("..", "", "now"));
  StepFrames(2);
  EXPECT_FALSE(fs::exists(persistentPath() + "/now.jpg"));
}

TEST_F(CaptureHelpTest, SaveToPngWritesInsideTheDataFolderWithAPortableName) {
  Camera* cam = Scene();
  auto* tool = cam->gameObject()->AddComponent<SaveToPng>();
  tool->c = cam;
  tool->width = 16;
  tool->height = 8;
  // One frame lets the tool start up, which replaces the scene's blue background with a
  // transparent one. The alpha check at the end depends on this.
  StepFrames(1);
  EXPECT_EQ(cam->backgroundColor(), Color(0, 0, 0, 0));
  tool->Shot();
  const std::string folder = SaveToPng::ShotFolder();
  EXPECT_EQ(folder, dataPath() + "/screenshot");
  std::vector<fs::path> files;
  // The tool picks the file name itself, so the test lists the folder and requires exactly one
  // entry.
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(files[0].extension(), ".png");
  // The cast matters because isalnum is undefined for negative char values. Spaces, colons and
  // other separators in the name fail here.
  for (char ch : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.') << name;
  auto back = Decode(files[0].string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 16);
  EXPECT_EQ(back->GetPixel32(0, 0).a, 0) << "transparent background";
  EXPECT_EQ(cam->targetTexture(), nullptr);
  EXPECT_EQ(RenderTexture::temporariesInUse(), 0);
}

}  // namespace
