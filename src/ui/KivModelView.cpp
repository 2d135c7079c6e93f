/*
 * Puts a UIModel on screen for two kinds of view, one behind a pooled camera and one standing in
 * the scene, and holds settings back until the body has loaded. In the camera view, init takes a
 * camera and builds the model under its root, ResId starts a load, and OnModelLoaded gives the
 * image its picture and passes on what waited. RefreshPicture then copies pixels when the camera
 * reports a draw. moveModel parks the view by giving up the camera, and the next ResId or part
 * call takes another through reCreateCamera. The scene view hangs its model under its own
 * transform instead.
 */
#include "ui/KivModelView.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/engine/Debug.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Time.h"
#include "platform/ui/RectTransform.h"
#include "ui/UISupport.h"

namespace mj {

namespace {
using KivUI::UIModel;

// A setting goes to a loaded body at once; without one it waits in `remembered`.
template <class T>
void SetOrRemember(UIModel* m, void (UIModel::*set)(const T&), const T& v, T& remembered) {
  // A model object exists while its body is still loading, so the test is on completion and not on
  // the pointer alone. One slot holds each setting: a later call before the load replaces the
  // earlier value.
  if (m != nullptr && m->IsComplete())
    (m->*set)(v);
  else
    remembered = v;
}

// A remembered setting that is not zero goes to the body and is forgotten.
void ApplyRemembered(UIModel& m, void (UIModel::*set)(const engine::Vector3&), engine::Vector3& v) {
  // Zero doubles as "nothing waiting". With (5,0,0) and then (0,0,0) given before the load, the
  // slot holds zero and the body gets no call at all.
  if (v == engine::Vector3::zero()) return;
  (m.*set)(v);
  v = engine::Vector3::zero();
}
}  // namespace

void ModelViewSettings::Position(UIModel* m, const engine::Vector3& v) {
  SetOrRemember(m, &UIModel::setPostion, v, _mPosition);
}
void ModelViewSettings::localPosition(UIModel* m, const engine::Vector3& v) {
  SetOrRemember(m, &UIModel::setLocalPosition, v, _mlocalPosition);
}
void ModelViewSettings::localScale(UIModel* m, const engine::Vector3& v) {
  SetOrRemember(m, &UIModel::setLocalScale, v, _mlocalScale);
}
void ModelViewSettings::setRotate(UIModel* m, const engine::Vector3& euler) {
  SetOrRemember(m, &UIModel::setRotate, euler, _mRotate);
}
void ModelViewSettings::playMotion(UIModel* m, const std::string& motion) {
  SetOrRemember(m, &UIModel::playMotion, motion, _mNeedPlayMotion);
}

// The order matters when several settings wait: the local position follows the world position and
// so has the last word, and the motion starts on a body that is already placed. Values are used up
// here, so a second body does not inherit them.
void ModelViewSettings::ApplyTo(UIModel& m) {
  ApplyRemembered(m, &UIModel::setPostion, _mPosition);
  ApplyRemembered(m, &UIModel::setLocalPosition, _mlocalPosition);
  ApplyRemembered(m, &UIModel::setLocalScale, _mlocalScale);
  ApplyRemembered(m, &UIModel::setRotate, _mRotate);
  if (!_mNeedPlayMotion.empty()) {
    m.playMotion(_mNeedPlayMotion);
    _mNeedPlayMotion.clear();
  }
}

}  // namespace mj

namespace KivUI {

namespace {
// Reads four comma-separated decimals. "255,128,0,255" fills all four slots, while "255,128,0"
// ends with n at 3 and fails. `out` is written only on success, so a failed parse leaves the
// caller's colour as it was.
bool ParseColor(const std::string& text, engine::Color32& out) {
  int v[4];
  std::stringstream ss(text);
  std::string part;
  int n = 0;
  while (std::getline(ss, part, ',')) {
    // v has four slots; stopping here keeps a fifth part from being written past its end.
    if (n >= 4) break;
    char* end = nullptr;
    long x = std::strtol(part.c_str(), &end, 10);
    // strtol leaves `end` at the start when it finds no digits, which rejects an empty or wordy
    // part. The range test keeps the later casts to uint8_t lossless: 256 would otherwise wrap to
    // 0.
    if (end == part.c_str() || x < 0 || x > 255) return false;
    v[n++] = static_cast<int>(x);
  }
  if (n < 4) return false;
  out = engine::Color32(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                        static_cast<uint8_t>(v[3]));
  return true;
}
}  // namespace

// ---------------------------------------------------------------- KivModelView

KivModelView* KivModelView::Create(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return nullptr;
  auto* v = go->GetComponent<KivModelView>();
  if (v == nullptr) v = go->AddComponent<KivModelView>();
  // init runs on an existing view too, so calling Create again replaces its model and drag
  // listener.
  v->init();
  return v;
}

void KivModelView::Destory(engine::GameObject* go) {
  if (!engine::IsAlive(go)) return;
  if (auto* v = go->GetComponent<KivModelView>()) {
    // Released at once, not when the component is finally destroyed. The later OnDestroy calls
    // release again, which returns early because _isDestory is set.
    v->release();
    engine::Object::Destroy(v);
  }
}

// Sets the view up, or sets it up again. The camera comes first because its root becomes the
// model's parent; without a camera the model is built with a null parent.
void KivModelView::init() {
  _isDestory = false;
  isUnUse = true;
  // A view set up again keeps the camera it holds rather than taking a second one.
  if (_camera.get() == nullptr) TakeCamera();
  auto* img = GetComponent<engine::ui::RawImage>();
  if (img == nullptr) img = gameObject()->AddComponent<engine::ui::RawImage>();
  _Image = img;
  auto mat = engine::Resources::Load<engine::Material>("mats/UIDetail2");
  img->material(mat ? mat : std::make_shared<engine::Material>("UI/Unlit/Detail2"));
  // Only a view without a model samples the image's colour. On a repeated init the image may
  // already carry the transparent _unColor, and sampling that would lose the real colour.
  if (!_mModel) _color = img->color();
  img->color(_unColor);
  img->raycastTarget(false);
  auto* cam = _camera.get();
  _mParent = cam != nullptr ? cam->Root() : nullptr;
  if (_mModel) _mModel->Destroy();
  // The callback captures this view, which owns the model; clearView destroys the model before the
  // view goes.
  _mModel = std::make_unique<UIModel>(_mParent.get(), [this] { OnModelLoaded(); });
  engine::Transform* drag = nullptr;
  for (int32_t i = 0; i < transform()->childCount(); ++i) {
    // There is no break, so the last child with this name is used. A rectangle found this way
    // keeps its size; only a new one copies the view's.
    if (transform()->GetChild(i)->gameObject()->name() == dragName) drag = transform()->GetChild(i);
  }
  if (drag == nullptr) {
    auto* go = engine::GameObject::Create(dragName);
    go->layer(gameObject()->layer());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetParent(transform(), false);
    auto* own = rectTransform();
    rt->sizeDelta(own != nullptr ? own->sizeDelta() : engine::Vector2(0, 0));
    drag = rt;
  }
  if (_mCustomRaycast) _mCustomRaycast->Release();
  _mCustomRaycast = Raycast::KivCustomRaycast::Get(drag->gameObject());
  // Removed immediately, before the new listener is added, so that one drag does not reach OnDrag
  // through two listeners.
  if (auto* old = _mListener.get()) engine::Object::DestroyImmediate(old);
  auto* listener = drag->gameObject()->AddComponent<DragEventListener>();
  listener->onDrag = [this](engine::ui::PointerEventData& e) { OnDrag(e); };
  _mListener = listener;
}

void KivModelView::OnDrag(engine::ui::PointerEventData& e) {
  if (!dragEnable || !_mModel || !_mModel->IsComplete()) return;
  // Only horizontal movement counts, and it serves directly as the angle: a delta.x of 12 turns
  // the model by 12 about _mAxis, the y axis.
  _mModel->Rotate(_mAxis, e.delta.x);
}

void KivModelView::reCreateCamera() {
  // Does nothing while a camera is held. It takes effect after moveModel, which sets isUnUse and
  // gives the camera back.
  if (!isUnUse || _camera.get() != nullptr) return;
  isUnUse = false;
  if (auto* img = _Image.get()) img->color(_unColor);
  TakeCamera();
  auto* cam = _camera.get();
  if (cam == nullptr) return;
  // The quality was set on the camera given up earlier, so the new one has to be told again.
  if (isHigh) cam->setQuality(true);
  _mParent = cam->Root();
  // Reverses the SetRoot(nullptr) of moveModel, so the body loads where this camera's root is.
  if (_mModel) _mModel->SetRoot(cam->Root());
}

// Runs when the model reports its body. Until then the image is transparent, which hides that it
// has no texture yet.
void KivModelView::OnModelLoaded() {
  if (auto* img = _Image.get()) {
    auto* cam = _camera.get();
    if (img->texture() == nullptr && cam != nullptr && cam->RTexture()) {
      // The picture fills in after the camera's next draw.
      const auto& rt = cam->RTexture();
      if (!_picture) _picture = std::make_shared<engine::Texture2D>(rt->width(), rt->height(), "ModelViewPicture");
      // Forgetting the source makes the next RefreshPicture copy even when the camera texture's
      // write count has not moved.
      _pictureSource = nullptr;
      img->texture(_picture);
    }
    img->color(_color);
  }
  UIModel* m = _mModel.get();
  if (m == nullptr) return;
  _settings.ApplyTo(*m);
  // Unlike the settings, the part ids are not cleared after use, so they are put on again each
  // time this callback runs.
  if (!wingModelId.empty()) m->ChangePart(PartFlags::Wing, wingModelId);
  if (!weaponModelId.empty()) m->ChangePart(PartFlags::Weapon, weaponModelId);
  if (!magicWeaponModelId.empty()) m->ChangePart(PartFlags::MagicWeapon, magicWeaponModelId);
}

void KivModelView::ResId(const std::string& id) {
  // The camera must be back before the load starts, so that a parked model has a root again.
  reCreateCamera();
  if (!_mModel) return;
  _mModel->ResId(id);
  if (!id.empty()) {
    if (auto* cam = _camera.get()) cam->setCamerEnable(true);
  }
}
void KivModelView::Radius(float r) {
  if (_mModel) _mModel->setRadius(r);
}
void KivModelView::setRTQuality(bool high) {
  // Kept as well as passed on, because a camera taken later by reCreateCamera reads it.
  isHigh = high;
  if (auto* cam = _camera.get()) cam->setQuality(high);
}
void KivModelView::setOrthographic(float size) {
  // A negative size leaves the camera's projection alone. The size is not remembered for a later
  // camera.
  if (auto* cam = _camera.get(); cam != nullptr && size >= 0) cam->setOrthographic(size);
}
bool KivModelView::changeMaterial(const std::string& shader, const std::string& color1, const std::string& color2) {
  engine::Color32 c1, c2;
  // Both texts are parsed before the model is touched, so a bad second colour cannot leave a
  // half-made change.
  if (!ParseColor(color1, c1) || !ParseColor(color2, c2) || !_mModel) return false;
  _mModel->changeMaterial(shader, c1, c2);
  return true;
}
void KivModelView::Position(const engine::Vector3& v) { _settings.Position(_mModel.get(), v); }
void KivModelView::localPosition(const engine::Vector3& v) { _settings.localPosition(_mModel.get(), v); }
void KivModelView::localScale(const engine::Vector3& v) { _settings.localScale(_mModel.get(), v); }
void KivModelView::setRotate(float x, float y, float z) {
  _settings.setRotate(_mModel.get(), engine::Vector3(x, y, z));
}
void KivModelView::playMotion(const std::string& motion) { _settings.playMotion(_mModel.get(), motion); }
void KivModelView::SetCharacterController(bool b) {
  // Dropped, not remembered, when the body has not loaded; Rotate below behaves the same way.
  if (_mModel && _mModel->IsComplete()) _mModel->SetCharacterController(b);
}
void KivModelView::Rotate(const engine::Vector3& axis, float angle) {
  if (_mModel && _mModel->IsComplete()) _mModel->Rotate(axis, angle);
}
void KivModelView::setWing(const std::string& res) {
  // Equipping a part also wakes a parked view. moveModel has cleared its body, so the id usually
  // waits for OnModelLoaded.
  reCreateCamera();
  if (_mModel && _mModel->IsComplete())
    _mModel->ChangePart(PartFlags::Wing, res);
  else
    wingModelId = res;
}
void KivModelView::setWeaponPart(const std::string& res) {
  reCreateCamera();
  if (_mModel && _mModel->IsComplete())
    _mModel->ChangePart(PartFlags::Weapon, res);
  else
    weaponModelId = res;
}
void KivModelView::setMagicWeaponPart(const std::string& res) {
  reCreateCamera();
  if (_mModel && _mModel->IsComplete())
    _mModel->ChangePart(PartFlags::MagicWeapon, res);
  else
    magicWeaponModelId = res;
}
void KivModelView::setMagicWeaponPos(const engine::Vector3& pos) {
  if (_mModel) _mModel->setPartLocalPosition(PartFlags::MagicWeapon, pos);
}
void KivModelView::setDragSize(float width, float hight) {
  auto* l = _mListener.get();
  auto* rt = l != nullptr ? l->rectTransform() : nullptr;
  if (rt == nullptr) return;
  engine::Vector2 s = rt->sizeDelta();
  // A negative side keeps its current value: (300, -1) on a 200 by 400 rectangle gives 300 by 400.
  if (width >= 0) s.x = width;
  if (hight >= 0) s.y = hight;
  rt->sizeDelta(s);
}
engine::Transform* KivModelView::getCameraRoot() const {
  auto* cam = _camera.get();
  return cam != nullptr ? cam->Root() : nullptr;
}

void KivModelView::TakeCamera() {
  auto* cam = UIRenderTextureCameraPool::getModelCamera();
  _camera = cam;
  _pictureSource = nullptr;
  // The callback captures this view, so GiveCameraBack must take it off before the pool can lend
  // the camera to another view.
  if (cam != nullptr) cam->onRendered = [this] { RefreshPicture(); };
}

void KivModelView::GiveCameraBack() {
  if (auto* cam = _camera.get()) {
    cam->onRendered = nullptr;
    UIRenderTextureCameraPool::release(cam);
  }
  _camera = {};
  _pictureSource = nullptr;
}

// Runs after a camera draw and copies only when something changed. If write 7 was copied in frame
// 100, another call with 7 stops at the count, write 8 in frame 100 stops at the frame test, and a
// draw in frame 101 copies.
void KivModelView::RefreshPicture() {
  auto* img = _Image.get();
  auto* cam = _camera.get();
  // Until OnModelLoaded has put the picture on the image there is nobody to show it to, so the
  // copy is skipped.
  if (img == nullptr || cam == nullptr || !_picture || img->sharedTexture() != _picture) return;
  const engine::RenderTexture* rt = cam->RTexture().get();
  if (rt == nullptr || !rt->IsCreated()) return;
  if (rt == _pictureSource && rt->writeCount() == _pictureWrites) return;
  const int32_t frame = engine::Time::frameCount();
  if (frame == _pictureFrame) return;
  if (_picture->width() != rt->width() || _picture->height() != rt->height()) {
    if (!_picture->Reinitialize(rt->width(), rt->height())) return;
  }
  auto& dst = _picture->mutableRawData();
  const auto& src = rt->pixels();
  // memcpy copies src.size() bytes, so both buffers must be equally long.
  if (dst.size() != src.size()) return;
  std::memcpy(dst.data(), src.data(), src.size());
  // Recorded only after a copy. The early returns above leave these untouched, so the next draw
  // tries again.
  _pictureSource = rt;
  _pictureWrites = rt->writeCount();
  _pictureFrame = frame;
}

void KivModelView::moveModel() {
  isUnUse = true;
  if (_mModel) {
    _mModel->clear();
    // The model must leave the camera's root before the camera goes back to the pool, or it would
    // stay under a camera that another view may use.
    _mModel->SetRoot(nullptr);
  }
  if (auto* img = _Image.get()) {
    img->texture(nullptr);
    img->color(_unColor);
  }
  // The kept picture shows nothing until a new camera has drawn.
  if (_picture) std::fill(_picture->mutableRawData().begin(), _picture->mutableRawData().end(), uint8_t{0});
  _mParent = {};
  GiveCameraBack();
}

// Drops the model but keeps camera and image. ResId then does nothing until init builds a new
// model.
void KivModelView::clearView() {
  if (_mModel) _mModel->Destroy();
  _mModel.reset();
}

void KivModelView::release() {
  if (_isDestory) return;
  _isDestory = true;
  // The body stands under the camera's root, so it is destroyed before GiveCameraBack below.
  clearView();
  if (auto* l = _mListener.get()) engine::Object::Destroy(l);
  _mListener = {};
  if (_mCustomRaycast) _mCustomRaycast->Release();
  _mCustomRaycast.reset();
  if (auto* img = _Image.get()) {
    img->texture(nullptr);
    // Restores the colour init sampled. The model is gone by now, so a later init samples again
    // and must find this colour, not the transparent one.
    img->color(_color);
    img->material(nullptr);
  }
  _picture.reset();
  GiveCameraBack();
  _mParent = {};
  _Image = {};
}

void KivModelView::OnDestroy() {
  // Destroyed without Destory: the pooled camera still goes back.
  release();
}

// ---------------------------------------------------------------- KivSceneModelView

KivSceneModelView* KivSceneModelView::Create(const std::string& pointName) {
  engine::GameObject* root = engine::GameObject::Find("Static");
  if (root == nullptr) return nullptr;
  engine::Transform* point = FindByName(root->transform(), pointName);
  // A missing point is made at a fixed place relative to "Static". Later calls with the same name
  // find it and return the same view.
  if (point == nullptr) {
    auto* go = engine::GameObject::Create(pointName);
    go->transform()->SetParent(root->transform(), false);
    go->transform()->localPosition(engine::Vector3(64.87f, 30.04f, 1030.48f));
    point = go->transform();
  }
  auto* v = point->gameObject()->GetComponent<KivSceneModelView>();
  return v != nullptr ? v : point->gameObject()->AddComponent<KivSceneModelView>();
}

void KivSceneModelView::Awake() {
  _mModel = std::make_unique<UIModel>(transform(), [this] { OnModelLoaded(); });
  auto* l = gameObject()->AddComponent<DragEventListener>();
  l->onDrag = [this](engine::ui::PointerEventData& e) {
    if (dragEnable && _mModel && _mModel->IsComplete()) _mModel->Rotate(_mAxis, e.delta.x);
  };
  _mListener = l;
}

void KivSceneModelView::OnDestroy() { clearView(); }

void KivSceneModelView::OnModelLoaded() {
  UIModel* m = _mModel.get();
  if (m == nullptr) return;
  // Checked and logged before ApplyTo, which empties the remembered motion.
  if (!_settings.motion().empty()) {
    // A remembered motion is routine, so it is logged as information.
    engine::Debug::Log(std::to_string(static_cast<int64_t>(UISupport::GetNowTime())) +
                       "    now  _mNeedPlayMotion   PlayMotion     " + _settings.motion());
  }
  _settings.ApplyTo(*m);
  // Called after the settings, so the receiver gets a transform that is already placed. The
  // callback is kept and runs again for a later body.
  if (_mCall) _mCall(m->ObjTrans());
}

void KivSceneModelView::ResId(const std::string& id) {
  if (_mModel) _mModel->ResId(id);
}
std::string KivSceneModelView::ResId() const { return _mModel ? _mModel->ResId() : std::string(); }
void KivSceneModelView::SetResIDFromLua(const std::string& mres, std::function<void()> loadOverCallBack) {
  if (_mModel) _mModel->SetResId(mres, std::move(loadOverCallBack));
}
void KivSceneModelView::Position(const engine::Vector3& v) { _settings.Position(_mModel.get(), v); }
void KivSceneModelView::localPosition(const engine::Vector3& v) { _settings.localPosition(_mModel.get(), v); }
void KivSceneModelView::localScale(const engine::Vector3& v) { _settings.localScale(_mModel.get(), v); }
void KivSceneModelView::setRotate(float x, float y, float z) {
  _settings.setRotate(_mModel.get(), engine::Vector3(x, y, z));
}
void KivSceneModelView::playMotion(const std::string& motion) { _settings.playMotion(_mModel.get(), motion); }
void KivSceneModelView::PlayBackAnim(const std::string& anim) {
  // Unlike playMotion, a request made before the body has loaded is dropped.
  if (_mModel && _mModel->IsComplete()) _mModel->playMotion(anim);
}
void KivSceneModelView::Rotate(const engine::Vector3& axis, float angle) {
  if (_mModel && _mModel->IsComplete()) _mModel->Rotate(axis, angle);
}
void KivSceneModelView::Radius(float r) {
  if (_mModel) _mModel->setRadius(r);
}
void KivSceneModelView::SetCharacterController(bool b) {
  if (_mModel && _mModel->IsComplete()) _mModel->SetCharacterController(b);
}
void KivSceneModelView::clearView() {
  if (_mModel) _mModel->Destroy();
  // With no model left, placement and motion calls go back to being remembered in _settings.
  _mModel.reset();
}

}  // namespace KivUI
