/*
 * Fills the script tables of the two model view widgets. Each entry pairs a string key with a
 * pointer to a static function or with a lambda that captures nothing and forwards to the widget
 * it is given, so the tables hold no state of their own. Scripts find entries by these strings,
 * odd spellings included, so changing a key breaks the scripts that use it. Several properties
 * work in one direction only: their getters return a fixed zero whatever was set, and a script
 * that needs the value later has to keep it itself.
 */
#include "ui/ModelViewBindings.h"

#include <functional>
#include <string>
#include <utility>

#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "ui/KivModelView.h"

using namespace KivUI;

void RegisterModelViewBindings(lua::Binder& b) {
  // ResId is asymmetric: writing goes to the view, while reading asks the view's current model and
  // yields an empty string when there is none. Radius, Position, localPosition and localScale
  // accept writes but read back as zero, so a script that does "read, add, write" starts from zero
  // each time: adding 5 to Radius twice sets 5 both times, not 10. getCameraRoot and BodyRotationY
  // are registered with a getter alone; the first is a property despite its name, not a method.
  b.cls<KivModelView, engine::Behaviour>("KivUI.KivModelView")
      .fn("Create", &KivModelView::Create)
      .fn("Destory", &KivModelView::Destory)
      .prop(
          "ResId", [](KivModelView& v) { return v.model() != nullptr ? v.model()->ResId() : std::string(); },
          [](KivModelView& v, const std::string& id) { v.ResId(id); })
      .prop(
          "Radius", [](KivModelView&) { return 0.0f; }, [](KivModelView& v, float r) { v.Radius(r); })
      .prop(
          "Position", [](KivModelView&) { return engine::Vector3::zero(); },
          [](KivModelView& v, const engine::Vector3& p) { v.Position(p); })
      .prop(
          "localPosition", [](KivModelView&) { return engine::Vector3::zero(); },
          [](KivModelView& v, const engine::Vector3& p) { v.localPosition(p); })
      .prop(
          "localScale", [](KivModelView&) { return engine::Vector3::zero(); },
          [](KivModelView& v, const engine::Vector3& p) { v.localScale(p); })
      .prop("getCameraRoot", [](KivModelView& v) { return v.getCameraRoot(); })
      .prop("BodyRotationY",
            [](KivModelView& v) {
              // Both the model and its transform may be null, and either case reads as 0 degrees,
              // so a script cannot tell a missing model from one that is not turned.
              auto* t = v.model() != nullptr ? v.model()->ObjTrans() : nullptr;
              // The angle is relative to the transform's parent, not to the world.
              return t != nullptr ? t->localEulerAngles().y : 0.0f;
            })
      .method("setRTQuality", [](KivModelView& v, bool b) { v.setRTQuality(b); })
      .method("setOrthographic", [](KivModelView& v, float s) { v.setOrthographic(s); })
      .method("changeMaterial", [](KivModelView& v, const std::string& sh, const std::string& c1,
                                   const std::string& c2) { v.changeMaterial(sh, c1, c2); })
      .method("setRotate", [](KivModelView& v, float x, float y, float z) { v.setRotate(x, y, z); })
      .method("playMotion", [](KivModelView& v, const std::string& m) { v.playMotion(m); })
      .method("SetCharacterController", [](KivModelView& v, bool b) { v.SetCharacterController(b); })
      .method("Rotate", [](KivModelView& v, const engine::Vector3& a, float d) { v.Rotate(a, d); })
      .method("setWing", [](KivModelView& v, const std::string& r) { v.setWing(r); })
      .method("setWeaponPart", [](KivModelView& v, const std::string& r) { v.setWeaponPart(r); })
      .method("setMagicWeaponPart", [](KivModelView& v, const std::string& r) { v.setMagicWeaponPart(r); })
      .method("setMagicWeaponPos", [](KivModelView& v, const engine::Vector3& p) { v.setMagicWeaponPos(p); })
      .method("setDragEnable", [](KivModelView& v, bool b) { v.setDragEnable(b); })
      .method("setDragSize", [](KivModelView& v, float w, float h) { v.setDragSize(w, h); })
      .method("moveModel", [](KivModelView& v) { v.moveModel(); })
      .method("clearView", [](KivModelView& v) { v.clearView(); })
      .method("release", [](KivModelView& v) { v.release(); })
      .method("activeShadow", [](KivModelView& v, bool b) { v.activeShadow(b); })
      .method("setShadowOffsize", [](KivModelView& v, int32_t o) { v.setShadowOffsize(o); })
      .method("CreateShadow", [](KivModelView& v) { v.CreateShadow(); });
  // Here ResId is read from the view itself, not through a model as in the table above.
  // SetResIDFromLua sets the id together with a script callback, which is moved into the view.
  // Position, localPosition and localScale read as zero here too. MCall is a property whose
  // written value is a function taking a Transform; reading it gives the number 0, not the
  // function that was set. Parent has a getter only, and this table offers Create without a
  // matching Destory.
  b.cls<KivSceneModelView, engine::Behaviour>("KivUI.KivSceneModelView")
      .fn("Create", &KivSceneModelView::Create)
      .prop(
          "ResId", [](KivSceneModelView& v) { return v.ResId(); },
          [](KivSceneModelView& v, const std::string& id) { v.ResId(id); })
      .method("SetResIDFromLua", [](KivSceneModelView& v, const std::string& id,
                                    std::function<void()> cb) { v.SetResIDFromLua(id, std::move(cb)); })
      .prop(
          "Position", [](KivSceneModelView&) { return engine::Vector3::zero(); },
          [](KivSceneModelView& v, const engine::Vector3& p) { v.Position(p); })
      .prop(
          "localPosition", [](KivSceneModelView&) { return engine::Vector3::zero(); },
          [](KivSceneModelView& v, const engine::Vector3& p) { v.localPosition(p); })
      .prop(
          "localScale", [](KivSceneModelView&) { return engine::Vector3::zero(); },
          [](KivSceneModelView& v, const engine::Vector3& p) { v.localScale(p); })
      .prop("Parent", [](KivSceneModelView& v) { return v.Parent(); })
      .method("setRotate", [](KivSceneModelView& v, float x, float y, float z) { v.setRotate(x, y, z); })
      .method("playMotion", [](KivSceneModelView& v, const std::string& m) { v.playMotion(m); })
      .method("PlayBackAnim", [](KivSceneModelView& v, const std::string& m) { v.PlayBackAnim(m); })
      .method("Rotate", [](KivSceneModelView& v, const engine::Vector3& a, float d) { v.Rotate(a, d); })
      .method("SetCharacterController", [](KivSceneModelView& v, bool b) { v.SetCharacterController(b); })
      .method("clearView", [](KivSceneModelView& v) { v.clearView(); })
      .prop(
          "MCall", [](KivSceneModelView&) { return 0; },
          [](KivSceneModelView& v, std::function<void(engine::Transform*)> fn) { v.MCall(std::move(fn)); });
}
