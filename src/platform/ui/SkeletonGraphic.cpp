/*
 * Creates an animation state from the data asset, starts the starting animation on track 0 and
 * passes frame time on to the state. While there is no asset, or its data cannot be read, the
 * state stays null and Update does nothing.
 */
#include "platform/ui/SkeletonGraphic.h"

#include "platform/engine/Time.h"

namespace engine::ui {

// The state is not copied: the copy plays nothing until Initialize builds its own.
SkeletonGraphic::SkeletonGraphic(const SkeletonGraphic& other)
    : Graphic(other),
      skeletonDataAsset_(other.skeletonDataAsset_),
      startingAnimation_(other.startingAnimation_),
      startingLoop_(other.startingLoop_),
      timeScale_(other.timeScale_) {}

void SkeletonGraphic::Initialize(bool overwrite) {
  if (state_ && !overwrite) return;
  // Dropped before the asset is read, so a failed rebuild leaves no state rather than the old one.
  state_.reset();
  if (!skeletonDataAsset_) return;
  spine::SkeletonData* data = skeletonDataAsset_->GetSkeletonData(false);
  if (data == nullptr) return;
  // The state shares the data with the asset's read copy.
  auto shared = std::shared_ptr<spine::SkeletonData>(skeletonDataAsset_, data);
  state_ = std::make_unique<spine::AnimationState>(std::move(shared));
  // The new state has no listeners yet, so the start event of this animation reaches nobody.
  if (!startingAnimation_.empty()) state_->SetAnimation(0, startingAnimation_, startingLoop_);
  SetVerticesDirty();
}

Texture2D* SkeletonGraphic::mainTexture() const {
  if (!skeletonDataAsset_ || skeletonDataAsset_->atlasAssets.empty()) return nullptr;
  const auto& atlas = skeletonDataAsset_->atlasAssets.front();
  if (!atlas || atlas->materials().empty() || !atlas->materials().front()) return nullptr;
  // Gives null when the material's texture is of another type.
  return dynamic_cast<Texture2D*>(atlas->materials().front()->mainTexture());
}

void SkeletonGraphic::Awake() { Initialize(false); }

void SkeletonGraphic::Update() {
  // This scale multiplies with those of the state and the entry: 0.5 here and 2 on the state play
  // at normal speed.
  if (state_) state_->Update(Time::deltaTime() * timeScale_);
}

const FieldTable<SkeletonGraphic>& SkeletonGraphic::Fields() {
  static const FieldTable<SkeletonGraphic> t = FieldTable<SkeletonGraphic>()
                                                   .Base(Graphic::Fields())
                                                   .Add("startingAnimation", &SkeletonGraphic::startingAnimation_)
                                                   .Add("startingLoop", &SkeletonGraphic::startingLoop_)
                                                   .Add("timeScale", &SkeletonGraphic::timeScale_);
  return t;
}
void SkeletonGraphic::OnSerialize(FieldWriter& out) const { Fields().Write(*this, out); }
void SkeletonGraphic::OnDeserialize(const FieldReader& in) { Fields().Read(*this, in); }

}  // namespace engine::ui
