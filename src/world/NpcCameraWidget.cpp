/*
 * Runs a close-up shot from two cameras: the one on the widget's own object draws the piece's
 * layer, and a child object's camera draws the blurred scene. The child keeps no pose of its own,
 * so placing the close-up moves both. moveTo only picks and frames the piece; drawing starts with
 * a separate Enable(true). Release is the counterpart of both and also hands the view back to the
 * player camera and the shadow.
 */
#include "world/NpcCameraWidget.h"

#include <utility>

#include "core/LayerHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Object.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "world/PlayerCameraWidget.h"
#include "world/ShadowWidget.h"

using engine::Vector3;

namespace {
engine::Camera* TakeCamera(engine::GameObject* go) {
  auto* cam = go->GetComponent<engine::Camera>();
  return cam != nullptr ? cam : go->AddComponent<engine::Camera>();
}
}  // namespace

// --- scene camera

void NpcSceneCameraWidget::Awake() {
  // The parent widget has already put a camera on this object, so this normally finds that one
  // instead of adding a second.
  c = TakeCamera(gameObject());
  auto* b = gameObject()->AddComponent<IE_Blur>();
  b->enabled(false);
  b->mask = engine::Resources::Load<engine::Texture2D>(kBlurMask);
  blur = b;
}

void NpcSceneCameraWidget::Enable(bool enable) {
  engine::Camera* cam = c.get();
  if (cam != nullptr) {
    if (enable) {
      cam->cullingMask(LayerHelper::Mask(LayerHelper::Ground) | LayerHelper::Mask(LayerHelper::BlockCameraMask) |
                       LayerHelper::Mask(LayerHelper::Default));
      cam->depth(-1.0f);
      cam->clearFlags(engine::CameraClearFlags::Skybox);
    } else {
      cam->depth(-3.0f);
      cam->cullingMask(0);
      cam->clearFlags(engine::CameraClearFlags::Nothing);
    }
  }
  if (IE_Blur* b = blur.get()) b->enabled(enable);
}

// --- close-up camera

void NpcCameraWidget::Awake() {
  _instance = this;
  engine::GameObject* focus = engine::GameObject::Create(kFocusName);
  engine::Object::DontDestroyOnLoad(focus);
  _npcTargetFocus = focus;
  c = TakeCamera(gameObject());
  engine::GameObject* scene = engine::GameObject::Create(kSceneName);
  // With false the child keeps its local pose relative to the parent, so it follows each Place
  // without code of its own.
  scene->transform()->SetParent(transform(), false);
  // The camera must be there before NpcSceneCameraWidget is added, because that widget looks for
  // it in its Awake.
  auto* sceneCam = scene->AddComponent<engine::Camera>();
  sceneCam->clearFlags(engine::CameraClearFlags::Nothing);
  sceneCam->depth(-2.0f);
  _nscw = scene->AddComponent<NpcSceneCameraWidget>();
  // The close-up starts off: its camera renders nothing and the scene camera is off, the state
  // Release leaves it in.
  Enable(false);
}

void NpcCameraWidget::Enable(bool enable) {
  if (engine::Camera* cam = c.get()) cam->cullingMask(enable ? LayerHelper::Mask(LayerHelper::Npc) : 0);
  if (NpcSceneCameraWidget* s = _nscw.get()) s->Enable(enable);
}

void NpcCameraWidget::Place(const engine::Vector2& offset) {
  mj::ICloseUpTarget* t = _target.get();
  engine::GameObject* focus = _npcTargetFocus.get();
  if (t == nullptr || focus == nullptr) return;
  const Vector3 pos = t->Position();
  engine::Transform* ft = focus->transform();
  // Example: a piece at the origin facing (0, 0, 1) with offset (3, 2) puts the focus at (0, 2,
  // 3), looking slightly down at (0, 1, 0).
  ft->position(pos + t->Forward() * offset.x + Vector3::up() * offset.y);
  ft->LookAt(pos + Vector3::up());
  transform()->SetPositionAndRotation(ft->position(), ft->rotation());
}

void NpcCameraWidget::moveTo(mj::ICloseUpTarget* target, Complete complete, const engine::Vector2& offset) {
  // Stored first because Place reads the piece from _target. With a null target Place returns
  // early, but the completion still runs.
  _target.reset(target);
  if (target != nullptr) target->ChangeLayer(LayerHelper::Npc);
  if (engine::Application::isEditor()) {
    Offize = offset;
    // Both copies get the same value, so Update places the camera again only after Offize is
    // edited.
    _OldOffize = offset;
  }
  Place(offset);
  if (complete) complete();
}

void NpcCameraWidget::Release(Complete complete) {
  // Tests whether a target was handed over, not whether it still lives, so a close-up whose piece
  // has died is still switched off.
  if (!_target.set()) return;
  // Read before the reset, since the piece is needed once more for its layer.
  mj::ICloseUpTarget* piece = _target.get();
  _target.reset();
  if (KivWorld::ShadowWidget* shadow = KivWorld::ShadowWidget::Instance()) shadow->Enable(true);
  if (piece != nullptr) piece->ChangeLayer(LayerHelper::Role);
  Enable(false);
  if (PlayerCameraWidget* pcw = PlayerCameraWidget::Instance()) pcw->_enable = true;
  // Runs last, with the target already cleared, so a completion that starts another close-up is
  // not undone by the steps above.
  if (complete) complete();
}

void NpcCameraWidget::Update() {
  if (!engine::Application::isEditor() || _target.get() == nullptr) return;
  if (Offize.x != _OldOffize.x || Offize.y != _OldOffize.y) {
    Place(Offize);
    _OldOffize = Offize;
  }
}

void NpcCameraWidget::Dispose() {
  // The focus object is not a child of this one and survives scene loads, so it has to be
  // destroyed by itself.
  if (engine::GameObject* focus = _npcTargetFocus.get()) engine::Object::Destroy(focus);
  _npcTargetFocus.reset();
  if (gameObject() != nullptr) engine::Object::Destroy(gameObject());
}

void NpcCameraWidget::ReleaseRes() {
  if (NpcCameraWidget* w = _instance.get()) w->Dispose();
  _instance.reset();
}

void NpcCameraWidget::OnDestroy() {
  // The test keeps a widget that is destroyed late from clearing an Instance that a newer one has
  // taken over.
  if (_instance.get() == this) _instance.reset();
}
