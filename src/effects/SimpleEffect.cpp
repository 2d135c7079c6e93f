/*
 * Plays one effect on a holder object. The Initilize overloads store the inputs, Execute asks for
 * the effect object, and onRoleSpawned scales, places and starts it once it is there. An empty
 * object arrives within Execute itself; a pooled one comes through onRunSpawned, which compares
 * run numbers first. Countdowns share one handler and lead to reportEnd or to the camera shake.
 * Dispose undoes the scaling, gives the object back and drops what is still pending, and resetRun
 * readies the holder for its next use.
 */
#include "effects/SimpleEffect.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "assets/AssetUtils.h"
#include "assets/PoolMgr.h"
#include "core/LayerHelper.h"
#include "core/TimerMgr.h"
#include "effects/EffectCommon.h"
#include "effects/EffectFactory.h"
#include "effects/EffectMgr.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/AppAudioWidget.h"
#include "world/CameraShakeWidget.h"
#include "world/GameUtil.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
constexpr Vector3 kZ{0.0f, 0.0f, 1.0f};

// The actor's transform; an actor whose transform has gone cannot be placed against.
Transform* TransformOf(IEffectActor* actor, const char* role) {
  Transform* t = actor->Transform();
  if (t == nullptr) throw std::runtime_error(std::string("effect placement: the ") + role + " has no transform");
  return t;
}

// Drops the height difference, so a holder turned along the result stays level even when caster
// and target stand at different heights.
Vector3 Flat(Vector3 v) {
  v.y = 0.0f;
  return v;
}

// An exact test: it guards the forward setters against a vector that has no direction, as when
// caster and target share one spot.
bool IsZero(const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Every live T on `root` and its active descendants (GetComponentsInChildren's order), handed
// to `f` without building a list.
template <class T, class F>
void ForEachInChildren(GameObject* root, F&& f) {
  // Inactive objects are skipped here, unlike in setEffectColor, which walks the tree with true.
  root->VisitTree(false, [&](const GameObject* go) {
    for (int32_t i = 0; engine::Component* c = go->componentSlot(i); ++i) {
      if (c->destroyed()) continue;
      if (T* t = dynamic_cast<T*>(c)) f(t);
    }
    return true;
  });
}

// One entry of a shake-repeat list as a number with "." as the decimal point; false when it is
// none (such entries are skipped).
bool ParseSeconds(std::string_view text, float& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars accepts no leading plus sign, so "+0.5" has to lose it first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must use up the entire entry: "0.5" passes, "0.5s" does not.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Stores the inputs and nothing more; loading waits for Execute, so the callbacks can be set in
// between.
void SimpleEffect::Initilize(std::shared_ptr<EffectData> data, EffectActorRef caster, EffectActorRef target,
                             const Vector3& initPosition, float scaler) {
  _config = std::move(data);
  _caster = std::move(caster);
  _target = std::move(target);
  _initPosition = initPosition;
  _scaler = scaler;
}

// Leaves caster and target as they are, which after resetRun means none. Bind types that need an
// actor then stop early in setPosition.
void SimpleEffect::Initilize(std::shared_ptr<EffectData> data, const Vector3& initPosition, float scaler) {
  _config = std::move(data);
  _initPosition = initPosition;
  _scaler = scaler;
}

void SimpleEffect::Initilize(std::shared_ptr<EffectData> data, float scaler) {
  _config = std::move(data);
  _scaler = scaler;
}

void SimpleEffect::Execute() { loadEffect(); }

// Works before the effect object has arrived too: the record keeps the colour and onRoleSpawned
// applies it. The record is held by shared pointer, so its other holders see the change as well.
void SimpleEffect::ChangeColor(const engine::Color& color) {
  if (!_config) return;
  _config->color = color;
  setEffectColor();
}

void SimpleEffect::ChangeRotate(const Vector3& euler) {
  if (!_config) return;
  _config->rotate = euler;
  setEffectRotate();
}

void SimpleEffect::loadEffect() {
  if (!_config) return;
  const EffectData& d = *_config;
  // With no bundle to load, the whole setup runs synchronously inside this call, callbacks
  // included.
  if (d.showType == 2 || d.bundle.empty()) {
    _emptyObject = true;
    onRoleSpawned("", true, EffectFactory::EmptyObject());
    return;
  }
  if (d.showType == 1) EffectMgr::AddShowEffectNum(1);
  // Set before the request, because an answer given inside Load clears the flag; setting it
  // afterwards would leave it on with nothing pending.
  _loading = true;
  KivBundle::AssetUtils::Load(d.bundle, KivBundle::PoolObjectCallback::Bind<&SimpleEffect::onRunSpawned>(this, _run),
                              false, static_cast<KivBundle::PoolType>(d.poolType), KivBundle::PoolUseType::Effect,
                              d.poolUserInterval, d.poolCount);
}

// For example, a load asked for in run 4 that answers when the holder is in run 5 returns its
// object and leaves run 5 alone, including its _loading flag.
void SimpleEffect::onRunSpawned(uint32_t run, const std::string& url, bool ok, GameObject* obj) {
  if (run != _run) {
    // The run that asked has ended and the holder serves another effect now.
    giveBack(obj);
    return;
  }
  _loading = false;
  onRoleSpawned(url, ok, obj);
}

// Needs the bundle name and run number the load was made with, so it must come before resetRun. It
// passes the same binding as loadEffect to name the request.
void SimpleEffect::withdrawLoad() {
  if (!_loading) return;
  _loading = false;
  if (_config) {
    KivBundle::AssetUtils::UnLoad(_config->bundle,
                                  KivBundle::PoolObjectCallback::Bind<&SimpleEffect::onRunSpawned>(this, _run));
  }
}

void SimpleEffect::giveBack(GameObject* obj) {
  if (!engine::IsAlive(obj)) return;
  // Detached first, so that the holder's tree no longer contains the object when the pool takes
  // it.
  obj->transform()->SetParent(nullptr, true);
  KivBundle::PoolMgr::Destroy(obj);
}

void SimpleEffect::reportSpawnFailure(const std::string& url) {
  if (OnPlayComplete) OnPlayComplete(id, nullptr);
  if (OnComplete) {
    isFinish = true;
    // The callback may call Dispose, which clears OnComplete; calling a copy keeps the running
    // function alive until it returns.
    OnEffectComplete end = OnComplete;
    end(id, nullptr);
  }
  engine::Debug::LogError(kSpawnError + url + "  " + std::to_string(_config ? _config->id : 0));
}

// The finish flag is set before the end callback runs, so the callback already reads finished() as
// true. Without an OnComplete the flag stays false.
void SimpleEffect::reportEnd(GameObject* go) {
  _playCompleted = true;
  if (OnPlayComplete) OnPlayComplete(id, go);
  if (OnComplete) {
    isFinish = true;
    OnEffectComplete end = OnComplete;
    end(id, go);
  }
}

bool SimpleEffect::acceptArrival(const std::string& url, GameObject* obj) {
  // Tested before the object itself, so a null answer to a disposed effect reports no failure.
  if (isDestroy || destroyed() || !_config) {
    // Nothing waits for it any more: straight back to its pool.
    giveBack(obj);
    return false;
  }
  if (!engine::IsAlive(obj)) {
    reportSpawnFailure(url);
    return false;
  }
  _effectGameObj = obj;
  return true;
}

// The order of the steps matters. Scaling comes before attachSelf, which leaves the local scale
// alone. The random yaw and the object's own rotation come after setPosition, which would
// overwrite them.
void SimpleEffect::onRoleSpawned(const std::string& url, bool /*ok*/, GameObject* obj) {
  if (!acceptArrival(url, obj)) return;
  scaleObject();
  // A failed placement, such as an actor without a transform, is logged and the effect goes on. If
  // the exception escaped, the clock would not start and the end would not be reported.
  try {
    setPosition();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  }
  playEffect();
  if (isDestroy) return;  // a play-complete callback removed the effect
  shakeHandler();
  playAudio();
  setEffectColor();
  setRandomForward();
  setEffectRotate();
  // Comes after placement because some bind types put their own layer on the holder's tree, which
  // by then includes the effect object.
  if (isCG) {
    if (GameObject* e = _effectGameObj.get()) SetLayerRecursively(e, LayerHelper::Default);
  }
  if (onBegin) onBegin(id);
}

// Applies the factor to the root, the particle start sizes and the mesh transforms, and lists each
// component it changed. resetScaler works from these lists, so whatever is scaled here has to be
// recorded here.
void SimpleEffect::scaleObject() {
  GameObject* e = _effectGameObj.get();
  if (e == nullptr) return;
  const float s = _scaler;
  _appliedScale = s;
  e->transform()->localScale(e->transform()->localScale() * s);
  ForEachInChildren<engine::ParticleSystem>(e, [&](engine::ParticleSystem* ps) {
    ps->main().startSize(ps->main().startSize().Scaled(s));
    _scaleParticleList.emplace_back(ps);
  });
  ForEachInChildren<engine::MeshRenderer>(e, [&](engine::MeshRenderer* r) {
    r->transform()->localScale(r->transform()->localScale() * s);
    _scaleMeshRenderList.emplace_back(r);
  });
  ForEachInChildren<engine::SkinnedMeshRenderer>(e, [&](engine::SkinnedMeshRenderer* r) {
    r->transform()->localScale(r->transform()->localScale() * s);
    _scaleSkinnedMeshRenderList.emplace_back(r);
  });
}

void SimpleEffect::resetScaler() {
  GameObject* e = _effectGameObj.get();
  if (e == nullptr) return;
  const float s = _appliedScale;
  // Zero has no inverse, so the division is skipped.
  if (s != 0.0f) {
    const float inv = 1.0f / s;
    e->transform()->localScale(e->transform()->localScale() * inv);
    for (auto& h : _scaleParticleList) {
      // Handles read as null for components destroyed during the run, which are passed over.
      if (engine::ParticleSystem* ps = h.get()) ps->main().startSize(ps->main().startSize().Scaled(inv));
    }
    for (auto& h : _scaleMeshRenderList) {
      if (engine::MeshRenderer* r = h.get()) r->transform()->localScale(r->transform()->localScale() * inv);
    }
    for (auto& h : _scaleSkinnedMeshRenderList) {
      if (engine::SkinnedMeshRenderer* r = h.get()) r->transform()->localScale(r->transform()->localScale() * inv);
    }
  }
  _scaleParticleList.clear();
  _scaleMeshRenderList.clear();
  _scaleSkinnedMeshRenderList.clear();
  _appliedScale = 1.0f;
}

// Makes the effect object sit exactly on the holder, so placing the effect comes down to moving
// the holder. Local scale is not reset, since scaleObject has already set it.
void SimpleEffect::attachSelf() {
  GameObject* e = _effectGameObj.get();
  if (e == nullptr) return;
  Transform* t = e->transform();
  t->SetParent(transform(), false);
  t->localRotation(engine::Quaternion::identity());
  t->localPosition(Vector3::zero());
}

void SimpleEffect::setWorldPosition() {
  Transform* h = transform();
  h->SetParent(EffectCommon::rootInstanceEffectTrans(), true);
  // The height offset is not multiplied by _scaler here: an offset of 1.5 raises the holder by
  // 1.51.
  h->position(_initPosition + kUp * (_config->offset_height + 0.01f));
}

// Chooses the holder's parent, facing and position from the bind type. The early returns for a
// missing actor come after attachSelf, so the effect object is on the holder even when the holder
// itself was not placed.
void SimpleEffect::setPosition() {
  if (!_config) return;
  const int32_t bt = _config->bindtype;
  // Relies on WorldSpace being the lowest and Transform the highest bind type; a new type outside
  // that range would be ignored here.
  if (bt < EffectBindType::WorldSpace || bt > EffectBindType::Transform) return;
  attachSelf();
  Transform* h = transform();
  IEffectActor* caster = _caster.get();
  IEffectActor* target = _target.get();
  const float oh = _config->offset_height;
  const float of = _config->offset_forward;
  const float s = _scaler;
  switch (bt) {
    case EffectBindType::WorldSpace: setWorldPosition(); break;
    case EffectBindType::CasterLocalSpace:
      // Without a caster the position is still set, relative to whatever parent the holder has.
      if (caster != nullptr) {
        h->SetParent(TransformOf(caster, "caster"), true);
        h->forward(caster->Forward());
      }
      h->localPosition(_initPosition + kUp * (oh + 0.01f) + kZ * of);
      break;
    case EffectBindType::TargetLocalSpace:
    case EffectBindType::SELECT: {
      if (target == nullptr) return;
      Transform* tt = TransformOf(target, "target");
      h->SetParent(tt, true);
      // The effect object is already a child of the holder, so it takes the target's layer too.
      SetLayerRecursively(gameObject(), tt->gameObject()->layer());
      // Faces along the level line from caster to target, or the way the target faces when there
      // is no caster.
      const Vector3 d =
          caster != nullptr ? Flat(tt->position() - TransformOf(caster, "caster")->position()) : target->Forward();
      if (!IsZero(d)) h->forward(d);
      h->localPosition(kUp * (oh + 0.01f) + kZ * of);
      break;
    }
    case EffectBindType::CasterWorldSpace: {
      if (caster == nullptr) return;
      Transform* ct = TransformOf(caster, "caster");
      const Vector3 fwd = caster->Forward();
      h->forward(fwd);
      // Here the height offset grows with the actor's factor: an offset of 2 at scale 1.5 gives
      // 3.01. The forward offset is not scaled.
      h->position(ct->position() + kUp * (oh * s + 0.01f) + fwd * of);
      // Parented last and with the world position kept, so the placement above survives the change
      // of parent.
      h->SetParent(EffectCommon::rootInstanceEffectTrans(), true);
      break;
    }
    case EffectBindType::TargetWorldSpace: {
      if (target == nullptr && caster == nullptr) return;
      h->SetParent(EffectCommon::rootInstanceEffectTrans(), false);
      Vector3 d = target != nullptr ? target->Forward() : Vector3::forward();
      if (caster != nullptr) {
        d = target != nullptr ? TransformOf(target, "target")->position() - TransformOf(caster, "caster")->position()
                              : Vector3::forward();
        // The direction is levelled but not normalised, and it also multiplies the forward offset
        // below. With the actors 4 units apart on the ground and an offset of 0.5, the holder
        // lands 2 units past the target.
        d.y = 0.0f;
      }
      if (!IsZero(d)) h->forward(d);
      IEffectActor* anchor = target != nullptr ? target : caster;
      h->position(TransformOf(anchor, "anchor")->position() + kUp * (oh * s + 0.01f) + d * of);
      break;
    }
    case EffectBindType::CaseterBone:
      if (caster == nullptr) return;
      bindBone(caster->ModelObject());
      break;
    case EffectBindType::TargetBone:
      // The caster is required although the bone is the target's, because bindBone checks that the
      // caster is initialised.
      if (target == nullptr || caster == nullptr) return;
      bindBone(target->ModelObject());
      break;
    case EffectBindType::UIEFFECT:
      // Done before the caster check, so the layer, sorting order and enabled flags apply even
      // when there is no caster to attach to.
      setUIEffect();
      if (caster == nullptr) return;
      GameUtil::SetChild(TransformOf(caster, "caster")->gameObject(), gameObject());
      h->localPosition(_initPosition + kUp * (oh + 0.01f) + kZ * of);
      break;
    case EffectBindType::CasterBillBoard:
      if (caster == nullptr) return;
      h->SetParent(TransformOf(caster, "caster"), true);
      h->forward(caster->Forward());
      // The height comes from the actor's own billboard height plus the offset, without the 0.01
      // lift used in other cases.
      h->localPosition(kUp * (caster->BillBoardHight() + oh) + kZ * of);
      break;
    case EffectBindType::TargetBillBoard: {
      if (target == nullptr) return;
      Transform* tt = TransformOf(target, "target");
      h->SetParent(tt, false);
      const Vector3 d =
          caster != nullptr ? Flat(tt->position() - TransformOf(caster, "caster")->position()) : target->Forward();
      if (!IsZero(d)) h->forward(d);
      h->localPosition(kUp * (target->BillBoardHight() + oh) + kZ * of);
      break;
    }
    case EffectBindType::Transform:
      if (caster == nullptr) return;
      GameUtil::SetChild(TransformOf(caster, "caster")->gameObject(), gameObject());
      h->localPosition(_initPosition + kUp * (oh + 0.01f) + kZ * of);
      break;
    default: break;
  }
}

// Takes the bone's name from the text after the last underscore of the bundle name: "fx_hit_head"
// looks for "head", and a name without an underscore is used whole. When no such bone is found,
// the holder goes to the origin of its present parent.
void SimpleEffect::bindBone(GameObject* tree) {
  const std::string& bundle = _config->bundle;
  const size_t cut = bundle.rfind('_');
  const std::string name = cut == std::string::npos ? bundle : bundle.substr(cut + 1);
  IEffectActor* caster = _caster.get();
  if (caster == nullptr || !caster->Initilized()) return;
  Transform* bone = GameUtil::findChildsByName(tree != nullptr ? tree->transform() : nullptr, name);
  if (bone != nullptr) {
    transform()->SetParent(bone, false);
  } else {
    attachSelf();
    transform()->localPosition(Vector3::zero());
  }
}

void SimpleEffect::setUIEffect() {
  GameObject* self = gameObject();
  SetLayerRecursively(self, LayerHelper::UI);
  for (engine::Renderer* r : self->GetComponentsInChildren<engine::Renderer>()) r->sortingOrder(1000);
  for (engine::Behaviour* b : self->GetComponentsInChildren<engine::Behaviour>()) b->enabled(true);
  for (engine::Renderer* r : self->GetComponentsInChildren<engine::Renderer>()) r->enabled(true);
}

// Stores the timer id and its function at the same index of two lists. They must grow and be
// cleared together, or a timer would call another one's function.
int32_t SimpleEffect::countDown(double seconds, void (*fire)(SimpleEffect&, int32_t)) {
  if (!_timerHandler) {
    // One handler for every countdown of every run: the timer id picks what it does, and the
    // ids of an ended run are gone from the list.
    engine::Handle<SimpleEffect> self(this);
    // Captures a handle instead of a raw pointer, so a timer that fires after the component is
    // destroyed does nothing.
    _timerHandler = kiv::Delegate<void(int32_t)>([self](int32_t timerId) {
      if (SimpleEffect* e = self.get()) e->fireTimer(timerId);
    });
  }
  const int32_t timer = KivTimer::TimerMgr::SetCountDown(seconds, _timerHandler);
  _delayIDS.push_back(timer);
  _delayFires.push_back(fire);
  return timer;
}

// An id that is not listed belongs to an ended run and is ignored. The loop returns straight after
// the call because the function may also add countdowns, as runShake does.
void SimpleEffect::fireTimer(int32_t timerId) {
  for (size_t i = 0; i < _delayIDS.size(); ++i) {
    if (_delayIDS[i] == timerId) {
      _delayFires[i](*this, timerId);  // may end the run and clear the lists
      return;
    }
  }
}

// A positive duration leads to reportEnd through a countdown. Otherwise play-complete is reported
// at once and OnComplete is not called, so the effect stays until something disposes it.
void SimpleEffect::playEffect() {
  if (!_config) return;
  if (_config->duration > 0.0f) {
    // The object is looked up when the timer fires, so the callbacks get null if it has been
    // destroyed by then.
    countDown(_config->duration, [](SimpleEffect& e, int32_t) { e.reportEnd(e._effectGameObj.get()); });
  } else {
    _playCompleted = true;
    if (OnPlayComplete) OnPlayComplete(id, _effectGameObj.get());
  }
}

// Reads the record without a null check, so it may run only while _config is set; onRoleSpawned
// makes sure of that through acceptArrival.
void SimpleEffect::shakeHandler() {
  const EffectData& d = *_config;
  if (d.shaker_type == 0) return;
  IEffectActor* caster = _caster.get();
  // With a force of 0, an effect that has a caster shakes the camera only when the caster's id
  // equals DeskID. Any other force, or no caster, lets the shake through.
  if (d.shaker_force == 0 && caster != nullptr && caster->ID() != EffectCommon::DeskID()) return;
  if (d.shaker_delay == 0.0f) {
    runShake();
  } else {
    countDown(d.shaker_delay, [](SimpleEffect& e, int32_t) { e.runShake(); });
  }
}

// Shakes once when the repeat list is empty, otherwise schedules one shake per usable entry. With
// a duration of 2, "0.2,0.5,x,3" gives shakes at 0.2 and 0.5 seconds: "x" is no number and 3 lies
// beyond the duration. The times count from this call, so they come on top of shaker_delay.
void SimpleEffect::runShake() {
  engine::Camera* cam = engine::Camera::main();
  if (cam == nullptr || cam->gameObject() == nullptr) return;
  if (cam->gameObject()->GetComponent<CameraShakeWidget>() == nullptr)
    cam->gameObject()->AddComponent<CameraShakeWidget>();
  const EffectData& d = *_config;
  if (d.shaker_repeat.empty()) {
    shakeOnce();
    return;
  }
  std::string_view rest = d.shaker_repeat;
  while (true) {
    const size_t comma = rest.find(',');
    float t = 0.0f;
    // For the last entry comma is npos, and substr then returns all that is left.
    if (ParseSeconds(rest.substr(0, comma), t) && t <= d.duration) {
      countDown(t, [](SimpleEffect& e, int32_t) { e.shakeOnce(); });
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

// Looks the main camera up again for each shake, since it may have changed while a countdown was
// running.
void SimpleEffect::shakeOnce() {
  engine::Camera* cam = engine::Camera::main();
  if (cam == nullptr || cam->gameObject() == nullptr) return;
  auto* w = cam->gameObject()->GetComponent<CameraShakeWidget>();
  if (w == nullptr) w = cam->gameObject()->AddComponent<CameraShakeWidget>();
  if (w == nullptr) return;
  const EffectData& d = *_config;
  // Types 1 and 3 take their strength from the record's amplitude; type 2 takes a time from the
  // record and fixed values of 0.1. Other types do nothing.
  switch (d.shaker_type) {
    case 1: w->ShakeY(d.shader_amplitude); break;
    case 2: w->ShaKeAny(d.shaker_timer, 0.1f, 0.1f); break;
    case 3: w->ShakeZ(d.shader_amplitude); break;
    default: break;
  }
}

void SimpleEffect::playAudio() {
  if (!_config || _config->audio.empty()) return;
  // The id is kept so that Dispose or OnDestroy can stop the sound; both treat values of 0 and
  // below as no sound.
  audioGuid = AppAudioWidget::PlayApart(_config->audio, _config->volume, _config->audioLoop);
}

void SimpleEffect::setEffectColor() {
  if (!_config) return;
  const engine::Color c = _config->color;
  // All four channels at zero mean "no recolouring", and the particles keep the colours they came
  // with.
  if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 0.0f) return;
  // The tree is searched once per run and later colour changes reuse the list. Without an effect
  // object the flag stays false, so the next call searches again.
  if (!_particlesGathered) {
    if (GameObject* e = _effectGameObj.get()) {
      // The whole tree, inactive objects included, parents first and children in order.
      e->VisitTree(true, [&](const GameObject* go) {
        for (int32_t i = 0; engine::Component* comp = go->componentSlot(i); ++i) {
          if (comp->destroyed()) continue;
          if (auto* ps = dynamic_cast<engine::ParticleSystem*>(comp)) _particleList.emplace_back(ps);
        }
        return true;
      });
      _particlesGathered = true;
    }
  }
  for (auto& h : _particleList) {
    // Replaces the start colour with one constant, so a gradient or colour range set on the
    // particle system is lost.
    if (engine::ParticleSystem* ps = h.get()) ps->main().startColor(engine::MinMaxGradient(c));
  }
}

void SimpleEffect::setRandomForward() {
  if (!_config || !_config->isRandom) return;
  // Turns the holder about the world's up axis, which keeps the yaw level even when the holder is
  // tilted.
  transform()->Rotate(kUp, engine::Random::Range(1.0f, 360.0f), engine::Space::World);
}

void SimpleEffect::setEffectRotate() {
  if (!_config) return;
  // Sets the effect object's rotation, not the holder's, so the configured angles add to the
  // facing chosen in setPosition.
  if (GameObject* e = _effectGameObj.get()) e->transform()->localRotation(engine::Quaternion::Euler(_config->rotate));
}

// Walks the tree with its own stack instead of recursive calls, so a deep hierarchy does not use
// up the call stack. Inactive children are included, as there is no check for them.
void SimpleEffect::SetLayerRecursively(GameObject* obj, int32_t layer) {
  if (!engine::IsAlive(obj)) return;
  std::vector<Transform*> pending{obj->transform()};
  while (!pending.empty()) {
    Transform* t = pending.back();
    pending.pop_back();
    if (GameObject* go = t->gameObject()) go->layer(layer);
    for (int32_t i = 0; i < t->childCount(); ++i) {
      if (Transform* c = t->GetChild(i)) pending.push_back(c);
    }
  }
}

// The timers are removed while their ids are still known; clearing the lists first would leave
// them running.
void SimpleEffect::clearDelayID() {
  for (int32_t timer : _delayIDS) KivTimer::TimerMgr::Remove(timer);
  _delayIDS.clear();
  _delayFires.clear();
}

void SimpleEffect::Dispose() {
  if (isDestroy) return;
  // Set before anything else, so a nested Dispose returns at once and an object that arrives late
  // is turned away by acceptArrival.
  isDestroy = true;
  _disposedFrame = engine::Time::frameCount();
  // A disposed effect does not report its end, neither from here nor from a later OnDestroy.
  OnComplete = nullptr;
  // The effect object belongs to its pool: it leaves the holder before the holder goes.
  resetScaler();
  if (GameObject* e = _effectGameObj.get()) {
    // Cleared before the hand-over, so this holder no longer refers to an object that its pool may
    // give to another effect.
    _effectGameObj.reset();
    if (_emptyObject) {
      EffectFactory::ParkEmpty(e);
    } else {
      giveBack(e);
    }
  }
  // Nothing of this run may reach the holder's next run.
  clearDelayID();
  // Must come before Park, while _config and _run still describe the pending request.
  withdrawLoad();
  if (audioGuid > 0) {
    AppAudioWidget::StopById(audioGuid);
    audioGuid = -1;
  }
  if (_config && _config->showType == 1) EffectMgr::AddShowEffectNum(-1);
  if (_holderKind >= 0) {
    EffectFactory::Park(this);
  } else if (GameObject* go = gameObject()) {
    engine::Object::Destroy(go);
  }
}

// Stays false for the rest of the frame in which Dispose ran: disposed in frame 100, it turns true
// in frame 101.
bool SimpleEffect::ended() const { return isDestroy && _disposedFrame != engine::Time::frameCount(); }

// Raising the run number makes load answers from the previous run count as stale. The countdown
// lists are emptied without removing their timers, so Dispose has to come first. The timer handler
// and the holder kind stay, since they belong to the holder and not to a run.
void SimpleEffect::resetRun() {
  ++_run;
  OnPlayComplete = nullptr;
  OnComplete = nullptr;
  onBegin = nullptr;
  isCG = false;
  id = 0;
  audioGuid = -1;
  _scaler = 1.0f;
  _target = EffectActorRef();
  _caster = EffectActorRef();
  _initPosition = Vector3::zero();
  _config.reset();
  _effectGameObj.reset();
  _delayIDS.clear();
  _delayFires.clear();
  isFinish = false;
  isDestroy = false;
  _playCompleted = false;
  _particlesGathered = false;
  _particleList.clear();
  _scaleParticleList.clear();
  _scaleMeshRenderList.clear();
  _scaleSkinnedMeshRenderList.clear();
  _appliedScale = 1.0f;
  _disposedFrame = -1;
  _loading = false;
  _emptyObject = false;
}

// Keeps a CasterLocalSpace effect facing the way its caster faces, and writes the transform only
// when the direction differs.
void SimpleEffect::Update() {
  if (!_config || _config->bindtype != EffectBindType::CasterLocalSpace) return;
  IEffectActor* caster = _caster.get();
  if (caster == nullptr) return;
  const Vector3 fwd = caster->Forward();
  if (!(transform()->forward() == fwd)) transform()->forward(fwd);
}

// Runs when the holder is destroyed, whether or not Dispose came first. After Dispose the object
// handle and OnComplete are already empty, so nothing is handed back or reported twice.
void SimpleEffect::OnDestroy() {
  clearDelayID();
  resetScaler();
  GameObject* e = _effectGameObj.get();
  // Inside the dying holder the object goes with it (the pool refuses a dying object); placed
  // elsewhere it goes back to its pool.
  if (e != nullptr) KivBundle::PoolMgr::Destroy(e);
  if (OnComplete) {
    // Moved out and cleared before the call, so code reached from the callback cannot trigger a
    // second end report.
    OnEffectComplete end = std::move(OnComplete);
    OnComplete = nullptr;
    end(id, e);
  }
  _effectGameObj.reset();
  if (audioGuid > 0) {
    AppAudioWidget::StopById(audioGuid);
    audioGuid = -1;
  }
}
