// Objects, game objects, components, transforms and behaviours for scripts.
#include <string>
#include <utility>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/EngineBindingParts.h"

namespace lua::detail {

using namespace engine;

// Bases are registered ahead of the classes that name them: Object first, then GameObject and
// Component, then Behaviour and Transform. Keep that order when adding a class. Most entries are
// small lambdas because the engine uses one name for both reading and writing, as in name() and
// name(n), and a plain member pointer could not tell the two apart.
void RegisterEngineObjects(Binder& b) {
  // The script-side name here is "UnityEngine.Object", while the other classes use their bare
  // names. A value after a lambda stands in for the last argument when a script leaves it out, so
  // Destroy(o) runs with a delay of 0. The null parent of Instantiate is cast to Transform*
  // because a bare nullptr has a type of its own and would not match the parameter.
  b.cls<Object>("UnityEngine.Object")
      .prop(
          "name", [](const Object& o) { return o.name(); }, [](Object& o, std::string n) { o.name(std::move(n)); })
      .method("GetInstanceID", [](const Object& o) { return o.GetInstanceID(); })
      .fn(
          "Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); }, 0.0f)
      .fn("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
      .fn("DontDestroyOnLoad", [](Object* o) { Object::DontDestroyOnLoad(o); })
      .fn(
          "Instantiate", [](GameObject* original, Transform* parent) { return Object::Instantiate(original, parent); },
          static_cast<Transform*>(nullptr));

  // Scripts create objects through New, which forwards to GameObject::Create. FindWithTag and
  // FindGameObjectWithTag are two names for the same engine call, so a change to one belongs in
  // the other too. The gameObject property answers the object itself, which lets a script write
  // x.gameObject without knowing whether x is a game object or a component.
  b.cls<GameObject, Object>("GameObject")
      .fn(
          "New", [](std::string name) { return GameObject::Create(std::move(name)); }, std::string("New Game Object"))
      .fn("Find", [](const std::string& name) { return GameObject::Find(name); })
      .fn("FindWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
      .fn("FindGameObjectWithTag", [](const std::string& tag) { return GameObject::FindWithTag(tag); })
      .fn("FindGameObjectsWithTag", [](const std::string& tag) { return GameObject::FindGameObjectsWithTag(tag); })
      .prop("transform", [](const GameObject& g) { return g.transform(); })
      .prop("gameObject", [](GameObject& g) { return &g; })
      .prop(
          "tag", [](const GameObject& g) { return g.tag(); }, [](GameObject& g, std::string t) { g.tag(std::move(t)); })
      .prop(
          "layer", [](const GameObject& g) { return g.layer(); }, [](GameObject& g, int32_t l) { g.layer(l); })
      .prop("activeSelf", [](const GameObject& g) { return g.activeSelf(); })
      .prop("activeInHierarchy", [](const GameObject& g) { return g.activeInHierarchy(); })
      .method("SetActive", [](GameObject& g, bool v) { g.SetActive(v); })
      .method("CompareTag", [](const GameObject& g, const std::string& t) { return g.CompareTag(t); })
      .method("GetComponent", [](const GameObject& g, const std::string& type) { return g.GetComponent(type); })
      // This object first, then its descendants depth-first (inactive ones only when asked).
      .method(
          "GetComponentInChildren",
          [](const GameObject& g, const std::string& type, bool includeInactive) {
            // Stays null when no visited object has the component, and that null is the answer the
            // script gets.
            Component* found = nullptr;
            // The visitor answers true to go on and false to stop. It has to stop at the first
            // match, because found is overwritten on every visit and a later object without the
            // component would set it back to null. With a root that lacks the type and children A
            // and B that both have it, the walk ends at A and B is not asked.
            g.VisitTree(includeInactive, [&](const GameObject* go) {
              found = go->GetComponent(type);
              return found == nullptr;
            });
            return found;
          },
          false)
      .method("AddComponent", [](GameObject& g, const std::string& type) { return g.AddComponent(type); });

  // A component offers its owner's members as shortcuts. The tag can be read here but not written;
  // scripts change it through the game object.
  b.cls<Component, Object>("Component")
      .prop("gameObject", [](const Component& c) { return c.gameObject(); })
      .prop("transform", [](const Component& c) { return c.transform(); })
      .prop("tag", [](const Component& c) { return c.tag(); })
      .method("CompareTag", [](const Component& c, const std::string& t) { return c.CompareTag(t); })
      .method("GetComponent", [](const Component& c, const std::string& type) {
        // The lookup goes through the owning game object, so it also finds components that sit
        // beside this one. A component without an owner answers null instead of following a null
        // pointer.
        GameObject* go = c.gameObject();
        return go != nullptr ? go->GetComponent(type) : nullptr;
      });

  // Only enabled can be set. isActiveAndEnabled has no setter, so a script changes it through
  // enabled or through the game object's SetActive.
  b.cls<Behaviour, Component>("Behaviour")
      .prop(
          "enabled", [](const Behaviour& c) { return c.enabled(); }, [](Behaviour& c, bool v) { c.enabled(v); })
      .prop("isActiveAndEnabled", [](const Behaviour& c) { return c.isActiveAndEnabled(); });

  // Translate and Rotate below take this as their last argument and use Self when it is left out.
  b.enm<Space>("Space").value("World", Space::World).value("Self", Space::Self);

  // The getters return copies, so changing a field of a vector read from position does not move
  // the transform; a script has to assign the whole vector back. Directions, lossyScale, root and
  // childCount have no setter. Translate, Rotate and LookAt are each registered twice, and the
  // arguments decide which form runs. The three-number forms build a Vector3 and pass no Space,
  // which leaves the choice to the engine's own default. SetParent passes true for its last
  // argument unless told otherwise.
  b.cls<Transform, Component>("Transform")
      .prop(
          "position", [](const Transform& t) { return t.position(); },
          [](Transform& t, const Vector3& v) { t.position(v); })
      .prop(
          "localPosition", [](const Transform& t) { return t.localPosition(); },
          [](Transform& t, const Vector3& v) { t.localPosition(v); })
      .prop(
          "rotation", [](const Transform& t) { return t.rotation(); },
          [](Transform& t, const Quaternion& q) { t.rotation(q); })
      .prop(
          "localRotation", [](const Transform& t) { return t.localRotation(); },
          [](Transform& t, const Quaternion& q) { t.localRotation(q); })
      .prop(
          "eulerAngles", [](const Transform& t) { return t.eulerAngles(); },
          [](Transform& t, const Vector3& v) { t.eulerAngles(v); })
      .prop(
          "localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); },
          [](Transform& t, const Vector3& v) { t.localEulerAngles(v); })
      .prop(
          "localScale", [](const Transform& t) { return t.localScale(); },
          [](Transform& t, const Vector3& v) { t.localScale(v); })
      .prop("lossyScale", [](const Transform& t) { return t.lossyScale(); })
      .prop("forward", [](const Transform& t) { return t.forward(); })
      .prop("right", [](const Transform& t) { return t.right(); })
      .prop("up", [](const Transform& t) { return t.up(); })
      .prop(
          "parent", [](const Transform& t) { return t.parent(); }, [](Transform& t, Transform* p) { t.parent(p); })
      .prop("root", [](const Transform& t) { return t.root(); })
      .prop("childCount", [](const Transform& t) { return t.childCount(); })
      .method(
          "SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); }, true)
      .method("GetChild", [](const Transform& t, int32_t i) { return t.GetChild(i); })
      .method("Find", [](const Transform& t, const std::string& path) { return t.Find(path); })
      .method("IsChildOf", [](const Transform& t, Transform* a) { return t.IsChildOf(a); })
      .method("GetSiblingIndex", [](const Transform& t) { return t.GetSiblingIndex(); })
      .method("SetSiblingIndex", [](Transform& t, int32_t i) { t.SetSiblingIndex(i); })
      .method("SetAsFirstSibling", [](Transform& t) { t.SetAsFirstSibling(); })
      .method("SetAsLastSibling", [](Transform& t) { t.SetAsLastSibling(); })
      .method("DetachChildren", [](Transform& t) { t.DetachChildren(); })
      .method(
          "Translate", [](Transform& t, const Vector3& v, Space s) { t.Translate(v, s); }, Space::Self)
      .method("Translate", [](Transform& t, float x, float y, float z) { t.Translate(Vector3(x, y, z)); })
      .method(
          "Rotate", [](Transform& t, const Vector3& e, Space s) { t.Rotate(e, s); }, Space::Self)
      .method("Rotate", [](Transform& t, float x, float y, float z) { t.Rotate(Vector3(x, y, z)); })
      .method("LookAt", [](Transform& t, const Vector3& p) { t.LookAt(p); })
      .method("LookAt", [](Transform& t, Transform* target) { t.LookAt(target); })
      .method("TransformPoint", [](const Transform& t, const Vector3& p) { return t.TransformPoint(p); })
      .method("InverseTransformPoint", [](const Transform& t, const Vector3& p) { return t.InverseTransformPoint(p); })
      .method("TransformDirection", [](const Transform& t, const Vector3& d) { return t.TransformDirection(d); });
}

}  // namespace lua::detail
