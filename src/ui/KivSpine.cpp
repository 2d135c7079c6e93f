/*
 * Plays skeleton and sprite-sheet animations through layers that each test the one below, so a
 * missing or destroyed target turns a call into a no-op. Events travel the other way: listeners
 * that init puts on the animation state look up the matching hand and pass it the animation name.
 * The state pointer and listener ids recorded by init are shared with Unsubscribe. Creating a
 * widget again on the same object reuses the component and runs init once more.
 */
#include "ui/KivSpine.h"

#include "platform/engine/Component.h"
#include "platform/engine/GameObjectOf.h"
#include "ui/UIPluginFactory.h"

namespace {
engine::GameObject* ObjectOf(engine::Object* obj) { return engine::GameObjectOf(obj); }
using Type = engine::spine::AnimationState::EventType;
}  // namespace

namespace KivUI {

// KivSpineUI

KivSpineUI* KivSpineUI::Create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  auto* c = obj->GetComponent<KivSpineUI>();
  if (c == nullptr) c = obj->AddComponent<KivSpineUI>();
  c->init();
  return c;
}

// Asks the graphic afresh on each call, so the answer can differ from subscribed_ once the graphic
// has been initialised anew, and is null when the graphic is gone.
engine::spine::AnimationState* KivSpineUI::State() const {
  auto* g = _mskeletonAnimation.get();
  return g != nullptr ? g->AnimationState() : nullptr;
}

// Compares the pointers before touching subscribed_, so a state that has been replaced is not
// dereferenced. A second run has nothing to do, since the first leaves no ids and a null state.
void KivSpineUI::Unsubscribe() {
  // The ids belong to one state; a graphic initialised anew has dropped them already.
  if (subscribed_ != nullptr && State() == subscribed_) {
    for (int32_t id : ids_) subscribed_->Remove(id);
  }
  ids_.clear();
  subscribed_ = nullptr;
}

void KivSpineUI::init() {
  // Has to precede the new handle: Unsubscribe finds the current state through the old one.
  Unsubscribe();
  _mskeletonAnimation = engine::Handle<engine::ui::SkeletonGraphic>(GetComponent<engine::ui::SkeletonGraphic>());
  if (auto* g = _mskeletonAnimation.get()) {
    g->Initialize(false);
    if (auto* s = g->AnimationState()) {
      // Each listener keeps which hand to call, not the function itself, and reads it when the
      // event fires. A hand set or replaced after init therefore works without subscribing again,
      // and an empty one is skipped. The capture is the bare this pointer, which is why Dispose
      // and OnDestroy must take the listeners off.
      auto relay = [this](Hand KivSpineUI::*hand) {
        return [this, hand](engine::spine::TrackEntry& e) {
          if (this->*hand) (this->*hand)(e.animationName());
        };
      };
      ids_.push_back(s->Add(Type::Start, relay(&KivSpineUI::onStartHand)));
      ids_.push_back(s->Add(Type::Interrupt, relay(&KivSpineUI::onInterruptHand)));
      ids_.push_back(s->Add(Type::End, relay(&KivSpineUI::onEndHand)));
      ids_.push_back(s->Add(Type::Dispose, relay(&KivSpineUI::onDisposeHand)));
      ids_.push_back(s->Add(Type::Complete, relay(&KivSpineUI::onCompleteHand)));
      subscribed_ = s;
    }
  }
  // Set even when no graphic or state was found, so it tells that init ran, not that events will
  // arrive.
  _init = true;
}

void KivSpineUI::SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop) {
  if (auto* s = State()) s->SetAnimation(trackIndex, animationName, loop);
}
void KivSpineUI::AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay) {
  if (auto* s = State()) s->AddAnimation(trackIndex, animationName, loop, delay);
}
void KivSpineUI::pause() {
  if (auto* s = State()) s->timeScale(0);
}
// Sets a fixed 1 and does not restore an earlier speed: a state that ran at 2 before pause goes on
// at 1.
void KivSpineUI::proceed() {
  if (auto* s = State()) s->timeScale(1);
}
bool KivSpineUI::enabledGraphic() const {
  auto* g = _mskeletonAnimation.get();
  return g != nullptr && g->enabled();
}
void KivSpineUI::enabledGraphic(bool v) {
  if (auto* g = _mskeletonAnimation.get()) g->enabled(v);
}
void KivSpineUI::Dispose() {
  Unsubscribe();
  _mskeletonAnimation = {};
}

// KivSpineAmination

KivSpineAmination* KivSpineAmination::Create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  auto* w = obj->GetComponent<KivSpineAmination>();
  if (w == nullptr) w = obj->AddComponent<KivSpineAmination>();
  w->init();
  return w;
}

void KivSpineAmination::init() { _source = UIPluginFactory::GetSpineAnimationPlugin(gameObject()); }
void KivSpineAmination::AddStartHand(Hand hand) {
  if (_source) _source->AddStartHand(std::move(hand));
}
void KivSpineAmination::AddEndHand(Hand hand) {
  if (_source) _source->AddEndHand(std::move(hand));
}
void KivSpineAmination::AddDisposeHand(Hand hand) {
  if (_source) _source->AddDisposeHand(std::move(hand));
}
void KivSpineAmination::AddCompleteHand(Hand hand) {
  if (_source) _source->AddCompleteHand(std::move(hand));
}
void KivSpineAmination::SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop) {
  if (_source) _source->SetAnimation(trackIndex, animationName, loop);
}
void KivSpineAmination::AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay) {
  if (_source) _source->AddAnimation(trackIndex, animationName, loop, delay);
}
void KivSpineAmination::pause() {
  if (_source) _source->pause();
}
void KivSpineAmination::proceed() {
  if (_source) _source->proceed();
}
void KivSpineAmination::Dispose() {
  if (_source) _source->Dispose();
}
// _source is kept, so hasPlugin stays true and OnDestroy calls Release once more after an explicit
// release. Plug-ins must accept that second call, as SpinePlugin does.
void KivSpineAmination::release() {
  if (_source) _source->Release();
}

// KivSpriteAmination

KivSpriteAmination* KivSpriteAmination::create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  auto* w = obj->GetComponent<KivSpriteAmination>();
  if (w == nullptr) w = obj->AddComponent<KivSpriteAmination>();
  w->init();
  return w;
}
void KivSpriteAmination::init() { _source = UIPluginFactory::GetSpriteAnimationPlugin(gameObject()); }
void KivSpriteAmination::SetSpeed(int32_t speed) {
  if (_source) _source->SetSpeed(speed);
}
void KivSpriteAmination::Stop() {
  if (_source) _source->Stop();
}
void KivSpriteAmination::PlayOnce() {
  if (_source) _source->PlayOnce();
}
void KivSpriteAmination::release() {
  if (_source) _source->Release();
}

}  // namespace KivUI

namespace Ext::UI::Animation {

std::unique_ptr<SpinePlugin> SpinePlugin::Get(engine::Object* obj) {
  auto p = std::make_unique<SpinePlugin>();
  p->Init(obj);
  return p;
}

void SpinePlugin::Init(engine::Object* obj) {
  engine::GameObject* go = ObjectOf(obj);
  // Cleared before the early return, so initialising again with a null object also cuts off a
  // component held from before.
  _isInit = false;
  if (go == nullptr) return;
  _source = engine::Handle<KivUI::KivSpineUI>(KivUI::KivSpineUI::Create(go));
  _isInit = _source.get() != nullptr;
}

// The single gate for the calls below: the flag must be set and the component still there, or the
// call ends here.
KivUI::KivSpineUI* SpinePlugin::Source() const { return _isInit ? _source.get() : nullptr; }

void SpinePlugin::AddStartHand(Hand hand) {
  if (auto* s = Source()) s->AddStartHand(std::move(hand));
}
void SpinePlugin::AddEndHand(Hand hand) {
  if (auto* s = Source()) s->AddEndHand(std::move(hand));
}
void SpinePlugin::AddDisposeHand(Hand hand) {
  if (auto* s = Source()) s->AddDisposeHand(std::move(hand));
}
void SpinePlugin::AddCompleteHand(Hand hand) {
  if (auto* s = Source()) s->AddCompleteHand(std::move(hand));
}
void SpinePlugin::SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop) {
  if (auto* s = Source()) s->SetAnimation(trackIndex, animationName, loop);
}
void SpinePlugin::AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay) {
  if (auto* s = Source()) s->AddAnimation(trackIndex, animationName, loop, delay);
}
void SpinePlugin::pause() {
  if (auto* s = Source()) s->pause();
}
void SpinePlugin::proceed() {
  if (auto* s = Source()) s->proceed();
}
void SpinePlugin::Dispose() {
  if (auto* s = Source()) s->Dispose();
}
void SpinePlugin::Release() {
  if (auto* s = Source()) {
    s->Dispose();  // no listener outlives the component
    engine::Object::Destroy(s);
  }
  // Done outside the test, so a component that was destroyed elsewhere is forgotten as well and a
  // second Release finds nothing.
  _source = {};
  _isInit = false;
}

std::unique_ptr<SpriteAnimationPlugin> SpriteAnimationPlugin::Get(engine::Object* obj) {
  auto p = std::make_unique<SpriteAnimationPlugin>();
  p->Init(obj);
  return p;
}

void SpriteAnimationPlugin::Init(engine::Object* obj) {
  engine::GameObject* go = ObjectOf(obj);
  _isInit = false;
  if (go == nullptr) return;
  // Only looks for a component already on the object or its children; unlike the skeleton plug-in
  // it adds none, so an object without one leaves the plug-in idle.
  _source = engine::Handle<KivUI::SpriteAnimation3>(go->GetComponentInChildren<KivUI::SpriteAnimation3>(true));
  _isInit = _source.get() != nullptr;
}

KivUI::SpriteAnimation3* SpriteAnimationPlugin::Source() const { return _isInit ? _source.get() : nullptr; }

void SpriteAnimationPlugin::SetSpeed(int32_t speed) {
  if (auto* s = Source()) s->SetSpeed(speed);
}
void SpriteAnimationPlugin::Stop() {
  if (auto* s = Source()) s->Stop();
}
void SpriteAnimationPlugin::PlayOnce() {
  if (auto* s = Source()) s->PlayOnce();
}
void SpriteAnimationPlugin::Release() {
  if (auto* s = Source()) engine::Object::Destroy(s);
  _source = {};
  _isInit = false;
}

}  // namespace Ext::UI::Animation
