// The piece component over real model bundles made with mjpack: the capsule for a piece
// without a model, placement, scale and particle sizes, anchors, layers, the material snapshot
// (copies, so later setters do not reach it), colours and materials, facing, model swaps that
// give the old model back clean, and disposal (order, call id 20, before the model arrives).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/PoolCacheMgr.h"
#include "board/ChessBase.h"
#include "board/ChessMgr.h"
#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "support/MathExpect.h"
#include "support/PieceFixture.h"

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Vector3;

namespace {

// The smallest concrete piece. Data looks the record up in the registry at each call instead of
// keeping a pointer, so a record has to be registered under the piece's id before SetData runs.
class TestPiece : public ChessBase {
 public:
  std::shared_ptr<ChessData> Data() override { return ChessMgr::Chesss.GetData(ID()); }
  void doInitilize() override { ++initialisations; }
  // Counts the doInitilize calls, so a test can tell one initialisation from a repeated one.
  int initialisations = 0;
};

// Returns null when the path matches nothing. Callers that chain straight onto the result rely on
// the test model having that child.
GameObject* Child(GameObject* root, const std::string& path) {
  engine::Transform* t = root->transform()->Find(path);
  return t != nullptr ? t->gameObject() : nullptr;
}

// The test model is authored with a start size of 0.5 on its "fx" child. A model in use at Scale 2
// therefore reads 1.0, and a pooled one reads 0.5 again.
float ParticleSize(GameObject* model) {
  return Child(model, "fx")->GetComponent<engine::ParticleSystem>()->main().startSize().constant;
}

// Reads the material the object's own renderer holds at this moment, so it shows both a colour
// written by a setter and the return of the original material.
Color SynColor(GameObject* go) {
  return go->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetColor("_SynColor");
}

}  // namespace

// Spawn registers the record and the piece object before it calls SetData, because a piece without
// a model finishes inside that call. For a piece with a model it returns while the load is still
// pending, so tests call Settle before they use Prefab.
class ChessBaseTest : public piecetest::PieceFixture {
 protected:
  // A registered piece of model record `skin`, started with SetData.
  TestPiece* Spawn(int64_t id, int32_t skin, std::vector<int64_t>* created = nullptr, int32_t type = 3) {
    // The registry key is 64 bits wide but the record's id is cast to 32, so the ids used in these
    // tests must fit in an int32_t to agree.
    ChessMgr::Chesss.AddData(id, Record(static_cast<int32_t>(id), type, skin));
    auto* go = GameObject::Create(std::to_string(id));
    auto* piece = go->AddComponent<TestPiece>();
    // Links the piece to the id, which is how a later RemoveData on the same id comes to dispose
    // it.
    ChessMgr::Chesss.AddChessObject(id, piece);
    // The callback keeps the raw vector pointer and may run frames after Spawn has returned, so
    // the caller's vector must outlive the load.
    piece->SetData(id, [created](int64_t v) {
      if (created) created->push_back(v);
    });
    return piece;
  }
};

TEST_F(ChessBaseTest, APieceWithoutAModelGetsTheCapsuleAtOnce) {
  // A record without a model record.
  ChessMgr::Chesss.AddData(12, std::make_shared<ChessData>());
  // This piece is not handed to AddChessObject: the record alone is enough for SetData to finish
  // with the capsule.
  auto* bare = GameObject::Create("12")->AddComponent<TestPiece>();
  std::vector<int64_t> bareCreated;
  bare->SetData(12, [&](int64_t v) { bareCreated.push_back(v); });
  EXPECT_EQ(bareCreated, std::vector<int64_t>{12}) << "created inside SetData";
  EXPECT_TRUE(bare->Initilized());
  ASSERT_NE(bare->Prefab(), nullptr);
  EXPECT_EQ(bare->Prefab()->transform()->parent(), bare->transform());
  EXPECT_EQ(bare->Prefab()->GetComponent<engine::CapsuleCollider>(), nullptr) << "the capsule's collider is removed";
  EXPECT_NE(bare->Prefab()->GetComponent<engine::MeshRenderer>(), nullptr);
  // The capsule does have a MeshRenderer, yet its materials are not taken into the snapshot.
  EXPECT_TRUE(bare->materialCache().empty());

  // A record whose model has no name also ends in the capsule, before SetData returns.
  std::vector<int64_t> noName;
  // No frames are stepped after this Spawn either, so the checks below hold only if the callback
  // ran synchronously.
  TestPiece* p5 = Spawn(13, 5, &noName);
  EXPECT_EQ(noName, std::vector<int64_t>{13});
  EXPECT_TRUE(p5->Initilized());
}

TEST_F(ChessBaseTest, TheModelIsPlacedScaledAndReportedOnce) {
  std::vector<int64_t> created;
  TestPiece* piece = Spawn(21, 1, &created);
  // Spawn steps no frames, so a callback at this point would mean the bundle path had completed
  // synchronously.
  EXPECT_TRUE(created.empty()) << "the model bundle loads over the next frames";
  EXPECT_TRUE(piece->IsLoading());
  Settle();
  ASSERT_EQ(created, std::vector<int64_t>{21});
  EXPECT_EQ(piece->initialisations, 1);
  GameObject* model = piece->Prefab();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform()->parent(), piece->transform());
  engine::ExpectNear(model->transform()->localPosition(), Vector3::zero(), 1e-6f);
  engine::ExpectNear(model->transform()->localScale(), Vector3(2, 2, 2), 1e-6f);  // the record's Scale
  // The authored 0.5 times the record's Scale of 2 gives 1.0.
  EXPECT_FLOAT_EQ(ParticleSize(model), 1.0f) << "particle start sizes multiplied by the Scale";

  // Anchors: names containing "Anchor" (case-sensitive), wherever they are.
  EXPECT_EQ(piece->Anchor().size(), 2u);
  EXPECT_TRUE(piece->Anchor().count("TopAnchor"));
  EXPECT_TRUE(piece->Anchor().count("HandAnchor"));
  EXPECT_FALSE(piece->Anchor().count("handanchor"));

  // Layers: the piece and its model on Role, the name plate keeps Title.
  EXPECT_EQ(piece->gameObject()->layer(), LayerHelper::Role);
  EXPECT_EQ(Child(model, "mahjong")->layer(), LayerHelper::Role);
  EXPECT_EQ(Child(model, "Label")->layer(), LayerHelper::Title);

  // The snapshot leaves out the particle renderer and the Title renderer.
  std::vector<std::string> names;
  for (const auto& e : piece->materialCache()) names.push_back(e.renderer->gameObject()->name());
  // The order matters as well as the set: other tests use index 0 for the model's root renderer
  // and index 1 for "mahjong".
  EXPECT_EQ(names, (std::vector<std::string>{"Piece", "mahjong", "SanJiao_Lai"}));
  // An entry keeps the whole material list of its renderer, and "mahjong" has two slots.
  EXPECT_EQ(piece->materialCache()[1].materials.size(), 2u);
  // Every renderer of the model, particle and Title ones included.
  EXPECT_EQ(piece->renders().size(), 5u);

  EXPECT_EQ(piece->Forward(), model->transform()->forward());
  EXPECT_EQ(piece->Volume(), 0.0f);
}

// A failed load must not leave the caller waiting: the callback still comes, once, with the id,
// and the piece ends up with the same collider-free capsule as one without a model.
TEST_F(ChessBaseTest, ASecondLoadOfAModelThatFailsStillInitialises) {
  std::vector<int64_t> created;
  TestPiece* piece = Spawn(22, 9, &created);  // the bundle does not exist
  Settle();
  EXPECT_EQ(created, std::vector<int64_t>{22});
  ASSERT_NE(piece->Prefab(), nullptr);
  EXPECT_EQ(piece->Prefab()->GetComponent<engine::CapsuleCollider>(), nullptr);
}

TEST_F(ChessBaseTest, TheSnapshotKeepsCopiesAndTheModelGoesBackClean) {
  TestPiece* piece = Spawn(31, 1);
  Settle();
  GameObject* model = piece->Prefab();
  ASSERT_NE(model, nullptr);
  const Color black(0, 0, 0, 1);

  // Channels of 255 become 1.0, which is why the exact comparison with Color(1, 0, 0, 1) below
  // holds.
  piece->SelectorColor(Color32(255, 0, 0, 255));
  piece->LaiColor(Color32(0, 255, 0, 255));
  EXPECT_EQ(SynColor(model), Color(1, 0, 0, 1));
  EXPECT_EQ(model->GetComponent<engine::MeshRenderer>()->sharedMaterial()->GetColor("_LaiColor"), Color(0, 1, 0, 1));
  // Entry 0 belongs to the renderer that SynColor has just read as red. If the snapshot shared
  // that material instead of copying it, it would read red too and nothing would be left to
  // restore from.
  EXPECT_EQ(piece->materialCache()[0].materials[0]->GetColor("_SynColor"), black)
      << "the snapshot holds the values as the model arrived";
  // Particle renderers keep their colours.
  auto* fxr = Child(model, "fx")->GetComponent<engine::ParticleSystemRenderer>();
  EXPECT_EQ(fxr->sharedMaterial()->GetColor("_SynColor"), black);

  // The handle turns empty when its object is destroyed, which the raw pointer cannot show. It is
  // asserted before the model is dereferenced again.
  engine::Handle<GameObject> kept(model);
  ChessMgr::Chesss.RemoveData(31);
  ASSERT_TRUE(kept.get()) << "the model is pooled, not destroyed";
  EXPECT_EQ(SynColor(model), black) << "its own materials are back";
  // The size in use, 1.0, divided by the Scale of 2 gives the authored 0.5.
  EXPECT_FLOAT_EQ(ParticleSize(model), 0.5f) << "particle sizes divided back";
  // A pooled model hangs under the root object named by Tag, so the root's name tells whether it
  // is parked.
  EXPECT_EQ(model->transform()->root()->gameObject()->name(), KivBundle::PoolCacheMgr::Tag);

  // The next piece of that model takes the same instance and finds it as loaded.
  TestPiece* next = Spawn(32, 1);
  Settle();
  ASSERT_EQ(next->Prefab(), model);
  EXPECT_EQ(SynColor(model), black);
  // Guards against scale building up over reuse: without the division on return, the second piece
  // would start from 1.0 and reach 2.0.
  EXPECT_FLOAT_EQ(ParticleSize(model), 1.0f);
}

TEST_F(ChessBaseTest, ChangeMaterialReplacesEveryMaterialAndDisposalPutsTheOwnOnesBack) {
  TestPiece* piece = Spawn(33, 1);
  Settle();
  GameObject* model = piece->Prefab();
  auto* mahjong = Child(model, "mahjong")->GetComponent<engine::MeshRenderer>();
  // Taken before the change, as the reference for both the snapshot and the restored renderer.
  const std::string own = mahjong->sharedMaterials()[0]->shaderName();

  piece->ChangeMaterial("Standard", Color32(10, 20, 30, 255), Color32(40, 50, 60, 255));
  // The slot count must survive the change: each of the two slots gets a replacement, rather than
  // the list shrinking to one material.
  ASSERT_EQ(mahjong->sharedMaterials().size(), 2u);
  for (const auto& m : mahjong->sharedMaterials()) {
    EXPECT_EQ(m->shaderName(), "Standard");
    // Converting back to bytes compares the colours as they were passed in and avoids float
    // rounding from the division by 255.
    EXPECT_EQ(Color32(m->GetColor("_Color1")), Color32(10, 20, 30, 255));
    EXPECT_EQ(Color32(m->GetColor("_Color2")), Color32(40, 50, 60, 255));
  }
  EXPECT_EQ(piece->materialCache()[1].materials[0]->shaderName(), own);

  ChessMgr::Chesss.RemoveData(33);
  EXPECT_EQ(mahjong->sharedMaterials()[0]->shaderName(), own);
  // The model's own material has no _Color2, so finding that property here would mean the
  // replacement had stayed on the renderer.
  EXPECT_FALSE(mahjong->sharedMaterials()[0]->HasProperty("_Color2"));
}

TEST_F(ChessBaseTest, DisposalReturnsTheModelDestroysThePieceAndThenReportsCallId20) {
  TestPiece* piece = Spawn(41, 1, nullptr, 7);
  Settle();
  // Handles are needed because both objects are checked after the frame in which the piece object
  // goes away.
  engine::Handle<GameObject> pieceObject(piece->gameObject());
  engine::Handle<GameObject> model(piece->Prefab());
  // The script hears of the disposal after the model is back in its pool.
  bool modelParkedAtReport = false;
  // The hook captures locals by reference and looks at the state at the very moment of the report.
  // It is cleared after RemoveData so that no later call reaches locals that have gone out of
  // scope.
  lua_->onCall = [&](const mjtest::LuaCallRecorder::Call&) {
    modelParkedAtReport = model.get() &&
                          model->transform()->root()->gameObject()->name() == KivBundle::PoolCacheMgr::Tag &&
                          piece->Prefab() == nullptr;
  };
  // Compared as a difference, so calls recorded during loading do not disturb the check that
  // RemoveData makes exactly one.
  size_t reportsBefore = lua_->calls.size();
  ChessMgr::Chesss.RemoveData(41);
  lua_->onCall = nullptr;
  ASSERT_EQ(lua_->calls.size(), reportsBefore + 1);
  const mjtest::LuaCallRecorder::Call& r = lua_->calls.back();
  EXPECT_EQ(r.id, LuaCallCmd::onEntityDestroyComplete);
  EXPECT_EQ(r.Ints(), (std::vector<int64_t>{41, 7})) << "the id and the type of the record, still registered";
  EXPECT_TRUE(modelParkedAtReport);
  // The piece may still be read here because its object is destroyed only in the next frame. After
  // StepFrames, only the handles are used.
  EXPECT_TRUE(piece->IsDispose());
  EXPECT_EQ(piece->Prefab(), nullptr);
  EXPECT_FALSE(ChessMgr::Chesss.HasChess(41));
  StepFrames(1);
  EXPECT_FALSE(pieceObject.get()) << "the piece object is destroyed";
  EXPECT_TRUE(model.get());
  // The destruction of the object one frame later must not report a second time.
  EXPECT_EQ(lua_->Of(LuaCallCmd::onEntityDestroyComplete).size(), 1u);
}

// Disposal during loading reports at once, without waiting for the bundle. Settle then gives the
// withdrawn load the frames in which it would have arrived.
TEST_F(ChessBaseTest, DisposeBeforeTheModelArrivesStillEndsThePiece) {
  std::vector<int64_t> created;
  TestPiece* piece = Spawn(42, 3, &created);
  engine::Handle<GameObject> pieceObject(piece->gameObject());
  ASSERT_TRUE(piece->IsLoading());
  ChessMgr::Chesss.RemoveData(42);
  auto reports = lua_->Of(LuaCallCmd::onEntityDestroyComplete);
  ASSERT_EQ(reports.size(), 1u);
  // The 3 is the record's type, Spawn's default, and not the model id, which happens to be 3 as
  // well.
  EXPECT_EQ(reports[0].Ints(), (std::vector<int64_t>{42, 3}));
  EXPECT_TRUE(piece->IsDispose());
  Settle();
  EXPECT_FALSE(pieceObject.get());
  EXPECT_TRUE(created.empty()) << "the withdrawn load never reaches the piece";
}

TEST_F(ChessBaseTest, ASwapGivesTheOldModelBackCleanAndRebuildsThePiece) {
  TestPiece* piece = Spawn(51, 1);
  Settle();
  GameObject* oldModel = piece->Prefab();
  // Dirties the old model before the swap, so the checks further down prove that it was restored
  // and not merely left untouched.
  piece->SelectorColor(Color32(255, 0, 0, 255));
  piece->reloadChess(1, nullptr);  // the model loaded: nothing
  EXPECT_FALSE(piece->IsReloading());

  piece->reloadChess(3, nullptr);
  EXPECT_TRUE(piece->IsReloading());
  // LoadModelId names the requested model as soon as the swap starts, while the old model is still
  // in place.
  EXPECT_EQ(piece->LoadModelId(), 3);
  Settle();
  auto swaps = lua_->Of(LuaCallCmd::onReloadRoleComplete);
  ASSERT_EQ(swaps.size(), 1u);
  // The second value is the outcome: 1 for a completed swap, 0 for one whose model did not load.
  EXPECT_EQ(swaps[0].Ints(), (std::vector<int64_t>{51, 1}));
  GameObject* model = piece->Prefab();
  ASSERT_NE(model, nullptr);
  // rfind with position 0 can match only at the start, so this is a prefix test and the instance
  // name may carry a suffix.
  EXPECT_EQ(model->name().rfind("Piece2", 0), 0u);
  EXPECT_EQ(model->transform()->parent(), piece->transform());
  // The old model: parked, its own colour and particle size back.
  EXPECT_EQ(oldModel->transform()->root()->gameObject()->name(), KivBundle::PoolCacheMgr::Tag);
  EXPECT_EQ(SynColor(oldModel), Color(0, 0, 0, 1));
  EXPECT_FLOAT_EQ(ParticleSize(oldModel), 0.5f);
  // The new model's own anchors, renderers and snapshot; on the piece's layer.
  EXPECT_EQ(piece->Anchor().size(), 1u);
  EXPECT_TRUE(piece->Anchor().count("FootAnchor"));
  ASSERT_EQ(piece->materialCache().size(), 1u);
  EXPECT_EQ(piece->materialCache()[0].renderer->gameObject(), model);
  EXPECT_EQ(model->layer(), LayerHelper::Role);

  piece->reloadChess(3, nullptr);  // the model swapped to: nothing
  Settle();
  EXPECT_EQ(lua_->Of(LuaCallCmd::onReloadRoleComplete).size(), 1u);

  // A swap to a model that does not load keeps the current one and reports false.
  piece->reloadChess(9, nullptr);
  Settle();
  // The list is fetched again because the earlier one holds only the first report.
  swaps = lua_->Of(LuaCallCmd::onReloadRoleComplete);
  ASSERT_EQ(swaps.size(), 2u);
  EXPECT_EQ(swaps[1].Ints(), (std::vector<int64_t>{51, 0}));
  EXPECT_EQ(piece->Prefab(), model);
}

TEST_F(ChessBaseTest, ASwapBeforeInitialisationDoesNothingAndDisposalWithdrawsAPendingSwap) {
  TestPiece* loading = Spawn(52, 1);
  // The first model has not arrived yet, so the request is dropped and not queued: no swap is
  // under way afterwards.
  loading->reloadChess(3, nullptr);
  EXPECT_FALSE(loading->IsReloading());
  Settle();

  loading->reloadChess(3, nullptr);
  ASSERT_TRUE(loading->IsReloading());
  ChessMgr::Chesss.RemoveData(52);
  Settle();
  EXPECT_TRUE(lua_->Of(LuaCallCmd::onReloadRoleComplete).empty()) << "the withdrawn swap reports nothing";
  EXPECT_EQ(lua_->Of(LuaCallCmd::onEntityDestroyComplete).size(), 1u);
}

TEST_F(ChessBaseTest, FacingIgnoresADirectionStraightAlongZAndAZeroDirection) {
  TestPiece* piece = Spawn(61, 1);
  Settle();
  GameObject* model = piece->Prefab();
  piece->LookAt(90.0f);
  EXPECT_NEAR(model->transform()->eulerAngles().y, 90.0f, 1e-3f);

  // No piece has id 77. It is a marker that shows whether a LookAt call left the stored id alone.
  piece->LookAtId(77);
  piece->LookAt(Vector3(0, 0, 1));  // yaw 0
  EXPECT_NEAR(model->transform()->eulerAngles().y, 90.0f, 1e-3f) << "a yaw of 0 is not turned to";
  EXPECT_EQ(piece->lookAtId(), 77);

  piece->LookAtId(77);
  // The yaw is atan2(-1, 0), which is -90 and reads back as 270. The height of 5 is dropped, so
  // the pitch stays 0.
  piece->LookAt(Vector3(-1, 5, 0));
  EXPECT_NEAR(model->transform()->eulerAngles().y, 270.0f, 1e-3f) << "only the yaw of the direction counts";
  EXPECT_NEAR(model->transform()->eulerAngles().x, 0.0f, 1e-3f);

  piece->LookAtId(77);
  piece->LookAt(Vector3(0, 0, 0));
  EXPECT_EQ(piece->lookAtId(), 77) << "a zero direction does nothing";
  EXPECT_NEAR(model->transform()->eulerAngles().y, 270.0f, 1e-3f);

  // Facing another piece: the yaw from this piece's position to the other's.
  TestPiece* other = Spawn(62, 5);
  piece->SetPosition(Vector3(0, 0, 0));
  other->SetPosition(Vector3(0, 0, -3));
  piece->LookAtId(62);
  // The direction is (0, 0, -3) - (0, 0, 0), and atan2(0, -3) gives a yaw of 180.
  piece->doLookAtId();
  EXPECT_NEAR(model->transform()->eulerAngles().y, 180.0f, 1e-3f);
  EXPECT_EQ(piece->lookAtId(), 0);
  piece->LookAtId(999);
  piece->doLookAtId();  // no such piece
  EXPECT_EQ(piece->lookAtId(), 0);
  EXPECT_NEAR(model->transform()->eulerAngles().y, 180.0f, 1e-3f);
  // The other piece straight along +Z: yaw 0, not turned to; the id is forgotten all the same.
  other->SetPosition(Vector3(0, 0, 4));
  piece->LookAtId(62);
  piece->doLookAtId();
  EXPECT_NEAR(model->transform()->eulerAngles().y, 180.0f, 1e-3f);
  EXPECT_EQ(piece->lookAtId(), 0);

  piece->SetBodyRotate(Vector3(0, 45, 0));
  EXPECT_NEAR(piece->RotationAngles().y, 45.0f, 1e-3f);
}

TEST_F(ChessBaseTest, PositionsIgnoreTheSentinelAndVisibilitySwitchesTheRenderers) {
  TestPiece* piece = Spawn(71, 1);
  Settle();
  piece->SetPosition(Vector3(1, 2, 3));
  // Only the triple with -9999 on all three axes is ignored. The position set next has it on two
  // axes and is applied as usual.
  piece->SetPosition(Vector3(-9999, -9999, -9999));
  engine::ExpectNear(piece->Position(), Vector3(1, 2, 3), 1e-6f);
  piece->SetPosition(Vector3(-9999, -9999, 0));
  // The tolerance is wider because neighbouring floats near 9999 lie about 0.001 apart.
  engine::ExpectNear(piece->Position(), Vector3(-9999, -9999, 0), 1e-3f);
  // Kick sets an absolute position: from (-9999, -9999, 0) the piece lands on (4, 0, 0), not on an
  // offset from where it was.
  piece->Kick(Vector3(4, 0, 0));
  engine::ExpectNear(piece->Position(), Vector3(4, 0, 0), 1e-6f);

  piece->Visible(false);
  EXPECT_FALSE(piece->Visible());
  // renders() includes the particle and Title renderers, so visibility reaches those that the
  // colour setters and the snapshot skip.
  for (const auto& r : piece->renders()) EXPECT_FALSE(r->enabled());
  piece->Visible(true);
  for (const auto& r : piece->renders()) EXPECT_TRUE(r->enabled());

  piece->SetActive(false);
  EXPECT_FALSE(piece->gameObject()->activeSelf());
}

TEST_F(ChessBaseTest, OperationsOnAPieceWithoutAModelDoNothing) {
  // Without Settle there is no model yet, so the calls below must return without touching one.
  TestPiece* piece = Spawn(81, 3);  // still loading
  piece->SetBodyRotate(Vector3(0, 30, 0));
  piece->ChangeMaterial("Standard", Color32(1, 2, 3, 4), Color32(1, 2, 3, 4));
  piece->SelectorColor(Color32(1, 2, 3, 4));
  piece->LookAt(30.0f);
  piece->LookAtByMotion(30.0f);
  piece->PlayAnimation(3);
  piece->Visible(true);
  EXPECT_TRUE(piece->Visible());
  // With no model to ask, the getters give neutral values: the forward axis, zero angles and the
  // identity rotation.
  EXPECT_EQ(piece->Forward(), Vector3::forward());
  EXPECT_EQ(piece->RotationAngles(), Vector3::zero());
  EXPECT_EQ(piece->Rotation(), engine::Quaternion::identity());
}
