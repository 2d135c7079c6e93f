// The line, path, pick-up and revolution effects on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectTestUtil.h"
#include "effects/LineEffect.h"
#include "effects/PathEffect.h"
#include "effects/PickUpEffect.h"
#include "effects/RevolutionEffect.h"
#include "platform/engine/Application.h"
#include "platform/engine/Mesh.h"
#include "platform/tween/Tween.h"
#include "support/MathExpect.h"

using namespace fxtest;
using engine::Vector3;

namespace {

// Starts effects through the manager and follows them frame by frame, checking their geometry and
// the begin and complete reports gathered in calls. Start creates an effect from its data and
// looks it up again by id, so a test works with the component the manager really holds. Beams grow
// and link, pick-ups fly a curve and end themselves, paths move their holder and revolutions turn
// it. Ended holders are parked and taken again from the next frame, which the reuse test relies
// on.
class EffectKindsTest : public EffectFixture {
 protected:
  void TearDown() override {
    tween::Tweens::Clear();
    // The frame rate is a process-wide setting that some tests fix at 30; -1 is the engine's
    // default.
    engine::Application::SetTargetFrameRate(-1);
    EffectFixture::TearDown();
  }
  // T must match the type in the data, because the cast is unchecked. The result is null when the
  // effect has already ended inside the create call, as a pick-up without a target does.
  template <class T>
  T* Start(std::shared_ptr<EffectData> d, const std::shared_ptr<TestActor>& caster,
           const std::shared_ptr<TestActor>& target, const Vector3& init = Vector3::zero()) {
    // Read before the data is moved away on the next line.
    const int32_t uid = d->uniqueID;
    EffectMgr::createSkillEffect(std::move(d), Ref(caster), Ref(target), false, init, calls.Complete(), calls.Begin());
    return static_cast<T*>(EffectMgr::GetEffect(uid));
  }
};

TEST_F(EffectKindsTest, ALineGrowsATenthPerFrameThenFollowsOnceLinked) {
  // Growth per frame is the distance times the frame time: 3 * 1/30 = 0.1. A beam therefore needs
  // about one second to reach its target, however far away that is.
  engine::Application::SetTargetFrameRate(30);
  auto caster = std::make_shared<TestActor>(Vector3::zero(), "caster");
  auto target = std::make_shared<TestActor>(Vector3(3, 0, 0), "target");
  auto* line = Start<LineEffect>(Data(1, EffectType::Line), caster, target);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->typeName(), "LineEffect");
  EXPECT_EQ(calls.begins, std::vector<int32_t>{1});
  StepFrames(1);
  EXPECT_NEAR(line->dist(), 0.1f, 1e-4f);
  StepFrames(1);
  EXPECT_NEAR(line->dist(), 0.2f, 1e-4f);
  EXPECT_FALSE(line->linked());
  StepFrames(28);  // 30 frames: about 3
  EXPECT_NEAR(line->dist(), 3.0f, 1e-3f);
  StepFrames(1);  // just short of 3 in floating point: one more growth overshoots
  EXPECT_NEAR(line->dist(), 3.1f, 1e-3f);
  // The beam has passed the target but is not linked yet: the length is compared before it grows,
  // so the link comes one frame later and sets the exact distance.
  EXPECT_FALSE(line->linked());
  StepFrames(1);
  EXPECT_TRUE(line->linked());
  EXPECT_NEAR(line->dist(), 3.0f, 1e-4f);
  // The mesh is one unit long in z, so the z scale is the length of the beam.
  engine::ExpectNear(line->effectObject()->transform()->localScale(), Vector3(1, 1, 3), 1e-4f);
  engine::ExpectNear(line->effectObject()->transform()->forward(), Vector3(1, 0, 0), 1e-4f);
  // Linked: the beam follows a moving target at once.
  target->go->transform()->position(Vector3(5, 0, 0));
  StepFrames(1);
  EXPECT_NEAR(line->dist(), 5.0f, 1e-4f);
  // Actor points are lifted by the actor's beam lift (half a piece's collider height).
  caster->lift = 1.0f;
  engine::ExpectNear(line->CasterPosiiton(), Vector3(0, 1, 0));
}

TEST_F(EffectKindsTest, TheBeamMeshIsTwoCrossedUnitQuads) {
  auto mesh = LineEffect::BuildMesh(4.0f);
  ASSERT_EQ(mesh->vertexCount(), 8);
  // The first four vertices lie flat (y = 0) and the last four stand upright (x = 0). An argument
  // of 4 gives 0.25 to either side, hence the bounds of 0.5 by 0.5 by 1.
  engine::ExpectNear(mesh->vertices()[0], Vector3(-0.25f, 0, 1));
  engine::ExpectNear(mesh->vertices()[6], Vector3(0, 0.25f, 0));
  // Two triangles per quad; the second quad repeats the first one's pattern with 4 added to each
  // index.
  EXPECT_EQ(mesh->triangles(), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(mesh->uv()[2], engine::Vector2(1, 1));
  engine::ExpectNear(mesh->normals()[5], Vector3(0, 0, 1));
  engine::ExpectNear(mesh->bounds().size(), Vector3(0.5f, 0.5f, 1.0f));
  // The effect object gets it through a mesh filter it may have lacked.
  auto* line = Start<LineEffect>(Data(2, EffectType::Line), nullptr, nullptr);
  auto* filter = line->effectObject()->GetComponent<engine::MeshFilter>();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->sharedMesh()->vertexCount(), 8);
  StepFrames(3);  // without actors the beam stays as built
  EXPECT_FLOAT_EQ(line->dist(), 0.0f);
}

// The larger horizontal offset picks the axis, and its sign picks the side: 90 or 270 for z, 0 or
// 180 for x. With (2, 0, 1) the x offset is larger, so z decides, and z = 1 is positive: 90. On a
// tie z decides too, and an offset of 0 counts as not positive, which gives 270 for (0, 3, 0).
TEST_F(EffectKindsTest, APickUpApproachesFromTheStartsSide) {
  struct Case {
    Vector3 start;
    float angle;
  } cases[] = {
      {{2, 0, 1}, 90},   // |dx| >= |dz|: the z rule, start north
      {{0, 3, 0}, 270},  // straight above: the z rule, not north
      {{1, 0, 3}, 0},    // |dx| < |dz|, start east
      {{-1, 0, -3}, 180},
  };
  int32_t uid = 10;
  for (const Case& c : cases) {
    auto target = std::make_shared<TestActor>(Vector3::zero(), "target");
    auto* p = Start<PickUpEffect>(Data(++uid, EffectType::pickUp), nullptr, target, c.start);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->randomAngle(), c.angle) << uid;
    EXPECT_NEAR(p->randomDistance(), c.start.magnitude(), 1e-5f);
    // The height is random, so the test can hold it to its range alone.
    EXPECT_GE(p->randomHeight(), 1.0f);
    EXPECT_LE(p->randomHeight(), 5.0f);
    EXPECT_EQ(p->caster(), nullptr);
    EffectMgr::Remove(uid);
  }
  auto target = std::make_shared<TestActor>(Vector3::zero(), "target");
  auto* p = Start<PickUpEffect>(Data(20, EffectType::pickUp), nullptr, target, Vector3(2, 0, 1));
  // Half way the curve has left the start towards the north side of the target.
  const Vector3 mid = p->CurvePoint(0.5f);
  // The control point of a quadratic curve. Angle 90 points along +z at the start's distance,
  // sqrt(2^2 + 1^2) = sqrt(5), and the random height is added to the end point's height of 1.
  const Vector3 q(0, 1 + p->randomHeight(), std::sqrt(5.0f));
  // At t = 0.5 the weights of start, control point and end are 0.25, 0.5 and 0.25. The end lies
  // one unit above the target.
  engine::ExpectNear(mid, Vector3(2, 0, 1) * 0.25f + q * 0.5f + Vector3(0, 1, 0) * 0.25f, 1e-4f);
  engine::ExpectNear(p->CurvePoint(1.0f), Vector3(0, 1, 0));
}

TEST_F(EffectKindsTest, ALongPickUpReportsOnceWhenItLandsAndLeavesTheManager) {
  auto target = std::make_shared<TestActor>(Vector3::zero(), "target");
  auto* p = Start<PickUpEffect>(Data(30, EffectType::pickUp, "", 3.0f), nullptr, target, Vector3(2, 0, 1));
  EXPECT_TRUE(calls.begins.empty());  // a pick-up reports no begin
  AdvanceSeconds(0.5);
  EXPECT_TRUE(p->flying());
  EXPECT_TRUE(calls.completes.empty());
  // 1.1 s in total: the flight is over long before the duration of 3 s, so it is the landing that
  // reports.
  AdvanceSeconds(0.6);
  ASSERT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(calls.completes[0], std::make_pair(30, true));
  EXPECT_EQ(EffectMgr::GetEffect(30), nullptr);
  EXPECT_EQ(EffectMgr::EffectCount(), 0);
  // Runs past the 3 s duration to show that the countdown adds no second report.
  AdvanceSeconds(3);
  EXPECT_EQ(calls.completes.size(), 1u);
}

TEST_F(EffectKindsTest, APickUpWithDurationZeroReportsOnlyDuringArrival) {
  auto target = std::make_shared<TestActor>(Vector3::zero(), "target");
  Start<PickUpEffect>(Data(31, EffectType::pickUp), nullptr, target, Vector3(2, 0, 1));
  // The report has come before any frame was stepped. The landing that follows removes the effect
  // without reporting again.
  EXPECT_EQ(calls.completes.size(), 1u);
  AdvanceSeconds(1.2);
  EXPECT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(EffectMgr::GetEffect(31), nullptr);
}

TEST_F(EffectKindsTest, APickUpWithoutATargetEndsAtOnceThroughTheFailureReports) {
  // The result is not used: the effect is gone before Start looks it up, so it would be null.
  Start<PickUpEffect>(Data(32, EffectType::pickUp, "", 2.0f), nullptr, nullptr, Vector3(2, 0, 1));
  ASSERT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(calls.completes[0], std::make_pair(32, false));
  EXPECT_EQ(EffectMgr::GetEffect(32), nullptr);
}

TEST_F(EffectKindsTest, APathMovesTheHolderToTheCasterOnItsEases) {
  auto caster = std::make_shared<TestActor>(Vector3(4, 3, 8), "caster");
  auto d = Data(40, EffectType::Path, "", 1.0f);
  d->arguments = R"({"x": 1, "y": 1})";
  auto* p = Start<PathEffect>(d, caster, nullptr);
  ASSERT_NE(p, nullptr);
  // Passing true keeps the world position while the holder is detached.
  p->transform()->SetParent(nullptr, true);
  AdvanceSeconds(0.5);
  // Half of the 1 s duration on the way from x = 0 to x = 4 gives 2. The holder covers 4 units a
  // second, so the tolerance of 0.15 allows for about 0.04 s of frame rounding.
  EXPECT_NEAR(p->transform()->position().x, 2.0f, 0.15f);  // linear
  AdvanceSeconds(0.6);
  ASSERT_EQ(calls.completes.size(), 1u);
  EXPECT_EQ(calls.completes[0], std::make_pair(40, true));
}

TEST_F(EffectKindsTest, PathArgumentsAndTheCaseWithoutCasterOrDuration) {
  auto d = Data(41, EffectType::Path, "", 1.0f);
  d->arguments = R"({"x": 1})";
  auto* p = Start<PathEffect>(d, nullptr, nullptr);  // no caster: the clock runs, nothing moves
  EXPECT_EQ(p->getArg("x"), 1);
  // Clears what the start may have logged, so the error found below comes from the missing key.
  errors.clear();
  EXPECT_EQ(p->getArg("y"), 0);
  EXPECT_TRUE(HasError("y"));
  // The effect shares this data object and getArg parses the text on each call, so a change made
  // after the start is seen. Broken text and a value that is not a number both read as 0.
  d->arguments = "not json";
  EXPECT_EQ(p->getArg("x"), 0);
  d->arguments = R"({"x": "fast"})";
  EXPECT_EQ(p->getArg("x"), 0);
  const Vector3 at = p->transform()->position();
  AdvanceSeconds(1.1);
  ASSERT_EQ(calls.completes.size(), 1u);
  engine::ExpectNear(at, Vector3::zero());
  // Duration 0: no movement and no play-complete.
  auto caster = std::make_shared<TestActor>(Vector3(4, 0, 0), "caster");
  Start<PathEffect>(Data(42, EffectType::Path), caster, nullptr);
  AdvanceSeconds(1);
  // Still the one report from effect 41. Effect 42 stays registered, as nothing ends it.
  EXPECT_EQ(calls.completes.size(), 1u);
  ASSERT_NE(EffectMgr::GetEffect(42), nullptr);
}

TEST_F(EffectKindsTest, AReusedHolderStartsEveryKindAfresh) {
  engine::Application::SetTargetFrameRate(30);
  auto caster = std::make_shared<TestActor>(Vector3::zero(), "caster");
  auto target = std::make_shared<TestActor>(Vector3(0.5f, 0, 0), "target");
  // A beam that has linked.
  auto* line = Start<LineEffect>(Data(60, EffectType::Line), caster, target);
  StepFrames(32);  // half a unit, grown by half a unit a second
  ASSERT_TRUE(line->linked());
  EffectMgr::Remove(60);
  // A holder parked in this frame cannot be taken again until the next one.
  StepFrames(1);
  auto* again = Start<LineEffect>(Data(61, EffectType::Line), caster, target);
  // The same pointer proves that the holder was reused; without that the checks below would pass
  // on any new component.
  ASSERT_EQ(again, line);
  EXPECT_FALSE(again->linked());
  EXPECT_EQ(again->dist(), 0.0f);
  StepFrames(1);
  EXPECT_NEAR(again->dist(), 0.5f / 30.0f, 1e-4f);
  // A pick-up that landed and ended itself.
  auto* p = Start<PickUpEffect>(Data(62, EffectType::pickUp, "", 3.0f), nullptr, target, Vector3(2, 0, 1));
  AdvanceSeconds(1.2);
  // Reading p after its effect has ended works because the component is parked, not destroyed.
  ASSERT_FALSE(p->flying());
  ASSERT_EQ(EffectMgr::GetEffect(62), nullptr);
  calls.completes.clear();
  auto* p2 = Start<PickUpEffect>(Data(63, EffectType::pickUp, "", 3.0f), nullptr, target, Vector3(2, 0, 1));
  ASSERT_EQ(p2, p);
  EXPECT_TRUE(p2->flying());
  EXPECT_EQ(p2->timer(), 0.0f);
  AdvanceSeconds(1.2);
  EXPECT_EQ(calls.completes, (std::vector<std::pair<int32_t, bool>>{{63, true}}));
  // A revolution whose speed a script changed.
  auto* r = Start<RevolutionEffect>(Data(64, EffectType::Revolution), nullptr, nullptr);
  r->rotationTime = 1.0f;
  EffectMgr::Remove(64);
  StepFrames(1);
  auto* r2 = Start<RevolutionEffect>(Data(65, EffectType::Revolution), nullptr, nullptr);
  ASSERT_EQ(r2, r);
  // Back at the default of 3, so the value of 1 set on the earlier run did not leak into this one.
  EXPECT_FLOAT_EQ(r2->rotationTime, 3.0f);
}

TEST_F(EffectKindsTest, ARevolutionTurnsHalfWayInOneAndAHalfSeconds) {
  auto* r = Start<RevolutionEffect>(Data(50, EffectType::Revolution), nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(calls.begins, std::vector<int32_t>{50});
  EXPECT_FLOAT_EQ(r->rotationTime, 3.0f);
  AdvanceSeconds(1.5);
  // A full turn takes 3 s, so 1.5 s is 180 degrees and forward points to -z.
  engine::ExpectNear(r->transform()->forward(), Vector3(0, 0, -1), 1e-3f);
}

}  // namespace
