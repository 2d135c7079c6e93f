/*
 * Keeps the live scenes and objects, and runs the hooks of their components. A behaviour enabled
 * for the first time waits in pendingStart_ until RunStarts calls Start, and only then joins the
 * per-hook lists that Dispatch walks. Hooks may change nearly anything, so loops work on copies or
 * fixed lengths, list entries are nulled rather than erased, and state is read again after a hook.
 * Destroyed objects move to a graveyard and stay readable until FreeGraveyard. Scene loads and
 * destructions are queued first and carried out by their own Run methods.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <exception>

#include "platform/engine/Debug.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/Scratch.h"
#include "platform/engine/TaskScheduler.h"
#include "platform/engine/Transform.h"

namespace engine {

// Call this only from inside a catch block: the bare throw raises the current exception again to
// find its type, and with none in flight it would terminate the process.
void LogHookException() {
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogException(std::string_view("unknown exception"));
  }
}

namespace {
// The object's live components, copied (hooks may change the list while it is walked) into a
// reused buffer.
class Snapshot {
 public:
  // A destroyed object gives an empty list. The copied pointers may be destroyed during the walk,
  // so the loops test destroyed() again before using one.
  explicit Snapshot(const GameObject* go) {
    if (go->destroyed()) return;
    for (int32_t i = 0; Component* c = go->componentSlot(i); ++i) {
      if (!c->destroyed()) list_.v.push_back(c);
    }
  }
  auto begin() const { return list_.v.begin(); }
  auto end() const { return list_.v.end(); }

 private:
  detail::Scratch<Component*> list_;
};
Behaviour* AsBehaviour(Component* c) { return c->isBehaviour() ? static_cast<Behaviour*>(c) : nullptr; }
}  // namespace

World& World::Get() {
  static World* world = new World();  // lives for the whole process; Reset empties it
  return *world;
}

World::World() = default;

// ---------------------------------------------------------------- scenes

Scene* World::NewScene(std::string name) {
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::move(name);
  scene->handle_ = nextSceneHandle_++;
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  return raw;
}

// Made on demand, so after Reset has cleared active_ the next caller gets a new scene instead of
// null.
Scene* World::activeScene() {
  if (active_ == nullptr) {
    active_ = NewScene("Untitled");
    active_->buildIndex_ = 0;
  }
  return active_;
}

Scene* World::persistentScene() {
  if (persistent_ == nullptr) {
    persistent_ = NewScene("DontDestroyOnLoad");
    persistent_->buildIndex_ = -1;
  }
  return persistent_;
}

// An index outside 0 to size appends: with 3 roots, 1 inserts before the second, while -1 and 7
// both add at the end.
void World::AddRoot(GameObject* go, Scene* scene, int32_t index) {
  go->scene_ = scene;
  go->persistent_ = scene == persistent_;
  auto& roots = scene->roots_;
  if (index < 0 || index > static_cast<int32_t>(roots.size())) {
    roots.push_back(go);
  } else {
    roots.insert(roots.begin() + index, go);
  }
}

void World::RemoveRoot(GameObject* go) {
  if (go->scene_ == nullptr) return;
  auto& roots = go->scene_->roots_;
  auto it = std::find(roots.begin(), roots.end(), go);
  if (it != roots.end()) roots.erase(it);
  go->scene_ = nullptr;
}

void World::UnloadSceneObjects(bool /*includeLoadedScenes*/) {
  for (auto& scene : scenes_) {
    if (scene.get() == persistent_) continue;
    // Copied because destroying a root takes it out of scene->roots_. A root that an earlier
    // root's hook destroyed is still in the copy, and DestroyNow skips it.
    std::vector<GameObject*> roots = scene->roots_;
    for (GameObject* go : roots) DestroyNow(go);
  }
}

// The operation may be null, but otherwise has to be a ManualAsyncOperation, since RunSceneLoads
// completes it through an unchecked static_cast.
void World::QueueSceneLoad(std::string name, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op) {
  sceneLoads_.push_back({std::move(name), mode, std::move(op)});
}

// ---------------------------------------------------------------- objects

GameObject* World::NewGameObject(std::string name, Scene* scene) {
  auto go = std::make_unique<GameObject>(GameObject::Key{}, std::move(name));
  GameObject* raw = go.get();
  raw->worldIndex_ = static_cast<int32_t>(objects_.size());
  objects_.push_back(std::move(go));
  auto t = std::make_unique<Transform>();
  t->gameObject_ = raw;
  t->BindType(&detail::TypeOf<Transform>());
  raw->transform_ = t.get();
  // The transform has to be component 0: ReplaceTransform swaps that slot and Clone starts its
  // component loop at 1.
  raw->components_.push_back(std::move(t));
  // With a null scene the object is in no root list. Clone relies on this and links the copy to a
  // parent or scene later.
  if (scene != nullptr) {
    AddRoot(raw, scene);
    raw->activeInHierarchy_ = raw->activeSelf_;
  }
  return raw;
}

Component* World::Attach(GameObject* go, std::unique_ptr<Component> component, const ComponentType* type) {
  if (!IsAlive(go) || go->dying_ || component == nullptr) return nullptr;
  Component* c = component.get();
  c->gameObject_ = go;
  c->BindType(type);
  detail::StructureChanged();
  Behaviour* b = AsBehaviour(c);
  // With no type the behaviour gets all four hook bits, so it is dispatched even for hooks it does
  // not override.
  if (b != nullptr)
    b->hooks_ = type != nullptr ? type->hooks : (kHookUpdate | kHookLateUpdate | kHookFixedUpdate | kHookOnGUI);
  go->components_.push_back(std::move(component));
  // Awake and OnEnable run before Attach returns, while Start waits for RunStarts. On an inactive
  // object neither runs now; RefreshActive calls them when the object turns active.
  if (b != nullptr && go->activeInHierarchy_) {
    b->awoken_ = true;
    CallHook([b] { b->Awake(); });
    // Awake may have destroyed b, switched the object off, or already reached Enable through
    // SetEnabled, so each condition is read afresh.
    if (!b->destroyed() && go->activeInHierarchy_ && b->enabled_ && !b->enabledCalled_) Enable(b);
  }
  return c;
}

Transform* World::ReplaceTransform(GameObject* go, std::unique_ptr<Transform> t, const ComponentType* type) {
  if (!IsAlive(go) || go->dying_ || t == nullptr) return nullptr;
  Transform* old = go->transform_;
  Transform* nt = t.get();
  nt->gameObject_ = go;
  nt->BindType(type);
  detail::StructureChanged();
  nt->localPosition_ = old->localPosition_;
  nt->localRotation_ = old->localRotation_;
  nt->localScale_ = old->localScale_;
  nt->hasChanged_ = true;
  nt->parent_ = old->parent_;
  nt->children_ = std::move(old->children_);
  old->children_.clear();
  // Children and parent both hold raw pointers to the old transform, so both directions are
  // rewired. The parent's entry is overwritten in place, which keeps the sibling order.
  for (Transform* c : nt->children_) c->parent_ = nt;
  if (nt->parent_ != nullptr) {
    for (Transform*& sibling : nt->parent_->children_) {
      if (sibling == old) sibling = nt;
    }
  }
  old->parent_ = nullptr;
  // The new transform answers for the old one's life and id; the old one reads as destroyed.
  std::swap(nt->life_, old->life_);
  std::swap(nt->id_, old->id_);
  // Each token must name its new holder after the swap: the token that was old's now leads to nt,
  // while the one nt came with goes to old and is marked dead.
  nt->life_->self = nt;
  old->life_->self = old;
  old->life_->alive = false;
  nt->destroyed_ = !nt->life_->alive;
  old->destroyed_ = true;
  nt->MarkDirty();
  go->transform_ = nt;
  // The old transform has to leave slot 0 before the new one is assigned, or the assignment would
  // delete it while raw pointers to it may still be in use.
  go->retired_.push_back(std::move(go->components_[0]));
  go->components_[0] = std::move(t);
  CallHook([nt] { nt->OnTransformParentChanged(true); });
  return nt;
}

void World::SetActive(GameObject* go, bool value) {
  if (!IsAlive(go) || go->activeSelf_ == value) return;
  go->activeSelf_ = value;
  RefreshActive(go);
}

// Depth-first over the tree, parents before children, without recursion: trees may be as deep
// as data makes them. A child is visited only while it is still under the parent it was found
// under (a hook may have moved it).
void World::RefreshActive(GameObject* top) {
  struct Visit {
    GameObject* go;
    Transform* under;  // the parent it was found under; null for the top
  };
  detail::Scratch<Visit> scratch;
  std::vector<Visit>& stack = scratch.v;
  stack.push_back({top, nullptr});
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    GameObject* go = v.go;
    if (v.under != nullptr && (!IsAlive(go->transform_) || go->transform_->parent_ != v.under)) continue;
    if (!IsAlive(go)) continue;
    Transform* parent = go->transform_->parent_;
    bool parentActive = parent == nullptr || parent->gameObject_->activeInHierarchy_;
    bool now = go->activeSelf_ && parentActive && !go->dying_;
    // Children depend on this object only through activeInHierarchy_, so if that does not change,
    // nothing below it can change either and the descent ends here.
    if (now == go->activeInHierarchy_) continue;
    go->activeInHierarchy_ = now;
    detail::StructureChanged();
    bool turnedOff = false;
    if (now) {
      for (Component* c : Snapshot(go)) {
        if (!go->activeInHierarchy_) {  // a hook turned it off again
          turnedOff = true;
          break;
        }
        Behaviour* b = AsBehaviour(c);
        if (b == nullptr || b->destroyed() || b->gameObject_ != go) continue;
        if (!b->awoken_) {
          b->awoken_ = true;
          CallHook([b] { b->Awake(); });
        }
        if (!b->destroyed() && go->activeInHierarchy_ && b->enabled_ && !b->enabledCalled_) Enable(b);
      }
    } else {
      for (Component* c : Snapshot(go)) {
        Behaviour* b = AsBehaviour(c);
        if (b == nullptr || b->destroyed()) continue;
        if (b->enabledCalled_) Disable(b);
        // This stands outside the enabledCalled_ test, so turning an object off also ends the
        // tasks of components that were already disabled. SetEnabled alone leaves tasks running.
        detail::TaskScheduler::Get().StopAll(b);
      }
    }
    // The nested call that switched the object off has already run the OnDisable hooks, and the
    // children were never turned on. If the last component's hook did it, the flag stays false;
    // the children are then pushed but found unchanged.
    if (turnedOff) continue;
    const std::vector<Transform*>& children = go->transform_->children_;
    // Pushed in reverse because the stack pops from the back, so the first sibling is visited
    // first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (IsAlive(*it)) stack.push_back({(*it)->gameObject_, go->transform_});
    }
  }
}

// enabled_ is the requested state; enabledCalled_ tells whether an OnEnable still awaits its
// OnDisable. On an inactive object, or before Awake, only the request is stored, and the later
// activation acts on it.
void World::SetEnabled(Behaviour* b, bool value) {
  if (!IsAlive(b) || b->enabled_ == value) return;
  b->enabled_ = value;
  detail::StructureChanged();
  GameObject* go = b->gameObject_;
  if (go == nullptr || !go->activeInHierarchy_ || !b->awoken_) return;
  if (value && !b->enabledCalled_) Enable(b);
  if (!value && b->enabledCalled_) Disable(b);
}

// The flag is set before the hook, so an OnEnable that disables its own component gets a proper
// Disable. startQueued_ keeps a behaviour that is toggled several times before its Start from
// being queued twice.
void World::Enable(Behaviour* b) {
  b->enabledCalled_ = true;
  if (b->started_) {
    Register(b);
  } else if (!b->startQueued_) {
    b->startQueued_ = true;
    pendingStart_.push_back(b);
  }
  CallHook([b] { b->OnEnable(); });
}

// The flag and the list entries are gone before the hook runs, so if OnDisable enables the
// component again, that later state stands.
void World::Disable(Behaviour* b) {
  b->enabledCalled_ = false;
  Unregister(b);
  CallHook([b] { b->OnDisable(); });
}

// Bit k of hooks_ selects lists_[k], and slot_[k] holds the index there, or -1 when absent, so a
// second call adds nothing. Bits 0101 put the behaviour on lists 0 and 2.
void World::Register(Behaviour* b) {
  for (int k = 0; k < 4; ++k) {
    if ((b->hooks_ & (1u << k)) != 0 && b->slot_[k] < 0) {
      b->slot_[k] = static_cast<int32_t>(lists_[k].size());
      lists_[k].push_back(b);
    }
  }
}

// The entry is nulled instead of erased, so the slots of other behaviours stay right and a walk in
// progress neither skips nor repeats one. holes_ counts the nulls for Compact.
void World::Unregister(Behaviour* b) {
  for (int k = 0; k < 4; ++k) {
    if (b->slot_[k] >= 0) {
      lists_[k][b->slot_[k]] = nullptr;
      b->slot_[k] = -1;
      ++holes_[k];
    }
  }
}

// Does nothing while the list is being walked, since moving entries would upset the walk's index.
// Order is kept: [A, null, C] becomes [A, C], and C's slot goes from 2 to 1.
void World::Compact(HookList k) {
  if (holes_[k] == 0 || iterating_[k] != 0) return;
  auto& list = lists_[k];
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == nullptr) continue;
    list[i]->slot_[k] = static_cast<int32_t>(out);
    list[out++] = list[i];
  }
  list.resize(out);
  holes_[k] = 0;
}

void World::RunStarts() {
  if (pendingStart_.empty()) return;
  // The swap leaves pendingStart_ empty, so behaviours enabled by a Start hook gather there and
  // start at the next call, not in this batch.
  startBatch_.swap(pendingStart_);
  for (size_t i = 0; i < startBatch_.size(); ++i) {
    Behaviour* b = startBatch_[i];
    if (b == nullptr) continue;
    b->startQueued_ = false;
    // A behaviour disabled since it was queued drops out here without its Start. As startQueued_
    // is already cleared, the next Enable queues it again.
    if (b->destroyed() || !b->enabledCalled_ || b->started_) continue;
    b->started_ = true;
    CallHook([b] { b->Start(); });
    // Start may have switched the behaviour off. If it went off and on again, Enable has
    // registered it already and this call changes nothing.
    if (!b->destroyed() && b->enabledCalled_) Register(b);
  }
  startBatch_.clear();
}

namespace {
// Walks by index up to the length at the start: a hook may append and so reallocate the vector,
// and what it adds is first called at the next dispatch. One hook's exception is logged and the
// rest still run.
template <void (Behaviour::*Hook)()>
void RunList(std::vector<Behaviour*>& list) {
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (b == nullptr) continue;
    try {
      (b->*Hook)();
    } catch (...) {
      LogHookException();
    }
  }
}
}  // namespace

void World::Dispatch(HookList k) {
  Compact(k);
  // A counter rather than a flag, so that a nested dispatch of the same list does not allow
  // compaction while the outer walk is still going.
  ++iterating_[k];
  switch (k) {
    case kUpdate: RunList<&Behaviour::Update>(lists_[k]); break;
    case kLateUpdate: RunList<&Behaviour::LateUpdate>(lists_[k]); break;
    case kFixedUpdate: RunList<&Behaviour::FixedUpdate>(lists_[k]); break;
    case kOnGUI: RunList<&Behaviour::OnGUI>(lists_[k]); break;
  }
  --iterating_[k];
}

void World::RunFixedSteps() {
  auto& t = detail::Times();
  // Fixed steps catch up with game time, at most as many as fit in the longest frame.
  const double step = t.fixedDeltaTime;
  // Rounded to the nearest whole number, at least 1: a step of 0.02 with a longest frame of 0.1
  // gives 0.1 / 0.02 + 0.5 = 5.5, so 5 steps.
  const int maxSteps = std::max(1, static_cast<int>(t.maximumDeltaTime / step + 0.5));
  int steps = 0;
  // The small tolerance keeps rounding errors in the summed times from putting off a step that is
  // due in this frame.
  while (t.fixedTime + step <= t.time + 1e-6) {
    if (steps == maxSteps) {
      t.fixedTime = t.time;  // drop what cannot be caught up
      break;
    }
    t.fixedTime += step;
    t.inFixedTimeStep = true;
    // Behaviours join the fixed list only after Start, so running starts inside the loop lets one
    // enabled during a step take part in the next.
    RunStarts();
    Dispatch(kFixedUpdate);
    PhysicsScene::Get().RunTriggers();
    t.inFixedTimeStep = false;
    ++steps;
  }
}

void World::ForEachActiveBehaviour(void (*fn)(Behaviour*, bool), bool arg) {
  // Gathered first and called afterwards, because fn may create or destroy objects and so change
  // objects_ during the walk. An earlier call may also disable a gathered behaviour, hence the
  // second test.
  std::vector<Behaviour*> all;
  for (auto& go : objects_) {
    if (!go->activeInHierarchy_) continue;
    for (auto& c : go->components_) {
      Behaviour* b = AsBehaviour(c.get());
      if (b != nullptr && b->enabledCalled_) all.push_back(b);
    }
  }
  for (Behaviour* b : all) {
    if (!b->destroyed() && b->enabledCalled_) CallHook([&] { fn(b, arg); });
  }
}

// ---------------------------------------------------------------- destruction

void World::Destroy(Object* obj, double delay) {
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    // Only immediate requests are filtered for repeats. A delayed one may sit in the queue beside
    // others, and its life token lets RunDeferredDestruction drop it if the object goes first.
    if (delay <= 0.0) {
      if (go->destroyQueued_) return;
      go->destroyQueued_ = true;
    }
  }
  // Nothing is destroyed yet. The due time is in game time: at 10.0 with a delay of 2.5 the entry
  // falls due at 12.5.
  delayed_.push_back({obj, obj->lifeToken(), detail::Times().time + delay});
}

void World::RunDeferredDestruction() {
  if (delayed_.empty()) return;
  // Destruction hooks may queue more destructions, which the next round picks up. The bound stops
  // a chain in which every hook queues another; what is left waits for the next call.
  for (int round = 0; round < 64; ++round) {
    const double now = detail::Times().time + 1e-9;
    delayedBatch_.clear();
    size_t keep = 0;
    for (size_t i = 0; i < delayed_.size(); ++i) {
      Delayed& d = delayed_[i];
      if (!d.life.alive()) continue;
      if (d.at <= now) {
        delayedBatch_.push_back(std::move(d));
      } else {
        // Entries not yet due slide down over the removed ones and keep their order. The test
        // avoids moving an entry onto itself.
        if (keep != i) delayed_[keep] = std::move(d);
        ++keep;
      }
    }
    delayed_.resize(keep);
    if (delayedBatch_.empty()) break;
    for (Delayed& d : delayedBatch_) {
      // Tested again because an earlier entry of this batch may have taken this object with it, as
      // a parent does its children.
      if (d.life.alive()) DestroyNow(d.obj);
    }
  }
  delayedBatch_.clear();
}

void World::DestroyNow(Object* obj) {
  if (!IsAlive(obj)) return;
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    DestroyTree(go);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    DestroyComponent(c);
  } else {
    obj->MarkDestroyed();
  }
}

void World::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  // Parents before children, in sibling order, without recursion.
  detail::Scratch<GameObject*> scratch;
  std::vector<GameObject*>& stack = scratch.v;
  stack.push_back(go);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    out.push_back(g);
    const auto& children = g->transform_->children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back((*it)->gameObject_);
  }
}

void World::DestroyTree(GameObject* go) {
  if (go->dying_) return;
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  // The whole tree is marked before the first hook runs. From then on Attach refuses these
  // objects, RefreshActive cannot turn them on, and a nested DestroyTree on one of them returns at
  // once.
  for (GameObject* g : tree) g->dying_ = true;
  auto& tasks = detail::TaskScheduler::Get();
  for (GameObject* g : tree) {
    bool wasActive = g->activeInHierarchy_;
    for (Component* c : Snapshot(g)) {
      Behaviour* b = AsBehaviour(c);
      if (b == nullptr || b->destroyed()) continue;
      if (wasActive && b->enabledCalled_) Disable(b);
      tasks.StopAll(b);
    }
  }
  for (GameObject* g : tree) g->activeInHierarchy_ = false;
  detail::StructureChanged();
  for (GameObject* g : tree) {
    for (Component* c : Snapshot(g)) {
      Behaviour* b = AsBehaviour(c);
      if (b == nullptr || b->destroyed()) continue;
      // A hook in the first pass may have enabled this behaviour again while its object still
      // counted as active, so OnDisable is called here to stay paired before OnDestroy.
      if (b->enabledCalled_) Disable(b);
      // A behaviour that never got its Awake gets no OnDestroy either. The StopAll that follows
      // ends tasks the hook itself may have started.
      if (b->awoken_) CallHook([b] { b->OnDestroy(); });
      tasks.StopAll(b);
    }
  }
  for (GameObject* g : tree) Bury(g);
}

void World::Bury(GameObject* g) {
  Transform* t = g->transform_;
  if (t->parent_ != nullptr) {
    // A dying parent is being destroyed too, so its child list is left alone; only a surviving
    // parent has to drop its pointer.
    if (!t->parent_->gameObject_->dying_) {
      auto& siblings = t->parent_->children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
    }
  } else {
    RemoveRoot(g);
  }
  for (auto& c : g->components_) {
    if (Behaviour* b = AsBehaviour(c.get())) {
      Unregister(b);
      if (b->startQueued_) {
        // Nulled in both queues, not erased, since RunStarts may be walking startBatch_ by index
        // at this moment.
        std::replace(pendingStart_.begin(), pendingStart_.end(), b, static_cast<Behaviour*>(nullptr));
        std::replace(startBatch_.begin(), startBatch_.end(), b, static_cast<Behaviour*>(nullptr));
        b->startQueued_ = false;
      }
    }
    c->MarkDestroyed();
  }
  g->MarkDestroyed();
  detail::StructureChanged();
  int32_t index = g->worldIndex_;
  if (index >= 0 && index < static_cast<int32_t>(objects_.size()) && objects_[index].get() == g) {
    std::unique_ptr<GameObject> owned = std::move(objects_[index]);
    // The last object fills the gap, which avoids shifting the rest but does not keep the order:
    // with 5 objects, burying index 1 moves the one at 4 there and sets its worldIndex_ to 1.
    if (index != static_cast<int32_t>(objects_.size()) - 1) {
      objects_[index] = std::move(objects_.back());
      objects_[index]->worldIndex_ = index;
    }
    objects_.pop_back();
    g->worldIndex_ = -1;
    // Ownership is kept here because DestroyTree and hooks further up the call stack may still
    // hold raw pointers to g.
    graveyard_.push_back(std::move(owned));
  }
}

void World::DestroyComponent(Component* c) {
  GameObject* go = c->gameObject_;
  if (dynamic_cast<Transform*>(c) != nullptr) {
    Debug::LogError("Can't destroy Transform component of '" + (go ? go->name() : std::string()) +
                    "'. If you want to destroy the game object, please call 'Destroy' on the game object "
                    "instead. Destroying the transform component is not allowed.");
    return;
  }
  if (Behaviour* b = AsBehaviour(c)) {
    if (b->enabledCalled_) Disable(b);
    detail::TaskScheduler::Get().StopAll(b);
    // OnDisable may have destroyed b through a nested call that already did all the steps below.
    // Going on would run OnDestroy twice; the same test after OnDestroy guards the rest.
    if (b->destroyed()) return;
    if (b->awoken_) CallHook([b] { b->OnDestroy(); });
    if (b->destroyed()) return;
    detail::TaskScheduler::Get().StopAll(b);
    Unregister(b);
    if (b->startQueued_) {
      std::replace(pendingStart_.begin(), pendingStart_.end(), b, static_cast<Behaviour*>(nullptr));
      std::replace(startBatch_.begin(), startBatch_.end(), b, static_cast<Behaviour*>(nullptr));
      b->startQueued_ = false;
    }
  }
  c->MarkDestroyed();
  detail::StructureChanged();
  if (go == nullptr) return;
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      // Freeing the component here could delete it under one of its own hooks that is still on the
      // call stack.
      graveyard_.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
}

void World::FreeGraveyard() {
  // Freed objects may free more (a component's destructor dropping a handle is harmless).
  while (!graveyard_.empty()) {
    std::vector<std::unique_ptr<Object>> dead;
    // Emptying a local vector lets destructors add to graveyard_ without touching the one being
    // cleared; the outer loop then takes what they added.
    dead.swap(graveyard_);
    dead.clear();
  }
  deadScenes_.clear();
}

void World::DontDestroyOnLoad(Object* obj) {
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (go == nullptr) {
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject_;
  }
  if (go == nullptr) return;  // assets stay loaded anyway
  if (go->transform_->parent_ != nullptr) {
    Debug::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
    return;
  }
  if (go->persistent_) return;
  // The order matters: RemoveRoot works from scene_ and clears it, so after AddRoot it would take
  // the object out of its new scene.
  RemoveRoot(go);
  AddRoot(go, persistentScene());
}

// ---------------------------------------------------------------- instantiate

GameObject* World::Clone(const GameObject* original, Transform* parent, bool worldPositionStays) {
  // The subtree is copied with Awake and OnEnable held back, the root is placed, references are
  // remapped, and RefreshActive then runs those hooks. Remapping later would let Awake see
  // references that still lead into the original.
  if (original->dying_ || (parent != nullptr && parent->gameObject_->dying_)) return nullptr;
  CloneMap map;
  std::vector<Component*> copies;
  // Copies one object and its subtree, detached and inactive; hooks run once all is copied.
  auto copyNode = [&](const GameObject* src) -> GameObject* {
    GameObject* dst = NewGameObject(src->name(), nullptr);
    dst->tag_ = src->tag_;
    dst->layer_ = src->layer_;
    dst->activeSelf_ = src->activeSelf_;
    dst->isStatic_ = src->isStatic_;
    // Held false whatever the source's state, so the final RefreshActive sees a change and runs
    // the hooks.
    dst->activeInHierarchy_ = false;
    Transform* st = src->transform_;
    if (typeid(*st) != typeid(Transform)) {
      std::unique_ptr<Component> tc;
      try {
        tc = st->Clone();
      } catch (...) {
        LogHookException();
      }
      // If the derived transform's Clone threw or gave nothing, the copy keeps its plain Transform
      // and still gets the local pose below.
      if (auto* derived = dynamic_cast<Transform*>(tc.get())) {
        tc.release();
        ReplaceTransform(dst, std::unique_ptr<Transform>(derived), st->type_);
      }
    }
    Transform* dt = dst->transform_;
    dt->localPosition_ = st->localPosition_;
    dt->localRotation_ = st->localRotation_;
    dt->localScale_ = st->localScale_;
    map.Add(src, dst);
    map.Add(st, dt);
    for (size_t i = 1; i < src->components_.size(); ++i) {
      const Component* c = src->components_[i].get();
      if (c->destroyed()) continue;
      std::unique_ptr<Component> copy;
      try {
        copy = c->Clone();
      } catch (...) {
        LogHookException();
      }
      if (copy == nullptr) {
        Debug::LogWarning("Instantiate: component '" + c->typeName() + "' of '" + src->name() +
                          "' cannot be copied and was left out");
        continue;
      }
      copy->gameObject_ = dst;
      copy->BindType(c->type_);
      // Copies bypass Attach, so the hook bits it would have set are taken from the source.
      if (Behaviour* b = AsBehaviour(copy.get())) {
        b->hooks_ = static_cast<const Behaviour*>(c)->hooks_;
      }
      map.Add(c, copy.get());
      copies.push_back(copy.get());
      dst->components_.push_back(std::move(copy));
    }
    return dst;
  };
  // The tree is copied parents first without recursion (it may be as deep as data makes it);
  // each copied child is placed under its parent's copy once its own subtree is copied, in
  // sibling order, as a recursive copy would.
  struct Pending {
    const GameObject* src;
    GameObject* dst;
    size_t next = 0;  // the next child of src to copy
  };
  GameObject* root = copyNode(original);
  std::vector<Pending> stack{{original, root}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    const auto& kids = top.src->transform_->children_;
    while (top.next < kids.size() && kids[top.next]->destroyed()) ++top.next;
    if (top.next < kids.size()) {
      // The index moves on before the push, because push_back may reallocate the stack and leave
      // top dangling.
      const GameObject* childSrc = kids[top.next++]->gameObject_;
      GameObject* childCopy = copyNode(childSrc);
      stack.push_back({childSrc, childCopy});
      continue;
    }
    GameObject* done = top.dst;
    stack.pop_back();
    if (stack.empty()) break;
    Transform* dt = stack.back().dst->transform_;
    Transform* ct = done->transform_;
    ct->parent_ = dt;
    dt->children_.push_back(ct);
    if (typeid(*ct) != typeid(Transform)) CallHook([ct] { ct->OnTransformParentChanged(false); });
  }
  root->name_ = original->name() + "(Clone)";
  Transform* rt = root->transform_;
  detail::StructureChanged();
  if (parent != nullptr) {
    rt->parent_ = parent;
    parent->children_.push_back(rt);
    rt->MarkDirty();
    // Otherwise the local pose is kept. With unrotated, unscaled parents, an original at local x 1
    // under x 5, cloned under x 10, lands at world x 11; with worldPositionStays it lands at 6.
    if (worldPositionStays) {
      rt->position(original->transform_->position());
      rt->rotation(original->transform_->rotation());
    }
  } else {
    // A root's local pose is its world pose, so the original's world position and rotation are
    // taken. The scale stays the original's local one.
    rt->localPosition_ = original->transform_->position();
    rt->localRotation_ = original->transform_->rotation();
    AddRoot(root, activeScene());
    rt->MarkDirty();
  }
  if (!rt->destroyed()) CallHook([rt, worldPositionStays] { rt->OnTransformParentChanged(worldPositionStays); });
  for (Component* c : copies) {
    if (!c->destroyed()) CallHook([&] { c->RemapReferences(map); });
  }
  RefreshActive(root);
  return root;
}

// ---------------------------------------------------------------- scene loads

void World::RunSceneLoads() {
  if (sceneLoads_.empty()) return;
  std::vector<SceneLoad> loads;
  // Loads queued by hooks during this run go to the emptied sceneLoads_ and wait for the next
  // call.
  loads.swap(sceneLoads_);
  for (SceneLoad& load : loads) {
    Scene* previous = activeScene();
    Scene* scene = NewScene(load.name);
    // Made active before the sources run, so that whatever they place through activeScene() lands
    // in the new scene.
    active_ = scene;
    bool accepted = false;
    for (auto& source : detail::SceneSources()) {
      if (!source.second) continue;
      bool ok = false;
      CallHook([&] { ok = source.second(load.name, *scene); });
      if (ok) {
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      // A refused load is undone: the previous scene is active again and the objects made so far
      // are destroyed. Its operation still completes, so a waiting task is not left hanging.
      active_ = previous;
      for (GameObject* go : std::vector<GameObject*>(scene->roots_)) DestroyNow(go);
      auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == scene; });
      if (it != scenes_.end()) {
        // Moved rather than freed, since scene is still written to below and destroyed objects may
        // point to it until FreeGraveyard.
        deadScenes_.push_back(std::move(*it));
        scenes_.erase(it);
      }
      scene->loaded_ = false;
      Debug::LogError("Scene '" + load.name +
                      "' couldn't be loaded because it has not been added to the build settings or the "
                      "AssetBundle has not been loaded.");
      if (load.op) static_cast<ManualAsyncOperation*>(load.op.get())->Complete();
      continue;
    }
    if (load.mode == LoadSceneMode::Single) {
      for (auto it = scenes_.begin(); it != scenes_.end();) {
        Scene* s = it->get();
        if (s == scene || s == persistent_) {
          ++it;
          continue;
        }
        for (GameObject* go : std::vector<GameObject*>(s->roots_)) DestroyNow(go);
        s->loaded_ = false;
        deadScenes_.push_back(std::move(*it));
        it = scenes_.erase(it);
      }
      detail::Times().levelLoadTime = detail::Times().time;
    } else {
      active_ = previous;
    }
    SceneManager::NotifySceneLoaded(scene, load.mode);
    // Completed after the notification, so the listeners have been told by the time the operation
    // counts as done.
    if (load.op) static_cast<ManualAsyncOperation*>(load.op.get())->Complete();
  }
}

// ---------------------------------------------------------------- reset

void World::Reset() {
  // Destruction hooks may create new objects, so the sweep is repeated, but at most 8 times.
  for (int round = 0; round < 8 && !objects_.empty(); ++round) {
    std::vector<GameObject*> roots;
    for (auto& scene : scenes_) {
      for (GameObject* go : scene->roots_) roots.push_back(go);
    }
    for (GameObject* go : roots) DestroyNow(go);
    // Objects made during destruction hooks and never attached anywhere.
    std::vector<GameObject*> stray;
    for (auto& go : objects_) {
      if (go->transform_->parent_ == nullptr) stray.push_back(go.get());
    }
    for (GameObject* go : stray) DestroyNow(go);
  }
  // Anything still left (made by endless destruction hooks) goes without hooks.
  while (!objects_.empty()) {
    GameObject* g = objects_.back().get();
    // With its links cut, Bury treats the object as a root and does not reach into a parent that
    // may be gone.
    g->transform_->parent_ = nullptr;
    g->transform_->children_.clear();
    Bury(g);
  }
  detail::TaskScheduler::Get().Reset();
  FreeGraveyard();
  for (auto& list : lists_) list.clear();
  for (int& h : holes_) h = 0;
  pendingStart_.clear();
  startBatch_.clear();
  delayed_.clear();
  delayedBatch_.clear();
  sceneLoads_.clear();
  scenes_.clear();
  deadScenes_.clear();
  // Both pointed into scenes_, which has just been freed; null makes the getters create new
  // scenes.
  active_ = nullptr;
  persistent_ = nullptr;
}

}  // namespace engine
