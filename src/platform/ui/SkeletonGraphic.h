#pragma once
// SkeletonGraphic: the UI graphic that shows a skeleton. It builds an animation state from its
// skeleton data asset (on Awake, or on Initialize) and advances it on game time in Update, by
// the frame's delta time × timeScale while the component is enabled. Headless, it draws its
// rectangle in its colour with the atlas's first page texture.
#include <memory>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Skeleton.h"

namespace engine::ui {

class SkeletonGraphic : public Graphic {
 public:
  SkeletonGraphic() = default;
  SkeletonGraphic(const SkeletonGraphic& other);

  const std::shared_ptr<spine::SkeletonDataAsset>& skeletonDataAsset() const { return skeletonDataAsset_; }
  void skeletonDataAsset(std::shared_ptr<spine::SkeletonDataAsset> asset) { skeletonDataAsset_ = std::move(asset); }
  // Played, on track 0, when the state is built; empty for none.
  const std::string& startingAnimation() const { return startingAnimation_; }
  void startingAnimation(std::string name) { startingAnimation_ = std::move(name); }
  bool startingLoop() const { return startingLoop_; }
  void startingLoop(bool v) { startingLoop_ = v; }
  float timeScale() const { return timeScale_; }
  void timeScale(float v) { timeScale_ = v; }

  // The animation state, or null while there is no valid skeleton data.
  spine::AnimationState* AnimationState() const { return state_.get(); }
  bool IsValid() const { return state_ != nullptr; }
  // Builds the state from the data asset; an existing state is kept unless `overwrite`.
  void Initialize(bool overwrite);
  void Clear() { state_.reset(); }

  Texture2D* mainTexture() const override;
  void Awake() override;
  void Update() override;
  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<SkeletonGraphic>& Fields();

 private:
  std::shared_ptr<spine::SkeletonDataAsset> skeletonDataAsset_;
  std::string startingAnimation_;
  bool startingLoop_ = false;
  float timeScale_ = 1;
  std::unique_ptr<spine::AnimationState> state_;
};
ENGINE_COMPONENT(SkeletonGraphic)

}  // namespace engine::ui
