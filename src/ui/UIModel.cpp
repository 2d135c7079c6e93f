/*
 * Loads a body model by id and keeps its parts, materials and components in step with it. UIModel
 * asks UISupport, and onLoadModel then records the body, swaps materials, binds the parts and
 * reports completion. Each part loads on its own, so part and body may arrive in either order; a
 * part's Bind does nothing until both are there. Before a new id is requested, reset detaches the
 * parts from the old body and returns it, and the parts wait inactive for the next one.
 */
#include "ui/UIModel.h"

#include "core/LayerHelper.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Quaternion.h"
#include "ui/UISupport.h"

namespace KivUI {

namespace {
const char kBodyLoad = 0;
const char kPartLoad = 0;
}  // namespace

engine::Transform* FindByName(engine::Transform* root, const std::string& name) {
  if (root == nullptr) return nullptr;
  if (root->gameObject()->name() == name) return root;
  for (int32_t i = 0; i < root->childCount(); ++i) {
    if (auto* t = FindByName(root->GetChild(i), name)) return t;
  }
  return nullptr;
}

// ---------------------------------------------------------------- parts

engine::GameObject* UIModelPartBase::GetBody() const { return _role != nullptr ? _role->GetBody() : nullptr; }

// Built anew each time, yet equal to the earlier ones for UICallback::SameAs, since owner and
// operation match; this lets a fresh one withdraw a pending load.
ModelCallback UIModelPartBase::Callback() {
  return ModelCallback::Token(life_.token(), &kPartLoad,
                              [this](const std::string& s, bool ok, engine::GameObject* o) { onPartLoaded(s, ok, o); });
}

void UIModelPartBase::loadPart(const std::string& id) {
  if (id.empty()) {
    onPartLoaded(id, false, nullptr);
    return;
  }
  if (id == _loadModelId) return;
  // Withdrawn so that its late answer is not taken for the new part.
  if (isLoading && !_loadModelId.empty()) UISupport::UnLoadModel(_loadModelId, Callback());
  isLoading = true;
  _loadModelId = id;
  UISupport::LoadModel(id, Callback(), 0);
}

void UIModelPartBase::onPartLoaded(const std::string& /*s*/, bool /*isSucceed*/, engine::GameObject* o) {
  // Cleared first, so that UnPart below releases the old part without withdrawing the load that
  // just answered.
  isLoading = false;
  if (!engine::IsAlive(o)) return;
  addEvent(o);
  // UnPart clears the id, but loadPart needs it to ignore a repeated request. When no object came,
  // the method has already returned and the old part stays in place.
  std::string keep = _loadModelId;
  UnPart();
  _loadModelId = keep;
  _gobj = o;
  Bind();
  if (auto* body = GetBody()) LayerHelper::SetLayerRecursively(o, body->layer());
}

void UIModelPartBase::addEvent(engine::GameObject* o) {
  if (o->GetComponent<NotErrorModel>() == nullptr) o->AddComponent<NotErrorModel>();
}

void UIModelPartBase::reset() {
  auto* go = gobj();
  if (go == nullptr) return;
  // pos holds a position still to be applied, zero meaning none; it is used once and then cleared.
  if (!(pos == engine::Vector3::zero())) {
    go->transform()->localPosition(pos);
    pos = engine::Vector3::zero();
  }
  go->transform()->localScale(engine::Vector3::one());
}

void UIModelPartBase::Bind() {
  auto* go = gobj();
  if (go == nullptr || GetBody() == nullptr) return;
  go->SetActive(true);
  go->transform()->SetParent(BindPoint(), true);
  go->transform()->localPosition(engine::Vector3::zero());
  go->transform()->localRotation(engine::Quaternion::identity());
  reset();
}

// Saves the offset for the next body: a part at (0, 1, 0) stores that in pos, and Bind moves it to
// zero and then, through reset, back to (0, 1, 0). The bind point belongs to the old body, so it
// is forgotten, and detaching keeps the part from leaving with that body.
void UIModelPartBase::UnBind() {
  auto* go = gobj();
  if (go == nullptr) return;
  _bindPoint = {};
  pos = go->transform()->localPosition();
  go->SetActive(false);
  go->transform()->SetParent(nullptr, true);
}

engine::Transform* UIModelPartBase::NamedBindPoint(const char* name) {
  if (_bindPoint.get() == nullptr) {
    auto* body = GetBody();
    _bindPoint = FindByName(body != nullptr ? body->transform() : nullptr, name);
  }
  return _bindPoint.get();
}

// pos is left alone, so an offset given before the part arrives survives the UnPart in
// onPartLoaded.
void UIModelPartBase::Dispose() {
  _bindPoint = {};
  if (isLoading && !_loadModelId.empty()) UISupport::UnLoadModel(_loadModelId, Callback());
  isLoading = false;
  if (auto* go = gobj()) UISupport::ReleaseModel(go);
  _gobj = {};
  _loadModelId.clear();
}

void UIModelPartBase::setLocalPosition(const engine::Vector3& p) {
  if (auto* go = gobj()) {
    go->transform()->localPosition(p);
    pos = engine::Vector3::zero();
  } else {
    pos = p;
  }
}

void UIModelPartBase::setLocalScale(float s) {
  // The scale is not remembered: without a part it is dropped, and the next Bind sets it back to
  // one.
  if (auto* go = gobj()) go->transform()->localScale(engine::Vector3(s, s, s));
}

engine::Transform* UIWeaponPart::BindPoint() { return NamedBindPoint("weapon"); }

engine::Transform* UIWingPart::BindPoint() { return NamedBindPoint("hest"); }

engine::Transform* UIMagicWeaponPart::BindPoint() {
  if (_bindPoint.get() == nullptr) {
    auto* body = GetBody();
    if (body == nullptr) return nullptr;
    auto* point = engine::GameObject::Create("magicWeapon");
    point->transform()->SetParent(body->transform(), false);
    point->transform()->localRotation(engine::Quaternion::identity());
    _bindPoint = point->transform();
  }
  return _bindPoint.get();
}

// ---------------------------------------------------------------- model

UIModel::UIModel(engine::Transform* root, std::function<void()> onComplete)
    : _root(root), _onComplete(std::move(onComplete)) {
  addPart(std::make_unique<UIMagicWeaponPart>());
  addPart(std::make_unique<UIWeaponPart>());
  addPart(std::make_unique<UIWingPart>());
}

UIModel::~UIModel() = default;

ModelCallback UIModel::Callback() {
  return ModelCallback::Token(life_.token(), &kBodyLoad, [this](const std::string& id, bool ok, engine::GameObject* o) {
    onLoadModel(id, ok, o);
  });
}

void UIModel::addPart(std::unique_ptr<UIModelPartBase> part) {
  part->Attach(this);
  PartFlags f = part->partFlag;
  parts[f] = std::move(part);
}

UIModelPartBase* UIModel::Part(PartFlags f) const {
  auto it = parts.find(f);
  return it != parts.end() ? it->second.get() : nullptr;
}

void UIModel::ResId(const std::string& id) {
  if (id.empty() || id == _mResId) return;
  // Has to come before the new id is stored, because it withdraws the pending load under the old
  // one.
  reset();
  _mResId = id;
  UISupport::LoadModel(id, Callback(), 1);
}

void UIModel::SetResId(const std::string& mres, std::function<void()> loadOverCallBack) {
  if (!mres.empty() && mres != _mResId) {
    reset();
    _mResId = mres;
    _onCompleteForLua = std::move(loadOverCallBack);
    UISupport::LoadModel(mres, Callback(), 1);
  } else if (loadOverCallBack) {
    loadOverCallBack();
  }
}

engine::Transform* UIModel::ObjTrans() const {
  auto* b = GetBody();
  return b != nullptr ? b->transform() : nullptr;
}

void UIModel::onLoadModel(const std::string& /*resid*/, bool /*isSucceed*/, engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return;
  // Set first, since ApplyMaterial and Bind read it through GetBody; completion comes last, so its
  // callbacks see a finished model.
  body_ = obj;
  obj->transform()->SetParent(_root.get(), false);
  _mAnimator = obj->GetComponent<engine::Animator>();
  _mcController = obj->GetComponent<engine::CharacterController>();
  _materials.clear();
  for (engine::Renderer* r : obj->GetComponentsInChildren<engine::Renderer>(false)) {
    if (dynamic_cast<engine::ParticleSystemRenderer*>(r) != nullptr) continue;
    _materials.emplace_back(r, r->sharedMaterials());
  }
  ApplyMaterial();
  Bind();
  onComplete();
}

void UIModel::onComplete() {
  if (_onComplete) _onComplete();
  // Stays set after the call, so it runs again for each later body until SetResId replaces it.
  if (_onCompleteForLua) _onCompleteForLua();
}

void UIModel::ApplyMaterial() {
  if (_shader.empty() || GetBody() == nullptr) return;
  // Builds from the recorded originals, not from what the renderers show now, so repeated swaps do
  // not stack.
  for (auto& [r, mats] : _materials) {
    auto* renderer = r.get();
    if (renderer == nullptr) continue;
    std::vector<std::shared_ptr<engine::Material>> swapped;
    for (const auto& m : mats) {
      auto n = std::make_shared<engine::Material>(_shader);
      // The texture pointer shares ownership with the old material, which therefore lives as long
      // as the texture is held. A slot without a material still gets a new one, so slot positions
      // hold.
      if (m)
        n->mainTexture(m->GetTexture("_MainTex") ? std::shared_ptr<engine::Texture>(m, m->GetTexture("_MainTex"))
                                                 : nullptr);
      n->SetColor("_Color1", engine::Color(_color1));
      n->SetColor("_Color2", engine::Color(_color2));
      swapped.push_back(std::move(n));
    }
    renderer->sharedMaterials(std::move(swapped));
  }
}

void UIModel::RestoreMaterials() {
  for (auto& [r, mats] : _materials) {
    if (auto* renderer = r.get()) renderer->sharedMaterials(mats);
  }
  _materials.clear();
}

void UIModel::changeMaterial(const std::string& shader, const engine::Color32& c1, const engine::Color32& c2) {
  _shader = shader;
  _color1 = c1;
  _color2 = c2;
  ApplyMaterial();
}

void UIModel::GiveBodyBack(bool removeParts) {
  if (!_mResId.empty()) UISupport::UnLoadModel(_mResId, Callback());
  // Parts leave and materials are restored before the release, so the service gets back a body
  // with neither parts nor swapped materials. Without a body nothing is unbound, which keeps
  // offsets saved by an earlier unBind from being overwritten.
  if (auto* body = GetBody()) {
    if (removeParts) {
      for (auto& [f, p] : parts) p->UnPart();
    } else {
      unBind();
    }
    RestoreMaterials();
    body->transform()->localScale(engine::Vector3::one());
    UISupport::ReleaseModel(body);
  }
  _mAnimator = {};
  _mcController = {};
  body_ = {};
}

void UIModel::reset() { GiveBodyBack(false); }

void UIModel::clear() {
  GiveBodyBack(true);
  // With the id gone the same model can be requested again; after reset alone, ResId ignores it as
  // unchanged.
  _mResId.clear();
}

void UIModel::unBind() {
  for (auto& [f, p] : parts) p->UnBind();
}
void UIModel::Bind() {
  for (auto& [f, p] : parts) p->Bind();
}

void UIModel::ChangePart(PartFlags partFlags, const std::string& modelId) {
  auto* p = Part(partFlags);
  if (p == nullptr) return;
  if (modelId.empty()) p->UnPart();
  p->ChangePart(modelId);
}

void UIModel::setPartLocalPosition(PartFlags partFlags, const engine::Vector3& pos) {
  if (auto* p = Part(partFlags)) p->setLocalPosition(pos);
}
void UIModel::setPartLocalScale(PartFlags partFlags, float scale) {
  if (auto* p = Part(partFlags)) p->setLocalScale(scale);
}

void UIModel::Destroy() {
  // Parts go first, so the unBind in reset finds an empty map and has nothing to save or detach.
  for (auto& [f, p] : parts) p->UnPart();
  parts.clear();
  reset();
}

void UIModel::setPostion(const engine::Vector3& pos) {
  // Acts only on a body that is there; like the setters below, it keeps nothing for a later one.
  if (auto* t = ObjTrans()) t->position(pos);
}
void UIModel::setLocalPosition(const engine::Vector3& pos) {
  if (auto* t = ObjTrans()) t->localPosition(pos);
}
void UIModel::setLocalScale(const engine::Vector3& scale) {
  if (auto* t = ObjTrans()) t->localScale(scale);
}
void UIModel::setRotate(const engine::Vector3& euler) {
  if (auto* t = ObjTrans()) t->localEulerAngles(euler);
}
void UIModel::Rotate(const engine::Vector3& axis, float angle) {
  if (auto* t = ObjTrans()) t->Rotate(axis, -angle);
}
void UIModel::playMotion(const std::string& motion) {
  if (auto* a = _mAnimator.get()) a->SetTrigger(motion);
}
void UIModel::setRadius(float radius) {
  if (auto* c = _mcController.get()) c->radius(radius);
}
void UIModel::SetCharacterController(bool b) {
  if (auto* c = _mcController.get()) c->enabled(b);
}

}  // namespace KivUI
