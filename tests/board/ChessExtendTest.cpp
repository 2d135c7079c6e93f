// The piece facade over a table built from mjpack bundles: records refused for a registered id,
// the neutral answers of missing pieces, the table camera with its 2D child, the camera angles
// (only with a table, the model's yaw only once it has arrived), the close-up round trip that
// leaves every camera as it was, the piece's layer change, the shadow, the screen pick and the
// script registration.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/ChessEntity.h"
#include "board/ChessExtend.h"
#include "board/ChessMgr.h"
#include "board/LuaBindings.h"
#include "board/MahDesk.h"
#include "core/LayerHelper.h"
#include "core/TimerMgr.h"
#include "effects/CameraFadeWidget.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/FlareLayer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/lua/Binder.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/MathExpect.h"
#include "support/PieceFixture.h"
#include "world/NpcCameraWidget.h"
#include "world/PlayerCameraWidget.h"
#include "world/ShadowWidget.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using KivWorld::ShadowWidget;

namespace {
// The table's id lies clear of the tile ids 1 to 3 and of the other ids these tests use, such as
// 5, 6, 8 and 777, so that a registration or lookup of one cannot answer for another.
constexpr int32_t kDesk = 1000;

// Every object of the tree on `layer`? Objects on "TransparentFX" and "Title" keep their own.
bool TreeOn(engine::Transform* t, int32_t layer) {
  // The exemption covers one object and not its subtree: the children of a "TransparentFX" or
  // "Title" object are still visited and must be on `layer` or be exempt themselves.
  const int32_t own = t->gameObject()->layer();
  if (own != layer && own != LayerHelper::TransparentFX && own != LayerHelper::Title) return false;
  for (int32_t i = 0; i < t->childCount(); ++i) {
    if (!TreeOn(t->GetChild(i), layer)) return false;
  }
  return true;
}
}  // namespace

// Gives each test a piece environment with its timers, registered piece kinds and registry set up.
// Pieces are created through the facade as a caller would create them, then brought in by stepping
// frames and letting their models load.
class ChessExtendTest : public piecetest::PieceFixture {
 protected:
  void SetUp() override {
    PieceFixture::SetUp();
    KivTimer::TimerMgr::Initilize();
    ChessEntity::RegisterKinds();
    ChessMgr::initilize();
  }
  // The two cameras and the shadow are reached through static calls and would outlive a test, so
  // they are released here, before the base fixture takes down what they stand in.
  void TearDown() override {
    NpcCameraWidget::ReleaseRes();
    PlayerCameraWidget::Release();
    ShadowWidget::Release();
    PieceFixture::TearDown();
  }
  // The record is returned unregistered and without a model record. Passing it to
  // ChessExtend::create fills in the model when the id is accepted.
  std::shared_ptr<ChessData> Rec(int32_t id, int32_t type, int32_t skin) {
    auto d = std::make_shared<ChessData>();
    d->id = id;
    d->type = type;
    d->skinId = skin;
    return d;
  }
  // The table and three tiles, built and with their models.
  void BuildTable() {
    // A test may have registered the table before calling this helper, and creating it again would
    // answer false and fail the assertion. An ASSERT that fails in here returns from BuildTable
    // alone; the calling test goes on with an incomplete board.
    if (!ChessMgr::Chesss.HasChess(kDesk)) ASSERT_TRUE(ChessExtend::create(Rec(kDesk, ChessData::kTypeDesk, 4)));
    for (int32_t id = 1; id <= 3; ++id) ASSERT_TRUE(ChessExtend::create(Rec(id, 3, 1)));
    // create() merely queues a piece. The frames build the queued pieces and Settle lets their
    // models arrive; HasEntity stays false until both have happened, which the loop below relies
    // on.
    StepFrames(2);
    Settle(10);
    for (int32_t id : {kDesk, 1, 2, 3}) ASSERT_TRUE(ChessExtend::HasEntity(id)) << id;
    // The tiles stand three units apart on the x axis with tile 1 at the origin. The screen picks
    // need them apart, and the camera tests take tile 1 as their target.
    ChessExtend::Kick(1, Vector3(0, 0, 0));
    ChessExtend::Kick(2, Vector3(3, 0, 0));
    ChessExtend::Kick(3, Vector3(-3, 0, 0));
  }
  // May be called with a camera already in place: creation then keeps the existing widget, so the
  // distance of 19 counts for the first call of a test.
  PlayerCameraWidget* MainCamera() {
    ChessExtend::CreateMainCamera(19);
    return PlayerCameraWidget::Instance();
  }
};

// Registering an id twice used to answer true although nothing was queued.
TEST_F(ChessExtendTest, CreateRefusesAnIdThatIsAlreadyRegisteredAndLeavesTheRegistryAsItIs) {
  // The two callbacks write to one list with opposite signs, so a callback run for the refused
  // record would show up as -5 beside the expected 5.
  std::vector<int64_t> created;
  auto first = Rec(5, 3, 1);
  ASSERT_TRUE(ChessExtend::create(first, [&](int64_t id) { created.push_back(id); }));
  ASSERT_NE(first->Model(), nullptr) << "the model record is looked up at once";
  auto second = Rec(5, 3, 3);
  EXPECT_FALSE(ChessExtend::create(second, [&](int64_t id) { created.push_back(-id); }));
  EXPECT_EQ(ChessMgr::Chesss.GetData(5), first);
  EXPECT_EQ(second->Model(), nullptr) << "a refused record is not touched";
  EXPECT_FALSE(ChessExtend::HasEntity(5)) << "still queued";
  // One frame takes the piece out of the queue and builds it, but HasEntity also waits for the
  // model, so it turns true after Settle and not here.
  StepFrames(1);
  EXPECT_FALSE(ChessExtend::HasEntity(5)) << "built, its model still loading";
  Settle(10);
  EXPECT_TRUE(ChessExtend::HasEntity(5));
  EXPECT_EQ(created, std::vector<int64_t>{5});
  EXPECT_FALSE(ChessExtend::create(Rec(5, 3, 1))) << "a built piece is registered too";
  EXPECT_THROW(ChessExtend::create(nullptr), std::runtime_error);

  // A queued piece destroyed before its turn is never built.
  ASSERT_TRUE(ChessExtend::create(Rec(6, 3, 1), [&](int64_t id) { created.push_back(id); }));
  // The record goes at once although no component exists yet. The later frames then find nothing
  // to build for id 6, and its callback is not run: the list still holds just 5.
  ChessExtend::DestoryChess(6);
  EXPECT_EQ(ChessMgr::Chesss.GetData(6), nullptr);
  StepFrames(2);
  Settle(10);
  EXPECT_EQ(ChessMgr::Chesss.GetChess(6), nullptr);
  EXPECT_EQ(created, std::vector<int64_t>{5});
  // And a built one is disposed.
  ChessExtend::DestoryChess(5);
  EXPECT_EQ(ChessMgr::Chesss.GetChess(5), nullptr);
  EXPECT_EQ(ChessMgr::Chesss.GetData(5), nullptr);
}

// Scripts may address a piece that has already gone, so queries must return usable values and
// operations must return quietly. Most calls here have no assertion of their own; a throw or a
// crash is what would fail them.
TEST_F(ChessExtendTest, MissingPiecesGiveNeutralAnswersAndOperationsOnThemDoNothing) {
  constexpr int64_t kNone = 777;
  EXPECT_EQ(ChessExtend::GetEntityPos(kNone), Vector3::zero());
  // The direction falls back to forward rather than zero, since a zero vector could not be used as
  // a facing.
  EXPECT_EQ(ChessExtend::GetEntityForward(kNone), Vector3::forward());
  EXPECT_EQ(ChessExtend::GetEntityLocalPos(kNone), Vector3::zero());
  EXPECT_EQ(ChessExtend::GetEntityRotation(kNone), Vector3::zero());
  EXPECT_EQ(ChessExtend::GetEntityBody(kNone), nullptr);
  EXPECT_FALSE(ChessExtend::HasEntity(kNone));
  ChessExtend::SetEntityRotate(kNone, Vector3(0, 90, 0));
  ChessExtend::Kick(kNone, Vector3::one());
  ChessExtend::KickLocal(kNone, Vector3::one());
  ChessExtend::LookAtPos(kNone, Vector3::one());
  ChessExtend::Selected(kNone, true);
  ChessExtend::SetActive(kNone, false);
  ChessExtend::ChangeMaterial(kNone, "Standard", "1,2,3,4", "5,6,7,8");
  ChessExtend::SelectedColor(kNone, "1,2,3,4");
  ChessExtend::LaiColor(kNone, "1,2,3,4");
  ChessExtend::MahBgColor(kNone, "1,2,3,4");
  ChessExtend::PlayAnimator(kNone, 3);
  ChessExtend::PlayMotion(kNone, "run");
  ChessExtend::PlayEffect(kNone, 1, 0.5f);
  ChessExtend::ChangeCardImage(kNone, "mj_11");
  ChessExtend::setLightDir(kNone, Vector3::one());
  ChessExtend::initLightDir(kNone);
  ChessExtend::SetIndicatorDir(kNone, 2);
  ChessExtend::setCutDown(kNone, 10);
  ChessExtend::UpStrip(kNone);
  ChessExtend::CreateShadow(kNone);
  ChessExtend::CreateFollowCamera(kNone);
  ChessExtend::SetChessParentAsCamera(kNone, true);
  // CreateShadow was called above for the missing piece. It must give up before it creates the
  // shadow object, or a shadow without a target would be left behind.
  EXPECT_EQ(GameObject::Find(ChessExtend::kShadowName), nullptr);
  // No camera, shadow or close-up camera: skipped.
  ChessExtend::SetActiveShadow(true);
  ChessExtend::setCameraGray(true);
  // The completion runs even though there is no close-up to end, so a caller that continues from
  // its callback is not left waiting.
  int completed = 0;
  ChessExtend::UnCameraLookAtEntity([&] { ++completed; });
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(ChessExtend::GetHits(10, 10, 100, -1), std::nullopt) << "no main camera";
}

TEST_F(ChessExtendTest, PieceOperationsReachTheirPiecesAndATileLookupOfTheTableIsMissing) {
  BuildTable();
  // Kick places the piece at the given world position at once, with no frame in between; the next
  // line reads the same value back exactly.
  ChessExtend::Kick(2, Vector3(3, 1, 0));
  EXPECT_EQ(ChessExtend::GetEntityPos(2), Vector3(3, 1, 0));
  ChessExtend::SetEntityRotate(2, Vector3(0, 90, 0));
  engine::ExpectNear(ChessExtend::GetEntityRotation(2), Vector3(0, 90, 0), 1e-3f);
  // A yaw of 90 degrees turns forward from (0, 0, 1) to (1, 0, 0). The tolerance absorbs the
  // rounding of the quaternion conversion.
  engine::ExpectNear(ChessExtend::GetEntityForward(2), Vector3(1, 0, 0), 1e-4f);
  ASSERT_NE(ChessExtend::GetEntityBody(2), nullptr);
  EXPECT_EQ(ChessExtend::GetEntityBody(2)->parent(), ChessMgr::Chesss.GetChess(2)->transform());
  // Looking at a point within 0.1 on every axis does nothing; further away the piece turns.
  ChessExtend::LookAtPos(2, Vector3(3.05f, 1, 0.05f));
  // From (3, 1, 0) the point differs by 0.05 on x and on z and by nothing on y, all below 0.1, so
  // the facing set by the yaw above is still there.
  engine::ExpectNear(ChessExtend::GetEntityForward(2), Vector3(1, 0, 0), 1e-4f);
  ChessExtend::LookAtPos(2, Vector3(3, 1, -5));
  // The target is five units away along negative z at the same height, so the normalized facing is
  // (0, 0, -1).
  engine::ExpectNear(ChessExtend::GetEntityForward(2), Vector3(0, 0, -1), 1e-4f);
  ChessExtend::SetActive(2, false);
  EXPECT_FALSE(ChessMgr::Chesss.GetChess(2)->gameObject()->activeSelf());
  ChessExtend::SetActive(2, true);
  // The table answers the table operations and, a piece entity itself, the tile operations; a
  // tile asked for as the table logs and is missing.
  ChessExtend::setCutDown(kDesk, 9);
  EXPECT_NE(ChessMgr::Chesss.GetChess<MahDesk>(kDesk)->TimeId(), 0);
  // The log is emptied first so that the following check for a missing error cannot be upset by an
  // entry from the earlier calls.
  engine::Debug::ClearRecent();
  ChessExtend::ChangeCardImage(kDesk, "mj_11");
  EXPECT_FALSE(engine::Debug::RecentContains("not the type asked for", engine::LogType::Error));
  // Tile 2 exists but is not a MahDesk, so the typed lookup logs an error and yields nothing. That
  // differs from an absent id, which is treated as an ordinary case.
  ChessExtend::setCutDown(2, 9);
  EXPECT_TRUE(engine::Debug::RecentContains("not the type asked for", engine::LogType::Error));
  ChessExtend::SetMainPos(3);
  EXPECT_EQ(ChessMgr::Chesss.MainPos, 3);
}

// Two objects carry the "MainCamera" tag, so the test checks which of them Camera::main() returns
// as well as how each is set up. The two cameras split the layers between them: what one leaves
// out on MainRole the other draws.
TEST_F(ChessExtendTest, CreateMainCameraBuildsTheTaggedTableCameraWithItsTwoDimensionalChild) {
  PlayerCameraWidget* pcw = MainCamera();
  ASSERT_NE(pcw, nullptr);
  GameObject* go = GameObject::Find("MainCamera");
  ASSERT_EQ(pcw->gameObject(), go);
  EXPECT_EQ(go->tag(), "MainCamera");
  auto* cam = go->GetComponent<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(engine::Camera::main(), cam) << "created first, the table camera is the main camera";
  EXPECT_NE(go->GetComponent<engine::FlareLayer>(), nullptr);
  // MainRole is masked out here because the 2D child draws that layer. Drawing it in both cameras
  // would show the same pieces twice.
  EXPECT_EQ(cam->cullingMask(), ~(LayerHelper::Mask(LayerHelper::UI) | LayerHelper::Mask(LayerHelper::NoMainCamera) |
                                  LayerHelper::Mask(LayerHelper::MainRole)));
  // The widget keeps its own copy of the mask, which has to agree with the camera's.
  EXPECT_EQ(pcw->masklayer(), cam->cullingMask());
  EXPECT_FLOAT_EQ(cam->fieldOfView(), 16.3f);
  EXPECT_FLOAT_EQ(cam->depth(), -1.0f);
  EXPECT_FALSE(cam->useOcclusionCulling());
  EXPECT_FLOAT_EQ(cam->nearClipPlane(), 0.1f);
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 1500.0f);
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  EXPECT_TRUE(pcw->_enable);
  EXPECT_EQ(pcw->collisionLayers, LayerHelper::Mask(LayerHelper::BlockCameraMask));
  EXPECT_FALSE(pcw->allowRotation);
  EXPECT_FALSE(pcw->allowZoom);
  EXPECT_FALSE(pcw->relativeOffset);

  GameObject* go2d = GameObject::Find("Camera2D");
  ASSERT_NE(go2d, nullptr);
  EXPECT_EQ(go2d->transform()->parent(), go->transform());
  EXPECT_EQ(go2d->tag(), "MainCamera");
  auto* cam2d = go2d->GetComponent<engine::Camera>();
  ASSERT_NE(cam2d, nullptr);
  EXPECT_EQ(cam2d->cullingMask(), LayerHelper::Mask(LayerHelper::MainRole));
  // Depth 0 puts this camera after the table camera at -1, and clearing nothing keeps the table
  // picture underneath. With another clear mode the second pass would wipe out the first.
  EXPECT_FLOAT_EQ(cam2d->depth(), 0.0f);
  EXPECT_EQ(cam2d->clearFlags(), engine::CameraClearFlags::Nothing);
  EXPECT_TRUE(cam2d->orthographic());
  EXPECT_FLOAT_EQ(cam2d->orthographicSize(), 1.29f);
  EXPECT_EQ(cam2d->cameraType(), engine::CameraType::Preview);
  EXPECT_FALSE(cam2d->allowHDR());
  EXPECT_FALSE(cam2d->allowMSAA());
  EXPECT_FALSE(cam2d->useOcclusionCulling());

  // A second call keeps the camera and its distance and resets the table settings.
  pcw->distance = 22;
  // All three switches and the collision mask are moved away from their table values, so that the
  // checks below prove a reset and not merely an untouched default.
  pcw->allowRotation = pcw->allowZoom = pcw->relativeOffset = true;
  pcw->collisionLayers = -1;
  ChessExtend::CreateMainCamera(40, 3);
  EXPECT_EQ(PlayerCameraWidget::Instance(), pcw);
  // 22 is neither the first distance of 19 nor the 40 just passed in, so it shows that the
  // distance in use is kept. The second argument of 3 likewise leaves the child's orthographic
  // size at 1.29.
  EXPECT_FLOAT_EQ(pcw->distance, 22.0f);
  EXPECT_FALSE(pcw->allowRotation);
  EXPECT_FALSE(pcw->allowZoom);
  EXPECT_FALSE(pcw->relativeOffset);
  EXPECT_EQ(pcw->collisionLayers, LayerHelper::Mask(LayerHelper::BlockCameraMask));
  EXPECT_FLOAT_EQ(cam2d->orthographicSize(), 1.29f);
  // The grey switch acts on the main camera.
  ChessExtend::setCameraGray(true);
  EXPECT_NE(go->GetComponent<CameraGrayWidget>(), nullptr);
}

// Walks the camera through three stages of the table: not built, built with its model still
// loading, and complete. The calls run in that order on one camera, so each expectation builds on
// the angle, distance and smoothing left by the previous step.
TEST_F(ChessExtendTest, CameraAnglesNeedTheTableAndTakeItsYawOnlyOnceTheModelHasArrived) {
  PlayerCameraWidget* pcw = MainCamera();
  // Each of the four calls passes values unlike the widget's present ones, so a call that got
  // through without a table would change the angle, the distance or the smoothing checked below.
  ChessExtend::SetCameraAngle(Vector2(30, 40), 10);
  ChessExtend::LookAtPlayerBack(20, 30, 10);
  ChessExtend::LookAtPlayerBackAni(20, 30, 10, 2);
  ChessExtend::SetCameraDir(60, 4);
  EXPECT_EQ(pcw->Angle, Vector2(0, 45)) << "nothing before a table is built";
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f);
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 15.0f);

  ASSERT_TRUE(ChessExtend::create(Rec(kDesk, ChessData::kTypeDesk, 4)));
  // Exactly one frame: enough to build the table, too few for its model. The next assertion guards
  // that state, because the fallback to the given yaw could not be tested once the model is there.
  StepFrames(1);
  ASSERT_NE(ChessMgr::Chesss.GetDesk(), nullptr);
  ASSERT_EQ(ChessMgr::Chesss.GetDesk()->Prefab(), nullptr) << "the table's model is still loading";
  ChessExtend::LookAtPlayerBack(25, 30, 0, true);
  EXPECT_EQ(pcw->Angle, Vector2(25, 30)) << "the angle as given while the model loads";
  EXPECT_FLOAT_EQ(pcw->distance, 19.0f) << "a distance of 0 leaves it";
  Settle(10);
  // The table is turned to 90 degrees and the call below passes 25. With the last argument true
  // the model's yaw wins and x becomes 90, while the pitch of 35 is taken as given.
  ChessExtend::SetEntityRotate(kDesk, Vector3(0, 90, 0));
  ChessExtend::LookAtPlayerBack(25, 35, 10, true);
  EXPECT_NEAR(pcw->Angle.x, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(pcw->Angle.y, 35.0f);
  // The requested distance is scaled by the ratio of 1.7777778 to 720/1280. For 10 that is
  // 17.777778 / 0.5625, about 31.6.
  EXPECT_NEAR(pcw->distance, 1.7777778f * 10.0f / (720.0f / 1280.0f), 1e-3f);

  // Without the trailing flag the given yaw of 10 is used even though the model is loaded. The
  // last argument becomes the rotation smoothing, and the distance of 0 again changes nothing.
  ChessExtend::LookAtPlayerBackAni(10, 20, 0, 2);
  EXPECT_EQ(pcw->Angle, Vector2(10, 20));
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 2.0f);
  // The camera is switched off first because SetCameraDir must also switch it on. It replaces the
  // yaw alone: x goes from 10 to 60 while the pitch stays at 20.
  pcw->SetEnable(false);
  ChessExtend::SetCameraDir(60, 4);
  EXPECT_EQ(pcw->Angle, Vector2(60, 20));
  EXPECT_FLOAT_EQ(pcw->rotationSmoothing, 4.0f);
  EXPECT_TRUE(pcw->_enable);
  // SetCameraAngle snaps to the current target: the camera stands at the new angle at once.
  BuildTable();
  // The camera needs a target before its position can be compared with a focal point.
  ChessExtend::CreateFollowCamera(1);
  ChessExtend::SetCameraAngle(Vector2(0, 30), 0);
  // The camera stands half a unit above its orbit position, so that height is taken off before the
  // direction is formed. Yaw 0 and pitch 30 should give about (0, -0.5, 0.866), looking down at
  // the target. No frame is stepped after SetCameraAngle, so a camera that was still easing
  // towards the angle would fail here.
  const Vector3 view = pcw->FocalPoint()->position() - (pcw->transform()->position() - Vector3::up() * 0.5f);
  engine::ExpectNear(view.normalized(), engine::Quaternion::Euler(30, 0, 0) * Vector3::forward(), 1e-4f);
}

// Takes a snapshot of the state the close-up changes on three widgets, enters and leaves the
// close-up, and compares. The repeated release, the missing piece and the missing close-up camera
// then check that no call leaves the table view switched off.
TEST_F(ChessExtendTest, TheCloseUpRoundTripLeavesEveryCameraAsItWas) {
  BuildTable();
  PlayerCameraWidget* pcw = MainCamera();
  ChessExtend::CreateFollowCamera(1);
  ChessExtend::CreateShadow(1);
  StepFrames(1);  // the shadow starts
  ShadowWidget* shadow = ShadowWidget::Instance();
  ASSERT_NE(shadow, nullptr);
  // The close-up camera is created by the test itself. The frames that follow let it set up
  // `_nscw`, which the snapshot reads.
  NpcCameraWidget* npc = GameObject::Create("NpcCamera")->AddComponent<NpcCameraWidget>();
  StepFrames(2);
  ChessEntity* tile = ChessMgr::Chesss.GetChess<ChessEntity>(1);
  // The defaulted comparison covers each member, so a field added to the snapshot is compared
  // without further work.
  struct Flags {
    bool player;
    int32_t shadow, npc, scene;
    bool blur;
    bool operator==(const Flags&) const = default;
  };
  // Reads through the shadow and close-up pointers on every call, so it must not be used once
  // ReleaseRes has taken the close-up camera away; the last part of the test checks the player
  // camera directly instead.
  auto now = [&] {
    return Flags{pcw->_enable, shadow->shadowCamera()->cullingMask(), npc->c->cullingMask(),
                 npc->_nscw->c->cullingMask(), npc->_nscw->blur->enabled()};
  };
  const Flags before = now();
  EXPECT_TRUE(before.player);
  ASSERT_TRUE(TreeOn(tile->transform(), LayerHelper::Role));

  int looked = 0;
  ChessExtend::CameraLookAtEntity(1, Vector2(4, 2), [&] { ++looked; });
  EXPECT_EQ(looked, 1) << "the completion runs once the close-up is placed";
  EXPECT_FALSE(pcw->_enable);
  // The shadow is not destroyed during the close-up; its camera is pointed at the CGRole layer,
  // the same mask SetActiveShadow(false) gives it.
  EXPECT_EQ(shadow->shadowCamera()->cullingMask(), LayerHelper::Mask(LayerHelper::CGRole));
  EXPECT_EQ(npc->c->cullingMask(), LayerHelper::Mask(LayerHelper::Npc));
  EXPECT_TRUE(npc->_nscw->blur->enabled());
  // The piece has to change layer together with the cameras, since the close-up camera draws just
  // the Npc layer and would show nothing of a tile left on Role.
  EXPECT_TRUE(TreeOn(tile->transform(), LayerHelper::Npc)) << "the close-up shows the piece";
  // The offset (4, 2) means four units in front of the piece and two above it. A piece at the
  // origin facing positive z would put the camera at (0, 2, 4).
  const Vector3 at = tile->Position() + tile->Forward() * 4 + Vector3::up() * 2;
  engine::ExpectNear(npc->transform()->position(), at, 1e-4f);
  // The position has to hold over further frames as well: the camera updates that run in them must
  // not pull it away from the piece.
  StepFrames(3);
  engine::ExpectNear(npc->transform()->position(), at, 1e-4f);

  int released = 0;
  ChessExtend::UnCameraLookAtEntity([&] { ++released; });
  EXPECT_EQ(released, 1) << "called once";
  EXPECT_EQ(now(), before);
  EXPECT_TRUE(TreeOn(tile->transform(), LayerHelper::Role));
  // A second release has nothing to undo but still completes. It must not put back saved values
  // again or overwrite them, hence the same comparison with the first snapshot.
  ChessExtend::UnCameraLookAtEntity([&] { ++released; });
  EXPECT_EQ(released, 2);
  EXPECT_EQ(now(), before);

  // A missing piece only completes.
  ChessExtend::CameraLookAtEntity(777, Vector2(4, 2), [&] { ++looked; });
  // The count goes from 1 to 2 within the call, so the completion does not wait for a frame.
  EXPECT_EQ(looked, 2);
  EXPECT_EQ(now(), before);
  // Without a close-up camera nothing is switched off that could not come back.
  NpcCameraWidget::ReleaseRes();
  ChessExtend::CameraLookAtEntity(1, Vector2(4, 2), [&] { ++looked; });
  EXPECT_EQ(looked, 3);
  // The player camera must stay on, because with no close-up camera to take over the table would
  // no longer be followed.
  EXPECT_TRUE(pcw->_enable);
  ChessExtend::UnCameraLookAtEntity([&] { ++released; });
  EXPECT_EQ(released, 3);
}

// Parent and layer have to change together: below the camera a piece belongs to MainRole, which
// the 2D child draws, and on release it returns to Role, which the table camera draws.
TEST_F(ChessExtendTest, APieceUnderTheCameraTakesTheCameraLayersAndGoesBackToTheRoleLayer) {
  BuildTable();
  PlayerCameraWidget* pcw = MainCamera();
  ChessBase* tile = ChessMgr::Chesss.GetChess(2);
  const Vector3 at = tile->Position();
  ChessExtend::SetChessParentAsCamera(2, true);
  EXPECT_EQ(tile->transform()->parent(), pcw->transform());
  // Reparenting keeps the world position. A piece that kept its local position instead would jump
  // by the camera's own offset.
  engine::ExpectNear(tile->Position(), at, 1e-4f);
  EXPECT_TRUE(TreeOn(tile->transform(), LayerHelper::MainRole));
  ChessExtend::SetChessParentAsCamera(2, false);
  EXPECT_EQ(tile->transform()->parent(), nullptr);
  EXPECT_TRUE(TreeOn(tile->transform(), LayerHelper::Role));
  // The third argument turns the layer change off. The piece starts from Role after the release
  // above, so finding it still there shows that the layers were not touched.
  ChessExtend::SetChessParentAsCamera(2, true, false);
  EXPECT_TRUE(TreeOn(tile->transform(), LayerHelper::Role)) << "layers left alone";
  ChessExtend::SetChessParentAsCamera(kDesk, true);  // the table is no plain piece
  EXPECT_NE(ChessMgr::Chesss.GetChess(kDesk)->transform()->parent(), pcw->transform());
}

// Checks the settings of a fresh shadow, then calls again for another piece. The same object must
// come back with a new target, as a second shadow would darken the ground twice.
TEST_F(ChessExtendTest, CreateShadowTwiceKeepsOneShadowAndMovesIt) {
  BuildTable();
  ChessExtend::CreateShadow(1);
  GameObject* go = GameObject::Find("Shadow");
  ASSERT_NE(go, nullptr);
  auto* shadow = go->GetComponent<ShadowWidget>();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->target(), ChessMgr::Chesss.GetChess(1)->transform());
  EXPECT_EQ(shadow->TargetOffset, ChessExtend::kShadowOffset);
  EXPECT_EQ(shadow->UnanbleShadowCullingMask(), LayerHelper::Mask(LayerHelper::CGRole));
  // The mask lists the layers to ignore, so the complement of Ground leaves the ground as the one
  // layer that receives the shadow.
  EXPECT_EQ(shadow->ProjectIgnoreLayers(), ~LayerHelper::Mask(LayerHelper::Ground));
  // The casting mask and the shadow camera are read after a frame, once the shadow has started;
  // the target and offset above are already in place before it.
  StepFrames(1);
  EXPECT_EQ(shadow->ShadowCullingMask(),
            LayerHelper::Mask(LayerHelper::MainRole) | LayerHelper::Mask(LayerHelper::Role));
  ChessExtend::CreateShadow(2);
  EXPECT_EQ(GameObject::Find("Shadow"), go);
  EXPECT_EQ(shadow->target(), ChessMgr::Chesss.GetChess(2)->transform());
  ChessExtend::SetActiveShadow(false);
  EXPECT_EQ(shadow->shadowCamera()->cullingMask(), LayerHelper::Mask(LayerHelper::CGRole));
}

// Screen points are computed from known world positions with the same camera GetHits uses, so the
// test does not depend on the screen size. The answer is a string in both cases: the piece id as
// text, or the name of the object hit.
TEST_F(ChessExtendTest, GetHitsNamesThePieceUnderTheScreenPointOrTheObjectHit) {
  BuildTable();
  PlayerCameraWidget* pcw = MainCamera();
  pcw->SetEnable(false);  // the camera stays where the test puts it
  engine::Camera* cam = pcw->getCamera();
  cam->transform()->position(Vector3(0, 20, -20));
  cam->transform()->LookAt(Vector3::zero());
  const int32_t role = LayerHelper::Mask(LayerHelper::Role);
  for (int64_t id : {1, 2, 3}) {
    // Aims half a unit above the piece's position so that the ray meets the body of the tile
    // rather than its base.
    const Vector3 p = cam->WorldToScreenPoint(ChessExtend::GetEntityPos(id) + Vector3(0, 0.5f, 0));
    EXPECT_EQ(ChessExtend::GetHits(p.x, p.y, 1000, role), std::to_string(id));
  }
  // Too short a ray, or a mask without the tiles: nothing.
  const Vector3 p1 = cam->WorldToScreenPoint(ChessExtend::GetEntityPos(1) + Vector3(0, 0.5f, 0));
  // The camera is about 28 units from tile 1, so a ray of length 5 ends well before it.
  EXPECT_EQ(ChessExtend::GetHits(p1.x, p1.y, 5, role), std::nullopt);
  EXPECT_EQ(ChessExtend::GetHits(p1.x, p1.y, 1000, LayerHelper::Mask(LayerHelper::UI)), std::nullopt);

  // Scene objects: under a parent whose name is no live piece id, or without a parent.
  struct Case {
    // The parent names probe how an id is read from a name. "555" is a number without a live
    // piece, "-2" holds the digits of live tile 2, and "1x" begins with live id 1, so a reader
    // that stopped at the first odd character would wrongly answer "1". A null parent stands for
    // an object at the root.
    const char* parent;
    const char* expected;
  };
  for (const Case& c :
       {Case{"555", "rock"}, Case{"Room", "rock"}, Case{"-2", "rock"}, Case{"1x", "rock"}, Case{nullptr, "rock"}}) {
    GameObject* rock = GameObject::Create("rock");
    rock->layer(LayerHelper::Role);
    // At z = 8 the rock is away from the tiles, which stand at z = 0, so the ray to its centre
    // meets no piece first.
    rock->transform()->position(Vector3(0, 0, 8));
    rock->AddComponent<engine::BoxCollider>()->size(Vector3(1, 1, 1));
    GameObject* parent = nullptr;
    if (c.parent != nullptr) {
      parent = GameObject::Create(c.parent);
      // Passing true keeps the rock's world position, so the screen point is the same for each
      // case.
      rock->transform()->SetParent(parent->transform(), true);
    }
    const Vector3 p = cam->WorldToScreenPoint(Vector3(0, 0, 8));
    EXPECT_EQ(ChessExtend::GetHits(p.x, p.y, 1000, role), std::string(c.expected)) << (c.parent ? c.parent : "none");
    // Destroyed at once rather than at the end of the frame, since the next case puts its rock in
    // the same place. Destroying the parent takes the rock with it.
    engine::Object::DestroyImmediate(parent != nullptr ? parent : rock);
  }
  // A trigger collider counts too.
  GameObject* trigger = GameObject::Create("zone");
  trigger->layer(LayerHelper::Role);
  trigger->transform()->position(Vector3(0, 0, 8));
  auto* box = trigger->AddComponent<engine::BoxCollider>();
  box->size(Vector3(1, 1, 1));
  // Ray queries can be set to skip triggers, so this pins down that the pick does not.
  box->isTrigger(true);
  const Vector3 pz = cam->WorldToScreenPoint(Vector3(0, 0, 8));
  EXPECT_EQ(ChessExtend::GetHits(pz.x, pz.y, 1000, role), std::string("zone"));
}

// Looks up each exported name first, then runs one script that uses the shorter argument forms and
// the callbacks, and reads the script's globals back. The engine bindings are needed too, since
// the script uses Vector2 and Camera.
TEST_F(ChessExtendTest, ScriptsReachEveryOperationAndTheConstructor) {
  lua::State state;
  lua::Binder b(state);
  lua::RegisterEngineBindings(b);
  RegisterBoardBindings(b);
  const char* names[] = {"create",
                         "DestoryChess",
                         "HasEntity",
                         "SetMainPos",
                         "SetEntityRotate",
                         "Kick",
                         "KickLocal",
                         "LookAtPos",
                         "Selected",
                         "SetActive",
                         "ChangeMaterial",
                         "SelectedColor",
                         "LaiColor",
                         "MahBgColor",
                         "PlayAnimator",
                         "PlayMotion",
                         "PlayEffect",
                         "GetEntityForward",
                         "GetEntityPos",
                         "GetEntityLocalPos",
                         "GetEntityRotation",
                         "GetEntityBody",
                         "ChangeCardImage",
                         "ChangeCardCorner",
                         "ChangeTingCorner",
                         "setLightDir",
                         "initLightDir",
                         "SetIndicatorTextDir",
                         "SetActiveDownText",
                         "SetIndicatorDir",
                         "ChangeDeskColor",
                         "setCutDown",
                         "UpStrip",
                         "SetPlayDetail",
                         "CreateMainCamera",
                         "CreateFollowCamera",
                         "CameraLookAtEntity",
                         "UnCameraLookAtEntity",
                         "SetCameraAngle",
                         "LookAtPlayerBack",
                         "LookAtPlayerBackAni",
                         "SetCameraDir",
                         "SetChessParentAsCamera",
                         "CreateShadow",
                         "CreateShadowByTransform",
                         "SetActiveShadow",
                         "setCameraGray",
                         "GetHits"};
  // The name is also the message of the Lua assert, so a failure identifies the missing function
  // both in the script error and in the test output.
  for (const char* name : names) {
    ASSERT_NO_THROW(state.DoString(std::string("assert(type(ChessExtend.") + name + ") == 'function', '" + name + "')"))
        << name;
  }
  // The results are left as globals so that state.Get can read them. GetHits runs before the
  // camera is created and so answers nil. `done` must reach 2, one for the missing piece and one
  // for the release, while the third call shows that the callback may be left out. The grey
  // component is looked up after the switch was turned off again, so it has to stay attached.
  ASSERT_NO_THROW(state.DoString(R"(
    assert(ChessExtend.New() ~= nil)
    local d = ChessData.New()
    d.ID, d.Type, d.SkinId = 8, 3, 1
    first = ChessExtend.create(d, function(id) built = id end)
    again = ChessExtend.create(d)
    hit = ChessExtend.GetHits(10, 10, 100, -1)
    pos = ChessExtend.GetEntityPos(777)
    fwd = ChessExtend.GetEntityForward(777)
    ChessExtend.CreateMainCamera(19)
    ChessExtend.LookAtPlayerBack(1, 2, 3)
    ChessExtend.SetCameraDir(30)
    ChessExtend.SetChessParentAsCamera(8, true)
    done = 0
    ChessExtend.CameraLookAtEntity(777, Vector2.New(1, 2), function() done = done + 1 end)
    ChessExtend.UnCameraLookAtEntity(function() done = done + 1 end)
    ChessExtend.UnCameraLookAtEntity()
    ChessExtend.setCameraGray(1)
    ChessExtend.setCameraGray(false)
    gray = Camera.main.gameObject:GetComponent("CameraGrayWidget") ~= nil
  )"));
  EXPECT_TRUE(state.Get<bool>("gray")) << "the number form reaches the grey switch too";
  EXPECT_TRUE(state.Get<bool>("first"));
  EXPECT_FALSE(state.Get<bool>("again"));
  EXPECT_EQ(state.Get<std::optional<std::string>>("hit"), std::nullopt);
  EXPECT_EQ(state.Get<Vector3>("pos"), Vector3::zero());
  EXPECT_EQ(state.Get<Vector3>("fwd"), Vector3::forward());
  EXPECT_EQ(state.Get<int32_t>("done"), 2);
  // `built` is set by the creation callback, which runs after DoString has returned; the piece
  // first needs its frames and its model.
  StepFrames(2);
  Settle(10);
  EXPECT_EQ(state.Get<int64_t>("built"), 8);
}
