#pragma once
// KivFrame: a frame animation made of the images on an object and its active descendants. The
// object's own image shows the frames; the others only lend their sprites, which are recorded
// when the component wakes, so frame 0 keeps its own sprite across cycles. Each frame adds the
// game-time delta to fDelta; once it exceeds fSep the next frame plays (the remainder is
// dropped). Without an image on the object it stays inert.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

class KivFrame : public engine::ui::UIBehaviour {
 public:
  std::vector<engine::Handle<engine::ui::Image>> images;
  float fSep = 0.05f;
  float fDelta = 0.0f;
  engine::Handle<engine::ui::Image> frame;
  int32_t curFrame = 0;

  // Shows frame `iFrame`; an index below 0 or at or past FrameCount plays frame 0.
  void Play(int32_t iFrame);
  int32_t FrameCount() const { return static_cast<int32_t>(sprites_.size()); }
  float fillAmount() const;
  void fillAmount(float v);
  float showerWidth() const;
  float showerHeight() const;

  void Awake() override;
  void Start() override { Play(curFrame); }
  void Update() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  std::vector<std::shared_ptr<engine::Sprite>> sprites_;
};
ENGINE_COMPONENT_NAMED(KivFrame, "KivFrame")

}  // namespace KivUI
