#pragma once
// The skeletal and sprite-sheet animation widgets and their plug-ins.
//
// KivSpineAmination (scripts) -> SpinePlugin (from the plug-in factory) -> KivSpineUI, which
// listens to the skeleton graphic's animation state and calls a hand per event with the entry's
// animation name. KivSpriteAmination -> SpriteAnimationPlugin -> the object's SpriteAnimation3.
// Every operation does nothing without a plug-in, without the driven component, or after
// Release.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/ui/SkeletonGraphic.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/SpriteSheetAnimation.h"
#include "ui/UIPlugins.h"

namespace KivUI {

class KivSpineUI : public engine::ui::UIBehaviour {
 public:
  using Hand = ISpineAnimationPlugin::Hand;

  // The object's component (added when missing) after init; null for a missing object.
  static KivSpineUI* Create(engine::GameObject* obj);
  // Finds the skeleton graphic and listens to its state's start, interrupt, end, dispose and
  // complete events. The listeners of an earlier init are taken off first, so events never
  // reach a hand twice.
  virtual void init();

  void AddStartHand(Hand hand) { onStartHand = std::move(hand); }
  void AddInterruptHand(Hand hand) { onInterruptHand = std::move(hand); }
  void AddEndHand(Hand hand) { onEndHand = std::move(hand); }
  void AddDisposeHand(Hand hand) { onDisposeHand = std::move(hand); }
  void AddCompleteHand(Hand hand) { onCompleteHand = std::move(hand); }
  void SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop);
  void AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay);
  // The state's time scale becomes 0, respectively 1.
  void pause();
  void proceed();
  bool enabledGraphic() const;
  void enabledGraphic(bool v);
  // Takes off every listener it added and forgets the graphic.
  void Dispose();
  bool isInit() const { return _init; }
  engine::ui::SkeletonGraphic* graphic() const { return _mskeletonAnimation.get(); }

  void OnDestroy() override { Unsubscribe(); }

  Hand onStartHand, onInterruptHand, onEndHand, onDisposeHand, onCompleteHand;

 private:
  void Unsubscribe();
  engine::spine::AnimationState* State() const;

  engine::Handle<engine::ui::SkeletonGraphic> _mskeletonAnimation;
  bool _init = false;
  engine::spine::AnimationState* subscribed_ = nullptr;  // the state the ids belong to
  std::vector<int32_t> ids_;
};
ENGINE_COMPONENT_NAMED(KivSpineUI, "KivSpineUI")

class KivSpineAmination : public engine::ui::UIBehaviour {
 public:
  using Hand = ISpineAnimationPlugin::Hand;
  // The object's widget (added when missing) with a new plug-in from the factory.
  static KivSpineAmination* Create(engine::GameObject* obj);
  // Takes a new plug-in from the factory; the previous one is dropped without a release.
  void init();
  void AddStartHand(Hand hand);
  void AddEndHand(Hand hand);
  void AddDisposeHand(Hand hand);
  void AddCompleteHand(Hand hand);
  void SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop);
  void AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay);
  void pause();
  void proceed();
  void Dispose();
  void release();
  bool hasPlugin() const { return _source != nullptr; }

  void OnDestroy() override { release(); }

 private:
  std::unique_ptr<ISpineAnimationPlugin> _source;
};
ENGINE_COMPONENT_NAMED(KivSpineAmination, "KivSpineAmination")

class KivSpriteAmination : public engine::ui::UIBehaviour {
 public:
  static KivSpriteAmination* create(engine::GameObject* obj);
  void init();
  void SetSpeed(int32_t speed);
  void Stop();
  void PlayOnce();
  void release();
  bool hasPlugin() const { return _source != nullptr; }

  void OnDestroy() override { release(); }

 private:
  std::unique_ptr<ISpriteAnimationPlugin> _source;
};
ENGINE_COMPONENT_NAMED(KivSpriteAmination, "KivSpriteAmination")

}  // namespace KivUI

namespace Ext::UI::Animation {

class SpinePlugin : public KivUI::ISpineAnimationPlugin {
 public:
  static std::unique_ptr<SpinePlugin> Get(engine::Object* obj);
  bool IsInit() const { return _isInit; }

  void Init(engine::Object* obj) override;
  void AddStartHand(Hand hand) override;
  void AddEndHand(Hand hand) override;
  void AddDisposeHand(Hand hand) override;
  void AddCompleteHand(Hand hand) override;
  void SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop) override;
  void AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay) override;
  void pause() override;
  void proceed() override;
  void Dispose() override;
  // Destroys the KivSpineUI component and forgets it.
  void Release() override;

 private:
  KivUI::KivSpineUI* Source() const;
  bool _isInit = false;
  engine::Handle<KivUI::KivSpineUI> _source;
};

class SpriteAnimationPlugin : public KivUI::ISpriteAnimationPlugin {
 public:
  static std::unique_ptr<SpriteAnimationPlugin> Get(engine::Object* obj);
  bool IsInit() const { return _isInit; }

  void Init(engine::Object* obj) override;
  void SetSpeed(int32_t speed) override;
  void Stop() override;
  void PlayOnce() override;
  // Destroys the sprite-sheet animation and forgets it.
  void Release() override;

 private:
  KivUI::SpriteAnimation3* Source() const;
  bool _isInit = false;
  engine::Handle<KivUI::SpriteAnimation3> _source;
};

}  // namespace Ext::UI::Animation
