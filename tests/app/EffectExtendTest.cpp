// The effect facade over real table pieces: pieces as actors by id, the desk as the camera's
// shaker, a beam lifted by half a piece's collider height, and the scripts' view of the record.
#include <gtest/gtest.h>

#include "app/AppExtend.h"
#include "board/ChessEntity.h"
#include "board/ChessMgr.h"
#include "core/LuaBindings.h"
#include "effects/EffectCommon.h"
#include "effects/EffectMgr.h"
#include "effects/LineEffect.h"
#include "effects/LuaBindings.h"
#include "platform/engine/Camera.h"
#include "platform/lua/Binder.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/MathExpect.h"
#include "support/PieceFixture.h"
#include "world/CameraShakeWidget.h"

using engine::Vector3;

namespace {

// Each test spawns pieces into the static ChessMgr::Chesss table, plays effects through
// EffectExtend by piece id, then looks the results up in EffectMgr by the record's uniqueID. That
// table and the effect manager's state are static, so they would outlive a test if TearDown did
// not clear them.
class EffectExtendTest : public piecetest::PieceFixture {
 protected:
  // Effects refer to pieces as their actors, so they are released before the base fixture takes
  // the pieces down. The count is static and is zeroed by hand, which keeps one test's total out
  // of the next.
  void TearDown() override {
    EffectMgr::Release();
    EffectMgr::_showEffectCount = 0;
    PieceFixture::TearDown();
  }
  // The record goes in under the id first, then the object, and SetData comes last because it is
  // handed only the id. The record takes a 32-bit id, so larger values would be cut by the cast.
  MahEntity* Spawn(int64_t id, int32_t type, int32_t skin, const Vector3& at) {
    ChessMgr::Chesss.AddData(id, Record(static_cast<int32_t>(id), type, skin));
    if (type == ChessData::kTypeDesk) ChessMgr::Chesss.DeskID = id;
    auto* piece = engine::GameObject::Create(std::to_string(id))->AddComponent<MahEntity>();
    piece->transform()->position(at);
    ChessMgr::Chesss.AddChessObject(id, piece);
    piece->SetData(id, nullptr);
    return piece;
  }
  static std::shared_ptr<EffectData> Data(int32_t uid, int32_t etype = EffectType::Simple) {
    auto d = std::make_shared<EffectData>();
    d->uniqueID = uid;
    d->etype = etype;
    return d;
  }
};

TEST_F(EffectExtendTest, PiecesByIdAreTheActorsAndUnknownIdsGiveNone) {
  Spawn(1, 3, 1, Vector3(0, 0, 0));
  Spawn(2, 3, 1, Vector3(3, 0, 0));
  Settle();
  EffectExtend::CreateSkillEffect(Data(10), 1, 2, Vector3::zero(), nullptr, nullptr);
  SimpleEffect* e = EffectMgr::GetEffect(10);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->caster()->ID(), 1);
  EXPECT_EQ(e->target()->ID(), 2);
  auto d = Data(11);
  // Neither 404 nor 405 was spawned, yet with this bind type the effect is still created; it has
  // no caster and its scale stays at 1.
  d->bindtype = EffectBindType::TargetWorldSpace;
  EffectExtend::CreateSkillEffect(d, 404, 405, Vector3::zero(), nullptr, nullptr);
  EXPECT_EQ(EffectMgr::GetEffect(11)->caster(), nullptr);
  EXPECT_FLOAT_EQ(EffectMgr::GetEffect(11)->scaler(), 1.0f);
  // A missing piece: nothing plays and nothing is reported.
  int reported = 0;
  EffectExtend::CreateMWSkillEffect(
      Data(12), 404, Vector3::zero(), [&](int32_t, engine::GameObject*) { ++reported; }, nullptr);
  EXPECT_EQ(EffectMgr::GetEffect(12), nullptr);
  EXPECT_EQ(reported, 0);
  // A piece's model: its transform is both actors.
  EffectExtend::CreateMWSkillEffect(Data(13), 1, Vector3::zero(), nullptr, nullptr);
  ASSERT_NE(EffectMgr::GetEffect(13), nullptr);
  EXPECT_EQ(EffectMgr::GetEffect(13)->caster()->Transform(), ChessMgr::Chesss.GetChess(1)->Prefab()->transform());
  // A destroyed piece reads as an absent actor.
  engine::Object::DestroyImmediate(ChessMgr::Chesss.GetChess(2)->gameObject());
  // Effect 10 is still the one made at the top of the test. Its target was piece 2 a moment ago
  // and now reads null, so a caller must check the actor on each read and not keep an earlier
  // result.
  EXPECT_EQ(e->target(), nullptr);
}

TEST_F(EffectExtendTest, OnlyTheDeskShakesTheCameraUnforced) {
  auto* cam = engine::GameObject::Create("Main Camera");
  cam->tag("MainCamera");
  cam->AddComponent<engine::Camera>();
  Spawn(9000, ChessData::kTypeDesk, 4, Vector3::zero());
  Spawn(1, 3, 1, Vector3(1, 0, 0));
  Settle();
  EXPECT_EQ(EffectCommon::DeskID(), 9000);
  auto d = Data(20);
  d->shaker_type = 1;
  d->shader_amplitude = 0.1f;
  // The desk is only the target here. The shake settings match those of effect 21 below, so the
  // caster's id alone decides whether the camera moves.
  EffectExtend::CreateSkillEffect(d, 1, 9000, Vector3::zero(), nullptr, nullptr);
  EXPECT_EQ(cam->GetComponent<CameraShakeWidget>(), nullptr);
  auto desk = Data(21);
  desk->shaker_type = 1;
  desk->shader_amplitude = 0.1f;
  EffectExtend::CreateSkillEffect(desk, 9000, 1, Vector3::zero(), nullptr, nullptr);
  // The widget was absent after the first effect, so it is the shake itself that adds it to the
  // camera.
  ASSERT_NE(cam->GetComponent<CameraShakeWidget>(), nullptr);
  EXPECT_TRUE(cam->GetComponent<CameraShakeWidget>()->IsShaking());
}

TEST_F(EffectExtendTest, ABeamAttachesHalfAPiecesColliderHeightUp) {
  Spawn(1, 3, 1, Vector3(0, 0, 0));  // model record 1: collider 1 x 2 x 0.5
  Spawn(2, 3, 1, Vector3(3, 0, 0));
  Settle();
  EffectExtend::CreateSkillEffect(Data(30, EffectType::Line), 1, 2, Vector3::zero(), nullptr, nullptr);
  auto* line = static_cast<LineEffect*>(EffectMgr::GetEffect(30));
  ASSERT_NE(line, nullptr);
  // Both pieces stand at y = 0 and their collider is 2 high, so each end of the beam sits at 0 + 2
  // / 2 = 1.
  EXPECT_NEAR(line->CasterPosiiton().y, 1.0f, 1e-4f);
  EXPECT_NEAR(line->TargetPosition().y, 1.0f, 1e-4f);
}

TEST_F(EffectExtendTest, ScriptsFillTheRecordAndGetTheirCallbacks) {
  Spawn(1, 3, 1, Vector3(0, 0, 0));
  Spawn(2, 3, 1, Vector3(3, 0, 0));
  Settle();
  lua::State L;
  lua::Binder b(L);
  lua::RegisterEngineBindings(b);
  RegisterCoreBindings(b);
  RegisterEffectsBindings(b);
  RegisterExtendBindings(b);
  // Scripts pass the position as three numbers where C++ passes a Vector3. The first function is
  // the completion callback and the second the start callback.
  L.DoString(R"lua(
    local d = EffectData.New()
    d.uniqueID = 40
    d.id = 7
    d.etype = 1
    d.duration = 0.5
    d.bindtype = 5
    d.offset_height = 0.25
    d.shaker_repeat = "0.1"
    d.color = Color.New(1, 0, 0, 1)
    d.rotate = Vector3.New(0, 30, 0)
    d.showType = 2
    d.poolType = 3
    Record = d
    assert(d.uniqueID == 40 and d.shaker_repeat == "0.1" and d.poolType == 3 and d.audioLoop == false)
    EffectExtend.CreateSkillEffect(d, 1, 2, 0, 0, 0, function(id, obj) Done = id end, function(id) Began = id end)
    EffectExtend.ChangeEffectRotate(40, 0, 60, 0)
    EffectExtend.ChangeEffectColor(40, 0, 1, 0, 1)
    Count = EffectExtend.GetShowEffectCount()
    local Types = require("reflection").find("EffectBindType")
    Bind = Types.TargetWorldSpace
  )lua");
  // No frame has been stepped yet, so the start callback must have run inside CreateSkillEffect.
  EXPECT_EQ(L.Get<int32_t>("Began"), 40);
  EXPECT_EQ(L.Get<int32_t>("Bind"), 5);
  SimpleEffect* e = EffectMgr::GetEffect(40);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->config()->rotate, Vector3(0, 60, 0));  // written back into the script's record
  EXPECT_EQ(e->config()->color, engine::Color(0, 1, 0, 1));
  // 0.6 seconds outlasts the record's duration of 0.5, so the effect ends, reports its id and
  // leaves the manager while the local Lua state that owns the callback is still alive.
  AdvanceSeconds(0.6);
  EXPECT_EQ(L.Get<int32_t>("Done"), 40);
  EXPECT_EQ(EffectMgr::GetEffect(40), nullptr);
}

}  // namespace
