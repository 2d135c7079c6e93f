#pragma once
// PlayerFixture: a GoogleTest fixture that boots a headless player for each test.
//
//   class MyTest : public PlayerFixture {};
//   TEST_F(MyTest, Something) {
//     auto* go = engine::GameObject::Create("x");
//     StepFrames(3);                       // three frames of 1/60 s on the virtual clock
//     AdvanceSeconds(2.0);                 // frames until two more seconds have passed
//     WriteFile(streamingPath(), "a/b.txt", "bytes");
//   }
//
// Each test gets fresh folders under /tmp/mjtest-XXXXXX (removed afterwards):
//   persistentPath()  -> Application::persistentDataPath()
//   dataPath()        -> Application::dataPath()
//   streamingPath()   -> Application::streamingAssetsPath() (packaged assets)
//   resourcesPath()   -> the built-in resources folder
//   tempPath()        -> Application::temporaryCachePath()
// The clock is virtual, console echo is off and recent log messages are cleared. TearDown
// destroys every object (their OnDisable/OnDestroy run), ends every task and resets the
// player, time, screen, the clock, Application and the log hooks.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs n frames of the target frame duration.
  void StepFrames(int n = 1);
  // Runs frames of the target duration until `seconds` have passed; the last frame is
  // shortened so the clock lands exactly.
  void AdvanceSeconds(double seconds);
  // Shuts the player down and boots a new one on the same folders, as a second start of the
  // app on the same device (tests of what one run leaves for the next).
  void RestartPlayer();
  // Writes `bytes` to root/rel (creating folders) and returns the full path.
  std::string WriteFile(const std::string& root, const std::string& rel, std::string_view bytes);
  // Reads a whole file; empty when missing.
  static std::string ReadFile(const std::string& path);

  const std::string& rootPath() const { return root_; }
  const std::string& persistentPath() const { return persistent_; }
  const std::string& dataPath() const { return data_; }
  const std::string& streamingPath() const { return streaming_; }
  const std::string& resourcesPath() const { return resources_; }
  const std::string& tempPath() const { return temp_; }

 private:
  std::string root_, persistent_, data_, streaming_, resources_, temp_;
};
