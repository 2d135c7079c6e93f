#pragma once
// The base of every engine object (game objects, components, assets): an instance id, a name
// and a destroyed flag. Destroying an object never frees its memory at once: the memory stays
// valid until the end of the frame, so a raw pointer used within the frame is safe. Anything
// kept longer is kept as a Handle (Handle.h), which reads as null once the object is destroyed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Lifetime.h"

namespace engine {

class GameObject;
class Transform;
struct Vector3;
struct Quaternion;

class Object {
 public:
  Object();
  explicit Object(std::string name);
  // A copy is a new object: fresh instance id, alive, same name.
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int32_t GetInstanceID() const { return id_; }
  const std::string& name() const { return name_; }
  void name(std::string value);

  // True once Destroy has taken effect (or DestroyImmediate ran). Every operation on a destroyed
  // object does nothing and returns a neutral value.
  bool destroyed() const { return destroyed_; }

  // Destroys the object at the end of the current frame, or `delay` seconds of game time later.
  // A game object takes its children and components with it. Null or destroyed: nothing.
  static void Destroy(Object* obj, float delay = 0.0f);
  // Destroys the object now (hooks run now); its memory stays valid until the end of the frame.
  static void DestroyImmediate(Object* obj);
  // Keeps a root game object (or a component's root game object) across scene loads.
  static void DontDestroyOnLoad(Object* obj);

  // Deep copy of a game object tree with its components' state; the copy is named
  // "<name>(Clone)". Parent null: the copy is a root of the active scene.
  static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                 bool worldPositionStays = false);
  // The copy placed at a world position and rotation (under `parent` when given).
  static GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                 Transform* parent = nullptr);
  // Copies the component's game object and returns the matching component of the copy.
  template <class T>
  static T* Instantiate(const T* component, Transform* parent = nullptr, bool worldPositionStays = false);

  // Reads gone from the moment the object is destroyed (when its handles start reading null).
  LifeToken lifeToken() const { return LifeToken(life_); }

 protected:
  // Called once when the object is destroyed, before handles read null is observable to
  // anyone else; assets override it to drop what they hold. Game objects and components use
  // their own hooks instead.
  virtual void OnObjectDestroyed() {}

 private:
  friend class World;
  friend class GameObject;
  friend class Component;
  void MarkDestroyed();

  int32_t id_;
  // Mirrors `!life_->alive` for this object, so that the checks every operation makes read the
  // object itself rather than the shared life block.
  bool destroyed_ = false;
  std::string name_;
  std::shared_ptr<detail::ObjectLife> life_;
};

// Whether `obj` is a live object: the engine's "obj != null" test.
inline bool IsAlive(const Object* obj) { return obj != nullptr && !obj->destroyed(); }

}  // namespace engine
