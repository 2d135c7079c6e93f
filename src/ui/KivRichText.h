#pragma once
// KivRichText: the scripts' rich-text widget. It drives the object's rich-text label through the
// plug-in the factory gives (MurRichTextPlugin) and relays link clicks to the script's callback
// with the link's name. Every operation does nothing (reads: "" and 0) without a plug-in.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/UIPlugins.h"

namespace KivUI {

class KivRichText : public engine::ui::UIBehaviour {
 public:
  using LinkHandle = std::function<void(const std::string&)>;

  // The object's widget (added when missing) after init; null for a missing object.
  static KivRichText* create(engine::GameObject* obj);
  // Releases the plug-in it holds, then takes a new one from the factory and registers the
  // widget's relay as its link handle.
  void init();

  std::string text();
  void text(const std::string& value);
  float getPreferredWidth();
  float getPreferredHeight();
  float getWidth();
  float getHeight();
  void setSize(float width, float height);
  void setAlignment(int32_t anchor);
  void SetHorizontalWrapMode(int32_t overflow);
  void SetVerticalWrapMode(int32_t overflow);
  void setIsFaceMat(bool b);
  void setIsStaticeMat(bool b);
  void registerLinkHandle(LinkHandle linkHandle) { _linkHandle = std::move(linkHandle); }
  // Releases the plug-in and forgets it and the link callback.
  void release();
  bool hasPlugin() const { return _srouce != nullptr; }

  void OnDestroy() override { release(); }

 private:
  LinkHandle _linkHandle;
  std::unique_ptr<IRichTextPlugin> _srouce;
};
ENGINE_COMPONENT_NAMED(KivRichText, "KivRichText")

}  // namespace KivUI

namespace Ext::UI::RichText {

class MurRichTextPlugin : public KivUI::IRichTextPlugin {
 public:
  static std::unique_ptr<MurRichTextPlugin> Get(engine::Object* obj);
  ~MurRichTextPlugin() override;
  bool IsInit() const { return _isInit; }

  // Finds the object's rich-text label (none: an error naming the object is logged) and
  // listens to its link clicks.
  void Init(engine::Object* obj) override;
  void RegisterLinkHandle(std::function<void(const std::string&)> linkHandle) override;
  void Text(const std::string& text) override;
  std::string Text() override;
  float GetPreferredHeight() override;
  float GetPreferredWidth() override;
  float GetWidth() override;
  float GetHeight() override;
  void SetSize(float width, float height) override;
  void SetAlignment(int32_t anchor) override;
  void SetHorizontalWrapMode(int32_t overflow) override;
  void SetVerticalWrapMode(int32_t overflow) override;
  // The label's inline material becomes "mats/QuadMat" (face) or "mats/staticQuadMat" (static)
  // when b, none otherwise; each is loaded on first use.
  void SetIsFaceMat(bool b) override;
  void SetIsStaticeMat(bool b) override;
  // Takes the label's link-click listeners off, forgets the label, the materials and the link
  // handle. The built-in materials stay loaded: other labels share them.
  void Release() override;

 private:
  engine::ui::RichText* Label() const { return _isInit ? _srouce.get() : nullptr; }

  std::function<void(const std::string&)> _linkHandle;
  engine::Handle<engine::ui::RichText> _srouce;
  std::shared_ptr<engine::Material> _quadMat;
  std::shared_ptr<engine::Material> _staticQuadMat;
  bool _isInit = false;
  int32_t listener_ = 0;
};

}  // namespace Ext::UI::RichText
