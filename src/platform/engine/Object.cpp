/*
 * Gives objects their identity and life block, and passes destruction and cloning on to the World.
 * Every constructor ends in the named one, which takes the next id and points a new life block at
 * the object, so a copy never shares its source's handles. The static calls test IsAlive first and
 * do nothing for null or destroyed objects.
 */
#include "platform/engine/Object.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace engine {
namespace {
int32_t g_nextId = 1;
}

Object::Object() : Object(std::string()) {}
Object::Object(std::string name)
    : id_(g_nextId++), name_(std::move(name)), life_(std::make_shared<detail::ObjectLife>()) {
  life_->self = this;
}
Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
  // Handles must read null even when an object is freed without being destroyed first.
  if (life_->self == this) life_->alive = false;
  destroyed_ = true;
}

void Object::name(std::string value) {
  if (!destroyed()) name_ = std::move(value);
}

void Object::MarkDestroyed() {
  if (!life_->alive) return;
  // The hook runs while the object still counts as alive, so an override can still use operations
  // that a destroyed object refuses.
  CallHook([this] { OnObjectDestroyed(); });
  life_->alive = false;
  destroyed_ = true;
}

void Object::Destroy(Object* obj, float delay) {
  if (!IsAlive(obj)) return;
  World::Get().Destroy(obj, delay < 0.0f ? 0.0 : static_cast<double>(delay));
}

void Object::DestroyImmediate(Object* obj) {
  if (!IsAlive(obj)) return;
  World::Get().DestroyNow(obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
  if (!IsAlive(obj)) return;
  World::Get().DontDestroyOnLoad(obj);
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!IsAlive(original)) return nullptr;
  // A destroyed parent yields null; only a null parent asks for a root copy.
  if (parent != nullptr && !IsAlive(parent)) return nullptr;
  return World::Get().Clone(original, parent, worldPositionStays);
}

GameObject* Object::Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
  GameObject* copy = Instantiate(original, parent, false);
  if (copy != nullptr) copy->transform()->SetPositionAndRotation(position, rotation);
  return copy;
}

}  // namespace engine
