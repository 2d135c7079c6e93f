// Clipboard, battery, status checks, location, album and vibration from the scripts, through
// the app's Java classes, the engine's device services and the gallery picker stand-in.
#include <gtest/gtest.h>

#include "foundation/StaticExpansion.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Device.h"
#include "platform/engine/Texture.h"
#include "platform/sdk/AppJavaClasses.h"
#include "platform/sdk/NativeGallery.h"
#include "services/PhoneFixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

using engine::LocationService;
using engine::LocationServiceStatus;
using sdk::AppJavaClasses;
using sdk::NativeGallery;

class DeviceServicesTest : public PhoneFixture {
 protected:
  // A w x h PNG whose pixels are all one colour.
  std::string WritePng(const std::string& rel, int w, int h) {
    // Four bytes per pixel, so 40 x 20 takes 3200. The cast comes first so that the whole product
    // is computed in size_t.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = 200;
      px[i + 1] = 10;
      px[i + 2] = 30;
      px[i + 3] = 255;
    }
    std::string bytes;
    // The writer hands its output to the callback together with &bytes as context, so the lambda
    // needs no capture and can convert to a plain function pointer. The last argument is the row
    // stride, 160 bytes for a width of 40.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &bytes, w, h, 4, px.data(), w * 4);
    return WriteFile(persistentPath(), rel, bytes);
  }
};

TEST_F(DeviceServicesTest, ClipboardRoundTripThroughTheJavaClass) {
  OnAndroid();
  Lua("SDKExtend.Copy2Local('room 8812')");
  EXPECT_EQ(AppJavaClasses::clipboard(), "room 8812");
  EXPECT_TRUE(AppJavaClasses::lastCopyHadActivity());
  Lua("assert(SDKExtend.CopyFromLocal() == 'room 8812')");
  // A null answer reads as "default".
  AppJavaClasses::SetClipboard(std::nullopt);
  // The script still gets a string here, so it can't tell a null clipboard from one that holds the
  // word "default".
  Lua("assert(SDKExtend.CopyFromLocal() == 'default')");
  EXPECT_TRUE(engine::Debug::RecentContains("Android getFromClipboarddefault", engine::LogType::Log));
  // Without a current activity nothing is copied.
  engine::AndroidJavaClass(engine::AndroidJavaRegistry::kPlayerClass).SetStatic("currentActivity", nullptr);
  // The count below stays at 1, from the first copy. The call must not raise a script error
  // either, because Lua() fails the test on an exception.
  Lua("SDKExtend.Copy2Local('x')");
  EXPECT_EQ(AppJavaClasses::copyCount(), 1);
  // A missing Java class is logged; the read answers empty.
  engine::AndroidJavaRegistry::RemoveClass(AppJavaClasses::kClipboardClass);
  // An empty string, not "default": a failed Java call and a null answer stay distinguishable to
  // the script.
  Lua("assert(SDKExtend.CopyFromLocal() == '')");
  EXPECT_TRUE(engine::Debug::RecentContains("ClassNotFoundException", engine::LogType::Error));
}

TEST_F(DeviceServicesTest, BatteryByPlatformAndOnAJavaFailure) {
  Lua("assert(math.abs(SDKExtend.getBattery() - 0.01) < 1e-6)");  // off Android: 1 %
  OnAndroid();
  AppJavaClasses::SetBatteryPercent(64.0f);
  // Java reports percent and the script gets a fraction, so 64 becomes 0.64. The tolerance absorbs
  // the rounding of a float widened to a Lua number.
  Lua("assert(math.abs(SDKExtend.getBattery() - 0.64) < 1e-6)");
  AppJavaClasses::SetBatteryFailure("battery service gone");
  // A failure reads as -0.01, a negative value that no real charge level gives. The Java message
  // goes to the log instead of reaching the script as an error.
  Lua("assert(math.abs(SDKExtend.getBattery() + 0.01) < 1e-6)");
  EXPECT_TRUE(engine::Debug::RecentContains("Failed to read battery power; ", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("battery service gone", engine::LogType::Error));
}

TEST_F(DeviceServicesTest, StatusChecksAskTheApplicationClassOnAndroidOnly) {
  AppJavaClasses::SetLocationStatus(3);
  AppJavaClasses::SetVoiceStatus(2);
  Lua("assert(SDKExtend.LocationStatus() == 0 and SDKExtend.CheckVoiceStatus() == 0)");
  OnAndroid();
  Lua("assert(SDKExtend.LocationStatus() == 3 and SDKExtend.CheckVoiceStatus() == 2)");
  Lua("assert(SDKExtend.NotificationStatus() == 0 and SDKExtend.AudioStatus() == 0)");
  Lua("assert(SDKExtend.isInstallSugram() == 0 and SDKExtend.GetRegistrationId() == '')");
}

TEST_F(DeviceServicesTest, LocationSendsTheFixAndStopsTheService) {
  Lua("SDKExtend.StartLocation()");
  EXPECT_EQ(LocationService::startCount(), 1);
  EXPECT_FLOAT_EQ(LocationService::lastDesiredAccuracy(), 10.0f);
  EXPECT_FLOAT_EQ(LocationService::lastUpdateDistance(), 10.0f);
  AdvanceSeconds(0.5);
  EXPECT_TRUE(Calls().empty());
  AdvanceSeconds(1.0);
  // Call id 27, then latitude, then longitude. One fix is enough, and the service is stopped after
  // it.
  EXPECT_EQ(Calls(), std::vector<std::string>{"27|31.2304|121.4737"});
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
}

TEST_F(DeviceServicesTest, LocationFailurePathsSendNothing) {
  // Each script step holds a time in seconds, the status reached then, and the fix. An empty
  // script means that the service never reports anything.
  struct Case {
    const char* name;
    bool enabled;
    std::vector<engine::LocationStep> script;
    int starts;
    const char* warning;
  } cases[] = {
      {"service fails", true, {{2.0, LocationServiceStatus::Failed, {}}}, 1, "location service failed"},
      {"no fix in time", true, {}, 1, "no position after 20 s"},
      {"fix after the wait",
       true,
       {{30.0, LocationServiceStatus::Running, LocationService::DefaultFix()}},
       1,
       "no position after 20 s"},
      {"switched off",
       false,
       {{1.0, LocationServiceStatus::Running, LocationService::DefaultFix()}},
       0,
       "switched off"},
  };
  for (const auto& c : cases) {
    // The service is static, so each case starts from a reset. The log must be cleared too: two
    // cases expect the same "no position after 20 s" text, and an old entry would satisfy the
    // second.
    LocationService::Reset();
    LocationService::SetEnabledByUser(c.enabled);
    LocationService::SetScript(c.script);
    engine::Debug::ClearRecent();
    ClearCalls();
    Lua("SDKExtend.StartLocation()");
    // 25 s lies past the 20 s wait but before the step at 30 s, so the late fix can't arrive
    // within the case.
    AdvanceSeconds(25.0);
    EXPECT_TRUE(Calls().empty()) << c.name;
    // Zero starts for "switched off" means that the user's setting is checked before the service
    // is started.
    EXPECT_EQ(LocationService::startCount(), c.starts) << c.name;
    EXPECT_TRUE(engine::Debug::RecentContains(c.warning, engine::LogType::Warning)) << c.name;
    if (std::string(c.name) != "service fails")
      EXPECT_NE(LocationService::status(), LocationServiceStatus::Running) << c.name;
  }
}

TEST_F(DeviceServicesTest, AlbumPickGivesBase64PngWithinTheSizeLimit) {
  // Twice as wide as high, so the scaled size also shows whether the proportions are kept.
  const std::string path = WritePng("photos/me.png", 40, 20);
  NativeGallery::Control::SetPick(path);
  Lua(R"(
    picked = nil
    SDKExtend.OpenAlbum(16, function(kind, data) picked = {kind = kind, data = data} end)
  )");
  // The request to the gallery and the permission log are there at once. The path and the script
  // callback need the next frame.
  auto picks = NativeGallery::Control::Picks();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].title, "Select a PNG image");
  EXPECT_EQ(picks[0].mime, "image/png");
  EXPECT_EQ(picks[0].maxSize, 16);
  EXPECT_TRUE(engine::Debug::RecentContains("Permission result: 1", engine::LogType::Log));
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("Image path: " + path, engine::LogType::Log));
  Lua("assert(picked ~= nil and picked.kind == 'png')");
  std::string data;
  // Get reads a global by name, so the table field is first copied into one.
  Lua("__data = picked.data");
  data = state->Get<std::string>("__data");
  // Takes the way back from Base64 text to PNG bytes to pixels, so the test checks the picture
  // itself and not just that some text arrived.
  auto png = KivUtils::StaticExpansion::Base64Decode(data);
  auto tex = engine::Texture2D::Decode("picked", png.data(), png.size());
  ASSERT_NE(tex, nullptr);
  // The limit of 16 applies to the longer side: 40 x 20 scaled by 16/40 gives 16 x 8. The picture
  // has a single colour, so scaling leaves red at 200.
  EXPECT_EQ(tex->width(), 16);
  EXPECT_EQ(tex->height(), 8);
  EXPECT_EQ(tex->GetPixel32(3, 3).r, 200);
  auto loads = NativeGallery::Control::Loads();
  ASSERT_EQ(loads.size(), 1u);
  // The texture has to stay readable because its pixels are encoded again as PNG for the script.
  EXPECT_FALSE(loads[0].markTextureNonReadable);
  EXPECT_TRUE(loads[0].generateMipmaps);
}

TEST_F(DeviceServicesTest, AlbumRefusalCancelAndBadFileCallNothing) {
  // The name ends in .png but the content is text, so the file can be rejected only when its
  // content is decoded.
  const std::string notPicture = WriteFile(persistentPath(), "photos/notes.png", "just text");
  // An empty pick stands for the user closing the gallery. The refused case has a valid picture,
  // so nothing but the permission can stop it.
  struct Case {
    const char* name;
    sdk::Permission permission;
    std::optional<std::string> pick;
  } cases[] = {
      {"refused", sdk::Permission::Denied, WritePng("photos/a.png", 4, 4)},
      {"cancelled", sdk::Permission::Granted, std::nullopt},
      {"not a picture", sdk::Permission::Granted, notPicture},
      {"missing file", sdk::Permission::Granted, persistentPath() + "/photos/none.png"},
  };
  for (const auto& c : cases) {
    NativeGallery::Control::SetPermission(c.permission);
    NativeGallery::Control::SetPick(c.pick);
    // picked is cleared in each round so that a value from an earlier case can't hide or cause a
    // failure.
    Lua("picked = nil; SDKExtend.OpenAlbum(64, function(kind, data) picked = kind end)");
    StepFrames(2);
    Lua("assert(picked == nil)");
  }
  // The log is checked once after the loop: result 0 comes from the refused case, the null path
  // from the cancelled one.
  EXPECT_TRUE(engine::Debug::RecentContains("Permission result: 0", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("Image path: null", engine::LogType::Log));
}

TEST_F(DeviceServicesTest, VibrateAndQuit) {
  Lua("SDKExtend.VibrateMobile(); SDKExtend.VibrateMobile()");
  EXPECT_EQ(engine::Handheld::vibrateCount(), 2);
  Lua("SDKExtend.QuitGame()");
  EXPECT_TRUE(engine::Application::quitRequested());
  // The quit request is static state, so it is cleared here and not left for whichever test runs
  // next.
  engine::Application::ClearQuit();
}
