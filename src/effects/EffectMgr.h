#pragma once
// EffectMgr: the registry of running scene and skill effects, keyed by their record's uniqueID,
// under the root object "_rootEffectObject". Created on first use (not once quit has begun).
//
// An effect is registered from its start until its end report, a removal, or its replacement by
// a new effect with the same uniqueID. Entries whose holder has gone (an effect destroyed with
// its actor, a pick-up that ended itself) read as absent: Remove, the colour and rotation
// changes and a replacement skip them. So do entries whose effect was disposed in an earlier
// frame or whose holder went back to the factory's pool and serves another run now. The show
// counter outlives the manager and never goes below 0. Registry entries reuse their storage,
// so a steady stream of effects allocates nothing here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "effects/EffectData.h"
#include "effects/SimpleEffect.h"
#include "platform/engine/Handle.h"

class EffectMgr {
 public:
  static constexpr const char* kRootName = "_rootEffectObject";

  // Effects on show (showType 1) loading or alive; never below 0.
  static inline int32_t _showEffectCount = 0;

  // The manager, created on first use; null once quit has begun and the manager is gone.
  static EffectMgr* Instance();
  static void Initilize();
  // The manager, or null; never creates one.
  static EffectMgr* Current() { return _instance.get(); }
  // Disposes every running effect (one that throws does not stop the others), clears the
  // registry, destroys the root object and forgets the manager; nothing when there is none.
  static void Release();

  // Starts an effect from `caster` to `target` (either may be absent).
  static void createSkillEffect(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                                bool isCG, const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                OnEffectBegin onBegin);
  // Starts an effect whose caster and target are the same actor.
  static void createTransEffect(std::shared_ptr<EffectData> data, EffectActorRef target,
                                const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                OnEffectBegin onBegin);
  // Starts an effect without actors, begin callback or cut-scene flag, with factor 1.
  static void createEffect(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition,
                           EffectPlayComplete onComplete);
  static void Remove(int32_t id);
  static void ChangeEffectColor(int32_t id, const engine::Color& color);
  static void ChangeEffectRotate(int32_t id, const engine::Vector3& euler);
  static int32_t GetShowEffectCount() { return _showEffectCount; }
  static void AddShowEffectNum(int32_t num);
  // The registered effect, or null.
  static SimpleEffect* GetEffect(int32_t id);
  // Running effects registered now (entries whose holder has gone are not counted).
  static int32_t EffectCount();

  // The scale factor a bind type hands to its effect: 1 for world, UI and transform placements,
  // for an absent actor and for values outside 1..12.
  static float ScaleFactor(int32_t bindtype, IEffectActor* caster, IEffectActor* target);

  void spawnSkillEffect(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target, bool isCG,
                        const engine::Vector3& initPosition, EffectPlayComplete onComplete, OnEffectBegin onBegin);
  void spawnEffect(std::shared_ptr<EffectData> data, const engine::Vector3& initPosition,
                   EffectPlayComplete onComplete);
  // The effects' own end report: forgets the effect.
  void onEffectComplete(int32_t id, engine::GameObject* go);
  void Dispose();

 private:
  EffectMgr();
  // The live effect of an entry; null (and the entry dropped) when its holder has gone.
  SimpleEffect* live(int32_t id);
  void add(SimpleEffect* effect, int32_t id);

  // One registration: the effect and the run of its holder it was registered for.
  struct Entry {
    engine::Handle<SimpleEffect> effect;
    uint32_t run = 0;
    // The effect while this registration's run goes on, else null.
    SimpleEffect* get() const;
  };
  using Map = std::unordered_map<int32_t, Entry>;
  void forget(Map::iterator it);
  void put(int32_t id, SimpleEffect* effect);

  static inline std::unique_ptr<EffectMgr> _instance;
  Map _effects;
  std::vector<Map::node_type> _spareNodes;  // entries forgotten, kept for the next ones
};
