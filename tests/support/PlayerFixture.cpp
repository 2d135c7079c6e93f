/*
 * Gives each test a temporary folder tree and a newly booted player on a virtual clock. SetUp
 * creates the tree, clears global engine state, boots, then points Application and Resources at
 * the folders. RestartPlayer repeats all but the folder creation, so files survive while engine
 * state does not. TearDown resets the engine before it deletes the tree.
 */
#include "support/PlayerFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Player.h"
#include "platform/engine/Resources.h"

namespace fs = std::filesystem;

namespace {
// Shutdown comes first, so objects being destroyed still find the paths, clock and log handlers in
// place.
void ResetEngine() {
  engine::Player::Shutdown();
  engine::Application::Reset();
  engine::Physics::Reset();
  engine::Clock::Instance().Reset();
  engine::Debug::ClearLogHandlers();
  engine::Debug::ClearRecent();
  engine::Resources::SetRoot(std::string());
}
}  // namespace

void PlayerFixture::SetUp() {
  // mkdtemp overwrites the X's in place, so this must be a writable array. If it fails, SetUp
  // returns with root_ empty, which TearDown checks before deleting.
  char pattern[] = "/tmp/mjtest-XXXXXX";
  char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr) << "cannot create a temporary folder";
  root_ = made;
  persistent_ = root_ + "/persistent";
  data_ = root_ + "/data";
  streaming_ = root_ + "/streaming";
  resources_ = root_ + "/resources";
  temp_ = root_ + "/temp";
  for (auto* p : {&persistent_, &data_, &streaming_, &resources_, &temp_}) fs::create_directories(*p);

  engine::Debug::SetConsoleEcho(false);
  ResetEngine();
  engine::Player::Boot(engine::ClockMode::Virtual);
  engine::Application::SetPersistentDataPath(persistent_);
  engine::Application::SetDataPath(data_);
  engine::Application::SetStreamingAssetsPath(streaming_);
  engine::Application::SetTemporaryCachePath(temp_);
  engine::Resources::SetRoot(resources_);
}

void PlayerFixture::RestartPlayer() {
  ResetEngine();
  engine::Debug::SetConsoleEcho(false);
  engine::Player::Boot(engine::ClockMode::Virtual);
  engine::Application::SetPersistentDataPath(persistent_);
  engine::Application::SetDataPath(data_);
  engine::Application::SetStreamingAssetsPath(streaming_);
  engine::Application::SetTemporaryCachePath(temp_);
  engine::Resources::SetRoot(resources_);
}

void PlayerFixture::TearDown() {
  ResetEngine();
  if (!root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

void PlayerFixture::StepFrames(int n) {
  for (int i = 0; i < n; ++i) engine::Player::Step();
}

void PlayerFixture::AdvanceSeconds(double seconds) {
  const double frame = engine::Player::targetFrameDuration();
  // With a frame of 0.1, 0.25 seconds runs as 0.1, 0.1 and 0.05. The tolerance keeps rounding
  // residue from adding a tiny extra frame; zero or negative input runs none.
  while (seconds > 1e-9) {
    double dt = seconds < frame ? seconds : frame;
    engine::Player::Step(dt);
    seconds -= dt;
  }
}

std::string PlayerFixture::WriteFile(const std::string& root, const std::string& rel, std::string_view bytes) {
  fs::path path = fs::path(root) / rel;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string PlayerFixture::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
