/*
 * Resolves the ids that scripts pass into live pieces, cameras and shadow objects and hands the
 * work on to them. Pieces are looked up afresh on every call, so no piece pointer outlives one;
 * what lasts between calls sits in the piece registry, the creation queue and the camera and
 * shadow widgets. A record has to go through create before its id means anything to the other
 * calls. The camera angle calls share one gate that also requires a table, while the close-up and
 * shadow calls work without it.
 */
#include "board/ChessExtend.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "board/ChessEntity.h"
#include "board/ChessMgr.h"
#include "board/MahDesk.h"
#include "core/GameTagLayers.h"
#include "core/LayerHelper.h"
#include "core/MathHelper.h"
#include "effects/CameraFadeWidget.h"
#include "foundation/LogUtils.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/FlareLayer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Texture.h"
#include "world/GameUtil.h"
#include "world/NpcCameraWidget.h"
#include "world/PlayerCameraWidget.h"
#include "world/ShadowWidget.h"

using engine::Vector2;
using engine::Vector3;
using KivWorld::ShadowWidget;

namespace {

// The type argument decides what qualifies: Piece accepts any ChessBase, Tile needs a ChessEntity
// and Desk a MahDesk. Callers test the result before using it.
ChessBase* Piece(int64_t id) { return ChessMgr::Chesss.GetChess<ChessBase>(id); }
ChessEntity* Tile(int64_t id) { return ChessMgr::Chesss.GetChess<ChessEntity>(id); }
MahDesk* Desk(int64_t id) { return ChessMgr::Chesss.GetChess<MahDesk>(id); }

// The player camera, only once a table piece is built (the camera angle operations).
PlayerCameraWidget* TableCamera() {
  // The table is tested first, so an angle call that comes before the table is built leaves an
  // existing camera alone. The widget itself may still be null, so callers check the result.
  if (ChessMgr::Chesss.GetDesk() == nullptr) return nullptr;
  return PlayerCameraWidget::Instance();
}

// The name as a piece id: the whole text a decimal number above 0, else 0.
int64_t ParseId(const std::string& name) {
  int64_t v = 0;
  const char* end = name.data() + name.size();
  // Parsing stops at the first character that is no digit, and ptr must reach the end: "1024"
  // gives 1024, "12a" stops at the a and gives 0. Empty text and numbers beyond 64 bits set ec and
  // also give 0, while "-5" parses and is turned into 0 by the last line.
  auto [ptr, ec] = std::from_chars(name.data(), end, v);
  if (ec != std::errc() || ptr != end || name.empty()) return 0;
  return v > 0 ? v : 0;
}

}  // namespace

// --- pieces and records

bool ChessExtend::create(const std::shared_ptr<ChessData>& dt, Created created) {
  if (!dt) throw std::runtime_error("ChessExtend.create: no record");
  // Refused before the record is touched: a duplicate id leaves dt without a new model, and
  // created is dropped without being called.
  if (ChessMgr::Chesss.HasChess(dt->id)) return false;
  // The model is chosen from skinId before the record is shared, and the record is registered
  // before the piece is queued, so the queue works on a complete, registered record. created is
  // moved into the queue and must not be used after that.
  dt->ChangModel(dt->skinId);
  ChessMgr::Chesss.AddData(dt->id, dt);
  ChessMgr::addChessFactory(dt, std::move(created));
  return true;
}

void ChessExtend::DestoryChess(int64_t id) {
  // The queued creation is withdrawn before the record goes, so the queue is not left holding an
  // id whose record has been removed.
  ChessMgr::removeChessFactory(id);
  ChessMgr::Chesss.RemoveData(id);
}

bool ChessExtend::HasEntity(int64_t id) {
  ChessBase* p = Piece(id);
  // Stricter than being registered: a piece whose model object has not arrived answers false,
  // although create may already refuse its id as taken.
  return p != nullptr && p->Prefab() != nullptr;
}

void ChessExtend::SetMainPos(int32_t pos) { ChessMgr::SetMainPos(pos); }

// --- piece transform and looks

void ChessExtend::SetEntityRotate(int64_t id, const Vector3& angle) {
  if (ChessBase* p = Piece(id)) p->SetBodyRotate(angle);
}

void ChessExtend::Kick(int64_t id, const Vector3& pos) {
  if (ChessBase* p = Piece(id)) p->Kick(pos);
}

void ChessExtend::KickLocal(int64_t id, const Vector3& pos) {
  if (ChessBase* p = Piece(id)) p->KickLocal(pos);
}

void ChessExtend::LookAtPos(int64_t id, const Vector3& pos) {
  ChessBase* p = Piece(id);
  if (p == nullptr) return;
  const Vector3 here = p->Position();
  // LookAt takes a direction, not a point: from (1, 0, 1) to (4, 0, 1) it is handed (3, 0, 0).
  // Equal positions would give a zero vector, which has no heading, so the piece keeps its
  // rotation.
  if (MathHelper::Vector3Equal(here, pos)) return;
  p->LookAt(pos - here);
}

void ChessExtend::Selected(int64_t id, bool enable) {
  if (ChessBase* p = Piece(id)) p->Selected(enable);
}

void ChessExtend::SetActive(int64_t id, bool isActive) {
  if (ChessBase* p = Piece(id)) p->SetActive(isActive);
}

void ChessExtend::ChangeMaterial(int64_t id, const std::string& shader, const std::string& color1,
                                 const std::string& color2) {
  if (ChessBase* p = Piece(id)) {
    p->ChangeMaterial(shader, GameUtil::StringToColor32(color1), GameUtil::StringToColor32(color2));
  }
}

void ChessExtend::SelectedColor(int64_t id, const std::string& color) {
  if (ChessBase* p = Piece(id)) p->SelectorColor(GameUtil::StringToColor32(color));
}

void ChessExtend::LaiColor(int64_t id, const std::string& color) {
  if (ChessBase* p = Piece(id)) p->LaiColor(GameUtil::StringToColor32(color));
}

void ChessExtend::MahBgColor(int64_t id, const std::string& color) {
  if (ChessBase* p = Piece(id)) p->BgColor(GameUtil::StringToColor32(color));
}

void ChessExtend::PlayAnimator(int64_t id, int32_t animatorValue) {
  if (ChessBase* p = Piece(id)) p->PlayAnimation(animatorValue);
}

// Kept for the scripts' signature: pieces play no motions or effects of their own.
void ChessExtend::PlayMotion(int64_t id, const std::string& /*motion*/) { (void)Piece(id); }
void ChessExtend::PlayEffect(int64_t id, int32_t /*effectType*/, float /*dur*/) { (void)Piece(id); }

// --- piece queries

Vector3 ChessExtend::GetEntityForward(int64_t id) {
  ChessBase* p = Piece(id);
  // A missing piece still answers a usable direction, as a zero vector could not serve as a
  // heading.
  return p != nullptr ? p->Forward() : Vector3::forward();
}

Vector3 ChessExtend::GetEntityPos(int64_t id) {
  ChessBase* p = Piece(id);
  return p != nullptr ? p->Position() : Vector3::zero();
}

Vector3 ChessExtend::GetEntityLocalPos(int64_t id) {
  ChessBase* p = Piece(id);
  // Relative to the parent: while SetChessParentAsCamera has a tile attached, this is its place in
  // the camera's space.
  return p != nullptr ? p->transform()->localPosition() : Vector3::zero();
}

Vector3 ChessExtend::GetEntityRotation(int64_t id) {
  ChessBase* p = Piece(id);
  return p != nullptr ? p->RotationAngles() : Vector3::zero();
}

engine::Transform* ChessExtend::GetEntityBody(int64_t id) {
  ChessBase* p = Piece(id);
  // This is the transform of the model object, not of the piece that carries it, so the answer is
  // also null for a piece without its model.
  if (p == nullptr || p->Prefab() == nullptr) return nullptr;
  return p->Prefab()->transform();
}

// --- tile faces

void ChessExtend::ChangeCardImage(int32_t id, const std::string& imageUrl) {
  // Tile accepts every ChessEntity, so the face and light calls reach dice and sound pieces as
  // well as tiles.
  if (ChessEntity* t = Tile(id)) t->ChangeCardImage(imageUrl);
}

void ChessExtend::ChangeCardCorner(int32_t id, const std::string& imageUrl) {
  if (ChessEntity* t = Tile(id)) t->ChangeCardCorner(imageUrl);
}

void ChessExtend::ChangeTingCorner(int32_t id, const std::string& imageUrl) {
  if (ChessEntity* t = Tile(id)) t->ChangeTingCorner(imageUrl);
}

void ChessExtend::setLightDir(int32_t id, const Vector3& dir) {
  if (ChessEntity* t = Tile(id)) t->setLightDir(dir);
}

void ChessExtend::initLightDir(int32_t id) {
  if (ChessEntity* t = Tile(id)) t->initLightDir();
}

// --- table

void ChessExtend::SetIndicatorTextDir(int32_t id, float angle) {
  if (MahDesk* d = Desk(id)) d->SetIndicatorTextDir(angle);
}

void ChessExtend::SetActiveDownText(int32_t id, bool active) {
  if (MahDesk* d = Desk(id)) d->setActiveDownText(active);
}

void ChessExtend::SetIndicatorDir(int32_t id, int32_t pos) {
  if (MahDesk* d = Desk(id)) d->SetIndicatorDir(pos);
}

void ChessExtend::ChangeDeskColor(int32_t id, const std::string& color) {
  if (MahDesk* d = Desk(id)) d->ChangeDeskColor(GameUtil::StringToColor32(color));
}

void ChessExtend::setCutDown(int32_t id, int32_t second) {
  if (MahDesk* d = Desk(id)) d->setCutDown(second);
}

void ChessExtend::UpStrip(int32_t id) {
  if (MahDesk* d = Desk(id)) d->UpStrip();
}

void ChessExtend::SetPlayDetail(int32_t id, const std::string& url) {
  if (MahDesk* d = Desk(id)) d->setPlayDetail(url);
}

// --- table camera

void ChessExtend::CreateMainCamera(float distance, float size2d) {
  PlayerCameraWidget* pcw = nullptr;
  // The camera is found by name and built only once. On a later call distance and size2d have no
  // effect; only the four settings at the end are applied again.
  engine::GameObject* go = engine::GameObject::Find(GameTagLayers::MainCamera);
  if (go == nullptr) {
    go = engine::GameObject::Create(GameTagLayers::MainCamera);
    // The table camera is the scene's main camera: the one the picking, the light direction,
    // the grey switch, the shake and the transitions find.
    go->tag(GameTagLayers::MainCamera);
    auto* cam = go->AddComponent<engine::Camera>();
    // Takes three layers out of the default mask. MainRole is left to the 2D camera below, which
    // draws nothing else, so its objects are not drawn twice.
    cam->cullingMask(cam->cullingMask() &
                     ~(LayerHelper::Mask(LayerHelper::UI) | LayerHelper::Mask(LayerHelper::NoMainCamera) |
                       LayerHelper::Mask(LayerHelper::MainRole)));
    go->AddComponent<engine::FlareLayer>();
    pcw = go->AddComponent<PlayerCameraWidget>();
    pcw->initilize();
    // Written after initilize, so that the caller's distance is the one that stands.
    pcw->distance = distance;
    cam->fieldOfView(16.3f);
    cam->depth(-1.0f);
    cam->useOcclusionCulling(false);
    cam->nearClipPlane(0.1f);
    cam->farClipPlane(1500.0f);
    if (engine::GameObject::Find(GameTagLayers::Camera2D) == nullptr) {
      engine::GameObject* go2d = engine::GameObject::Create(GameTagLayers::Camera2D);
      go2d->transform()->SetParent(go->transform(), false);
      go2d->tag(GameTagLayers::MainCamera);
      auto* cam2d = go2d->AddComponent<engine::Camera>();
      cam2d->cullingMask(cam2d->cullingMask() & LayerHelper::Mask(LayerHelper::MainRole));
      // Depth 0 renders after the main camera's -1, and clearing nothing keeps the table picture
      // beneath the MainRole objects.
      cam2d->depth(0.0f);
      cam2d->clearFlags(engine::CameraClearFlags::Nothing);
      cam2d->orthographic(true);
      // The orthographic size is half the view height: the default 1.29 shows 2.58 units from
      // bottom to top.
      cam2d->orthographicSize(size2d);
      cam2d->cameraType(engine::CameraType::Preview);
      cam2d->allowHDR(false);
      cam2d->allowMSAA(false);
      cam2d->useOcclusionCulling(false);
    }
  } else {
    // An object of this name may exist without the widget, hence the null test that follows.
    pcw = go->GetComponent<PlayerCameraWidget>();
  }
  if (pcw == nullptr) return;
  pcw->collisionLayers = LayerHelper::Mask(LayerHelper::BlockCameraMask);
  pcw->allowRotation = false;
  pcw->allowZoom = false;
  pcw->relativeOffset = false;
}

void ChessExtend::CreateFollowCamera(int64_t id) {
  ChessBase* p = Piece(id);
  PlayerCameraWidget* pcw = PlayerCameraWidget::Instance();
  if (p == nullptr || pcw == nullptr) return;
  pcw->LookAtTargetImm(p);
  pcw->autoDisable();
}

void ChessExtend::CameraLookAtEntity(int64_t id, const Vector2& camOffset, Complete complete) {
  ChessBase* p = Piece(id);
  // A cast of null stays null, so one test covers both a missing piece and one that is no tile,
  // such as the table.
  auto* tile = dynamic_cast<ChessEntity*>(p);
  NpcCameraWidget* npc = NpcCameraWidget::Instance();
  if (tile == nullptr || npc == nullptr) {
    // The callback runs at once, so a script waiting for the close-up goes on. It is tested first
    // because calling an empty std::function throws.
    if (complete) complete();
    return;
  }
  PlayerCameraWidget* pcw = PlayerCameraWidget::Instance();
  if (pcw != nullptr) pcw->SetEnable(false);
  if (ShadowWidget* shadow = ShadowWidget::Instance()) shadow->Enable(false);
  npc->Enable(true);
  if (pcw != nullptr) {
    engine::Transform* from = pcw->transform();
    // Starting from the player camera's pose lets the move begin at the view already on screen.
    // Without a player camera the NPC camera starts from wherever it stands.
    npc->transform()->SetPositionAndRotation(from->position(), from->rotation());
  }
  npc->moveTo(tile, std::move(complete), camOffset);
}

void ChessExtend::UnCameraLookAtEntity(Complete complete) {
  NpcCameraWidget* npc = NpcCameraWidget::Instance();
  if (npc != nullptr && npc->hasTarget()) {
    npc->Release(std::move(complete));  // runs complete
    // complete has been moved from, so falling through to the call below must be avoided.
    return;
  }
  if (complete) complete();
}

void ChessExtend::SetCameraAngle(const Vector2& angle, float distance) {
  PlayerCameraWidget* pcw = TableCamera();
  if (pcw == nullptr) return;
  pcw->UpdateAngle(angle);
  // A distance of 0 means keep the current one. Angle and distance are both set before
  // LookAtTargetImm, so that the immediate placement uses the new values.
  if (distance != 0.0f) pcw->setDistance(distance);
  pcw->LookAtTargetImm();
}

namespace {
// The table model's yaw when the camera is to look from the local player's side; the angle as
// given while the model is still loading.
float PlayerSideYaw(float angleX, bool isLookPlayer) {
  // The table's yaw replaces angleX and is not added to it: with angleX 30 and a table turned to
  // 90, the result is 90 when looking from the player's side and 30 otherwise.
  if (!isLookPlayer) return angleX;
  ChessBase* desk = ChessMgr::Chesss.GetDesk();
  if (desk == nullptr || desk->Prefab() == nullptr) return angleX;
  return desk->RotationAngles().y;
}
}  // namespace

void ChessExtend::LookAtPlayerBack(float angleX, float angleY, float distance, bool isLookPlayer) {
  if (TableCamera() == nullptr) return;
  SetCameraAngle(Vector2(PlayerSideYaw(angleX, isLookPlayer), angleY), distance);
}

void ChessExtend::LookAtPlayerBackAni(float angleX, float angleY, float distance, float rotaionSmoothing,
                                      bool isLookPlayer) {
  PlayerCameraWidget* pcw = TableCamera();
  if (pcw == nullptr) return;
  // Unlike SetCameraAngle there is no LookAtTargetImm here, so the new angle is left to the
  // widget's smoothing. The smoothing value stays on the camera until another call replaces it.
  pcw->rotationSmoothing = rotaionSmoothing;
  pcw->UpdateAngle(Vector2(PlayerSideYaw(angleX, isLookPlayer), angleY));
  if (distance != 0.0f) pcw->setDistance(distance);
}

void ChessExtend::SetCameraDir(float angle, float speed) {
  PlayerCameraWidget* pcw = TableCamera();
  if (pcw == nullptr) return;
  pcw->rotationSmoothing = speed;
  // Only the yaw changes; the current pitch is passed back in. With Angle at (20, 45) and angle 90
  // the camera gets (90, 45).
  pcw->UpdateAngle(Vector2(angle, pcw->Angle.y));
  pcw->autoDisable();
}

void ChessExtend::SetChessParentAsCamera(int32_t id, bool flag, bool synLayer) {
  // Narrower than Tile: only a MahEntity can be attached, not dice or sound pieces.
  auto* piece = ChessMgr::Chesss.GetChess<MahEntity>(id);
  PlayerCameraWidget* pcw = PlayerCameraWidget::Instance();
  if (piece == nullptr || pcw == nullptr) return;
  // The true keeps the world pose, so the tile does not jump when its parent changes. Detaching
  // puts it at the scene root, not under an earlier parent.
  piece->transform()->SetParent(flag ? pcw->transform() : nullptr, true);
  // On MainRole the table camera skips the tile and the 2D camera draws it over the table; Role
  // brings it back to the table camera. The whole tree is switched, since the renderers sit on
  // child objects. With synLayer false the layers stay as they are.
  if (synLayer) LayerHelper::SetLayerRecursively(piece->gameObject(), flag ? LayerHelper::MainRole : LayerHelper::Role);
}

// --- shadow, grey camera and picking

void ChessExtend::CreateShadow(int64_t id) {
  // kShadowOffset travels in the parameter named rot, which is passed unchanged to SetTarget.
  if (ChessBase* p = Piece(id)) CreateShadowByTransform(p->transform(), kShadowOffset);
}

void ChessExtend::CreateShadowByTransform(engine::Transform* transform, const Vector3& rot) {
  ShadowWidget* shadow = nullptr;
  engine::GameObject* go = engine::GameObject::Find(kShadowName);
  // Masks and texture are set only when the object is first built; later calls merely move the one
  // shadow to a new target.
  if (go == nullptr) {
    go = engine::GameObject::Create(kShadowName);
    shadow = go->AddComponent<ShadowWidget>();
    shadow->ShadowCullingMask(LayerHelper::Mask(LayerHelper::MainRole) | LayerHelper::Mask(LayerHelper::Role));
    shadow->UnanbleShadowCullingMask(LayerHelper::Mask(LayerHelper::CGRole));
    // This mask names the layers to ignore, so the complement of Ground leaves Ground as the only
    // layer that receives the shadow.
    shadow->ProjectIgnoreLayers(~LayerHelper::Mask(LayerHelper::Ground));
    shadow->setFadeoutTexture(engine::Resources::Load<engine::Texture2D>("texture/white"));
    engine::Object::DontDestroyOnLoad(go);
  } else {
    shadow = go->GetComponent<ShadowWidget>();
  }
  if (shadow != nullptr) shadow->SetTarget(transform, rot, 0.0f);
}

void ChessExtend::SetActiveShadow(bool active) {
  if (ShadowWidget* shadow = ShadowWidget::Instance()) shadow->Enable(active);
}

void ChessExtend::setCameraGray(bool gray) { CameraGrayWidget::Transition(gray); }

std::optional<std::string> ChessExtend::GetHits(float x, float y, int32_t distance, int32_t mask) {
  engine::Camera* cam = engine::Camera::main();
  if (cam == nullptr) {
    KivUtils::LogUtils::LogError(kNoMainCamera);
    return std::nullopt;
  }
  const engine::Ray ray = cam->ScreenPointToRay(Vector3(x, y, 0.0f));
  engine::RaycastHit hit;
  // Collide makes trigger colliders count as hits too, and mask limits which layers are tested.
  if (!engine::Physics::Raycast(ray, hit, static_cast<float>(distance), mask,
                                engine::QueryTriggerInteraction::Collide) ||
      hit.collider == nullptr) {
    return std::nullopt;
  }
  engine::GameObject* hitObject = hit.collider->gameObject();
  // The collider sits on the model, whose parent is the piece object named after its id. With
  // piece 1024 registered, a parent called "1024" answers "1024"; a parent called "Props", or a
  // number that is not registered, falls back to the name of the hit object.
  engine::Transform* parent = hit.collider->transform()->parent();
  if (parent == nullptr) return hitObject->name();
  const std::string& parentName = parent->gameObject()->name();
  const int64_t id = ParseId(parentName);
  if (id <= 0) return hitObject->name();
  if (ChessMgr::Chesss.GetChess(id) != nullptr) return parentName;
  return hitObject->name();
}
