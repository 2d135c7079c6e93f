// The trigger pass of the physics scene (PhysicsScene.h).
#include <algorithm>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics.h"
#include "platform/engine/PhysicsScene.h"
#include "platform/engine/World.h"

namespace engine {
namespace {

bool Live(const Collider* c) {
  if (c->destroyed() || !c->enabled()) return false;
  const GameObject* go = c->gameObject();
  return go != nullptr && go->activeInHierarchy();
}

void Tell(GameObject* go, Collider* other, bool enter) {
  if (go == nullptr || go->destroyed() || !go->activeInHierarchy()) return;
  // By slot, copying nothing; a handler may add components, which the walk then reaches too.
  for (int32_t i = 0; Component* comp = go->componentSlot(i); ++i) {
    if (!comp->isBehaviour() || comp->destroyed()) continue;
    auto* b = static_cast<Behaviour*>(comp);
    CallHook([&] {
      if (enter) {
        b->OnTriggerEnter(other);
      } else {
        b->OnTriggerExit(other);
      }
    });
    if (other->destroyed()) return;
  }
}

// The collider's own object, then its rigidbody's object when that is another one.
void TellSide(Collider* self, Collider* other, bool enter) {
  GameObject* go = self->gameObject();
  Rigidbody* rb = self->attachedRigidbody();
  GameObject* body = rb != nullptr ? rb->gameObject() : nullptr;
  Tell(go, other, enter);
  if (body != nullptr && body != go && !self->destroyed() && !other->destroyed()) Tell(body, other, enter);
}

}  // namespace

const detail::WorldShape* PhysicsScene::ShapeOf(const Collider* c) const {
  if (c->slot_ < 0 || static_cast<size_t>(c->slot_) >= shapes_.size()) return nullptr;
  return &shapes_[static_cast<size_t>(c->slot_)];
}

void PhysicsScene::RunTriggers() {
  if (colliders_.empty() && pairs_.empty()) return;
  EnsureBuilt();
  found_.clear();
  for (size_t i = 0; i < colliders_.size(); ++i) {
    Collider* trigger = colliders_[i];
    if (!trigger->isTrigger_ || !Live(trigger)) continue;
    const detail::WorldShape& shape = shapes_[i];
    if (!shape.valid) continue;
    const int32_t tid = trigger->GetInstanceID();
    const int32_t tlayer = trigger->gameObject()->layer();
    const bool tbody = trigger->isBody();
    Overlap(shape.bounds.min(), shape.bounds.max(), [&](const Candidate& cand) {
      Collider* other = cand.collider;
      if (other == trigger || !Live(other)) return;
      const int32_t oid = other->GetInstanceID();
      // Two triggers find each other: keep the pair once, from the lower id's side.
      if (other->isTrigger_ && oid < tid) return;
      if (Physics::GetIgnoreLayerCollision(tlayer, other->gameObject()->layer())) return;
      if (!tbody && !other->isBody()) return;
      if (!detail::Overlap(shape, *cand.shape)) return;
      Pair p;
      if (tid < oid) {
        p.idA = tid, p.idB = oid, p.a = trigger, p.b = other;
      } else {
        p.idA = oid, p.idB = tid, p.a = other, p.b = trigger;
      }
      p.lifeA = p.a->lifeToken();
      p.lifeB = p.b->lifeToken();
      found_.push_back(std::move(p));
    });
  }
  std::sort(found_.begin(), found_.end());

  // Pairs gone (exits), then pairs new (enters), each in pair order.
  events_.clear();
  for (size_t i = 0, j = 0; i < pairs_.size();) {
    if (j == found_.size() || pairs_[i] < found_[j]) {
      events_.push_back(TriggerEvent{pairs_[i++], false});
    } else if (found_[j] < pairs_[i]) {
      ++j;
    } else {
      ++i, ++j;
    }
  }
  for (size_t i = 0, j = 0; j < found_.size();) {
    if (i == pairs_.size() || found_[j] < pairs_[i]) {
      events_.push_back(TriggerEvent{found_[j++], true});
    } else if (pairs_[i] < found_[j]) {
      ++i;
    } else {
      ++i, ++j;
    }
  }
  pairs_.swap(found_);
  if (events_.empty()) return;
  // Handlers may add, remove and destroy colliders; each event checks its sides again.
  for (size_t k = 0; k < events_.size(); ++k) Deliver(events_[k]);
  events_.clear();
}

void PhysicsScene::Deliver(const TriggerEvent& e) {
  const Pair& p = e.pair;
  if (!p.lifeA.alive() || !p.lifeB.alive()) return;
  if (e.enter && (!Live(p.a) || !Live(p.b))) return;
  TellSide(p.a, p.b, e.enter);
  if (p.lifeA.alive() && p.lifeB.alive()) TellSide(p.b, p.a, e.enter);
}

}  // namespace engine
