/*
 * Runs the model of one board piece from load to disposal. SetData requests the model; its arrival
 * goes through onModelSpawned, which places it under the piece, collects renderers, animator and
 * anchors, sets the layer and reports creation once. reloadChess swaps the model later along a
 * similar path, without that report. ReturnModel undoes the scaling and material changes before
 * the model goes back to the pool. The flags _isLoad, _isReLoad and _isDispose decide which
 * requests must be withdrawn and what happens to a late answer.
 */
#include "board/ChessBase.h"

#include <cmath>
#include <utility>

#include "assets/ModelLoader.h"
#include "assets/PoolMgr.h"
#include "board/ChessMgr.h"
#include "core/KivLuaCall.h"
#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "core/MathHelper.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Material.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Shader.h"

using engine::Color32;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {
bool IsParticleRenderer(const engine::Renderer* r) {
  return dynamic_cast<const engine::ParticleSystemRenderer*>(r) != nullptr;
}
// Look yaws (0 to 360 degrees) below this are not turned to: a direction straight along +Z
// or no direction at all.
constexpr float kMinYaw = 1e-4f;
}  // namespace

// ------------------------------------------------------------------ queries

Vector3 ChessBase::Forward() {
  // Facing is read from the model, while Position reads the piece's own transform, because the
  // look methods turn only the model. Without a model the default direction is returned.
  GameObject* m = _Perfab.get();
  return m != nullptr ? m->transform()->forward() : Vector3::forward();
}

Vector3 ChessBase::Position() {
  engine::Transform* t = transform();
  return t != nullptr ? t->position() : Vector3::zero();
}

Quaternion ChessBase::Rotation() {
  GameObject* m = _Perfab.get();
  return m != nullptr ? m->transform()->rotation() : Quaternion::identity();
}

// Gives angles relative to the piece, whereas Rotation gives the world rotation. The two differ
// once the piece or one of its parents is turned.
Vector3 ChessBase::RotationAngles() {
  GameObject* m = _Perfab.get();
  return m != nullptr ? m->transform()->localEulerAngles() : Vector3::zero();
}

// Returns 0 when there is no data or model entry. PlaceModel takes that as no scaling and keeps
// the scale at one.
float ChessBase::ModelScale() {
  std::shared_ptr<ChessData> d = Data();
  return d && d->Model() ? d->Model()->Scale : 0.0f;
}

// ------------------------------------------------------------------ set-up and model arrival

KivBundle::PoolObjectCallback ChessBase::LoadHandler() {
  // The handler is built afresh at each call, yet it equals earlier ones because Bind identifies
  // it by object and method. That is what lets Dispose withdraw a load with a new handler.
  return KivBundle::PoolObjectCallback::Bind<&ChessBase::onLoadModleComplate>(this);
}
KivBundle::PoolObjectCallback ChessBase::ReloadHandler() {
  return KivBundle::PoolObjectCallback::Bind<&ChessBase::onReloadChess>(this);
}

void ChessBase::SetData(int64_t id, CreatedCallback created) {
  _transform = engine::Handle<engine::Transform>(transform());
  _id = id;
  _anchor.clear();
  OnCreated = std::move(created);
  std::shared_ptr<ChessData> d = Data();
  if (!d || !d->Model()) {
    // Without data the arrival step runs at once with no model, so the piece gets the capsule and
    // OnCreated is called before SetData returns. The id and callback must therefore be set above.
    onLoadModleComplate(std::string(), false, nullptr);
    return;
  }
  // Set before the request, since the handler clears it: an answer given inside the call would
  // otherwise leave the flag standing.
  _isLoad = true;
  loadModel = d->Model()->ID;
  loadModle(loadModel, LoadHandler());
}

void ChessBase::loadModle(int32_t model, const KivBundle::PoolObjectCallback& handler) {
  KivBundle::ModelLoader::Load(model, handler, false, KivBundle::PoolType::UseTime, KivBundle::PoolUseType::Model,
                               kModelLiveMinutes, kModelPoolCount);
}

void ChessBase::onLoadModleComplate(const std::string& /*s*/, bool /*isSucceed*/, GameObject* o) {
  _isLoad = false;
  if (_isDispose) {
    // Disposed while the load was under way and the pool answered anyway: the model is not ours.
    if (o != nullptr) KivBundle::PoolMgr::Destroy(o);
    return;
  }
  if (o == nullptr) {
    o = GameObject::CreatePrimitive(engine::PrimitiveType::Capsule);
    if (auto* c = o->GetComponent<engine::CapsuleCollider>()) engine::Object::DestroyImmediate(c);
  } else {
    // The snapshot is taken before any command can change the materials, because ReturnModel
    // restores from it.
    _materials = RenderCacheHelper::getCache(o->transform());
  }
  onModelSpawned(o);
}

// Resets the local pose, as a pooled instance may still carry values from earlier use. With a
// model scale of 2 the transform becomes (2, 2, 2) and the particle start sizes are doubled as
// well.
void ChessBase::PlaceModel(GameObject* o) {
  _Perfab = engine::Handle<GameObject>(o);
  engine::Transform* t = o->transform();
  t->SetParent(transform(), false);
  t->localPosition(Vector3::zero());
  t->localRotation(Quaternion::identity());
  t->localScale(Vector3::one());
  const float scale = ModelScale();
  if (scale > 0.0f) {
    t->localScale(Vector3(scale, scale, scale));
    scaleObject(EffectScaleOperator::Mul);
  }
}

void ChessBase::onModelSpawned(GameObject* o) {
  if (o == nullptr) return;
  // Must come first: it sets _Perfab, which the steps of buildChess read, and puts the model under
  // the piece, where setLayer can reach it.
  PlaceModel(o);
  buildChess();
  setLayer();
  initilized();
}

void ChessBase::buildChess() {
  setRender();
  setAnimator();
  setAnchor();
}

void ChessBase::setRender() {
  _renders.clear();
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  for (engine::Renderer* r : m->GetComponentsInChildren<engine::Renderer>(true)) {
    _renders.emplace_back(r);
  }
}

void ChessBase::setAnimator() {
  GameObject* m = _Perfab.get();
  _animator = engine::Handle<engine::Animator>(m != nullptr ? m->GetComponent<engine::Animator>() : nullptr);
}

void ChessBase::setAnchor() {
  GameObject* m = _Perfab.get();
  if (m != nullptr) findAnchor(m->transform());
}

// Walks depth first and tests a node before its children. The match is a case-sensitive part of
// the name, so "HeadAnchor" counts and "anchor" does not. Of equal names the first one found is
// kept.
void ChessBase::findAnchor(engine::Transform* src) {
  if (src == nullptr || src->destroyed()) return;
  const std::string& name = src->gameObject()->name();
  if (name.find("Anchor") != std::string::npos) _anchor.try_emplace(name, src);
  for (int32_t i = 0; i < src->childCount(); ++i) findAnchor(src->GetChild(i));
}

void ChessBase::setLayer() { LayerHelper::SetLayerRecursively(gameObject(), LayerHelper::Role); }

void ChessBase::initilized() {
  if (_bInitilized) return;
  // Set before the callbacks, so a nested call cannot run them twice. It also opens the way for
  // reloadChess, which refuses until the first model has arrived.
  _bInitilized = true;
  doInitilize();
  if (OnCreated) OnCreated(_id);
}

// ------------------------------------------------------------------ commands

void ChessBase::PlayAudio(const std::string& /*audioName*/, float /*volume*/) {}
void ChessBase::StopAudio() {}
void ChessBase::Selected(bool /*enabled*/) {}

void ChessBase::SetPosition(const Vector3& position) {
  if (MathHelper::IsInvalid(position)) return;
  if (engine::Transform* t = transform()) t->position(position);
}

void ChessBase::SetLocalPosition(const Vector3& position) {
  if (MathHelper::IsInvalid(position)) return;
  if (engine::Transform* t = transform()) t->localPosition(position);
}

void ChessBase::SetBodyRotate(const Vector3& angle) {
  if (GameObject* m = _Perfab.get()) m->transform()->localRotation(Quaternion::Euler(angle));
}

void ChessBase::ChangeMaterial(const std::string& shader, Color32 color1, Color32 color2) {
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  std::shared_ptr<engine::Shader> s = engine::Shader::Find(shader);
  for (engine::Renderer* r : m->GetComponentsInChildren<engine::Renderer>(true)) {
    if (IsParticleRenderer(r)) continue;
    const std::vector<std::shared_ptr<engine::Material>> current = r->materials();
    std::vector<std::shared_ptr<engine::Material>> next;
    next.reserve(current.size());
    for (const auto& old : current) {
      // Each slot gets a new material, even an empty one, so the slot count stays the same. Only
      // the main texture is carried over from the old material.
      auto mat = std::make_shared<engine::Material>(s);
      if (old) mat->SetTexture("_MainTex", old->GetSharedTexture("_MainTex"));
      mat->SetColor("_Color1", color1);
      mat->SetColor("_Color2", color2);
      next.push_back(std::move(mat));
    }
    r->sharedMaterials(std::move(next));
  }
}

void ChessBase::SetModelColor(const char* property, Color32 color) {
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  for (engine::Renderer* r : m->GetComponentsInChildren<engine::Renderer>(true)) {
    if (IsParticleRenderer(r)) continue;
    for (const auto& mat : r->materials()) {
      if (mat) mat->SetColor(property, color);
    }
  }
}

void ChessBase::SelectorColor(Color32 color) { SetModelColor("_SynColor", color); }
void ChessBase::LaiColor(Color32 color) { SetModelColor("_LaiColor", color); }
void ChessBase::BgColor(Color32 color) { SetModelColor("_BackColor", color); }

void ChessBase::SetActive(bool isActive) {
  if (GameObject* go = gameObject()) go->SetActive(isActive);
}

// Switches the renderers and leaves the object active. Handles whose renderer has gone are
// skipped.
void ChessBase::Visible(bool value) {
  _visible = value;
  for (const auto& h : _renders) {
    if (engine::Renderer* r = h.get()) r->enabled(value);
  }
}

void ChessBase::PlayAnimation(int32_t action) {
  if (engine::Animator* a = _animator.get()) a->SetInteger(kActionParameter, action);
}

void ChessBase::scaleObject(EffectScaleOperator op) {
  const float scale = ModelScale();
  if (scale <= kMinScale) return;
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  // Div undoes an earlier Mul: at scale 2 a start size of 0.5 becomes 1 and then 0.5 again. This
  // holds only while ModelScale gives the same value for both calls. The check above keeps tiny
  // scales out of the division.
  const float f = op == EffectScaleOperator::Mul ? scale : 1.0f / scale;
  for (engine::ParticleSystem* ps : m->GetComponentsInChildren<engine::ParticleSystem>(false)) {
    auto main = ps->main();
    main.startSize(main.startSize().Scaled(f));
  }
}

// ------------------------------------------------------------------ facing

void ChessBase::LookAtByMotion(float num) {
  if (GameObject* m = _Perfab.get()) m->transform()->rotation(Quaternion::Euler(0.0f, num, 0.0f));
}

void ChessBase::LookAt(float targetYaw) {
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  // An explicit turn cancels a pending look at another piece.
  _lookAtId = 0;
  m->transform()->rotation(Quaternion::Euler(0.0f, targetYaw, 0.0f));
}

void ChessBase::LookAt(const Vector3& dir) {
  // The test is on the yaw the direction gives: below kMinYaw the piece stays as it is.
  if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z)) return;
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  const float yaw = Quaternion::LookRotation(dir).eulerAngles().y;
  // Written as a negation so that a NaN yaw is refused too. Only the yaw is used below, so (1, 5,
  // 0) turns the model just as (1, 0, 0) does, without tilting it.
  if (!(yaw >= kMinYaw)) return;
  _lookAtId = 0;
  m->transform()->rotation(Quaternion::Euler(0.0f, yaw, 0.0f));
}

void ChessBase::doLookAtId() {
  const int64_t id = _lookAtId;
  ChessBase* other = ChessMgr::Chesss.GetChess(id);
  // Cleared before the checks, so a request for a missing piece, or for this one, is dropped and
  // not tried again.
  _lookAtId = 0;
  if (other == nullptr || other == this) return;
  const Vector3 dir = other->Position() - Position();
  if (!std::isfinite(dir.magnitude())) return;
  const float yaw = Quaternion::LookRotation(dir).eulerAngles().y;
  if (!(yaw >= kMinYaw)) return;
  LookAtByMotion(yaw);
}

// ------------------------------------------------------------------ model swap

void ChessBase::reloadChess(int32_t model, ReloadCallback /*complete*/) {
  if (model == loadModel || model == reloadModel || !_bInitilized || _isDispose) return;
  // Must run while reloadModel still names the old request. If a swap to 7 is pending and 9 is
  // asked for, 7 is withdrawn first and cannot arrive later and replace 9.
  if (_isReLoad) KivBundle::ModelLoader::UnLoad(reloadModel, ReloadHandler());
  loadModel = model;
  reloadModel = model;
  _isReLoad = true;
  loadModle(model, ReloadHandler());
}

// The order matters: scaleObject needs _Perfab, and the snapshot must be applied before it is
// cleared. The model is detached before it is given back, so destroying the piece afterwards does
// not take the model along.
void ChessBase::ReturnModel() {
  GameObject* m = _Perfab.get();
  if (m == nullptr) return;
  _anchor.clear();
  scaleObject(EffectScaleOperator::Div);
  RenderCacheHelper::revertRender(_materials);
  _materials.clear();
  _renders.clear();
  _animator = {};
  m->transform()->SetParent(nullptr, true);
  _Perfab = {};
  KivBundle::PoolMgr::Destroy(m);
}

void ChessBase::onReloadChess(const std::string& /*s*/, bool /*isSucceed*/, GameObject* o) {
  _isReLoad = false;
  if (_isDispose) {
    if (o != nullptr) KivBundle::PoolMgr::Destroy(o);
    return;
  }
  if (o != nullptr) {
    // The old model goes back as it was loaded; the new one gets its own snapshot, renderers,
    // animator and anchors, and the piece's layer, as a first model would.
    ReturnModel();
    _materials = RenderCacheHelper::getCache(o->transform());
    PlaceModel(o);
    buildChess();
    setLayer();
  }
  // A failed swap leaves the old model in place, and the script side is told the outcome either
  // way.
  onReloadChessComplete(o != nullptr);
}

void ChessBase::onReloadChessComplete(bool success) {
  KivLuaCallMgr::call(LuaCallCmd::onReloadRoleComplete, _id, success);
}

// ------------------------------------------------------------------ disposal

void ChessBase::Dispose() {
  if (_isDispose) return;
  if (_isLoad) {
    // loadModel still names the first request here, because reloadChess changes nothing before
    // that load has arrived.
    KivBundle::ModelLoader::UnLoad(loadModel, LoadHandler());
    _isLoad = false;
  }
  if (_isReLoad) {
    KivBundle::ModelLoader::UnLoad(reloadModel, ReloadHandler());
    _isReLoad = false;
  }
  // Runs before the piece's object is destroyed, while the model is still its child and has to be
  // detached.
  ReturnModel();
  _isDispose = true;
  if (GameObject* go = gameObject()) engine::Object::Destroy(go);
  std::shared_ptr<ChessData> d = Data();
  KivLuaCallMgr::call(LuaCallCmd::onEntityDestroyComplete, _id, d ? d->type : 0);
}
