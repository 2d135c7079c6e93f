#pragma once
// NpcCameraWidget: the close-up camera on one piece, with a second camera ("NPCameraScene",
// NpcSceneCameraWidget) behind it that renders the scene blurred through a mask.
//
// The table facade switches it on (Enable(true)) after switching the player camera and the
// projected shadow off, and hands it the piece with moveTo, which moves the piece to the Npc
// layer and places the close-up in front of it: the focus object ("npcTargetFocus", kept across
// scene loads) goes to the piece's position + its forward × offset.x + up × offset.y, looking
// at the piece's position one unit up, and the camera takes the focus object's pose. Release
// ends the close-up: the shadow back on, the piece back on the Role layer (skipped when the
// piece is gone), both cameras off and the player camera on, then the completion. The target is
// kept as a weak reference and cleared by Release, so a second Release does nothing.
//
// In the editor a changed `Offize` places the close-up again each frame.
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Vector2.h"
#include "world/CameraTargetRef.h"
#include "world/ICloseUpTarget.h"
#include "world/ImageEffects.h"

class NpcSceneCameraWidget : public engine::Behaviour {
 public:
  static constexpr const char* kBlurMask = "texture/BlurMask";

  engine::Handle<engine::Camera> c;
  engine::Handle<IE_Blur> blur;

  // On: the layers Ground, BlockCameraMask and Default, depth -1, skybox clear, blur on.
  // Off: depth -3, nothing rendered or cleared, blur off.
  void Enable(bool enable);
  // Takes (or adds) its camera and adds the blur, switched off, with its mask texture.
  void Awake() override;
};

class NpcCameraWidget : public engine::Behaviour {
 public:
  using Complete = std::function<void()>;
  static constexpr const char* kFocusName = "npcTargetFocus";
  static constexpr const char* kSceneName = "NPCameraScene";

  engine::Handle<engine::Camera> c;
  engine::Vector2 Offize;
  engine::Vector2 _OldOffize;
  engine::Handle<engine::GameObject> _npcTargetFocus;
  engine::Handle<NpcSceneCameraWidget> _nscw;

  // The live close-up camera, or null.
  static NpcCameraWidget* Instance() { return _instance.get(); }
  // Disposes the Instance when there is one and clears it.
  static void ReleaseRes();

  // The close-up camera renders only the Npc layer (or nothing); the scene camera follows.
  void Enable(bool enable);
  // Makes `target` the close-up's piece on the Npc layer, places the close-up at `offset` and
  // runs `complete` when given.
  void moveTo(mj::ICloseUpTarget* target, Complete complete, const engine::Vector2& offset);
  // Ends the close-up (see the header comment); nothing, and no completion, without a target.
  void Release(Complete complete);
  // Destroys its own object and the focus object.
  void Dispose();

  // The piece in close-up while it lives.
  mj::ICloseUpTarget* target() const { return _target.get(); }
  // Whether a close-up is on (a target was handed over and not yet released).
  bool hasTarget() const { return _target.set(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Place(const engine::Vector2& offset);
  static inline engine::Handle<NpcCameraWidget> _instance;
  mj::CameraTargetRef<mj::ICloseUpTarget> _target;
};

ENGINE_COMPONENT(NpcSceneCameraWidget)
ENGINE_COMPONENT(NpcCameraWidget)
