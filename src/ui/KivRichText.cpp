/*
 * Connects scripts to a rich-text label through two layers: the widget forwards each call to its
 * plug-in, and the plug-in works on the label. A click travels the other way, from the label's
 * onHrefClick to the plug-in's handle, then to the widget's relay and the script's callback. Both
 * layers read their handle at click time, so a callback may be registered after init. A plug-in
 * that found no label stays uninitialised and ignores calls.
 */
#include "ui/KivRichText.h"

#include <algorithm>
#include <exception>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObjectOf.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIPluginFactory.h"

namespace {
engine::GameObject* ObjectOf(engine::Object* obj) { return engine::GameObjectOf(obj); }

// Calls a link callback; an error it raises is logged and goes no further.
void CallGuarded(const std::function<void(const std::string&)>& fn, const std::string& name) {
  // Calling an empty std::function throws, so a click without a registered handle ends quietly
  // here.
  if (!fn) return;
  try {
    fn(name);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("rich-text link handle error: ") + e.what());
  }
}
}  // namespace

namespace KivUI {

KivRichText* KivRichText::create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  auto* w = obj->GetComponent<KivRichText>();
  if (w == nullptr) w = obj->AddComponent<KivRichText>();
  // Runs for an existing widget too: the plug-in is replaced, but the script's link callback stays
  // registered.
  w->init();
  return w;
}

void KivRichText::init() {
  // A plug-in left listening would relay every click once more.
  if (_srouce) _srouce->Release();
  // The old plug-in must be released before this call. Release clears all click listeners of the
  // label, so doing it afterwards would also remove the one the new plug-in has just added.
  _srouce = UIPluginFactory::GetRichText(gameObject());
  if (_srouce) _srouce->RegisterLinkHandle([this](const std::string& name) { CallGuarded(_linkHandle, name); });
}

std::string KivRichText::text() { return _srouce ? _srouce->Text() : std::string(); }
void KivRichText::text(const std::string& value) {
  if (_srouce) _srouce->Text(value);
}
float KivRichText::getPreferredWidth() { return _srouce ? _srouce->GetPreferredWidth() : 0.0f; }
float KivRichText::getPreferredHeight() { return _srouce ? _srouce->GetPreferredHeight() : 0.0f; }
float KivRichText::getWidth() { return _srouce ? _srouce->GetWidth() : 0.0f; }
float KivRichText::getHeight() { return _srouce ? _srouce->GetHeight() : 0.0f; }
void KivRichText::setSize(float width, float height) {
  if (_srouce) _srouce->SetSize(width, height);
}
void KivRichText::setAlignment(int32_t anchor) {
  if (_srouce) _srouce->SetAlignment(anchor);
}
void KivRichText::SetHorizontalWrapMode(int32_t overflow) {
  if (_srouce) _srouce->SetHorizontalWrapMode(overflow);
}
void KivRichText::SetVerticalWrapMode(int32_t overflow) {
  if (_srouce) _srouce->SetVerticalWrapMode(overflow);
}
void KivRichText::setIsFaceMat(bool b) {
  if (_srouce) _srouce->SetIsFaceMat(b);
}
void KivRichText::setIsStaticeMat(bool b) {
  if (_srouce) _srouce->SetIsStaticeMat(b);
}
// Unlike init, this also drops the script's callback. A second call finds no plug-in and changes
// nothing, so OnDestroy may follow an explicit release.
void KivRichText::release() {
  if (_srouce) _srouce->Release();
  _srouce.reset();
  _linkHandle = nullptr;
}

}  // namespace KivUI

namespace Ext::UI::RichText {

std::unique_ptr<MurRichTextPlugin> MurRichTextPlugin::Get(engine::Object* obj) {
  // The plug-in is returned even when Init found no label; IsInit tells the two cases apart.
  auto p = std::make_unique<MurRichTextPlugin>();
  p->Init(obj);
  return p;
}

MurRichTextPlugin::~MurRichTextPlugin() {
  // The label may outlive a plug-in dropped without Release: take the relay off.
  if (auto* label = _srouce.get(); label != nullptr && listener_ != 0) label->onHrefClick.RemoveListener(listener_);
}

void MurRichTextPlugin::Init(engine::Object* obj) {
  // Cleared first, so that both early returns leave Label() giving null and the setters doing
  // nothing.
  _isInit = false;
  engine::GameObject* go = ObjectOf(obj);
  if (go == nullptr) return;
  auto* label = go->GetComponent<engine::ui::RichText>();
  if (label == nullptr) {
    engine::Debug::LogError("MurRichTextPlugin: no rich-text label on " + go->name());
    return;
  }
  _srouce = label;
  _isInit = true;
  // The listener captures this plug-in, so it has to come off the label before the plug-in dies;
  // listener_ keeps the id for that, with 0 meaning none.
  listener_ = label->onHrefClick.AddListener([this](const std::string& name) { CallGuarded(_linkHandle, name); });
}

void MurRichTextPlugin::RegisterLinkHandle(std::function<void(const std::string&)> linkHandle) {
  // Without a label the handle is not stored, since no click could reach it.
  if (_isInit) _linkHandle = std::move(linkHandle);
}
void MurRichTextPlugin::Text(const std::string& text) {
  if (auto* l = Label()) l->text(text);
}
std::string MurRichTextPlugin::Text() {
  auto* l = Label();
  return l != nullptr ? l->text() : std::string();
}
float MurRichTextPlugin::GetPreferredHeight() {
  auto* l = Label();
  return l != nullptr ? l->preferredHeight() : 0.0f;
}
float MurRichTextPlugin::GetPreferredWidth() {
  auto* l = Label();
  return l != nullptr ? l->preferredWidth() : 0.0f;
}
float MurRichTextPlugin::GetWidth() {
  auto* l = Label();
  auto* rt = l != nullptr ? l->rectTransform() : nullptr;
  // This is the rectangle's sizeDelta, the value SetSize writes, and not the width the text would
  // like; GetPreferredWidth gives that.
  return rt != nullptr ? rt->sizeDelta().x : 0.0f;
}
float MurRichTextPlugin::GetHeight() {
  auto* l = Label();
  auto* rt = l != nullptr ? l->rectTransform() : nullptr;
  return rt != nullptr ? rt->sizeDelta().y : 0.0f;
}
void MurRichTextPlugin::SetSize(float width, float height) {
  auto* l = Label();
  if (auto* rt = l != nullptr ? l->rectTransform() : nullptr) rt->sizeDelta(engine::Vector2(width, height));
}
void MurRichTextPlugin::SetAlignment(int32_t anchor) {
  // The clamp keeps the cast within 0 to 8: an anchor of 12 becomes 8 and -1 becomes 0.
  if (auto* l = Label()) l->alignment(static_cast<engine::ui::TextAnchor>(std::clamp(anchor, 0, 8)));
}
void MurRichTextPlugin::SetHorizontalWrapMode(int32_t overflow) {
  // Only 1 selects overflow; other numbers, negative ones included, fall back to wrapping.
  if (auto* l = Label())
    l->horizontalOverflow(overflow == 1 ? engine::ui::HorizontalWrapMode::Overflow
                                        : engine::ui::HorizontalWrapMode::Wrap);
}
void MurRichTextPlugin::SetVerticalWrapMode(int32_t overflow) {
  if (auto* l = Label())
    l->verticalOverflow(overflow == 1 ? engine::ui::VerticalWrapMode::Overflow
                                      : engine::ui::VerticalWrapMode::Truncate);
}
void MurRichTextPlugin::SetIsFaceMat(bool b) {
  auto* l = Label();
  if (l == nullptr) return;
  // Loaded once and kept until Release. If the load gives nothing, the pointer stays null and the
  // next call with true tries again.
  if (b && !_quadMat) _quadMat = engine::Resources::Load<engine::Material>("mats/QuadMat");
  // Both material switches write the same label property, so the last call wins: static on
  // followed by face off leaves the label with no inline material.
  l->inlineQuadMaterial(b ? _quadMat : nullptr);
}
void MurRichTextPlugin::SetIsStaticeMat(bool b) {
  auto* l = Label();
  if (l == nullptr) return;
  if (b && !_staticQuadMat) _staticQuadMat = engine::Resources::Load<engine::Material>("mats/staticQuadMat");
  l->inlineQuadMaterial(b ? _staticQuadMat : nullptr);
}
void MurRichTextPlugin::Release() {
  if (_isInit) {
    // Clears the whole click event, including listeners that others added to this label, whereas
    // the destructor removes only its own.
    if (auto* label = _srouce.get()) label->onHrefClick.RemoveAllListeners();
    _srouce = {};
    _quadMat.reset();
    _staticQuadMat.reset();
    _linkHandle = nullptr;
  }
  // With the id back at 0 the destructor has nothing to remove, and a repeated Release skips the
  // block above.
  listener_ = 0;
  _isInit = false;
}

}  // namespace Ext::UI::RichText
