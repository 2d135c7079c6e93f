#include "ui/SpineBindings.h"

#include <exception>
#include <functional>
#include <string>

#include "platform/engine/Debug.h"
#include "ui/CreateSpineAsset.h"
#include "ui/KivFrame.h"
#include "ui/KivModelView.h"
#include "ui/KivRichText.h"
#include "ui/KivSpine.h"

namespace {

using namespace KivUI;

// A script hand: an error it raises is logged and does not reach the animation state.
ISpineAnimationPlugin::Hand Guard(std::function<void(std::string)> fn, const char* what) {
  if (!fn) return {};
  return [fn = std::move(fn), what](const std::string& name) {
    try {
      fn(name);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string(what) + " hand error: " + e.what());
    }
  };
}

}  // namespace

void RegisterSpineBindings(lua::Binder& b) {
  using Fn = std::function<void(std::string)>;
  b.cls<KivSpineAmination, engine::Behaviour>("KivUI.KivSpineAmination")
      .fn("Create", &KivSpineAmination::Create)
      .method("init", [](KivSpineAmination& w) { w.init(); })
      .method("AddStartHand", [](KivSpineAmination& w, Fn h) { w.AddStartHand(Guard(std::move(h), "start")); })
      .method("AddEndHand", [](KivSpineAmination& w, Fn h) { w.AddEndHand(Guard(std::move(h), "end")); })
      .method("AddDisposeHand", [](KivSpineAmination& w, Fn h) { w.AddDisposeHand(Guard(std::move(h), "dispose")); })
      .method("AddCompleteHand", [](KivSpineAmination& w, Fn h) { w.AddCompleteHand(Guard(std::move(h), "complete")); })
      .method("SetAnimation",
              [](KivSpineAmination& w, int32_t t, const std::string& n, bool loop) { w.SetAnimation(t, n, loop); })
      .method("AddAnimation", [](KivSpineAmination& w, int32_t t, const std::string& n, bool loop,
                                 float delay) { w.AddAnimation(t, n, loop, delay); })
      .method("pause", [](KivSpineAmination& w) { w.pause(); })
      .method("proceed", [](KivSpineAmination& w) { w.proceed(); })
      .method("Dispose", [](KivSpineAmination& w) { w.Dispose(); })
      .method("release", [](KivSpineAmination& w) { w.release(); });
  b.cls<KivSpineUI, engine::Behaviour>("KivUI.KivSpineUI")
      .fn("Create", &KivSpineUI::Create)
      .prop(
          "enabled", [](KivSpineUI& w) { return w.enabledGraphic(); },
          [](KivSpineUI& w, bool v) { w.enabledGraphic(v); });
  b.cls<KivSpriteAmination, engine::Behaviour>("KivUI.KivSpriteAmination")
      .fn("create", &KivSpriteAmination::create)
      .method("init", [](KivSpriteAmination& w) { w.init(); })
      .method("SetSpeed", [](KivSpriteAmination& w, int32_t s) { w.SetSpeed(s); })
      .method("Stop", [](KivSpriteAmination& w) { w.Stop(); })
      .method("PlayOnce", [](KivSpriteAmination& w) { w.PlayOnce(); })
      .method("release", [](KivSpriteAmination& w) { w.release(); });
  b.cls<CreateSpineAsset, engine::Behaviour>("KivUI.CreateSpineAsset")
      .prop("timeScale", &CreateSpineAsset::timeScale)
      .prop(
          "atls", [](CreateSpineAsset& c) { return c.atls; },
          [](CreateSpineAsset& c, std::shared_ptr<engine::TextAsset> t) { c.atls = std::move(t); })
      .prop(
          "json", [](CreateSpineAsset& c) { return c.json; },
          [](CreateSpineAsset& c, std::shared_ptr<engine::TextAsset> t) { c.json = std::move(t); })
      .prop(
          "mat", [](CreateSpineAsset& c) { return c.mat; },
          [](CreateSpineAsset& c, std::shared_ptr<engine::Material> m) { c.mat = std::move(m); })
      .method("Build", [](CreateSpineAsset& c) { c.Build(); });
  b.cls<KivRichText, engine::Behaviour>("KivUI.KivRichText")
      .fn("create", &KivRichText::create)
      .method("init", [](KivRichText& w) { w.init(); })
      .prop(
          "text", [](KivRichText& w) { return w.text(); }, [](KivRichText& w, const std::string& t) { w.text(t); })
      .method("getPreferredWidth", [](KivRichText& w) { return w.getPreferredWidth(); })
      .method("getPreferredHeight", [](KivRichText& w) { return w.getPreferredHeight(); })
      .method("getWidth", [](KivRichText& w) { return w.getWidth(); })
      .method("getHeight", [](KivRichText& w) { return w.getHeight(); })
      .method("setSize", [](KivRichText& w, float x, float y) { w.setSize(x, y); })
      .method("setAlignment", [](KivRichText& w, int32_t a) { w.setAlignment(a); })
      .method("SetHorizontalWrapMode", [](KivRichText& w, int32_t m) { w.SetHorizontalWrapMode(m); })
      .method("SetVerticalWrapMode", [](KivRichText& w, int32_t m) { w.SetVerticalWrapMode(m); })
      .method("setIsFaceMat", [](KivRichText& w, bool b) { w.setIsFaceMat(b); })
      .method("setIsStaticeMat", [](KivRichText& w, bool b) { w.setIsStaticeMat(b); })
      .method("registerLinkHandle",
              [](KivRichText& w, Fn h) {
                // The widget logs a raised error itself.
                w.registerLinkHandle(h ? KivRichText::LinkHandle([h](const std::string& n) { h(n); }) : nullptr);
              })
      .method("release", [](KivRichText& w) { w.release(); });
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
              auto* t = v.model() != nullptr ? v.model()->ObjTrans() : nullptr;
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
  b.cls<KivFrame, engine::Behaviour>("KivUI.KivFrame")
      .method("Play", [](KivFrame& f, int32_t i) { f.Play(i); })
      .prop("FrameCount", [](KivFrame& f) { return f.FrameCount(); })
      .prop("curFrame", [](KivFrame& f) { return f.curFrame; })
      .prop("fSep", &KivFrame::fSep)
      .prop(
          "fillAmount", [](KivFrame& f) { return f.fillAmount(); }, [](KivFrame& f, float v) { f.fillAmount(v); })
      .prop("showerWidth", [](KivFrame& f) { return f.showerWidth(); })
      .prop("showerHeight", [](KivFrame& f) { return f.showerHeight(); });
}
