/*
 * Cycles one image through a list of sprites collected at wake-up. Awake fills images and sprites_
 * in step, with the object's own image at index 0. Update counts time and asks Play for the next
 * index; Play wraps it, swaps the sprite and resizes the image. Only fSep goes through
 * serialization.
 */
#include "ui/KivFrame.h"

#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/RectTransform.h"

namespace KivUI {

void KivFrame::Awake() {
  auto* own = GetComponent<engine::ui::Image>();
  frame = own;
  images.clear();
  sprites_.clear();
  if (own == nullptr) return;
  images.emplace_back(own);
  // The search may return the object's own image too; skipping it here keeps its sprite from being
  // listed, and so played, twice per cycle.
  for (engine::ui::Image* img : gameObject()->GetComponentsInChildren<engine::ui::Image>(false)) {
    if (img != own) images.emplace_back(img);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    sprites_.push_back(images[i]->sharedSprite());
    if (i > 0) images[i]->gameObject()->SetActive(false);
  }
}

void KivFrame::Play(int32_t iFrame) {
  auto* shower = frame.get();
  if (shower == nullptr || sprites_.empty()) return;
  // Running past the end is how the cycle closes: with 3 sprites, Update at curFrame 2 asks for 3,
  // which becomes 0.
  if (iFrame < 0 || iFrame >= FrameCount()) iFrame = 0;
  shower->sprite(sprites_[iFrame]);
  curFrame = iFrame;
  shower->SetNativeSize();
}

void KivFrame::Update() {
  if (frame.get() == nullptr) return;
  fDelta += engine::Time::deltaTime();
  if (fDelta > fSep) {
    fDelta = 0;
    Play(curFrame + 1);
  }
}

float KivFrame::fillAmount() const {
  auto* shower = frame.get();
  return shower != nullptr ? shower->fillAmount() : 0.0f;
}
void KivFrame::fillAmount(float v) {
  if (auto* shower = frame.get()) shower->fillAmount(v);
}
float KivFrame::showerWidth() const {
  auto* shower = frame.get();
  auto* rt = shower != nullptr ? shower->rectTransform() : nullptr;
  return rt != nullptr ? rt->rect().width : 0.0f;
}
float KivFrame::showerHeight() const {
  auto* shower = frame.get();
  auto* rt = shower != nullptr ? shower->rectTransform() : nullptr;
  return rt != nullptr ? rt->rect().height : 0.0f;
}

namespace {
const engine::FieldTable<KivFrame>& Fields() {
  static const engine::FieldTable<KivFrame> t = engine::FieldTable<KivFrame>().Add("fSep", &KivFrame::fSep);
  return t;
}
}  // namespace
void KivFrame::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void KivFrame::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }

}  // namespace KivUI
