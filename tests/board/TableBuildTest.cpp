// A whole table through the creation queue over mjpack bundles: 144 tiles, 2 dice and the
// table; the table's countdown, markers and colours; raycasts that pick the right piece under a
// rotated and scaled parent; and the removal of everything, with one call id 20 per piece and
// every model back in its pool as it was loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "assets/PoolCacheMgr.h"
#include "board/ChessMgr.h"
#include "board/MahDesk.h"
#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "core/TimerMgr.h"
#include "effects/IEffectActor.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/TextMesh.h"
#include "support/MathExpect.h"
#include "support/PieceFixture.h"
#include "world/AudioWidget.h"

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {
constexpr int32_t kDeskId = 1000;
constexpr int32_t kTiles = 144;
}  // namespace

class TableBuildTest : public piecetest::PieceFixture {
 protected:
  void SetUp() override {
    PieceFixture::SetUp();
    KivTimer::TimerMgr::Initilize();
    ChessMgr::initilize();
  }
  void Queue(int32_t id, int32_t type, int32_t skin, ChessBase::CreatedCallback created) {
    auto d = Record(id, type, skin);
    ChessMgr::Chesss.AddData(id, d);
    ChessMgr::addChessFactory(d, std::move(created));
  }
  // The table, two dice and 144 tiles; the table's created callback starts a countdown and
  // shows seat 2's marker.
  void QueueTable() {
    Queue(kDeskId, ChessData::kTypeDesk, 4, [this](int64_t id) {
      created_.push_back(id);
      auto* desk = ChessMgr::Chesss.GetChess<MahDesk>(id);
      desk->setCutDown(15);
      desk->SetIndicatorDir(2);
    });
    for (int32_t i = 0; i < 2; ++i) {
      Queue(2000 + i, ChessData::kTypeDice, 3, [this](int64_t id) { created_.push_back(id); });
    }
    for (int32_t i = 0; i < kTiles; ++i) {
      Queue(1 + i, 3, 1, [this](int64_t id) { created_.push_back(id); });
    }
  }
  MahDesk* Desk() { return ChessMgr::Chesss.GetChess<MahDesk>(kDeskId); }

  std::vector<int64_t> created_;
};

TEST_F(TableBuildTest, AWholeTableIsBuiltFromTheBundles) {
  QueueTable();
  StepFrames(1);
  EXPECT_EQ(ChessMgr::Chesss.AllChess().size(), 108u) << "108 queue entries in the first frame";
  StepFrames(1);
  EXPECT_EQ(ChessMgr::Chesss.AllChess().size(), 147u);
  Settle(10);
  ASSERT_EQ(created_.size(), 147u);
  EXPECT_EQ(std::set<int64_t>(created_.begin(), created_.end()).size(), 147u) << "each piece reported once";
  EXPECT_EQ(ChessMgr::Chesss.DeskID, kDeskId);
  MahDesk* desk = Desk();
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(ChessMgr::Chesss.GetDesk(), desk);

  std::set<const GameObject*> models;
  for (const auto& [id, c] : ChessMgr::Chesss.AllChess()) {
    ChessBase* piece = c.get();
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(piece->Initilized()) << id;
    ASSERT_NE(piece->Prefab(), nullptr) << id;
    models.insert(piece->Prefab());
    const std::string expected = id == kDeskId ? "Desk" : (id >= 2000 ? "Piece2" : "Piece");
    EXPECT_EQ(piece->Prefab()->name().rfind(expected, 0), 0u) << id << " " << piece->Prefab()->name();
    EXPECT_EQ(piece->gameObject()->name(), std::to_string(id));
  }
  EXPECT_EQ(models.size(), 147u) << "every piece has its own model instance";

  // The table: on Ground, and what its created callback asked for holds.
  EXPECT_EQ(desk->gameObject()->layer(), LayerHelper::Ground);
  ASSERT_NE(desk->cutDownTextMesh(), nullptr);
  EXPECT_EQ(desk->cutDownTextMesh()->text(), "15");
  ASSERT_EQ(desk->Dirs().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(desk->Dirs()[i]->gameObject()->activeSelf(), i == 1) << i;
}

TEST_F(TableBuildTest, TheCountdownShowsTwoDigitsAndReportsItsEnd) {
  QueueTable();
  StepFrames(2);
  Settle(10);
  MahDesk* desk = Desk();
  ASSERT_NE(desk, nullptr);
  engine::TextMesh* text = desk->cutDownTextMesh();
  ASSERT_NE(text, nullptr);
  desk->setCutDown(5);
  EXPECT_EQ(text->text(), "05");
  AdvanceSeconds(1.0);
  EXPECT_EQ(text->text(), "04");
  AdvanceSeconds(4.2);
  EXPECT_EQ(text->text(), "00");
  EXPECT_EQ(lua_->Of(LuaCallCmd::IndicatorCutdown).size(), 1u) << "the replaced countdown of 15 never reports";

  // Disposing the table during a countdown: call id 20 and no call id 29.
  desk->setCutDown(3);
  ChessMgr::Chesss.RemoveData(kDeskId);
  AdvanceSeconds(4.0);
  EXPECT_EQ(lua_->Of(LuaCallCmd::IndicatorCutdown).size(), 1u);
  ASSERT_EQ(lua_->Of(LuaCallCmd::onEntityDestroyComplete).size(), 1u);
  EXPECT_EQ(lua_->Of(LuaCallCmd::onEntityDestroyComplete)[0].Ints(), (std::vector<int64_t>{kDeskId, 1}));
}

TEST_F(TableBuildTest, TheTableTurnsItsDisplayAndRecoloursItsWallAndStrip) {
  QueueTable();
  StepFrames(2);
  Settle(10);
  MahDesk* desk = Desk();
  ASSERT_NE(desk, nullptr);
  desk->SetIndicatorTextDir(180.0f);
  engine::ExpectNear(desk->Prefab()->transform()->Find("container")->localEulerAngles(), Vector3(90, 180, 0), 1e-3f);
  desk->SetIndicatorDir(5);
  for (const auto& d : desk->Dirs()) EXPECT_FALSE(d->gameObject()->activeSelf());

  desk->ChangeDeskColor(engine::Color32(255, 0, 0, 255));
  auto colorOf = [&](const char* path) {
    return desk->Prefab()
        ->transform()
        ->Find(path)
        ->gameObject()
        ->GetComponent<engine::MeshRenderer>()
        ->sharedMaterial()
        ->GetColor("_MainColor");
  };
  EXPECT_EQ(colorOf("strip"), Color(1, 0, 0, 1));
  EXPECT_EQ(colorOf("MJ_Table_Desktop_Wall"), Color(1, 0, 0, 1));
  EXPECT_NE(desk->Prefab()->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetColor("_MainColor"),
            Color(1, 0, 0, 1))
      << "other renderers keep theirs";

  // The strip runs its path over a second and ends at the local origin.
  engine::Transform* strip = desk->Prefab()->transform()->Find("strip");
  desk->UpStrip();
  AdvanceSeconds(1.1);
  engine::ExpectNear(strip->localPosition(), Vector3::zero(), 1e-3f);
}

TEST_F(TableBuildTest, TheTableIsAPieceEntityWithItsOwnSoundsButNoTileSteps) {
  MahDesk* seen = nullptr;
  AudioWidget* widgetInCallback = nullptr;
  Queue(kDeskId, ChessData::kTypeDesk, 4, [&](int64_t id) {
    seen = ChessMgr::Chesss.GetChess<MahDesk>(id);
    widgetInCallback = seen != nullptr ? seen->audioWidget() : nullptr;
  });
  StepFrames(2);
  Settle(10);
  MahDesk* desk = Desk();
  ASSERT_NE(desk, nullptr);
  ASSERT_EQ(seen, desk);
  // An effect actor, as the other pieces are, with the effect sizes of a piece.
  IEffectActor* actor = desk;
  EXPECT_EQ(actor->ID(), kDeskId);
  EXPECT_EQ(actor->ModelObject(), desk->Prefab());
  // Its sounds go through its own audio widget, there already for the created callback.
  ASSERT_NE(desk->audioWidget(), nullptr);
  EXPECT_EQ(widgetInCallback, desk->audioWidget());
  EXPECT_EQ(desk->audioWidget()->gameObject(), desk->gameObject());
  EXPECT_NO_THROW(desk->PlayAudio("ding", 1.0f));
  EXPECT_NO_THROW(desk->StopAudio());
  // No tile steps: no collider from its model record on the piece, no corner mark.
  EXPECT_EQ(desk->CC(), nullptr);
  EXPECT_EQ(desk->cornerTransform(), nullptr);
}

TEST_F(TableBuildTest, RaycastsPickTheRightPieceUnderARotatedAndScaledParent) {
  QueueTable();
  StepFrames(2);
  Settle(10);
  // The tiles stand in rows under one parent that is turned and scaled.
  GameObject* room = GameObject::Create("Room");
  room->transform()->position(Vector3(3, 0, -2));
  room->transform()->eulerAngles(Vector3(0, 30, 0));
  room->transform()->localScale(Vector3(2, 2, 2));
  for (int32_t i = 0; i < kTiles; ++i) {
    ChessBase* tile = ChessMgr::Chesss.GetChess(1 + i);
    tile->transform()->SetParent(room->transform(), false);
    tile->SetLocalPosition(Vector3(static_cast<float>(i % 18) * 3.0f, 0, static_cast<float>(i / 18) * 3.0f));
  }
  for (int32_t id : {1, 18, 77, 144}) {
    ChessBase* tile = ChessMgr::Chesss.GetChess(id);
    const Vector3 top = tile->Position() + Vector3(0, 50, 0);
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(top, Vector3(0, -1, 0), hit, 100.0f)) << id;
    // The collider sits on the model, whose parent is the piece object named after its id.
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->transform()->parent()->gameObject()->name(), std::to_string(id));
    // Box height 2, model scale 2, parent scale 2: the top face 4 units above the centre.
    EXPECT_NEAR(hit.point.y, tile->Position().y + 4.0f, 1e-3f) << id;
  }
  // Between two tiles of a row there is nothing but the table far below.
  ChessBase* a = ChessMgr::Chesss.GetChess(1);
  ChessBase* b = ChessMgr::Chesss.GetChess(2);
  const Vector3 gap = (a->Position() + b->Position()) * 0.5f + Vector3(0, 50, 0);
  engine::RaycastHit hit;
  const bool any = engine::Physics::Raycast(gap, Vector3(0, -1, 0), hit, 100.0f, engine::LayerMask::GetMask({"Role"}));
  EXPECT_FALSE(any);
}

TEST_F(TableBuildTest, RemovingEverythingReportsEachPieceAndParksEveryModelClean) {
  QueueTable();
  StepFrames(2);
  Settle(10);
  std::vector<engine::Handle<GameObject>> models;
  for (const auto& [id, c] : ChessMgr::Chesss.AllChess()) {
    c->SelectorColor(engine::Color32(255, 0, 0, 255));
    models.emplace_back(c->Prefab());
  }
  ChessMgr::Chesss.RemoveAll();
  auto reports = lua_->Of(LuaCallCmd::onEntityDestroyComplete);
  ASSERT_EQ(reports.size(), 147u);
  // In id order (the registry walks its ids), each with its piece type.
  for (size_t i = 0; i < reports.size(); ++i) {
    const int64_t id = reports[i].Ints()[0];
    if (i > 0) EXPECT_LT(reports[i - 1].Ints()[0], id);
    const int64_t type = id == kDeskId ? 1 : (id >= 2000 ? 2 : 3);
    EXPECT_EQ(reports[i].Ints()[1], type) << id;
  }
  StepFrames(1);
  for (const auto& h : models) {
    GameObject* m = h.get();
    ASSERT_NE(m, nullptr) << "models are pooled, not destroyed";
    EXPECT_EQ(m->transform()->root()->gameObject()->name(), KivBundle::PoolCacheMgr::Tag);
    for (auto* r : m->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      if (r->gameObject()->layer() == LayerHelper::Title) continue;
      if (r->sharedMaterial()->HasProperty("_SynColor")) {
        EXPECT_EQ(r->sharedMaterial()->GetColor("_SynColor"), Color(0, 0, 0, 1)) << m->name();
      }
    }
    if (auto* fx = m->transform()->Find("fx")) {
      const float size = fx->gameObject()->GetComponent<engine::ParticleSystem>()->main().startSize().constant;
      EXPECT_FLOAT_EQ(size, m->name().rfind("Piece2", 0) == 0 ? 1.0f : 0.5f);
    }
  }
  EXPECT_TRUE(ChessMgr::Chesss.AllChess().empty());
}
