/*
 * Renders shadow casters from a camera offset from a target into a texture, and hands that texture
 * to a projector. Start builds the child object with its camera, projector and helper; LateUpdate
 * creates the texture when there is none and aims the child again each frame; the helper's
 * post-render call then draws over the result. Mask settings are kept in fields and also pushed to
 * the live camera or projector, so they can be set before or after Start.
 */
#include "world/ShadowWidget.h"

#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Shader.h"

namespace KivWorld {

namespace {
// The handle is a function-local static, so it is constructed on first use and does not depend on
// the initialisation order of other files.
engine::Handle<ShadowWidget>& Current() {
  static engine::Handle<ShadowWidget> h;
  return h;
}
}  // namespace

ShadowWidget* ShadowWidget::Instance() { return Current().get(); }

void ShadowWidget::Release() {
  if (ShadowWidget* w = Current().get(); w != nullptr && w->gameObject() != nullptr) {
    engine::Object::Destroy(w->gameObject());
  }
  Current() = nullptr;
}

void ShadowWidget::Dispose() {
  if (gameObject() != nullptr) engine::Object::Destroy(gameObject());
}

engine::Material* ShadowWidget::projectorMaterial() {
  if (!m_ProjectorMaterial) {
    m_ProjectorMaterial =
        std::make_shared<engine::Material>(engine::Shader::Find("Shadow/Shadow_0"), "ShadowProjector");
  }
  return m_ProjectorMaterial.get();
}

engine::Material* ShadowWidget::shadowMaterial() {
  if (!m_ShadowMaterial) {
    m_ShadowMaterial = std::make_shared<engine::Material>(engine::Shader::Find("Shadow/ShadowMat"), "ShadowMat");
  }
  return m_ShadowMaterial.get();
}

void ShadowWidget::SetTarget(engine::Transform* target, const engine::Vector3& offset, float forward) {
  m_targetTransform = target;
  TargetOffset = offset;
  TargetForward = forward;
}

void ShadowWidget::setFadeoutTexture(std::shared_ptr<engine::Texture> texture) {
  m_fadeoutTexture = std::move(texture);
  // Before Start there is no projector, and the texture is only stored; Start puts it on the
  // material.
  if (m_theShadowProjector.get() != nullptr) projectorMaterial()->SetTexture("_FalloffTex", m_fadeoutTexture);
}

// While the camera exists this is its live mask, so after Enable(false) it returns the off mask
// and not the stored casting mask.
int32_t ShadowWidget::ShadowCullingMask() const {
  if (engine::Camera* c = m_theShadowCamera.get(); c != nullptr && m_child.get() != nullptr) return c->cullingMask();
  return m_cameraCullingLayers;
}

void ShadowWidget::ShadowCullingMask(int32_t mask) {
  m_cameraCullingLayers = mask;
  if (engine::Camera* c = m_theShadowCamera.get(); c != nullptr && m_child.get() != nullptr) c->cullingMask(mask);
}

int32_t ShadowWidget::ProjectIgnoreLayers() const {
  if (engine::Projector* p = m_theShadowProjector.get()) return p->ignoreLayers();
  return m_projectIgnoreLayers;
}

void ShadowWidget::ProjectIgnoreLayers(int32_t mask) {
  m_projectIgnoreLayers = mask;
  if (engine::Projector* p = m_theShadowProjector.get()) p->ignoreLayers(mask);
}

void ShadowWidget::Enable(bool on) {
  engine::Camera* c = m_theShadowCamera.get();
  if (!started_ || c == nullptr) {
    // Not started yet: applied when the widget starts.
    pendingEnable_ = on ? 1 : 0;
    return;
  }
  c->cullingMask(on ? m_cameraCullingLayers : m_unanbleCameraCullingLayers);
}

// The camera and the projector material must share one texture, since the one draws what the other
// projects. Both are therefore set whenever a texture is made.
void ShadowWidget::MakeTexture() {
  m_shadowmap = engine::RenderTexture::GetTemporary(TextureSize, TextureSize, 16, engine::RenderTextureFormat::ARGB32);
  m_shadowmap->isPowerOfTwo(true);
  if (engine::Camera* c = m_theShadowCamera.get()) c->targetTexture(m_shadowmap);
  projectorMaterial()->SetTexture("_ShadowTex", m_shadowmap);
}

// With no texture yet, only the size is stored, and the next LateUpdate allocates with it.
void ShadowWidget::ResetRenderTexture(int32_t size) {
  TextureSize = size;
  if (m_shadowmap) {
    engine::RenderTexture::ReleaseTemporary(m_shadowmap);
    m_shadowmap.reset();
    MakeTexture();
  }
}

void ShadowWidget::Start() {
  engine::GameObject* child = engine::GameObject::Create("ChildCamProjector");
  m_child = child;
  engine::Camera* cam = child->AddComponent<engine::Camera>();
  cam->clearFlags(engine::CameraClearFlags::SolidColor);
  cam->backgroundColor(engine::Color::white());
  cam->cullingMask(m_cameraCullingLayers);
  cam->orthographic(true);
  // The texture is square, so the view must be too; otherwise the shadow would be stretched.
  cam->aspect(1.0f);
  m_theShadowCamera = cam;
  engine::Projector* proj = child->AddComponent<engine::Projector>();
  proj->orthographic(true);
  proj->ignoreLayers(m_projectIgnoreLayers);
  // Called for its side effect: it creates the material if needed, and the lines below use the
  // member directly.
  projectorMaterial();
  proj->material(m_ProjectorMaterial);
  if (m_fadeoutTexture) m_ProjectorMaterial->SetTexture("_FalloffTex", m_fadeoutTexture);
  m_theShadowProjector = proj;
  child->AddComponent<ShadowHelperWidget>();
  // ShadowHelperWidget::Start looks for this widget on the child's parent, so the parent has to be
  // set before that Start runs.
  child->transform()->SetParent(transform(), false);
  child->transform()->localPosition(engine::Vector3(0.0f, 0.0f, 0.0f));
  child->transform()->localRotation(engine::Quaternion::identity());
  Current() = this;
  started_ = true;
  // This must follow the camera and started_ being set, or Enable would just store the request
  // again.
  if (pendingEnable_ >= 0) {
    Enable(pendingEnable_ == 1);
    pendingEnable_ = -1;
  }
}

void ShadowWidget::LateUpdate() {
  if (!started_) return;
  // OnDisable gives the texture back, so this also provides a new one after the widget is enabled
  // again.
  if (!m_shadowmap) MakeTexture();
  engine::Transform* target = m_targetTransform.get();
  engine::GameObject* child = m_child.get();
  if (target == nullptr || child == nullptr) return;
  const engine::Vector3 aim = target->position() + target->forward() * TargetForward;
  child->transform()->position(target->position() + TargetOffset);
  // With the default offset (-7, 100, 4) and TargetForward 0, d is the square root of 10065, about
  // 100.32. The camera then sees depths from about 94.02 to 106.62, and the projector covers about
  // 100.32 to 103.32.
  const float d = (aim - child->transform()->position()).magnitude();
  child->transform()->LookAt(aim);
  if (engine::Camera* c = m_theShadowCamera.get()) {
    c->orthographicSize(kShadowSize);
    c->nearClipPlane(d - kShadowSize);
    c->farClipPlane(d + kShadowSize);
    c->useOcclusionCulling(false);
  }
  if (engine::Projector* p = m_theShadowProjector.get()) {
    p->orthographicSize(kShadowSize);
    // The projection begins at the depth of the aim point, so surfaces nearer to the projector
    // than that receive no shadow.
    p->nearClipPlane(d);
    p->farClipPlane(d + CastingDistance);
  }
  projectorMaterial()->SetTexture("_ShadowTex", m_shadowmap);
}

void ShadowWidget::OnShadowPostRender() {
  engine::Material* mat = shadowMaterial();
  mat->color(engine::Color(Lightness, Lightness, Lightness, Lightness));
  // The active render target is saved here and restored at the end, so that later drawing does not
  // land in the shadow texture.
  engine::RenderTexture* previous = engine::RenderTexture::active();
  engine::Camera* cam = m_theShadowCamera.get();
  // The quad draws over what the shadow camera rendered.
  if (cam != nullptr && cam->targetTexture()) engine::RenderTexture::active(cam->targetTexture().get());
  engine::GL::PushMatrix();
  engine::GL::LoadOrtho();
  engine::GL::SetPass(mat, 0);
  engine::GL::Begin(engine::GL::QUADS);
  const float q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& v : q) {
    // LoadOrtho maps 0 to 1 onto the whole target, so the same corner numbers serve as texture
    // coordinates and as positions.
    engine::GL::TexCoord2(v[0], v[1]);
    engine::GL::Vertex3(v[0], v[1], -99.99f);
  }
  engine::GL::End();
  engine::GL::PopMatrix();
  engine::RenderTexture::active(previous);
}

void ShadowWidget::OnDisable() {
  if (m_shadowmap) {
    engine::RenderTexture::ReleaseTemporary(m_shadowmap);
    m_shadowmap.reset();
    if (engine::Camera* c = m_theShadowCamera.get()) c->targetTexture(nullptr);
  }
}

void ShadowWidget::OnDestroy() {
  // A widget started later may have taken this place, and it must stay registered when an older
  // one is destroyed.
  if (Current().get() == this) Current() = nullptr;
}

void ShadowHelperWidget::Start() {
  engine::Transform* parent = transform()->parent();
  // Without a parent the handle stays empty, and OnPostRender does nothing.
  if (parent != nullptr) m_Shadow = parent->gameObject()->GetComponent<ShadowWidget>();
}

void ShadowHelperWidget::OnPostRender() {
  if (ShadowWidget* s = m_Shadow.get()) s->OnShadowPostRender();
}

}  // namespace KivWorld
