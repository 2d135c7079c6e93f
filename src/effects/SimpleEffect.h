#pragma once
// SimpleEffect: the component on an effect's holder object. It runs one effect from start to
// end: loads the effect object from the pools (or uses an empty object), scales it by the
// actor's factor and places it by the bind type, starts the effect's clock and the camera
// shake, plays the sound, recolours the particles, turns the holder by a random yaw, rotates the
// object, and reports the start and, when the clock runs out, the end.
//
// The effect object comes from a pool and always goes back to it: Dispose detaches it and hands
// it back before the holder goes, and an object that arrives after Dispose is handed back at
// once. When the holder is destroyed from outside (its actor destroyed, a scene change), the
// effect still reports its end to the manager; the object then dies with the tree, and the pool
// refuses it rather than parking a dead entry. A looping effect sound plays on its own source,
// apart from the background music, and stops with the effect.
//
// Holders are pooled (EffectFactory): Dispose parks the holder instead of destroying it, and a
// holder taken again starts a new run (resetRun). Everything that may answer late (the pools'
// load answer, the countdowns) carries the run it was made for and is dropped once that run
// has ended, so a reused holder never sees its previous effect's answers.
//
// Line, path, pick-up and revolution effects derive from it and replace single steps.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Delegate.h"
#include "effects/EffectData.h"
#include "effects/EffectTransform.h"
#include "effects/IEffectActor.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"

// A caster or target as an effect keeps it: owned by the effect (an EffectTransform, shared or
// held in place), or an engine component (a table piece) watched through its life token, absent
// once it is destroyed.
class EffectActorRef {
 public:
  EffectActorRef() = default;
  EffectActorRef(std::nullptr_t) {}  // NOLINT: no actor
  explicit EffectActorRef(std::shared_ptr<IEffectActor> owned) : owned_(std::move(owned)), ptr_(owned_.get()) {}
  EffectActorRef(IEffectActor* actor, engine::LifeToken life) : ptr_(actor), life_(std::move(life)), watched_(true) {}
  // A bare transform as the actor, held in place (no allocation).
  static EffectActorRef OfTransform(engine::Transform* transform) {
    EffectActorRef r;
    r.bare_.emplace(transform);
    r.ptr_ = &*r.bare_;
    return r;
  }
  EffectActorRef(const EffectActorRef& o)
      : owned_(o.owned_), ptr_(o.ptr_), life_(o.life_), watched_(o.watched_), bare_(o.bare_) {
    if (bare_) ptr_ = &*bare_;
  }
  EffectActorRef& operator=(const EffectActorRef& o) {
    if (this == &o) return *this;
    owned_ = o.owned_;
    ptr_ = o.ptr_;
    life_ = o.life_;
    watched_ = o.watched_;
    bare_ = o.bare_;
    if (bare_) ptr_ = &*bare_;
    return *this;
  }

  IEffectActor* get() const {
    if (ptr_ == nullptr) return nullptr;
    if (watched_ && life_.gone()) return nullptr;
    return ptr_;
  }
  IEffectActor* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::shared_ptr<IEffectActor> owned_;
  IEffectActor* ptr_ = nullptr;
  engine::LifeToken life_;
  bool watched_ = false;
  std::optional<EffectTransform> bare_;
};

class SimpleEffect : public engine::Behaviour {
 public:
  static constexpr const char* kSpawnError = "SimpleEffect onRoleSpawned-----Error-----------   ";

  EffectPlayComplete OnPlayComplete;
  OnEffectComplete OnComplete;
  OnEffectBegin onBegin;
  bool isCG = false;
  int32_t id = 0;
  int32_t audioGuid = -1;

  virtual void Initilize(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                         const engine::Vector3& initPosition, float scaler);
  virtual void Initilize(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition, float scaler);
  void Initilize(std::shared_ptr<EffectData> data, float scaler);
  // Starts the effect (loadEffect).
  virtual void Execute();
  // Writes the change into the record and applies it again.
  virtual void ChangeColor(const engine::Color& color);
  virtual void ChangeRotate(const engine::Vector3& euler);
  // The pools' answer: only `obj` decides.
  virtual void onRoleSpawned(const std::string& url, bool ok, engine::GameObject* obj);
  // The pools' answer to the load of run `run`: an answer to an ended run hands the object back.
  void onRunSpawned(uint32_t run, const std::string& url, bool ok, engine::GameObject* obj);
  virtual void setRandomForward();
  virtual void setEffectColor();
  virtual void setEffectRotate();
  virtual void attachSelf();
  virtual void setPosition();
  virtual void scaleObject();
  virtual void playEffect();
  virtual void playAudio();
  // Ends the effect: marks it disposed, clears the end report, gives the effect object back to
  // its pool, ends its countdowns, withdraws a pending load, stops its sound, lowers the show
  // counter of a show effect and parks the holder for reuse (a holder the factory did not make
  // is destroyed at the end of the frame).
  virtual void Dispose();
  virtual bool getIsDestroy() { return isDestroy; }

  // The holder's run: it grows each time the factory hands the holder out again.
  uint32_t run() const { return _run; }
  // Disposed in an earlier frame: the effect reads as gone, as a destroyed holder would.
  bool ended() const;
  // Back to the state of a fresh holder, for the next run (the factory calls it).
  virtual void resetRun();
  // The factory's pool kind of the holder; -1 for a holder the factory did not make.
  int32_t holderKind() const { return _holderKind; }
  void holderKind(int32_t kind) { _holderKind = kind; }

  void loadEffect();
  void shakeHandler();
  void setWorldPosition();
  void bindBone(engine::GameObject* tree);
  void setUIEffect();
  void resetScaler();
  void clearDelayID();
  // The layer on `obj` and every descendant at every depth.
  static void SetLayerRecursively(engine::GameObject* obj, int32_t layer);

  void Update() override;
  void OnDestroy() override;

  // What the effect holds, for the scripts' reflection and for tests.
  engine::GameObject* effectObject() const { return _effectGameObj.get(); }
  const std::shared_ptr<EffectData>& config() const { return _config; }
  IEffectActor* caster() const { return _caster.get(); }
  IEffectActor* target() const { return _target.get(); }
  float scaler() const { return _scaler; }
  const engine::Vector3& initPosition() const { return _initPosition; }
  const std::vector<int32_t>& delayIDs() const { return _delayIDS; }
  bool finished() const { return isFinish; }
  // OnPlayComplete(id, go), then the end report (with isFinish set) when it is set.
  void reportEnd(engine::GameObject* go);

 protected:
  // Takes an arriving object as the effect object; false when the arrival is over already: the
  // effect was disposed (the object goes back to its pool) or the load failed (reported).
  bool acceptArrival(const std::string& url, engine::GameObject* obj);
  // The play-complete and end reports with no object, then the load-failure log line.
  void reportSpawnFailure(const std::string& url);
  // Remembers a countdown that calls `fire` on this effect while it lives and its run goes on.
  int32_t countDown(double seconds, void (*fire)(SimpleEffect&, int32_t));
  // Hands an object back to its pool (the holder's tree must not take it along).
  static void giveBack(engine::GameObject* obj);

  float _scaler = 1.0f;
  EffectActorRef _target;
  EffectActorRef _caster;
  engine::Vector3 _initPosition{0.0f, 0.0f, 0.0f};
  std::shared_ptr<EffectData> _config;
  engine::Handle<engine::GameObject> _effectGameObj;
  std::vector<int32_t> _delayIDS;
  bool isFinish = false;
  bool isDestroy = false;
  bool _playCompleted = false;  // OnPlayComplete has been called (or was due with none set)
  bool _particlesGathered = false;
  std::vector<engine::Handle<engine::ParticleSystem>> _particleList;
  std::vector<engine::Handle<engine::ParticleSystem>> _scaleParticleList;
  std::vector<engine::Handle<engine::MeshRenderer>> _scaleMeshRenderList;
  std::vector<engine::Handle<engine::SkinnedMeshRenderer>> _scaleSkinnedMeshRenderList;
  // The scale factor applied to the lists above, kept so that resetScaler divides exactly it.
  float _appliedScale = 1.0f;

 private:
  void shakeOnce();
  void runShake();
  void fireTimer(int32_t timerId);
  void withdrawLoad();

  // What each countdown of _delayIDS calls, in the same order.
  std::vector<void (*)(SimpleEffect&, int32_t)> _delayFires;
  // The one timer handler of this holder, made on its first countdown and shared by all.
  kiv::Delegate<void(int32_t)> _timerHandler;
  uint32_t _run = 0;
  int32_t _disposedFrame = -1;
  int32_t _holderKind = -1;
  bool _loading = false;      // a pool load is on its way
  bool _emptyObject = false;  // the effect object is the factory's empty object
};
ENGINE_COMPONENT(SimpleEffect)
