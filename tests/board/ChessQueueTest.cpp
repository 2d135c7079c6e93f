// The piece creation queue: at most 108 entries a frame after the end of the frame, cancelled
// and empty steps counted, one piece per pending id, a cancelled and re-queued id built with
// its later request, the table id, kinds by piece type, the template's name and parking, and a
// failing step that leaves the queue going.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/AssetThread.h"
#include "board/ChessMgr.h"
#include "core/MathHelper.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ResourcesAssets.h"
#include "support/MathExpect.h"
#include "support/PieceFixture.h"

namespace {

// Reads its record from the registry by its own id, so a probe needs no state of its own. The
// table and dice probes share this base, which lets one cast to KindProbe rule out both of them.
class KindProbe : public ChessBase {
 public:
  std::shared_ptr<ChessData> Data() override { return ChessMgr::Chesss.GetData(ID()); }
};
class DeskProbe final : public KindProbe {};
class DiceProbe final : public KindProbe {};

}  // namespace

class ChessQueueTest : public piecetest::PieceFixture {
 protected:
  void SetUp() override {
    PieceFixture::SetUp();
    ChessMgr::initilize();
  }
  void TearDown() override {
    // The kinds are registered through static calls, so without this the probe factories would
    // still be in place for the next test.
    ChessMgr::RegisterKind(ChessData::kTypeDesk, nullptr);
    ChessMgr::RegisterKind(ChessData::kTypeDice, nullptr);
    PieceFixture::TearDown();
  }
  // Queues a piece without a model (built at once when its entry comes up).
  void Queue(int32_t id, int32_t type = 3, std::vector<int64_t>* created = nullptr) {
    auto d = std::make_shared<ChessData>();
    d->id = id;
    d->type = type;
    d->skinId = 5;
    // The record has to be registered before its turn comes: a queued id whose record is gone
    // builds nothing.
    ChessMgr::Chesss.AddData(id, d);
    // The callback keeps only the pointer, so a vector passed as created must live until the
    // frames that build the piece have run. With null the id is simply not noted.
    ChessMgr::addChessFactory(d, [created](int64_t v) {
      if (created) created->push_back(v);
    });
  }
  static size_t Built() {
    size_t n = 0;
    // Only entries whose handle still leads to a component are counted, not the bare size of the
    // map.
    for (const auto& [id, c] : ChessMgr::Chesss.AllChess()) n += c.get() != nullptr ? 1 : 0;
    return n;
  }
};

// The limit splits 200 requests into 108 in the first frame and the remaining 92 in the second.
TEST_F(ChessQueueTest, TwoHundredPiecesTakeTwoFrames) {
  for (int32_t id = 1; id <= 200; ++id) Queue(id);
  EXPECT_EQ(Built(), 0u) << "nothing is built inside the call";
  StepFrames(1);
  EXPECT_EQ(Built(), 108u);
  StepFrames(1);
  EXPECT_EQ(Built(), 200u);
  EXPECT_TRUE(ChessMgr::LoadIds().empty());
  EXPECT_EQ(ChessMgr::WaitingCount(), 0u);
}

// Id 500 is the 109th entry. Cancelling the 108 before it does not move it forward, so it has to
// wait for the second frame.
TEST_F(ChessQueueTest, CancelledEntriesUseTheirSteps) {
  for (int32_t id = 1; id <= 108; ++id) Queue(id);
  Queue(500);
  for (int32_t id = 1; id <= 108; ++id) ChessMgr::removeChessFactory(id);
  StepFrames(1);
  EXPECT_EQ(Built(), 0u) << "108 cancelled entries used the frame's steps";
  StepFrames(1);
  EXPECT_EQ(Built(), 1u);
  EXPECT_NE(ChessMgr::Chesss.GetChess(500), nullptr);
}

TEST_F(ChessQueueTest, OnePiecePerPendingId) {
  std::vector<int64_t> first, second;
  Queue(7, 3, &first);
  // This makes a second record and request while id 7 is still pending. Only the first request's
  // callback may run.
  Queue(7, 3, &second);
  StepFrames(2);
  EXPECT_EQ(Built(), 1u);
  EXPECT_EQ(first, std::vector<int64_t>{7});
  EXPECT_TRUE(second.empty()) << "the queued request stands";

  // create for an id that already has a component does nothing.
  ChessBase* built = ChessMgr::Chesss.GetChess(7);
  ChessMgr::create(ChessMgr::Chesss.GetData(7), nullptr);
  EXPECT_EQ(ChessMgr::Chesss.GetChess(7), built);
}

TEST_F(ChessQueueTest, ACancelledAndRequeuedIdIsBuiltWithItsLaterRequest) {
  std::vector<int64_t> first, second;
  Queue(8, 3, &first);
  // Cancelling and dropping the record makes room for a new request under the same id before any
  // frame has run. The first request must not come back to life when id 8 is pending again.
  ChessMgr::removeChessFactory(8);
  ChessMgr::Chesss.RemoveData(8);
  auto later = std::make_shared<ChessData>();
  later->id = 8;
  later->type = 3;
  later->skinId = 5;
  ChessMgr::Chesss.AddData(8, later);
  ChessMgr::addChessFactory(later, [&](int64_t v) { second.push_back(v); });
  StepFrames(2);
  EXPECT_EQ(Built(), 1u);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<int64_t>{8}) << "the later callback is the one called";
  // Compares pointers: the registry must still hold the later record itself, not one equal to it.
  EXPECT_EQ(ChessMgr::Chesss.GetData(8), later);
}

TEST_F(ChessQueueTest, ARecordRemovedBeforeItsTurnIsDroppedSilently) {
  Queue(9);
  // Unlike a cancellation, this takes away only the record and leaves the request queued. Its turn
  // must still clear the pending id, or LoadIds would keep 9.
  ChessMgr::Chesss.RemoveData(9);
  StepFrames(2);
  EXPECT_EQ(Built(), 0u);
  EXPECT_TRUE(ChessMgr::LoadIds().empty());
}

TEST_F(ChessQueueTest, KindsFollowThePieceTypeAndTheTableSetsDeskID) {
  ChessMgr::RegisterKind(ChessData::kTypeDesk,
                         [](engine::GameObject* go) -> ChessBase* { return go->AddComponent<DeskProbe>(); });
  ChessMgr::RegisterKind(ChessData::kTypeDice,
                         [](engine::GameObject* go) -> ChessBase* { return go->AddComponent<DiceProbe>(); });
  // Types 1 and 2 reach the two registered factories, while 7 matches neither and gets the tile
  // component.
  Queue(100, 1);
  Queue(101, 2);
  Queue(102, 7);
  StepFrames(2);
  EXPECT_NE(dynamic_cast<DeskProbe*>(ChessMgr::Chesss.GetChess(100)), nullptr);
  EXPECT_NE(dynamic_cast<DiceProbe*>(ChessMgr::Chesss.GetChess(101)), nullptr);
  ChessBase* tile = ChessMgr::Chesss.GetChess(102);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(dynamic_cast<KindProbe*>(tile), nullptr) << "type 7 is a tile";
  EXPECT_EQ(ChessMgr::Chesss.DeskID, 100);
  EXPECT_EQ(ChessMgr::Chesss.GetDesk(), ChessMgr::Chesss.GetChess(100));
}

TEST_F(ChessQueueTest, ThePieceObjectIsNamedAfterItsIdAndParkedUntilPlaced) {
  auto d = std::make_shared<ChessData>();
  d->id = 12;
  d->type = 3;
  d->skinId = 3;  // a model that loads over frames
  ChessMgr::Chesss.AddData(12, d);
  ChessMgr::addChessFactory(d, nullptr);
  // One frame is enough for the component to exist, so the name and the parked position are
  // checked before anything has placed the piece.
  StepFrames(1);
  ChessBase* piece = ChessMgr::Chesss.GetChess(12);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->gameObject()->name(), "12");
  engine::ExpectNear(piece->Position(), MathHelper::Invalid3);
  EXPECT_EQ(d->Model()->ID, 3) << "the queue takes the record's model record";
}

TEST_F(ChessQueueTest, AFailingStepIsLoggedAndTheQueueGoesOn) {
  // Deleting the template makes the build step itself fail. The cache is cleared next, so that a
  // copy loaded earlier cannot stand in for the missing file.
  std::remove((resourcesPath() + "/prefab/roleTemp.prefab").c_str());
  engine::ResourcesAssets::ClearCache();
  Queue(1);
  Queue(2);
  StepFrames(1);
  EXPECT_TRUE(engine::Debug::RecentContains("prefab/roleTemp", engine::LogType::Error));
  EXPECT_EQ(Built(), 0u);
  EXPECT_TRUE(ChessMgr::LoadIds().empty()) << "neither id is pending any more";

  // With the template back and the cache cleared again, a new request must succeed, which shows
  // that the earlier errors did not stop the queue's task.
  WriteFile(resourcesPath(), "prefab/roleTemp.prefab", R"({"name": "roleTemp"})");
  engine::ResourcesAssets::ClearCache();
  Queue(3);
  StepFrames(1);
  EXPECT_EQ(Built(), 1u);
}

TEST_F(ChessQueueTest, TheTaskRunsOnceAndStopsOnRelease) {
  // SetUp has already started the task, so this is a second start on a running queue.
  ChessMgr::initilize();
  EXPECT_TRUE(ChessMgr::started());
  ChessMgr::Release();
  // Queued while the task is stopped: nothing is built now, but the request is kept and is served
  // after the next initilize.
  Queue(1);
  StepFrames(2);
  EXPECT_EQ(Built(), 0u);
  ChessMgr::initilize();
  StepFrames(2);
  EXPECT_EQ(Built(), 1u);
}
