// The tween movers on the virtual clock: straight moves and jumps, stops, speed 0, projectiles
// to a point, chasing a table piece through the board's hook, and the speeding pick-up.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Tween.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "world/BulletMoveWidget.h"
#include "world/MoverTestAgent.h"
#include "world/SimpleMoveWidget.h"
#include "world/TablePieceHook.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// Table pieces as the hook sees them: ids in a set, targets that carry an id.
std::set<int64_t> g_live;

// Drives the tween movers one 0.02 s frame at a time and reads the outcome from an agent's log,
// the mover's position and its public fields. Make builds a mover, usually with an agent, a test
// orders a move, and FramesUntil steps until the awaited report. Chases follow a Target whose id
// the hook looks up in g_live; erasing the id is how a test takes a piece off the table.
class Target : public ITracker {
 public:
  Target(int64_t id, const Vector3& p) : id(id), pos(p) {}
  int64_t id;
  Vector3 pos;
  float y = 0, z = 0;
  Vector3 Position() override { return pos; }
  float HartOffectY() override { return y; }
  float HartOffectZ() override { return z; }
};

class TweenMovers : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    g_live.clear();
    // The unchecked cast holds because the trackers these tests chase are Targets.
    kiv::TablePieceHook::Install([](int64_t id) { return g_live.count(id) > 0; },
                                 [](const ITracker* t) { return static_cast<const Target*>(t)->id; });
  }
  void TearDown() override {
    // Tweens are dropped before the player goes down, so none outlives the object it moves.
    tween::Tweens::Clear();
    kiv::TablePieceHook::Install(nullptr, nullptr);
    PlayerFixture::TearDown();
  }
  static void Frame() { engine::Player::Step(0.02); }
  // The fixture owns a single agent and a new one replaces it, so an earlier mover must be done
  // with its agent before the next call that makes one.
  template <class W>
  W* Make(bool withAgent = true) {
    GameObject* go = GameObject::Create("mover");
    auto* w = go->AddComponent<W>();
    if (withAgent) {
      agent = std::make_unique<movertest::Agent>(go);
      w->SetAgent(agent.get());
    }
    return w;
  }
  // Frames until `what` is reported; the frames it took.
  int FramesUntil(const char* what, int limit = 500) {
    int n = 0;
    // An earlier report still in the log ends the loop at 0 frames, so clear the log before
    // waiting for the same report again. The limit keeps a lost report from hanging the run.
    while (agent->Count(what) == 0 && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }
  std::unique_ptr<movertest::Agent> agent;
};

TEST_F(TweenMovers, SimpleMoveTakesDistanceOverSpeedAndStopReportsNothing) {
  auto* w = Make<SimpleMoveWidget>();
  w->MoveTo(Vector3(4, 0, 0), 2, false, false);
  EXPECT_EQ(agent->log, std::vector<std::string>{"init"});
  // 4 units at speed 2 take 2 s, or 100 frames.
  EXPECT_NEAR(FramesUntil("reached"), 100, 1);
  engine::ExpectNear(w->transform()->position(), {4, 0, 0});

  agent->log.clear();
  w->MoveTo(Vector3(0, 0, 0), 2, false, false);
  for (int i = 0; i < 10; ++i) Frame();
  w->StopMove();
  // 200 frames are 4 s, twice the whole move, so a tween still alive would have reported.
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(agent->log, std::vector<std::string>{"init"});
}

TEST_F(TweenMovers, SpeedZeroArrivesAtOnce) {
  auto* simple = Make<SimpleMoveWidget>();
  simple->MoveTo(Vector3(3, 0, 0), 0, false, false);
  EXPECT_LE(FramesUntil("reached", 5), 2);
  engine::ExpectNear(simple->transform()->position(), {3, 0, 0});

  auto* bullet = Make<BulletMoveWidget>();
  bullet->MoveTo(Vector3(0, 0, 3), 0, false, false);
  EXPECT_LE(FramesUntil("reached", 5), 2);
  engine::ExpectNear(bullet->transform()->position(), {0, 0, 3});
}

TEST_F(TweenMovers, SimpleJumpsHopAndTakeTheirTime) {
  auto* w = Make<SimpleMoveWidget>();
  // Four units at speed 4 make one hop of 1 s, or 50 frames, peaking at height 2.
  w->JumpTo(Vector3(4, 0, 0), 2, 4, false, 1);
  EXPECT_EQ(agent->log, std::vector<std::string>{"jumpInit"});
  float top = 0;
  int frames = 0;
  while (agent->Count("jumpReached") == 0 && frames < 200) {
    Frame();
    ++frames;
    top = std::max(top, w->transform()->position().y);
  }
  EXPECT_NEAR(frames, 50, 1);
  EXPECT_NEAR(top, 2.0f, 0.05f);
  engine::ExpectNear(w->transform()->position(), {4, 0, 0});

  agent->log.clear();
  const float start = engine::Time::time();
  w->Jump(1, 0.6f);
  FramesUntil("jumpReached");
  // The report falls on a frame, hence a tolerance just above the 0.02 step.
  EXPECT_NEAR(agent->jumpReachedAt - start, 0.6f, 0.021f);
  engine::ExpectNear(w->transform()->position(), {4, 0, 0});
  EXPECT_THROW(w->MoveTo(static_cast<ITracker*>(nullptr), 1, false), std::logic_error);
}

TEST_F(TweenMovers, BulletFliesToAPointWithOrWithoutAnAgent) {
  auto* w = Make<BulletMoveWidget>();
  w->MoveTo(Vector3(0, 0, 2), 4, true, false);
  EXPECT_NEAR(FramesUntil("reached"), 25, 1);
  EXPECT_EQ(agent->Count("reached"), 1);
  EXPECT_EQ(w->_type, 0);

  auto* lone = Make<BulletMoveWidget>(/*withAgent=*/false);
  lone->MoveTo(Vector3(1, 0, 0), 10, false, false);
  // Distance 1 at speed 10 is 5 frames; 20 leave room, as no agent tells when it has landed.
  for (int i = 0; i < 20; ++i) Frame();
  engine::ExpectNear(lone->transform()->position(), {1, 0, 0});
  EXPECT_THROW(lone->Jump(1, 1), std::logic_error);
}

TEST_F(TweenMovers, BulletJumpIsTheCurrentTweenSoStopEndsIt) {
  auto* w = Make<BulletMoveWidget>();
  w->MoveTo(Vector3(1, 0, 0), 10, false, false);
  FramesUntil("reached");
  agent->log.clear();
  w->JumpTo(Vector3(5, 0, 0), 2, 4, false, 1);
  EXPECT_FALSE(w->_arrial);
  // From x = 1 to x = 5 at speed 4 is one second.
  EXPECT_NEAR(w->_duration, 1.0f, 1e-4f);
  for (int i = 0; i < 10; ++i) Frame();
  w->StopMove();
  const Vector3 at = w->transform()->position();
  // 10 of about 50 frames were flown; another 80 would finish the jump if it still ran.
  for (int i = 0; i < 80; ++i) Frame();
  engine::ExpectNear(w->transform()->position(), at);
  EXPECT_EQ(agent->log, std::vector<std::string>{"jumpInit"});

  w->JumpTo(Vector3(0, 0, 0), 1, 10, false, 1);
  FramesUntil("jumpReached");
  EXPECT_EQ(agent->Count("jumpReached"), 1);
  engine::ExpectNear(w->transform()->position(), {0, 0, 0});
}

TEST_F(TweenMovers, BulletChasesAMovingPieceAndEndsWhenItLeavesTheTable) {
  g_live.insert(7);
  Target piece(7, {10, 0, 0});
  piece.y = 1;
  auto* w = Make<BulletMoveWidget>();
  w->MoveTo(&piece, 5, false);
  EXPECT_EQ(w->_trackId, 7);
  // The first aim stops 0.2 short of the piece, 10 - 0.2, and is raised by its y offset of 1.
  engine::ExpectNear(w->Goal(), {9.8f, 1, 0});
  EXPECT_TRUE(agent->log.empty()) << "a chase reports no init";
  for (int i = 0; i < 20; ++i) Frame();
  piece.pos = {10, 0, 4};
  Frame();
  // The new aim goes to the full position: the 0.2 is no longer taken off.
  engine::ExpectNear(w->Goal(), {10, 1, 4}, 1e-3f);
  const int frames = FramesUntil("reached");
  EXPECT_LT(frames, 200);
  engine::ExpectNear(w->transform()->position(), {10, 1, 4}, 1e-2f);

  // A second chase: the piece leaves the registry halfway.
  agent->log.clear();
  w->transform()->position({0, 0, 0});
  // The goal is over 10 units away at speed 2, out of reach in the 11 frames below, so the report
  // can come only from the piece leaving.
  w->MoveTo(&piece, 2, false);
  for (int i = 0; i < 10; ++i) Frame();
  g_live.erase(7);
  Frame();
  EXPECT_EQ(agent->log, std::vector<std::string>{"reached"}) << "the tween is completed";
  EXPECT_TRUE(w->_arrial);
}

TEST_F(TweenMovers, ABulletReaimsWithTheSidewaysTermOnlyWhenTheTargetMoves) {
  g_live.insert(4);
  Target piece(4, {0, 0, 10});
  piece.y = 1;
  piece.z = -0.5f;
  auto* w = Make<BulletMoveWidget>();
  w->MoveTo(&piece, 1, false);
  engine::ExpectNear(w->Goal(), {0, 1, 9.8f});  // the first aim stops 0.2 short
  Frame();
  engine::ExpectNear(w->Goal(), {0, 1, 9.8f});  // the target stood still
  piece.pos = {0, 0, 20};
  Frame();
  // The new z of 20 plus the piece's z offset of -0.5.
  engine::ExpectNear(w->Goal(), {0, 1, 19.5f}, 1e-3f);
  EXPECT_EQ(w->_curTargetPosition, Vector3(0, 0, 20));
}

TEST_F(TweenMovers, APickUpEndsWhenItsPieceLeavesTheTable) {
  g_live.insert(5);
  Target piece(5, {30, 0, 0});
  auto* w = Make<PickUpMoveWidget>();
  w->MoveTo(&piece, 1, false);
  // 0.1 s at speed 1 is far from 30 units, so the later report is due to the erase.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(agent->log.empty());
  g_live.erase(5);
  Frame();
  EXPECT_EQ(agent->log, std::vector<std::string>{"reached"}) << "the tween is completed";
  EXPECT_TRUE(w->_arrial);
  EXPECT_EQ(w->_duration, 0.0f);
}

TEST_F(TweenMovers, ATargetThatIsNoPieceEndsTheChaseAtOnce) {
  // Id 0 is not in g_live, so the hook answers as for a piece that has left.
  Target stranger(0, {5, 0, 0});
  auto* w = Make<BulletMoveWidget>();
  w->MoveTo(&stranger, 1, false);
  Frame();
  EXPECT_EQ(agent->log, std::vector<std::string>{"reached"});
}

TEST_F(TweenMovers, PickUpSpeedsUpAndAimsWithoutTheSidewaysTerm) {
  g_live.insert(3);
  Target piece(3, {20, 0, 0});
  piece.y = 0.5f;
  piece.z = 3;
  auto* w = Make<PickUpMoveWidget>();
  w->MoveTo(&piece, 2, false);
  // The z offset of 3 is ignored and, unlike the bullet's first aim, nothing is taken off the
  // distance.
  engine::ExpectNear(w->Goal(), {20, 0.5f, 0});
  // 50 frames are 1 s, so the speed grows from 2 to 8 over about 5 of the 20 units and the chase
  // is still running.
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_NEAR(w->_speed, 2.0f + 6.0f, 0.01f) << "6 units per second each second";
  engine::ExpectNear(w->Goal(), {20, 0.5f, 0});
  FramesUntil("reached");
  EXPECT_EQ(agent->Count("reached"), 1);
}

}  // namespace
