/*
 * Keeps a list of handles to model cameras and lends them out, with GUID -1 marking a free one.
 * getModelCamera reuses a free camera or has NewCamera build and init one, then gives it a fresh
 * id; release resets it and marks it free. checkUnUse destroys surplus free cameras. A camera
 * destroyed in any other way removes itself from the list through OnDestroy.
 */
#include "ui/UIRenderTextureCameraPool.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"

namespace KivUI {

using namespace engine;

// Needs the Camera component and the "Root" child to be in place already, because both are looked
// up once here and kept as handles.
void RenderTextureCamera::init() {
  renderTexture = std::make_shared<RenderTexture>(512, 512, 16, RenderTextureFormat::ARGB32);
  Camera* cam = GetComponent<Camera>();
  rcamera = cam;
  if (cam != nullptr) {
    cam->farClipPlane(100.0f);
    cam->targetTexture(renderTexture);
    cam->useOcclusionCulling(false);
  }
  root = transform()->Find("Root");
}

// Switching on is enough, since reset already restored the projection and quality before the
// camera became free.
void RenderTextureCamera::reInit() { setCamerEnable(true); }

void RenderTextureCamera::setCamerEnable(bool enable) {
  if (Camera* cam = rcamera.get()) cam->enabled(enable);
}

void RenderTextureCamera::setQuality(bool isHigh) {
  if (isHigh == isHighQuality) return;
  isHighQuality = isHigh;
  if (!renderTexture) return;
  // A render texture's size can't change while its surface exists, so it is released first. The
  // texture object stays the same, so holders of RTexture keep a valid pointer, but the picture is
  // lost.
  renderTexture->Release();
  const int32_t side = isHigh ? 1024 : 512;
  renderTexture->width(side);
  renderTexture->height(side);
  ++resizes_;
}

void RenderTextureCamera::setOrthographic(float size) {
  if (size <= 0.0f) return;
  orthographicSize = size;
  if (Camera* cam = rcamera.get()) {
    cam->orthographic(true);
    cam->orthographicSize(size);
  }
}

void RenderTextureCamera::reset() {
  Camera* cam = rcamera.get();
  // The size must be tested before it is set to -1, as a positive value is the record that
  // setOrthographic changed the projection.
  if (cam != nullptr && orthographicSize > 0.0f) cam->orthographic(false);
  orthographicSize = -1.0f;
  setCamerEnable(false);
  setQuality(false);
  onRendered = nullptr;
}

void RenderTextureCamera::OnPostRender() {
  if (onRendered) onRendered();
}

void RenderTextureCamera::OnDestroy() {
  if (renderTexture) {
    renderTexture->Release();
    renderTexture.reset();
  }
  if (Camera* cam = rcamera.get()) cam->targetTexture(nullptr);
  // Keeps the pool's list right however the object was destroyed.
  UIRenderTextureCameraPool::DestoryCamera(this);
}

Vector3 UIRenderTextureCameraPool::getPos() {
  // The step comes first, so the first camera stands at 2100. Places of destroyed cameras are not
  // reused.
  dis += power;
  const float d = static_cast<float>(dis);
  return Vector3(d, d, d);
}

RenderTextureCamera* UIRenderTextureCameraPool::NewCamera() {
  GameObject* go = nullptr;
  if (auto prefab = Resources::Load<Prefab>(kPrefab)) {
    go = prefab->Instantiate();
    if (go != nullptr) go->name(kObjectName);
  }
  // Without a usable prefab, an equivalent camera is built by hand: a clear background with zero
  // alpha, and a child that must be called "Root" for init to find it, 10 units ahead and well
  // inside the far plane of 100.
  if (go == nullptr) {
    go = GameObject::Create(kObjectName);
    Camera* cam = go->AddComponent<Camera>();
    cam->depth(-10.0f);
    cam->clearFlags(CameraClearFlags::SolidColor);
    cam->backgroundColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    cam->farClipPlane(100.0f);
    GameObject* rootGo = GameObject::Create("Root");
    rootGo->transform()->SetParent(go->transform(), false);
    rootGo->transform()->localPosition(Vector3(0.0f, 0.0f, 10.0f));
  }
  go->transform()->position(getPos());
  // Pooled cameras have to survive scene changes.
  Object::DontDestroyOnLoad(go);
  auto* rtc = go->AddComponent<RenderTextureCamera>();
  rtc->init();
  return rtc;
}

RenderTextureCamera* UIRenderTextureCameraPool::getModelCamera() {
  RenderTextureCamera* found = nullptr;
  for (const auto& h : _pools) {
    RenderTextureCamera* c = h.get();
    if (c != nullptr && c->GUID == -1) {
      found = c;
      found->reInit();
      break;
    }
  }
  if (found == nullptr) {
    found = NewCamera();
    _pools.emplace_back(found);
  }
  // Ids count up from 1 and so do not meet the free mark -1. A camera lent as 1, released and lent
  // again gets a new number.
  found->GUID = id++;
  return found;
}

// Null, or a camera that is not in the list, is ignored.
void UIRenderTextureCameraPool::release(RenderTextureCamera* camera) {
  for (const auto& h : _pools) {
    if (h.get() == camera && camera != nullptr) {
      camera->reset();
      camera->GUID = -1;
      return;
    }
  }
}

void UIRenderTextureCameraPool::checkUnUse() {
  // Dead handles go first, so the size counts live cameras and the loop below can use each handle
  // without a null test.
  std::erase_if(_pools, [](const Handle<RenderTextureCamera>& h) { return h.get() == nullptr; });
  if (_pools.size() <= 1) return;
  // Collected separately because erasing from _pools while looping over it would invalidate the
  // iterators.
  std::vector<RenderTextureCamera*> removeLst;
  for (const auto& h : _pools) {
    if (h.get()->GUID == -1) removeLst.push_back(h.get());
  }
  for (RenderTextureCamera* c : removeLst) {
    if (_pools.size() <= 1) break;  // the list never drops below one camera
    // Taken off the list before Destroy, so the size test above is current. Three free cameras
    // lose the first two; one lent and two free lose both free ones.
    std::erase_if(_pools, [c](const Handle<RenderTextureCamera>& h) { return h.get() == c; });
    Object::Destroy(c->gameObject());
  }
}

void UIRenderTextureCameraPool::DestoryCamera(RenderTextureCamera* camera) {
  std::erase_if(_pools,
                [camera](const Handle<RenderTextureCamera>& h) { return h.get() == nullptr || h.get() == camera; });
}

std::vector<RenderTextureCamera*> UIRenderTextureCameraPool::cameras() {
  std::vector<RenderTextureCamera*> out;
  for (const auto& h : _pools) {
    if (RenderTextureCamera* c = h.get()) out.push_back(c);
  }
  return out;
}

void UIRenderTextureCameraPool::Reset() {
  // Only the handles are dropped; the camera objects themselves are not destroyed.
  _pools.clear();
  power = 100;
  dis = 2000;
  id = 1;
}

}  // namespace KivUI
