#pragma once
// Sprite-list animations: whole sprites swapped frame by frame.
// - SpriteAnimation steps a list of frames in the physics step, forward or backward, and shows
//   each on the object's UI image (or its sprite renderer when it has no image).
// - ImageAnimation is a UI image that cycles the sprites of a stored frame list while enabled.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Task.h"
#include "platform/ui/Image.h"
#include "ui/UISpriteAsset.h"

namespace KivUI {

class SpriteAnimation : public engine::Behaviour {
 public:
  engine::Handle<engine::ui::Image> ImageSource;
  int32_t mCurFrame = 0;
  float mDelta = 0.0f;
  float FPS = 30.0f;
  bool IsPlaying = true;
  bool Foward = true;
  engine::Color orgColor = engine::Color(1, 1, 1, 1);
  // The frames; none is a missing list (FrameCount -1), as opposed to an empty one.
  std::optional<std::vector<SpriteAssetInfor>> SpriteFrames;

  int32_t FrameCount() const { return SpriteFrames ? static_cast<int32_t>(SpriteFrames->size()) : -1; }
  void Play();
  void Pause() { IsPlaying = false; }
  void Resume() { IsPlaying = true; }
  void Stop();
  void Rewind();
  // Shows frame `idx`. A negative index or a missing list shows nothing; an index at or past
  // the end shows frame 1, or the only frame of a one-frame list.
  void SetSprite(int32_t idx);

  void Awake() override;
  void Start() override { Play(); }
  void FixedUpdate() override;
  void OnDisable() override;

  // Frames come from templates as a list of sprite names.
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};
ENGINE_COMPONENT(SpriteAnimation)

class ImageAnimation : public engine::ui::Image {
 public:
  bool AutoPlay = true;  // kept for templates; playing follows enabling
  float FPS = 10.0f;
  std::shared_ptr<UISpriteAsset> Assets;
  int32_t index = 0;
  bool isPause = false;

  // Starts stepping (after stopping a stepping already running); with no frames per second or
  // no frames the image stays as it is.
  void Play();
  void Stop();
  void Pause() { isPause = true; }
  void Resume() { isPause = false; }
  void Rewind() { index = 0; }
  bool stepping() const { return task_.running(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  engine::Task run();
  engine::Coroutine task_;
};
ENGINE_COMPONENT(ImageAnimation)

}  // namespace KivUI
