#pragma once
// The widgets of a loading screen object, shared by the launcher's screen and the game's boot
// screen that adopts it: the bar "Loading/Slider", its percentage "Loading/Slider/percentageLbl",
// the tip "Loading/Slider/Tips", the optional background "Loading/BackImage", and the warning
// panel "Loading/warning" with its text "bg/wTips" and OK button "bg/btnGrid/wBtn". A part the
// template lacks is left out; every write to a missing part does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace KivLauncher::Loading {

class LoadingScreenView {
 public:
  static constexpr const char* kSlider = "Loading/Slider";
  static constexpr const char* kPercent = "Loading/Slider/percentageLbl";
  static constexpr const char* kTips = "Loading/Slider/Tips";
  static constexpr const char* kBackImage = "Loading/BackImage";
  static constexpr const char* kWarning = "Loading/warning";
  static constexpr const char* kWarningTips = "bg/wTips";
  static constexpr const char* kWarningButton = "bg/btnGrid/wBtn";

  // Finds the parts under `root` and makes the OK button run `onOk`.
  void Bind(engine::GameObject* root, std::function<void()> onOk);
  // Removes the OK button's click listeners and drops every part.
  void Unbind();

  void SetFill(float value);
  void SetPercent(const std::string& text);
  void SetTips(const std::string& text);
  void ShowWarning(bool shown);
  void SetWarningText(const std::string& text);
  // The background picture, or none; false without a background image.
  bool SetBackSprite(std::shared_ptr<engine::Sprite> sprite);
  bool hasBackImage() const { return backImage_.get() != nullptr; }
  engine::GameObject* backImageObject() const;

  engine::ui::Slider* slider() const { return slider_.get(); }
  engine::ui::Text* percentLabel() const { return percent_.get(); }
  engine::ui::Text* tipsLabel() const { return tips_.get(); }
  engine::ui::Text* warningLabel() const { return warningTips_.get(); }
  engine::ui::Button* okButton() const { return button_.get(); }
  engine::GameObject* warningPanel() const { return warning_.get(); }

 private:
  engine::Handle<engine::ui::Slider> slider_;
  engine::Handle<engine::ui::Text> percent_, tips_, warningTips_;
  engine::Handle<engine::ui::Image> backImage_;
  engine::Handle<engine::ui::Button> button_;
  engine::Handle<engine::GameObject> warning_;
};

}  // namespace KivLauncher::Loading
