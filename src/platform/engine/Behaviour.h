#pragma once
// Behaviour: a component with `enabled`, the engine's hooks and per-frame tasks.
//
// Hook order, as game code expects:
// - Awake and then OnEnable when the component is added to an active object (or when its
//   object first becomes active), Start before its first Update (also before FixedUpdate);
// - Update, LateUpdate, FixedUpdate and OnGUI each frame while active and enabled;
// - OnDisable when disabled or deactivated; OnDisable and then OnDestroy when destroyed,
//   children included.
// Only types that override Update (LateUpdate, FixedUpdate, OnGUI) are visited for it, so
// declare the overrides public: an override the engine cannot see is still called, just not
// skipped when absent.
//
// OnTriggerEnter and OnTriggerExit reach every behaviour of both objects of a trigger pair, the
// disabled ones too (so a behaviour can switch itself on in response), after the fixed step in
// which the pair began or ended (PhysicsScene.h).
//
// A hook that throws is logged as an exception and the engine goes on with the next hook.
#include <cstdint>
#include <type_traits>

#include "platform/engine/Component.h"
#include "platform/engine/Task.h"

namespace engine {

class Collider;
class RenderTexture;

class Behaviour : public Component {
 public:
  Behaviour();
  Behaviour(const Behaviour& other);  // copies `enabled`; the copy runs no tasks
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void enabled(bool value);
  // Enabled, and its game object active in the hierarchy.
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnGUI() {}
  // `other` is the collider on the far side of the pair.
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  // Render hooks, called by the cameras that render this object's layer or carry it.
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}
  virtual void OnRenderImage(RenderTexture* /*source*/, RenderTexture* /*destination*/) {}

  // Starts a per-frame task on this component: it runs at once up to its first wait. It ends
  // when it returns, when StopCoroutine names it, or when this object is deactivated or
  // destroyed. On an inactive object nothing starts (an error is logged) and the result is empty.
  Coroutine StartCoroutine(Task task);
  void StopCoroutine(Coroutine coroutine);
  void StopAllCoroutines();
  // Number of tasks running on this component.
  int32_t runningCoroutines() const;

  bool isBehaviour() const override { return true; }

  // Internal: which of Update/LateUpdate/FixedUpdate/OnGUI the type overrides (HookBits).
  uint32_t hookMask() const { return hooks_; }

 private:
  friend class World;
  friend class GameObject;
  friend struct detail::TaskRecord;
  friend class detail::TaskScheduler;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool startQueued_ = false;
  uint32_t hooks_ = 0;
  int32_t slot_[4] = {-1, -1, -1, -1};   // index in each per-hook list of the world
  detail::TaskRecord* tasks_ = nullptr;  // running tasks hosted here (intrusive list)
};

using MonoBehaviour = Behaviour;

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookOnGUI = 1u << 3,
  // Image effects: cameras hand their image only to behaviours that override OnRenderImage.
  kHookOnRenderImage = 1u << 4,
};

namespace detail {
// True when T declares (or inherits from a class between it and Behaviour) the hook. An
// override the check cannot see (a private one) counts as present.
#define ENGINE_DETAIL_OVERRIDES(Hook)                                         \
  template <class T>                                                          \
  constexpr bool Overrides##Hook() {                                          \
    if constexpr (requires { &T::Hook; })                                     \
      return !std::is_same_v<decltype(&T::Hook), decltype(&Behaviour::Hook)>; \
    else                                                                      \
      return true;                                                            \
  }
ENGINE_DETAIL_OVERRIDES(Update)
ENGINE_DETAIL_OVERRIDES(LateUpdate)
ENGINE_DETAIL_OVERRIDES(FixedUpdate)
ENGINE_DETAIL_OVERRIDES(OnGUI)
ENGINE_DETAIL_OVERRIDES(OnRenderImage)
#undef ENGINE_DETAIL_OVERRIDES

template <class T>
constexpr uint32_t HookMaskOf() {
  if constexpr (std::is_base_of_v<Behaviour, T>) {
    return (OverridesUpdate<T>() ? kHookUpdate : 0u) | (OverridesLateUpdate<T>() ? kHookLateUpdate : 0u) |
           (OverridesFixedUpdate<T>() ? kHookFixedUpdate : 0u) | (OverridesOnGUI<T>() ? kHookOnGUI : 0u) |
           (OverridesOnRenderImage<T>() ? kHookOnRenderImage : 0u);
  } else {
    return 0u;
  }
}
}  // namespace detail

}  // namespace engine
