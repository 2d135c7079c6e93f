/*
 * Looks up the widgets of a loading screen once, in Bind, and keeps a handle to each for the
 * setters to write through. Writes before Bind or after Unbind do nothing. No shown value is kept
 * here, so the owner must write its state again after a new Bind.
 */
#include "launcher/LoadingScreenView.h"

#include "platform/engine/Transform.h"

namespace KivLauncher::Loading {

namespace {
template <class T>
T* Part(engine::Transform* root, const char* path) {
  // A null root is accepted so that lookups under a missing warning panel simply give null.
  if (root == nullptr) return nullptr;
  engine::Transform* t = root->Find(path);
  return t != nullptr ? t->gameObject()->GetComponent<T>() : nullptr;
}
}  // namespace

void LoadingScreenView::Bind(engine::GameObject* root, std::function<void()> onOk) {
  // Drops the callback of an earlier Bind, which would otherwise stay on its button.
  Unbind();
  if (root == nullptr) return;
  engine::Transform* t = root->transform();
  slider_ = Part<engine::ui::Slider>(t, kSlider);
  percent_ = Part<engine::ui::Text>(t, kPercent);
  tips_ = Part<engine::ui::Text>(t, kTips);
  backImage_ = Part<engine::ui::Image>(t, kBackImage);
  engine::Transform* warning = t->Find(kWarning);
  warning_ = warning != nullptr ? warning->gameObject() : nullptr;
  // These paths start at the panel, not at the root: "bg/wTips" is "Loading/warning/bg/wTips" in
  // the whole tree.
  warningTips_ = Part<engine::ui::Text>(warning, kWarningTips);
  button_ = Part<engine::ui::Button>(warning, kWarningButton);
  if (auto* b = button_.get(); b != nullptr && onOk) b->onClick().AddListener(std::move(onOk));
}

void LoadingScreenView::Unbind() {
  // Must run before button_ is reset, as the button is reached through it.
  if (auto* b = button_.get()) b->onClick().RemoveAllListeners();
  slider_.reset();
  percent_.reset();
  tips_.reset();
  warningTips_.reset();
  backImage_.reset();
  button_.reset();
  warning_.reset();
}

void LoadingScreenView::SetFill(float value) {
  if (auto* s = slider_.get()) s->value(value);
}
void LoadingScreenView::SetPercent(const std::string& text) {
  if (auto* l = percent_.get()) l->text(text);
}
void LoadingScreenView::SetTips(const std::string& text) {
  if (auto* l = tips_.get()) l->text(text);
}
void LoadingScreenView::ShowWarning(bool shown) {
  if (auto* w = warning_.get()) w->SetActive(shown);
}
void LoadingScreenView::SetWarningText(const std::string& text) {
  if (auto* l = warningTips_.get()) l->text(text);
}
bool LoadingScreenView::SetBackSprite(std::shared_ptr<engine::Sprite> sprite) {
  auto* img = backImage_.get();
  if (img == nullptr) return false;
  img->sprite(std::move(sprite));
  return true;
}
engine::GameObject* LoadingScreenView::backImageObject() const {
  auto* img = backImage_.get();
  return img != nullptr ? img->gameObject() : nullptr;
}

}  // namespace KivLauncher::Loading
