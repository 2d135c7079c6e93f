#pragma once
// ChessBase: the component that every table piece carries (the table, the dice, the tiles and
// the sound pieces).
//
// The creation queue makes an empty piece object, adds the concrete component, registers it
// under the piece id and calls SetData. From there the piece owns its life: it loads its model
// through the model loader (pooled, 10 minutes of idle life), places and scales it under the
// piece object, takes a snapshot of its materials, finds its renderers, animator and anchors,
// puts it on its layer, calls the created callback, changes colours and materials on request,
// turns the model, swaps it for another, and at the end gives the model back to its pool with
// its own materials and particle sizes, destroys the piece object and reports call id 20.
//
// A piece without a model record, or whose model fails to load, gets the built-in capsule
// (without its collider) as its model; its snapshot stays empty.
//
// The registry keeps the component under its id, switches it off and on (`enabled`) and ends it
// with Dispose, which it calls after taking the component out of its map and while the piece's
// record is still registered, so Data (and the piece type that call id 20 carries) still answers.
//
// Kinds derive from it and replace the virtual steps; a kind that replaces onModelSpawned runs
// the base placement (ChessBase::onModelSpawned) first. The material snapshot (`_materials`)
// holds copies for the restore: kinds change the live materials through each entry's renderer
// (`entry.renderer->material()`), never through the snapshot's copies.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/PoolTypes.h"
#include "board/ChessData.h"
#include "core/KivEvent.h"
#include "effects/RenderCacheHelper.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "world/IPlayerCameraTarget.h"

class IEffectActor;

class ChessBase : public KivEvent::BaseWidget, public IPlayerCameraTarget {
 public:
  // How scaleObject changes the particle start sizes under the model.
  enum class EffectScaleOperator : int32_t { Mul = 0, Div = 1 };

  // The created callback: called once, with the piece id, when the piece is initialised.
  using CreatedCallback = std::function<void(int64_t)>;
  // The swap's completion; kept for the scripts' signature, the result reaches them as call id 17.
  using ReloadCallback = std::function<void(bool)>;

  // The model loader's pool settings for piece models.
  static constexpr int32_t kModelLiveMinutes = 10;
  static constexpr int32_t kModelPoolCount = 1;
  // Below this, a model record's Scale leaves particle sizes alone.
  static constexpr float kMinScale = 1e-6f;

  ~ChessBase() override = default;

  // --- the camera target
  // Forward vector of the model; (0, 0, 1) while there is no model.
  engine::Vector3 Forward() override;
  // World position of the piece object.
  engine::Vector3 Position() override;
  // World rotation of the model; identity while there is no model.
  engine::Quaternion Rotation() override;
  bool IsDispose() override { return _isDispose; }

  // --- queries
  virtual bool Initilized() { return _bInitilized; }
  virtual int64_t ID() { return _id; }

  // Starts the piece: keeps its transform and id, stores `created`, and loads the model of the
  // record's model record (or, without one, spawns the capsule at once, inside this call).
  virtual void SetData(int64_t id, CreatedCallback created);
  // Sounds belong to the kinds that carry an audio widget; nothing here.
  virtual void PlayAudio(const std::string& audioName, float volume);
  virtual void StopAudio();
  // The registry's record of this piece; null once the registry has dropped it.
  virtual std::shared_ptr<ChessData> Data() = 0;
  // The model object; null before the model is in place and after disposal.
  virtual engine::GameObject* Prefab() { return _Perfab.get(); }
  // The piece object's transform.
  virtual engine::Transform* Transform() { return transform(); }
  // The piece as an effect's caster or target; null for kinds that are none.
  virtual IEffectActor* EffectActor() { return nullptr; }
  virtual float Volume() { return 0.0f; }
  // ModelLoader::Load of `model` with the piece pool settings.
  virtual void loadModle(int32_t model, const KivBundle::PoolObjectCallback& handler);
  // The model's local rotation from Euler angles; nothing without a model.
  virtual void SetBodyRotate(const engine::Vector3& angle);
  // Every material of every non-particle renderer under the model becomes a new material of
  // the named shader with the old main texture, "_Color1" = color1 and "_Color2" = color2. An
  // unknown shader name gives the engine's error shader. The snapshot is left as it was.
  virtual void ChangeMaterial(const std::string& shader, engine::Color32 color1, engine::Color32 color2);
  // "_SynColor", "_LaiColor" and "_BackColor" on every material of every non-particle renderer.
  virtual void SelectorColor(engine::Color32 color);
  virtual void LaiColor(engine::Color32 color);
  virtual void BgColor(engine::Color32 color);
  virtual void Selected(bool enabled);
  // Shows or hides the whole piece object.
  virtual void SetActive(bool isActive);
  virtual void Kick(const engine::Vector3& target) { SetPosition(target); }
  virtual void KickLocal(const engine::Vector3& target) { SetLocalPosition(target); }
  // Swaps the model for `model`: nothing when it is the model loaded or being swapped to, or
  // before the piece is initialised. The result reaches the scripts as call id 17.
  virtual void reloadChess(int32_t model, ReloadCallback complete);
  virtual void onReloadChess(const std::string& s, bool isSucceed, engine::GameObject* o);
  // Multiplies or divides every active particle system's start size under the model by the
  // model record's Scale; nothing when that is at or below kMinScale or there is no record.
  virtual void scaleObject(EffectScaleOperator op);
  // Call id 17 with (id, success).
  virtual void onReloadChessComplete(bool success);
  virtual void onLoadModleComplate(const std::string& s, bool isSucceed, engine::GameObject* o);
  // The base placement: parent, reset, scale, buildChess, setLayer, initilized.
  virtual void onModelSpawned(engine::GameObject* o);
  // setRender, setAnimator, setAnchor.
  virtual void buildChess();
  // The piece object and its descendants to LayerHelper::Role ("TransparentFX" and "Title"
  // objects keep theirs).
  virtual void setLayer();
  virtual bool Visible() { return _visible; }
  // Stores the flag and enables or disables every renderer of the model.
  virtual void Visible(bool value);
  // Only the first call acts: sets the flag, doInitilize, then the created callback.
  virtual void initilized();
  virtual void doInitilize() {}
  // Sets the animator's integer parameter "action"; nothing without an animator.
  virtual void PlayAnimation(int32_t action);
  virtual void clearLookAtId() { _lookAtId = 0; }
  // Faces the piece stored by LookAtId (then forgets it); nothing when it is gone, or when the
  // look yaw towards it is below 0.0001 degrees (straight along +Z, or on this piece's position).
  virtual void doLookAtId();
  // The model's world rotation becomes a pure yaw of `num` degrees; nothing without a model.
  virtual void LookAtByMotion(float num);
  // Ends the piece (see the header comment). A piece whose model has not arrived withdraws the
  // load and still destroys its object and reports call id 20. A second call does nothing.
  virtual void Dispose();

  // --- non-virtual members
  engine::GameObject* Body() { return _Perfab.get(); }
  // World or local position of the piece object; the no-position sentinel is ignored.
  void SetPosition(const engine::Vector3& position);
  void SetLocalPosition(const engine::Vector3& position);
  // Local Euler angles of the model; (0, 0, 0) while there is no model.
  engine::Vector3 RotationAngles();
  void setRender();
  void setAnimator();
  void setAnchor();
  // Every node under `src` (itself included) whose name contains "Anchor", depth first; the
  // first node of a name is kept.
  void findAnchor(engine::Transform* src);
  const std::map<std::string, engine::Handle<engine::Transform>>& Anchor() const { return _anchor; }
  // The model's world rotation becomes a pure yaw of `targetYaw`; clears the stored look id.
  void LookAt(float targetYaw);
  // Yaw of a look rotation along `dir`; a yaw below 0.0001 degrees (a direction straight along
  // +Z, or no direction) does nothing, the stored look id included.
  void LookAt(const engine::Vector3& dir);
  void LookAtId(int64_t id) { _lookAtId = id; }
  int64_t lookAtId() const { return _lookAtId; }

  // The material snapshot: copies of each renderer's materials as the model arrived.
  const RenderCacheHelper::Cache& materialCache() const { return _materials; }
  const std::vector<engine::Handle<engine::Renderer>>& renders() const { return _renders; }
  engine::Animator* animator() const { return _animator.get(); }
  int32_t LoadModelId() const { return loadModel; }
  int32_t ReloadModelId() const { return reloadModel; }
  bool IsLoading() const { return _isLoad; }
  bool IsReloading() const { return _isReLoad; }

  // The animator parameter PlayAnimation sets.
  static constexpr const char* kActionParameter = "action";

 protected:
  ChessBase() = default;
  // A copy (an instantiated piece object) starts as a new, empty piece.
  ChessBase(const ChessBase& other) : KivEvent::BaseWidget(other) {}

  // The pool callbacks of the first load and of a swap (the same callback each time, so a
  // withdrawal finds it).
  KivBundle::PoolObjectCallback LoadHandler();
  KivBundle::PoolObjectCallback ReloadHandler();
  // Places `o` as the model: parent to the piece object, reset, scale from the record.
  void PlaceModel(engine::GameObject* o);
  // Gives the current model back to its pool as it was loaded: particle sizes divided back,
  // materials restored from the snapshot, anchors, renderers and animator forgotten.
  void ReturnModel();
  // Sets a colour on every material of every non-particle renderer under the model.
  void SetModelColor(const char* property, engine::Color32 color);
  float ModelScale();

  CreatedCallback OnCreated;
  int64_t _id = 0;
  engine::Handle<engine::GameObject> _Perfab;
  bool _bInitilized = false;
  engine::Handle<engine::Transform> _transform;
  std::map<std::string, engine::Handle<engine::Transform>> _anchor;
  RenderCacheHelper::Cache _materials;
  int32_t loadModel = 0;
  int32_t reloadModel = 0;
  bool _isDispose = false;
  bool _isLoad = false;
  bool _isReLoad = false;
  engine::Handle<engine::Animator> _animator;
  std::vector<engine::Handle<engine::Renderer>> _renders;
  bool _visible = false;
  int64_t _lookAtId = 0;
};
