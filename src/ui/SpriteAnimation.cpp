/*
 * Flips through whole sprites in two ways. SpriteAnimation adds up time in FixedUpdate, wraps its
 * frame number and passes it to SetSprite, which finds the component to draw on. ImageAnimation is
 * the image itself and steps from a coroutine that Play starts and Stop ends, so two never run for
 * one object through these calls. Both read FPS again for each step, so a changed rate applies
 * without a restart.
 */
#include "ui/SpriteAnimation.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"

namespace KivUI {

SpriteAssetInfor SpriteAssetInfor::Of(std::shared_ptr<engine::Sprite> sprite, int32_t id) {
  SpriteAssetInfor f;
  f.ID = id;
  // A null sprite still gives an entry with its ID and default values for the rest, so list
  // positions stay in line with the source.
  if (sprite) {
    f.name = sprite->name();
    f.pivot = sprite->pivot();
    f.rect = sprite->rect();
  }
  f.sprite = std::move(sprite);
  return f;
}

// ---- SpriteAnimation ------------------------------------------------------------------------

void SpriteAnimation::Awake() {
  if (auto* image = GetComponent<engine::ui::Image>()) {
    ImageSource = image;
    orgColor = image->color();
  }
}

void SpriteAnimation::Play() {
  // Continues from mCurFrame, but turns the direction forward again, which Resume does not do.
  IsPlaying = true;
  Foward = true;
}

void SpriteAnimation::Stop() {
  SetSprite(0);
  mCurFrame = 0;
  IsPlaying = false;
}

void SpriteAnimation::Rewind() {
  SetSprite(0);
  mCurFrame = 0;
  Play();
}

void SpriteAnimation::SetSprite(int32_t idx) {
  if (!ImageSource) ImageSource = GetComponent<engine::ui::Image>();
  if (idx < 0 || !SpriteFrames || SpriteFrames->empty()) return;
  const int32_t count = static_cast<int32_t>(SpriteFrames->size());
  // FixedUpdate wraps its number before calling, so this limit only matters for indices given by
  // other callers.
  if (idx >= count) idx = std::min(1, count - 1);
  const std::shared_ptr<engine::Sprite>& sprite = (*SpriteFrames)[static_cast<size_t>(idx)].sprite;
  // Showing the frame already shown changes nothing (and marks nothing for a rebuild).
  if (engine::ui::Image* image = ImageSource.get()) {
    if (image->sprite() != sprite.get()) image->sprite(sprite);
  } else if (auto* renderer = GetComponent<engine::SpriteRenderer>()) {
    if (renderer->sprite() != sprite) renderer->sprite(sprite);
  }
}

void SpriteAnimation::FixedUpdate() {
  // An empty list stops here, but a missing one goes on with count 0; SetSprite then returns
  // without showing anything.
  if (!IsPlaying || (SpriteFrames && SpriteFrames->empty())) return;
  mDelta += engine::Time::deltaTime();
  // At 30 FPS the limit is about 0.033 s. With a deltaTime of 0.02 the second step reaches 0.04
  // and advances one frame. The rest is dropped, so the real rate is 25 frames a second, and a
  // step never advances more than one frame.
  if (mDelta > 1.0f / FPS) {
    mCurFrame += Foward ? 1 : -1;
    mDelta = 0.0f;
  }
  const int32_t count = SpriteFrames ? static_cast<int32_t>(SpriteFrames->size()) : 0;
  if (mCurFrame >= count) mCurFrame = 0;
  // Running backward past frame 0 of five gives -1, which becomes 4.
  if (mCurFrame < 0) mCurFrame = count - 1;
  SetSprite(mCurFrame);
}

void SpriteAnimation::OnDisable() {
  if (engine::ui::Image* image = ImageSource.get()) image->color(orgColor);
  // IsPlaying is left alone, so an animation that was playing resumes from the first frame when
  // enabled again.
  mCurFrame = 0;
  SetSprite(0);
}

namespace {
const engine::FieldTable<SpriteAnimation>& SpriteAnimationFields() {
  static const engine::FieldTable<SpriteAnimation> t = engine::FieldTable<SpriteAnimation>()
                                                           .Add("FPS", &SpriteAnimation::FPS)
                                                           .Add("IsPlaying", &SpriteAnimation::IsPlaying)
                                                           .Add("Foward", &SpriteAnimation::Foward);
  return t;
}
}  // namespace

void SpriteAnimation::OnSerialize(engine::FieldWriter& out) const {
  SpriteAnimationFields().Write(*this, out);
  // Only the sprites are stored; names, pivots, rectangles and IDs are rebuilt by Of on reading. A
  // missing list writes no key, which keeps it distinct from an empty one.
  if (SpriteFrames) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (const SpriteAssetInfor& f : *SpriteFrames) sprites.push_back(f.sprite);
    engine::fields::IO<std::vector<std::shared_ptr<engine::Sprite>>>::Write(out, "SpriteFrames", sprites);
  }
}

void SpriteAnimation::OnDeserialize(const engine::FieldReader& in) {
  SpriteAnimationFields().Read(*this, in);
  if (in.Has("SpriteFrames")) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    engine::fields::IO<std::vector<std::shared_ptr<engine::Sprite>>>::Read(in, "SpriteFrames", sprites);
    // Creates the list even when no sprites were read. Without the key, the current list is kept.
    SpriteFrames.emplace();
    for (size_t i = 0; i < sprites.size(); ++i)
      SpriteFrames->push_back(SpriteAssetInfor::Of(std::move(sprites[i]), static_cast<int32_t>(i)));
  }
}

// ---- ImageAnimation -------------------------------------------------------------------------

void ImageAnimation::OnEnable() {
  Image::OnEnable();
  // OnDisable sets this flag, so it must be cleared for the new coroutine to show anything. A
  // Pause made before disabling is therefore forgotten.
  isPause = false;
  Play();
}

void ImageAnimation::OnDisable() {
  Image::OnDisable();
  isPause = true;
}

void ImageAnimation::Play() {
  Stop();
  // Written as a negation so that NaN is refused along with zero and negatives, before run divides
  // by FPS. Stop has already run, so a refused Play also ends the earlier stepping.
  if (!(FPS > 0.0f) || !Assets || Assets->listSpriteAssetInfor.empty()) return;
  if (!gameObject()->activeInHierarchy()) return;
  task_ = StartCoroutine(run());
}

void ImageAnimation::Stop() {
  if (task_.running()) StopCoroutine(task_);
  task_ = {};
}

engine::Task ImageAnimation::run() {
  co_await engine::NextFrame{};
  while (true) {
    co_await engine::Seconds{1.0f / FPS};
    // Skipping comes after the wait, so a paused image checks again once per period instead of
    // spinning.
    if (isPause || !Assets) continue;
    const auto& list = Assets->listSpriteAssetInfor;
    if (list.empty()) continue;
    // index is public and stored, and the list may have shrunk since the last step. After a step
    // it names the next sprite, not the shown one.
    if (index < 0 || index >= static_cast<int32_t>(list.size())) index = 0;
    sprite(list[static_cast<size_t>(index)].sprite);
    ++index;
    if (index >= static_cast<int32_t>(list.size())) index = 0;
  }
}

namespace {
const engine::FieldTable<ImageAnimation>& ImageAnimationFields() {
  static const engine::FieldTable<ImageAnimation> t = engine::FieldTable<ImageAnimation>()
                                                          .Add("AutoPlay", &ImageAnimation::AutoPlay)
                                                          .Add("FPS", &ImageAnimation::FPS)
                                                          .Add("index", &ImageAnimation::index);
  return t;
}
}  // namespace

void ImageAnimation::OnSerialize(engine::FieldWriter& out) const {
  Image::OnSerialize(out);
  ImageAnimationFields().Write(*this, out);
}

void ImageAnimation::OnDeserialize(const engine::FieldReader& in) {
  Image::OnDeserialize(in);
  ImageAnimationFields().Read(*this, in);
}

}  // namespace KivUI
