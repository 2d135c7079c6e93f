// The board answers the game world's questions about table pieces through its hook.
#include <gtest/gtest.h>

#include <memory>

#include "board/ChessBase.h"
#include "board/ChessMgr.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "support/PlayerFixture.h"
#include "world/IMove.h"
#include "world/TablePieceHook.h"

namespace {

// A table piece that movers can also chase.
class TrackedPiece : public ChessBase, public ITracker {
 public:
  // Looks the record up in the registry by ID() on each call, so it finds what AddData stored
  // under the same id.
  std::shared_ptr<ChessData> Data() override { return ChessMgr::Chesss.GetData(ID()); }
  // The call must be qualified: a plain Position() would call this override again without end.
  engine::Vector3 Position() override { return ChessBase::Position(); }
  float HartOffectY() override { return 1.0f; }
  float HartOffectZ() override { return 0.0f; }
};

// A target that is no ChessBase, so PieceIdOf gets a non-null pointer with no piece behind it and
// must answer 0.
class PlainTarget : public ITracker {
 public:
  engine::Vector3 Position() override { return {}; }
  float HartOffectY() override { return 0.0f; }
  float HartOffectZ() override { return 0.0f; }
};

class TablePieceHookTest : public PlayerFixture {
 protected:
  void TearDown() override {
    // The registry is static and outlives a test, so id 41 has to be dropped here.
    ChessMgr::Release();
    PlayerFixture::TearDown();
  }
};

TEST_F(TablePieceHookTest, LiveIdsAndPieceTargetsComeFromTheRegistry) {
  EXPECT_FALSE(kiv::TablePieceHook::IsLive(41));
  ChessMgr::Chesss.AddData(41, std::make_shared<ChessData>());
  auto* piece = engine::GameObject::Create("41")->AddComponent<TrackedPiece>();
  ChessMgr::Chesss.AddChessObject(41, piece);
  // The record and the object are both registered under 41 before SetData gives the piece that id.
  piece->SetData(41, nullptr);
  EXPECT_TRUE(kiv::TablePieceHook::IsLive(41));
  EXPECT_EQ(kiv::TablePieceHook::PieceIdOf(piece), 41);
  PlainTarget plain;
  EXPECT_EQ(kiv::TablePieceHook::PieceIdOf(&plain), 0);
  EXPECT_EQ(kiv::TablePieceHook::PieceIdOf(nullptr), 0);

  // The object goes within this call, so IsLive must turn false with no frame run in between;
  // piece must not be used after it.
  engine::Object::DestroyImmediate(piece->gameObject());
  EXPECT_FALSE(kiv::TablePieceHook::IsLive(41)) << "a destroyed piece is gone";
}

}  // namespace
