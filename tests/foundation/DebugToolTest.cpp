/*
 * Checks an on-screen log console together with its static line buffer and its debug drawing.
 * Lines are collected statically, whether or not a console object exists, and the console draws
 * them as labels each frame while it is visible. Because lines, switches and the instance are
 * shared by the whole process, every test starts and ends with a reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DebugTool.h"
#include "platform/engine/Application.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "support/PlayerFixture.h"

using engine::GUI;
using engine::GUIDrawKind;
using KivUtils::DebugTool;
using Strings = std::vector<std::string>;

namespace {

class DebugToolTest : public PlayerFixture {
 protected:
  // The base fixture is set up first and torn down last, so the resets run while the player
  // environment exists.
  void SetUp() override {
    PlayerFixture::SetUp();
    GUI::Reset();
    DebugTool::Reset();
  }
  void TearDown() override {
    DebugTool::Reset();
    GUI::Reset();
    PlayerFixture::TearDown();
  }
  static Strings Labels() { return GUI::DrawnTexts(GUIDrawKind::Label); }
};

TEST_F(DebugToolTest, KeepsTheLatestTwentyOneLines) {
  // One line more than the buffer holds: 1 is dropped and 2 to 22 remain, oldest first.
  for (int i = 1; i <= 22; ++i) DebugTool::LogString(std::to_string(i));
  Strings expected;
  for (int i = 2; i <= 22; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(Strings(DebugTool::Lines().begin(), DebugTool::Lines().end()), expected);

  DebugTool::CreateInstance();  // lines added before the console existed show at once
  StepFrames(1);
  EXPECT_EQ(Labels(), expected);
}

TEST_F(DebugToolTest, ConsoleDrawsGreenLabelsDownFromTheTopLeft) {
  DebugTool::CreateInstance();
  DebugTool::LogString("first");
  DebugTool::LogString("second");
  StepFrames(1);
  const auto& list = GUI::DrawList();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& cmd : list) {
    EXPECT_EQ(cmd.kind, GUIDrawKind::Label);
    EXPECT_EQ(cmd.textColor, engine::Color::green());
    EXPECT_EQ(cmd.rect.x, 0.0f);
  }
  EXPECT_EQ(list[0].rect.y, 0.0f);
  // The second label starts below the first; half a pixel of overlap is tolerated for rounding.
  EXPECT_GT(list[1].rect.y, list[0].rect.y + list[0].rect.height - 0.5f);
}

TEST_F(DebugToolTest, LogJoinsValuesWithACommaAndASpace) {
  DebugTool::Log(1, "a");
  DebugTool::Log();
  // A null pointer is written as the word null and a bool as true, while a call without values
  // still adds an empty line.
  DebugTool::Log("x", nullptr, 2.5, true);
  EXPECT_EQ(Strings(DebugTool::Lines().begin(), DebugTool::Lines().end()), (Strings{"1, a", "", "x, null, 2.5, true"}));
  DebugTool::Clear();
  EXPECT_TRUE(DebugTool::Lines().empty());
}

TEST_F(DebugToolTest, HidingStopsDrawingAndShowingBringsEverythingBack) {
  DebugTool::CreateInstance();
  DebugTool::LogString("before");
  DebugTool::hideAndShow();
  // Hiding affects drawing only. Lines that arrive meanwhile are stored and appear after the next
  // toggle.
  DebugTool::LogString("while hidden");
  StepFrames(1);
  EXPECT_TRUE(GUI::DrawList().empty());
  DebugTool::hideAndShow();
  StepFrames(1);
  EXPECT_EQ(Labels(), (Strings{"before", "while hidden"}));
  DebugTool::SetDebug(false);
  StepFrames(1);
  EXPECT_TRUE(GUI::DrawList().empty());
}

TEST_F(DebugToolTest, OneConsoleThatSurvivesSceneLoads) {
  DebugTool::CreateInstance();
  DebugTool* first = DebugTool::Instance();
  ASSERT_NE(first, nullptr);
  DebugTool::CreateInstance();
  EXPECT_EQ(DebugTool::Instance(), first);
  engine::GameObject* go = engine::GameObject::Find("Debug");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<DebugTool>(), first);
  // Objects in this scene are kept when another scene is loaded.
  EXPECT_EQ(go->scene()->name(), "DontDestroyOnLoad");

  // Once its object is gone, a new console can be made.
  engine::Object::Destroy(go);
  // The destruction takes effect with the frame. Until then the old instance would still count,
  // and CreateInstance would make nothing new.
  StepFrames(1);
  EXPECT_EQ(DebugTool::Instance(), nullptr);
  DebugTool::CreateInstance();
  EXPECT_NE(DebugTool::Instance(), nullptr);
}

TEST_F(DebugToolTest, DebugRaycastCreatesTheConsoleOnlyWhenSwitchedOn) {
  // Switching off must not create a console as a side effect.
  DebugTool::debugRaycast(false);
  EXPECT_FALSE(DebugTool::debugRaycast());
  EXPECT_EQ(engine::GameObject::Find("Debug"), nullptr);
  DebugTool::debugRaycast(true);
  EXPECT_TRUE(DebugTool::debugRaycast());
  EXPECT_NE(DebugTool::Instance(), nullptr);
}

TEST_F(DebugToolTest, DrawBoundsDrawsFourRedLinesForOneFrameInTheEditor) {
  DebugTool::DrawBounds(engine::Bounds({0, 0, 0}, {2, 2, 2}));
  EXPECT_TRUE(DebugTool::DrawnLines().empty());  // not in a player build

  engine::Application::SetPlatform(engine::Platform::Editor);
  // The second argument is the full size, so the corners are the centre plus or minus half of it:
  // 1 ± 2, 2 ± 3 and 3 ± 4. The four lines form the x-y rectangle at the centre's depth, z = 3,
  // and not at the front or back face.
  DebugTool::DrawBounds(engine::Bounds({1, 2, 3}, {4, 6, 8}));  // min (-1,-1,-1), max (3,5,7)
  auto lines = DebugTool::DrawnLines();
  ASSERT_EQ(lines.size(), 4u);
  using V = engine::Vector3;
  const std::vector<std::pair<V, V>> expected = {
      {V(-1, -1, 3), V(3, -1, 3)}, {V(-1, -1, 3), V(-1, 5, 3)}, {V(3, -1, 3), V(3, 5, 3)}, {V(-1, 5, 3), V(3, 5, 3)}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].from, expected[i].first) << i;
    EXPECT_EQ(lines[i].to, expected[i].second) << i;
    EXPECT_EQ(lines[i].color, engine::Color::red());
  }
  // The lines last for a single frame, so a caller has to draw them again each time.
  StepFrames(1);
  EXPECT_TRUE(DebugTool::DrawnLines().empty());
}

}  // namespace
