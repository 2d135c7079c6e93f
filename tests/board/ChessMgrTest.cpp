// The piece registry: records and components by piece id, the order of a removal (component
// disposed while its record is still registered), the local seat's pieces, the table piece,
// switching pieces off and on, typed lookups, and removals that scripts start from inside a
// disposal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/ChessBase.h"
#include "board/ChessData.h"
#include "board/ChessMgr.h"
#include "board/ChessPool.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/PlayerFixture.h"

namespace {

// A piece that counts its frames and reports its disposal.
class TestChess : public ChessBase {
 public:
  // Counting calls shows whether the engine still gives the component frames, which is how hiding
  // is observed below.
  void Update() override { ++updates; }
  // Returns no record, so what the tests read about a piece's data comes from the registry and not
  // from the component.
  std::shared_ptr<ChessData> Data() override { return nullptr; }
  // The callback runs before the object is destroyed, so a test can look at the registry in the
  // middle of a removal. Destroy takes effect later in the frame, unlike DestroyImmediate, which
  // is why the counters can still be read right after RemoveData.
  void Dispose() override {
    ++disposals;
    if (onDispose) onDispose();
    Object::Destroy(gameObject());
  }
  int updates = 0;
  int disposals = 0;
  std::function<void()> onDispose;
};

// Adds nothing; it exists so that a typed lookup can meet a derived kind and a mismatch.
class OtherChess : public TestChess {};

class SpecialData : public ChessData {};

std::shared_ptr<ChessData> Record(int32_t id, int32_t ownerPos = 0, int32_t type = 3) {
  auto d = std::make_shared<ChessData>();
  d->id = id;
  d->ownerPos = ownerPos;
  d->type = type;
  return d;
}

}  // namespace

// Each test works on its own pool, so ids can be reused from test to test. The last test alone
// goes to the process-wide registry.
class ChessMgrTest : public PlayerFixture {
 protected:
  // Registers a component without a record. Tests that need both call AddData themselves, which
  // lets them check the two halves separately.
  template <class T = TestChess>
  T* Build(int64_t id) {
    auto* go = engine::GameObject::Create(std::to_string(id));
    T* chess = go->AddComponent<T>();
    pool.AddChessObject(id, chess);
    return chess;
  }

  ChessPool pool;
};

TEST_F(ChessMgrTest, TheFirstRecordOfAnIdStays) {
  auto first = Record(7, 1);
  pool.AddData(7, first);
  pool.AddData(7, Record(7, 2));
  // Compares pointers, so it proves that the second record was dropped and not merged into the
  // first.
  EXPECT_EQ(pool.GetData(7), first);
  EXPECT_EQ(pool.GetData(8), nullptr);

  pool.AddData(9, nullptr);
  EXPECT_FALSE(pool.HasChess(9)) << "a null record is refused";
  EXPECT_TRUE(engine::Debug::RecentContains("piece 9", engine::LogType::Error));
}

TEST_F(ChessMgrTest, HasChessCountsARecordOrAComponent) {
  pool.AddData(1, Record(1));
  Build(2);
  EXPECT_TRUE(pool.HasChess(1));
  EXPECT_TRUE(pool.HasChess(2));
  EXPECT_FALSE(pool.HasChess(3));
  // Id 1 has just a record, so HasChess is true while GetChess gives null; AllChess counts built
  // components, here the one of id 2.
  EXPECT_EQ(pool.GetChess(1), nullptr);
  EXPECT_EQ(pool.AllChess().size(), 1u);
}

TEST_F(ChessMgrTest, AddChessObjectReplacesTheComponentOfTheId) {
  TestChess* a = Build(4);
  TestChess* b = Build(4);
  EXPECT_EQ(pool.GetChess(4), b);
  pool.RemoveData(4);
  // Replacing does not dispose the old component. Whoever registers a second one for an id remains
  // responsible for the first.
  EXPECT_EQ(a->disposals, 0) << "the replaced component is no longer the registry's";
  EXPECT_EQ(b->disposals, 1);
}

TEST_F(ChessMgrTest, RemoveDataDisposesWhileTheRecordIsRegisteredThenDropsIt) {
  pool.AddData(5, Record(5, 0, 2));
  TestChess* chess = Build(5);
  // Both flags start at the opposite of what is expected, so the test also fails if the callback
  // is not run at all.
  bool recordSeen = false, chessSeen = true;
  int32_t typeSeen = 0;
  chess->onDispose = [&] {
    auto d = pool.GetData(5);
    recordSeen = d != nullptr;
    // The record is still readable during disposal because a piece may need its type or owner to
    // clean up. Dropping the record first would leave typeSeen at 0 instead of 2.
    typeSeen = d ? d->type : 0;
    chessSeen = pool.GetChess(5) != nullptr;
  };
  pool.RemoveData(5);
  EXPECT_EQ(chess->disposals, 1);
  EXPECT_TRUE(recordSeen);
  EXPECT_EQ(typeSeen, 2);
  EXPECT_FALSE(chessSeen) << "the component leaves the map before its disposal";
  EXPECT_FALSE(pool.HasChess(5));

  pool.RemoveData(5);  // nothing left: nothing happens
  EXPECT_EQ(chess->disposals, 1);
}

TEST_F(ChessMgrTest, AComponentDestroyedElsewhereReadsAsAbsentAndIsNotDisposed) {
  pool.AddData(6, Record(6));
  TestChess* chess = Build(6);
  // Destroys the object behind the registry's back. The entry stays in the map, so lookups have to
  // test whether the component is still alive; HasChess remains true through the record.
  engine::Object::DestroyImmediate(chess->gameObject());
  EXPECT_EQ(pool.GetChess(6), nullptr);
  EXPECT_EQ(pool.GetChess<TestChess>(6), nullptr);
  EXPECT_TRUE(pool.HasChess(6));
  pool.HideAll();  // skipped
  pool.RemoveData(6);
  EXPECT_EQ(chess->disposals, 0);
  EXPECT_FALSE(pool.HasChess(6));
}

TEST_F(ChessMgrTest, TypedLookups) {
  Build<TestChess>(1);
  Build<OtherChess>(2);
  EXPECT_NE(pool.GetChess<TestChess>(2), nullptr) << "a derived kind is also its base";
  EXPECT_EQ(pool.GetChess<ChessBase>(1), pool.GetChess(1));
  EXPECT_EQ(pool.GetChess<OtherChess>(3), nullptr);
  EXPECT_FALSE(engine::Debug::RecentContains("GetChess", engine::LogType::Error)) << "absent is no error";

  // A component of the wrong kind is logged and answered with null, whereas a record of the wrong
  // kind throws, as the last check shows for id 10.
  EXPECT_EQ(pool.GetChess<OtherChess>(1), nullptr);
  EXPECT_TRUE(engine::Debug::RecentContains("piece 1 is a TestChess", engine::LogType::Error));

  pool.AddData(10, Record(10));
  auto special = std::make_shared<SpecialData>();
  pool.AddData(11, special);
  EXPECT_EQ(pool.GetData<SpecialData>(11), special);
  EXPECT_NE(pool.GetData<ChessData>(10), nullptr);
  EXPECT_EQ(pool.GetData<SpecialData>(12), nullptr);
  EXPECT_THROW(pool.GetData<SpecialData>(10), std::runtime_error);
}

TEST_F(ChessMgrTest, TheLocalSeatsPiecesAreListedWhenRegisteredUntilRemoved) {
  pool.MainPos = 2;
  pool.AddData(1, Record(1, 2));
  pool.AddData(2, Record(2, 1));
  pool.AddData(3, Record(3, 2));
  pool.AddData(3, Record(3, 2));  // already registered: not listed twice
  // Record 2 belongs to seat 1 and is left out. The list keeps the order of registration.
  EXPECT_EQ(pool.Players(), (std::vector<int64_t>{1, 3}));

  pool.MainPos = 1;  // the list is not rebuilt
  pool.AddData(4, Record(4, 1));
  EXPECT_EQ(pool.Players(), (std::vector<int64_t>{1, 3, 4}));

  // Removed pieces leave the list even when the seat or their owner has changed since.
  pool.GetData(4)->ownerPos = 3;
  // Piece 1 belongs to seat 2 while the local seat is now 1, and piece 4 has moved to seat 3. A
  // removal that compared owner and seat would leave both in the list, so it has to go by id.
  pool.RemoveData(1);
  pool.RemoveData(4);
  pool.RemoveData(2);
  EXPECT_EQ(pool.Players(), (std::vector<int64_t>{3}));
  pool.RemoveData(3);
  EXPECT_TRUE(pool.Players().empty());
}

TEST_F(ChessMgrTest, TheTablePieceIsFoundByDeskID) {
  EXPECT_EQ(pool.DeskID, 0);
  EXPECT_EQ(pool.GetDesk(), nullptr);
  EXPECT_EQ(pool.GetDeskData(), nullptr);
  auto desk = Record(30, 0, ChessData::kTypeDesk);
  pool.AddData(30, desk);
  TestChess* chess = Build(30);
  // The lookups follow DeskID and not the record's type, so the id has to be set along with the
  // registration.
  pool.DeskID = 30;
  EXPECT_EQ(pool.GetDesk(), chess);
  EXPECT_EQ(pool.GetDeskData(), desk);
}

TEST_F(ChessMgrTest, HiddenPiecesGetNoFramesUntilShownAgain) {
  TestChess* a = Build(1);
  TestChess* b = Build(2);
  StepFrames(2);
  // The count is kept as a base, because the frame in which Update starts is not what is tested.
  // Three frames after ShowAll must add exactly three, with nothing made up for the hidden ones.
  const int before = a->updates;
  EXPECT_GT(before, 0);
  pool.HideAll();
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  StepFrames(3);
  EXPECT_EQ(a->updates, before);
  pool.ShowAll();
  EXPECT_TRUE(a->enabled());
  StepFrames(3);
  EXPECT_EQ(a->updates, before + 3);
  EXPECT_EQ(b->updates, a->updates);
}

TEST_F(ChessMgrTest, RemoveAllRemovesEveryBuiltPiece) {
  pool.AddData(1, Record(1));
  pool.AddData(2, Record(2));
  pool.AddData(3, Record(3));  // registered, not built
  TestChess* a = Build(1);
  TestChess* b = Build(2);
  pool.RemoveAll();
  EXPECT_EQ(a->disposals, 1);
  EXPECT_EQ(b->disposals, 1);
  EXPECT_TRUE(pool.AllChess().empty());
  EXPECT_FALSE(pool.HasChess(1));
  EXPECT_TRUE(pool.HasChess(3)) << "only built pieces are removed";
}

TEST_F(ChessMgrTest, RemoveAllExceptMeKeepsTheLocalSeatsPieces) {
  pool.MainPos = 1;
  for (int32_t id = 1; id <= 4; ++id) {
    // The remainder gives owner 1 to pieces 1 and 3 and owner 0 to 2 and 4. MainPos was set
    // before, since the list is filled at registration.
    pool.AddData(id, Record(id, id % 2));  // 1 and 3 are the local seat's
    Build(id);
  }
  pool.RemoveAllExceptMe();
  std::vector<int64_t> left;
  for (const auto& entry : pool.AllChess()) left.push_back(entry.first);
  // The comparison with {1, 3} also relies on AllChess being walked in ascending id order.
  EXPECT_EQ(left, (std::vector<int64_t>{1, 3}));
  EXPECT_TRUE(pool.HasChess(1));
  EXPECT_FALSE(pool.HasChess(2));
  EXPECT_FALSE(pool.HasChess(4));
  EXPECT_EQ(pool.Players(), (std::vector<int64_t>{1, 3}));
}

// Disposal tells the scripts, which may remove or add pieces before it returns.
TEST_F(ChessMgrTest, RemovalsStartedFromInsideADisposalAreSafe) {
  for (int32_t id = 1; id <= 4; ++id) {
    pool.AddData(id, Record(id));
    Build(id);
  }
  auto* first = static_cast<TestChess*>(pool.GetChess(1));
  auto* second = static_cast<TestChess*>(pool.GetChess(2));
  // Piece 1 has left the map before its disposal, so the nested call finds no component and the
  // count stays at 1. Piece 3 vanishes before the walk reaches it, so the walk must look each id
  // up again instead of holding on to an entry.
  first->onDispose = [&] {
    pool.RemoveData(1);  // itself again
    pool.RemoveData(3);  // a piece later in the walk
  };
  second->onDispose = [&] {
    pool.AddData(9, Record(9));
    Build(9);  // a new piece during the walk stays
  };
  pool.RemoveAll();
  EXPECT_EQ(first->disposals, 1);
  EXPECT_EQ(second->disposals, 1);
  EXPECT_FALSE(pool.HasChess(1));
  EXPECT_FALSE(pool.HasChess(3));
  EXPECT_FALSE(pool.HasChess(4));
  EXPECT_TRUE(pool.HasChess(9));
  EXPECT_NE(pool.GetChess(9), nullptr);
  // Of the four original pieces none is left, and piece 9, added while piece 2 was being disposed,
  // is the single survivor.
  EXPECT_EQ(pool.AllChess().size(), 1u);
}

TEST_F(ChessMgrTest, TheProcessRegistryTakesTheLocalSeat) {
  // This registry is shared by the whole process, so the seat is saved here and put back at the
  // end, and record 501 is removed again. A leftover would reach the tests that run after this
  // one.
  const int32_t before = ChessMgr::Chesss.MainPos;
  ChessMgr::SetMainPos(3);
  EXPECT_EQ(ChessMgr::Chesss.MainPos, 3);
  ChessMgr::Chesss.AddData(501, Record(501, 3));
  EXPECT_EQ(ChessMgr::Chesss.Players(), (std::vector<int64_t>{501}));
  ChessMgr::Chesss.RemoveData(501);
  ChessMgr::SetMainPos(before);
}
