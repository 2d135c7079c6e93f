/*
 * Registers the animation, rich text and frame widgets with the Lua binder, so that scripts can
 * create and drive them. Script calls arrive through small lambdas that forward to the widget,
 * while script callbacks go the other way, and those for skeletal animation events are wrapped by
 * Guard first. The quoted names are the interface scripts rely on, so changing one breaks its
 * callers even though the C++ still builds.
 */
#include "ui/SpineBindings.h"

#include <exception>
#include <functional>
#include <string>

#include "platform/engine/Debug.h"
#include "ui/CreateSpineAsset.h"
#include "ui/KivFrame.h"
#include "ui/KivRichText.h"
#include "ui/KivSpine.h"
#include "ui/ModelViewBindings.h"

namespace {

using namespace KivUI;

// A script hand: an error it raises is logged and does not reach the animation state.
ISpineAnimationPlugin::Hand Guard(std::function<void(std::string)> fn, const char* what) {
  // An empty function stays an empty hand. Wrapped, it would look set, and each event would raise
  // std::bad_function_call and log an error.
  if (!fn) return {};
  // what is kept as a bare pointer for as long as the hand lives, so pass string literals, as the
  // callers below do.
  return [fn = std::move(fn), what](const std::string& name) {
    try {
      fn(name);
    } catch (const std::exception& e) {
      // With what set to "start", the logged text begins "start hand error: ".
      engine::Debug::LogError(std::string(what) + " hand error: " + e.what());
    }
  };
}

}  // namespace

// Lambdas are used instead of member pointers where a call needs its overload settled, such as
// text() against text(t), or its arguments adapted. Plain fields such as timeScale and fSep are
// bound directly and can be read and written.
void RegisterSpineBindings(lua::Binder& b) {
  using Fn = std::function<void(std::string)>;
  // The four hands differ only in the label given to Guard, which tells in the log which event's
  // script function failed. An empty script function passes through Guard unchanged, so the widget
  // itself receives an empty hand.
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
  // The script property "enabled" goes to enabledGraphic, so reading and setting it from a script
  // uses that pair of accessors and not a member called enabled.
  b.cls<KivSpineUI, engine::Behaviour>("KivUI.KivSpineUI")
      .fn("Create", &KivSpineUI::Create)
      .prop(
          "enabled", [](KivSpineUI& w) { return w.enabledGraphic(); },
          [](KivSpineUI& w, bool v) { w.enabledGraphic(v); });
  // The factory is spelled "create" here and for KivRichText, but "Create" for the two skeletal
  // widgets above. Lua names are case-sensitive, so scripts must match each spelling.
  b.cls<KivSpriteAmination, engine::Behaviour>("KivUI.KivSpriteAmination")
      .fn("create", &KivSpriteAmination::create)
      .method("init", [](KivSpriteAmination& w) { w.init(); })
      .method("SetSpeed", [](KivSpriteAmination& w, int32_t s) { w.SetSpeed(s); })
      .method("Stop", [](KivSpriteAmination& w) { w.Stop(); })
      .method("PlayOnce", [](KivSpriteAmination& w) { w.PlayOnce(); })
      .method("release", [](KivSpriteAmination& w) { w.release(); });
  // Setting atls, json or mat only stores a shared reference and builds nothing. Scripts assign
  // the inputs first and then call Build. Each setter takes its pointer by value and moves it, so
  // the component shares ownership of the asset with other holders.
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
  // Alignment and wrap modes cross the script boundary as plain integers and are handed to the
  // widget unchanged. For registerLinkHandle an empty function becomes nullptr, so the widget sees
  // no handler at all instead of a wrapper around nothing.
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
  // Chained here so that one call to RegisterSpineBindings also registers the model view classes.
  RegisterModelViewBindings(b);
  // No factory is registered for this class. FrameCount, curFrame and the two shower sizes have
  // only a getter, so scripts cannot assign them; curFrame is a field, but goes through a lambda
  // for that reason. Scripts choose a frame by calling Play.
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
