// The engine classes from scripts: finding and moving objects, reading time, screen, device and
// input (fed by the input simulator), layers and the debug log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/EngineLuaFixture.h"

namespace {

// Exercises the engine classes through Lua and compares what scripts see with what C++ sees. Most
// tests follow one path: C++ prepares engine state, Run executes a chunk whose asserts check it,
// and C++ getters confirm what the chunk changed. Globals set in one Run are still there in the
// next, which lets a test step frames between chunks. Frame-bound effects such as deferred
// destruction and queued input show only after StepFrames.
class EngineBindingsTest : public EngineLuaFixture {};

TEST_F(EngineBindingsTest, ScriptsFindCreateAndMoveObjects) {
  auto* table = engine::GameObject::Create("table");
  auto* tile = engine::GameObject::Create("tile");
  // Parented while both are at the origin, so the tile's local offset is zero and it lands exactly
  // where the table is moved to.
  tile->transform()->SetParent(table->transform());
  table->tag("MainCamera");
  Run(R"(
    local t = GameObject.Find("table")
    assert(t.name == "table" and t.tag == "MainCamera")
    assert(GameObject.FindWithTag("MainCamera") == t)
    local tr = t.transform
    tr.position = Vector3.New(1, 2, 3)
    tr:Translate(Vector3.New(1, 0, 0), Space.World)
    assert(tr.position == Vector3.New(2, 2, 3), tostring(tr.position))
    local child = tr:Find("tile")
    assert(child.gameObject.name == "tile" and child.parent == tr and tr.childCount == 1)
    assert(child.position == Vector3.New(2, 2, 3), "children follow their parent")
    child.localPosition = Vector3.New(0, 1)
    assert(child.position.y == 3)
    tr.localScale = Vector3.one * 2
    assert(child.position == Vector3.New(2, 4, 3), tostring(child.position))
    tr.rotation = Quaternion.Euler(0, 90, 0)
    assert(math.abs(tr.eulerAngles.y - 90) < 1e-3)
    local made = GameObject.New("made")
    made.layer = LayerMask.NameToLayer("Role")
    made.transform:SetParent(tr, false)
    made:SetActive(false)
    assert(not made.activeSelf and made.layer == 8)
    assert(Vector3.Distance(Vector3.zero, Vector3.New(3, 4, 0)) == 5)
    assert(-Vector3.one + Vector3.one == Vector3.zero and (Vector3.up / 2).y == 0.5)
    moved = child.gameObject
  )");
  // The table sits at y = 2 and the tile's local y of 1 is doubled by the scale: 2 + 1 * 2 = 4.
  // The later 90 degree turn is about the y axis, along which the offset lies, so it changes
  // nothing here.
  EXPECT_FLOAT_EQ(tile->transform()->position().y, 4.0f);
  auto* made = engine::GameObject::Find("table/made");
  EXPECT_EQ(made, nullptr) << "inactive objects are not found";
  // The inactive child still counts, though Find passes it over.
  EXPECT_EQ(table->transform()->childCount(), 2);
  Run(R"(
    UnityEngine.Object.Destroy(moved)
  )");
  // Destroy is deferred: the object goes away with the frame, and only then does the script's
  // handle read as null and the parent lose the child.
  StepFrames(1);
  Run(R"(assert(IsNull(moved)))");
  EXPECT_EQ(table->transform()->childCount(), 1);
}

// A component looked up by name equals the one reached through the property, and an unknown type
// name gives nil, not an error.
TEST_F(EngineBindingsTest, ComponentsByTypeName) {
  auto* go = engine::GameObject::Create("holder");
  (void)go;
  Run(R"(
    local g = GameObject.Find("holder")
    local t = g:GetComponent("Transform")
    assert(t ~= nil and t.gameObject == g and t == g.transform)
    assert(g:GetComponent("NoSuchComponent") == nil)
  )");
}

TEST_F(EngineBindingsTest, TimeScreenApplicationAndDevice) {
  // Three frames of a sixtieth of a second make 3 / 60 = 0.05 s, the time the script expects; one
  // frame's delta, about 0.0167, lies between its two bounds.
  StepFrames(3);
  engine::SystemInfo::SetDeviceUniqueIdentifier("device-42");
  // Set from C++ and read by the script; autorotateToLandscapeLeft goes the other way, so both
  // directions are covered.
  engine::Screen::autorotateToPortrait(false);
  Run(R"(
    assert(Time.frameCount == 3, Time.frameCount)
    assert(math.abs(Time.time - 0.05) < 1e-4, Time.time)
    assert(Time.deltaTime > 0.016 and Time.deltaTime < 0.017)
    Time.timeScale = 0.5
    assert(Screen.width == 720 and Screen.height == 1280)
    assert(Screen.orientation == ScreenOrientation.Portrait)
    assert(Screen.autorotateToPortrait == false and Screen.autorotateToLandscapeLeft)
    Screen.autorotateToLandscapeLeft = false
    Screen.orientation = ScreenOrientation.AutoRotation
    Screen.sleepTimeout = SleepTimeout.NeverSleep
    assert(Application.isPlaying and Application.platform == RuntimePlatform.LinuxPlayer)
    assert(not Application.isMobilePlatform)
    Application.targetFrameRate = 30
    assert(SystemInfo.deviceUniqueIdentifier == "device-42")
  )");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  EXPECT_FALSE(engine::Screen::autorotateToLandscapeLeft());
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::AutoRotation);
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  // Quit raises a request flag that the host can read; the call itself returns and the test goes
  // on.
  Run("Application.Quit()");
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(EngineBindingsTest, InputFromTheSimulator) {
  using engine::InputFrame;
  using engine::KeyCode;
  // One InputFrame holds everything that happens in a single frame, so the key, mouse and touch
  // events here arrive together at the next step.
  engine::InputSimulator::Enqueue(InputFrame()
                                      .KeyDown(KeyCode::Escape)
                                      .MouseMove(100, 200)
                                      .MouseDown(0)
                                      .Touch(7, engine::TouchPhase::Began, 30, 40));
  StepFrames(1);
  Run(R"(
    assert(Input.GetKeyDown(KeyCode.Escape) and Input.GetKey("escape"))
    assert(not Input.GetKeyUp(KeyCode.Escape))
    assert(KeyCode.Escape == 27 and KeyCode.A == 97)
    assert(Input.GetMouseButtonDown(0) and Input.GetMouseButton(0))
    local m = Input.mousePosition
    assert(m.x == 100 and m.y == 200 and m.z == 0)
    assert(Input.touchCount == 1)
    local t = Input.GetTouch(0)
    assert(t.fingerId == 7 and t.phase == TouchPhase.Began and t.position.x == 30)
    assert(#Input.touches == 1)
    assert(Input.anyKeyDown)
  )");
  // The touch is not mentioned in this frame, so it stays down and its phase turns from Began to
  // Stationary. The raw axis jumps to 1 at once, while the script asks of the smoothed one only
  // that it is above zero.
  engine::InputSimulator::Enqueue(InputFrame().KeyUp(KeyCode::Escape).KeyDown(KeyCode::RightArrow));
  StepFrames(1);
  Run(R"(
    assert(Input.GetKeyUp(KeyCode.Escape) and not Input.GetKey(KeyCode.Escape))
    assert(Input.GetAxisRaw("Horizontal") == 1 and Input.GetAxis("Horizontal") > 0)
    assert(Input.GetTouch(0).phase == TouchPhase.Stationary)
  )");
  // Scripts queue mouse frames of their own, one frame a call, after the touches of a drag.
  Run(R"(
    InputSimulator.MouseUp(0)
    InputSimulator.MouseMove(300, 400)
    InputSimulator.MouseDown()
    InputSimulator.MouseMove(300, 420)
    InputSimulator.MouseUp(0)
    InputSimulator.Scroll(0, 2)
    assert(InputSimulator.pending == 6)
  )");
  // Of the six queued frames this plays the release, the move to (300, 400) and the press,
  // stopping on the frame where the button has just gone down. MouseDown without an argument means
  // button 0.
  StepFrames(3);
  Run("assert(Input.GetMouseButtonDown(0) and Input.mousePosition.x == 300)");
  // The fourth frame moves y from 400 to 420; those 20 pixels read as 2 on the "Mouse Y" axis.
  StepFrames(1);
  Run(R"(assert(Input.mousePosition.y == 420 and math.abs(Input.GetAxis("Mouse Y") - 2) < 1e-5))");
  StepFrames(1);
  Run("assert(Input.GetMouseButtonUp(0))");
  // The sixth and last frame carries the scroll, which has a frame to itself after the release.
  StepFrames(1);
  Run("assert(Input.mouseScrollDelta.y == 2)");
}

// GetMask skips unknown names: Default is bit 0 and UI bit 5, so the mask is 1 + 32 = 33 and
// "Missing" adds nothing.
TEST_F(EngineBindingsTest, LayersPhysicsAndTheLog) {
  engine::Debug::ClearRecent();
  Run(R"(
    assert(LayerMask.NameToLayer("Missing") == -1)
    assert(LayerMask.LayerToName(LayerMask.NameToLayer("Title")) == "Title")
    assert(LayerMask.GetMask({"Default", "UI", "Missing"}) == 33)
    Physics.IgnoreLayerCollision(8, 9)
    assert(Physics.GetIgnoreLayerCollision(9, 8))
    Physics.IgnoreLayerCollision(-1, 9)
    Debug.Log("hello")
    Debug.Log(3)
    Debug.Log(nil)
    Debug.LogWarning(true)
    Debug.LogError("bad thing")
  )");
  // The pair has no order: the script ignores (8, 9) and reads (9, 8), and C++ sees the same
  // setting.
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(8, 9));
  // Layer -1 is reported in the log and does not raise, so the rest of the chunk still runs.
  EXPECT_TRUE(engine::Debug::RecentContains("between 0 and 31", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("hello", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("Null", engine::LogType::Log));
  EXPECT_TRUE(engine::Debug::RecentContains("True", engine::LogType::Warning));
  EXPECT_TRUE(engine::Debug::RecentContains("bad thing", engine::LogType::Error));
  bool three = false;
  // Compares the whole message, because a search for a part would also accept "3.0".
  for (const auto& e : engine::Debug::Recent()) three = three || e.message == "3";
  EXPECT_TRUE(three);
}

TEST_F(EngineBindingsTest, DestroyedObjectsAreScriptErrorsNotCrashes) {
  auto* go = engine::GameObject::Create("gone");
  // The object must be pushed while it is alive. Afterwards a push would give plain nil, and
  // indexing that raises a different error from the "destroyed" one expected below.
  state->Set("g", go);
  engine::Object::DestroyImmediate(go);
  Run(R"(
    assert(IsNull(g))
    local ok, err = pcall(function() return g.transform end)
    assert(not ok and tostring(err):find("destroyed"), tostring(err))
    assert(GameObject.Find("gone") == nil)
    UnityEngine.Object.Destroy(nil)
  )");
}

// Numbers without a whole-number form print as Lua's %g would, never through an integer cast.
TEST_F(EngineBindingsTest, TheLogPrintsNumbersWithoutAWholeForm) {
  // Each value is a Lua expression pasted into the call. 2^53 is 9007199254740992, and fourteen
  // significant digits turn it into 9.007199254741e+15; -12.0 loses its fraction because nothing
  // follows the point.
  const struct {
    const char* value;
    const char* shown;
  } cases[] = {{"0/0", "nan"},
               {"1/0", "inf"},
               {"-1/0", "-inf"},
               {"1e300", "1e+300"},
               {"-2^63", "-9.2233720368548e+18"},
               {"2^53", "9.007199254741e+15"},
               {"-12.0", "-12"},
               {"0.5", "0.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // With the log emptied for each case, a call that logs nothing fails the check below instead
    // of being judged by the previous case's message.
    engine::Debug::ClearRecent();
    Run(std::string("Debug.Log(") + c.value + ")");
    ASSERT_FALSE(engine::Debug::Recent().empty());
    // Looks for a part of the message, since some C libraries print 0/0 as "-nan".
    EXPECT_NE(engine::Debug::Recent().back().message.find(c.shown), std::string::npos)
        << engine::Debug::Recent().back().message;
  }
}

}  // namespace
