/*
 * Draws full-screen effects by blitting source to destination through a material. Constructors
 * find the shaders, OnEnable switches the component off when support is missing, and the base
 * builds its material on first use and drops it in OnDisable. Bloom and blur first work in smaller
 * temporary textures, which they must release; the other effects write their parameters, if they
 * have any, and blit once.
 */
#include "world/ImageEffects.h"

#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"

using namespace engine;

namespace {
void ReadFloat(const FieldReader& in, const char* name, float& v) { in.Read(name, v); }
}  // namespace

// --- PostProcessBase ---

Material* PostProcessBase::material() {
  // Built on demand, also after OnDisable or outside destruction; the caller gets a borrowed
  // pointer that ends with m_Material.
  if (!m_Material || m_Material->destroyed()) {
    m_Material = std::make_shared<Material>(shader, "ImageEffect");
  }
  return m_Material.get();
}

// Each failure also disables the component, so a caller may ignore the result, as OnEnable does.
bool PostProcessBase::CheckSupport(const Shader* s) {
  if (!SystemInfo::supportsImageEffects()) {
    Debug::LogError(kNoImageEffects);
    enabled(false);
    return false;
  }
  if (s == nullptr || !s->isSupported()) {
    Debug::LogError(kUnfoundShader);
    enabled(false);
    return false;
  }
  return true;
}

void PostProcessBase::OnEnable() { CheckSupport(shader.get()); }

void PostProcessBase::OnDisable() {
  if (m_Material) {
    // Parameters written to this material go with it, so a later material() starts without them.
    Object::DestroyImmediate(m_Material.get());
    m_Material.reset();
  }
}

// --- IE_Bloom ---

IE_Bloom::IE_Bloom() {
  shader = Shader::Find("Hidden/ImageEffects/FastBloom");
  fastBloomMaterial = std::make_shared<Material>(shader, "FastBloom");
}

void IE_Bloom::OnEnable() {
  if (shader == nullptr || !shader->isSupported()) {
    Debug::LogError(kUnfoundShader);
    enabled(false);
    // Returns before the base check, which would log a second error.
    return;
  }
  PostProcessBase::OnEnable();
}

// Pass 1 fills a reduced texture, pass pairs blur it, and pass 0 draws source with the result
// bound as _Bloom. For 1920x1080 the reduced size is 960x540 at High and 480x270 at Low.
void IE_Bloom::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  Material* mat = fastBloomMaterial.get();
  const float widthMod = resolution == Resolution::High ? 1.0f : 0.5f;
  mat->SetVector("_Parameter", Vector4(blurSize * widthMod, 0.0f, threshhold, intensity));
  source->filterMode(FilterMode::Bilinear);
  const int32_t divider = resolution == Resolution::High ? 2 : 4;
  const int32_t rtW = source->width() / divider, rtH = source->height() / divider;
  auto rt = RenderTexture::GetTemporary(rtW, rtH, 0, source->format());
  rt->filterMode(FilterMode::Bilinear);
  Graphics::Blit(source, rt.get(), mat, 1);
  // Standard runs passes 2 and 3, Sgx 4 and 5.
  const int32_t passOffset = blurType == BlurType::Standard ? 0 : 2;
  for (int32_t i = 0; i < blurIterations; ++i) {
    // The first component grows by one each round: 1, 2, 3 for blurSize 1 at High.
    mat->SetVector("_Parameter", Vector4(blurSize * widthMod + static_cast<float>(i), 0.0f, threshhold, intensity));
    auto rt2 = RenderTexture::GetTemporary(rtW, rtH, 0, source->format());
    rt2->filterMode(FilterMode::Bilinear);
    Graphics::Blit(rt.get(), rt2.get(), mat, 2 + passOffset);
    // The old texture is released only after the blit has read it; rt then holds the newest, so
    // one texture is left to release at the end, even with zero iterations.
    RenderTexture::ReleaseTemporary(rt);
    rt = rt2;
    rt2 = RenderTexture::GetTemporary(rtW, rtH, 0, source->format());
    rt2->filterMode(FilterMode::Bilinear);
    Graphics::Blit(rt.get(), rt2.get(), mat, 3 + passOffset);
    RenderTexture::ReleaseTemporary(rt);
    rt = rt2;
  }
  mat->SetTexture("_Bloom", rt);
  Graphics::Blit(source, destination, mat, 0);
  RenderTexture::ReleaseTemporary(rt);
}

void IE_Bloom::OnDeserialize(const FieldReader& in) {
  // The strings are lookup keys and must match the stored names, spelling included.
  ReadFloat(in, "threshhold", threshhold);
  ReadFloat(in, "intensity", intensity);
  ReadFloat(in, "blurSize", blurSize);
  int32_t v = 0;
  // 1 means High, other numbers mean Low; the present setting stays when Read returns false.
  if (in.Read("resolution", v)) resolution = v == 1 ? Resolution::High : Resolution::Low;
  in.Read("blurIterations", blurIterations);
  if (in.Read("blurType", v)) blurType = v == 1 ? BlurType::Sgx : BlurType::Standard;
}

// --- IE_Blur ---

IE_Blur::IE_Blur() {
  shader = Shader::Find("Hidden/ImageEffects/Simpleblur");
  _finalShader = Shader::Find("Hidden/ImageEffects/BlurFinal");
}

// Two shaders are needed: the final one is checked here, the blur one by the base.
void IE_Blur::OnEnable() {
  if (_finalShader == nullptr || !_finalShader->isSupported()) {
    Debug::LogError(kUnfoundShader);
    enabled(false);
    return;
  }
  PostProcessBase::OnEnable();
}

void IE_Blur::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  const int32_t rtW = source->width() / 4, rtH = source->height() / 4;
  auto buffer = RenderTexture::GetTemporary(rtW, rtH, 0);
  Graphics::BlitMultiTap(source, buffer.get(), material(),
                         {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}});
  for (int32_t i = 0; i < iterations; ++i) {
    // The four diagonal taps move outward each round: a blurSpread of 0.6 gives 0.5, 1.1, 1.7.
    const float off = 0.5f + static_cast<float>(i) * blurSpread;
    auto buffer2 = RenderTexture::GetTemporary(rtW, rtH, 0);
    Graphics::BlitMultiTap(buffer.get(), buffer2.get(), material(),
                           {{-off, -off}, {-off, off}, {off, off}, {off, -off}});
    RenderTexture::ReleaseTemporary(buffer);
    buffer = buffer2;
  }
  // Made once and kept, so mask must be set before the first render.
  if (!_finalMaterial) {
    _finalMaterial = std::make_shared<Material>(_finalShader, "BlurFinal");
    _finalMaterial->SetTexture("_MaskTex", mask);
  }
  // Bound on every render, because the buffer is a temporary obtained anew each time.
  _finalMaterial->SetTexture("_SrcTex", buffer);
  Graphics::Blit(source, destination, _finalMaterial.get());
  RenderTexture::ReleaseTemporary(buffer);
}

void IE_Blur::OnDeserialize(const FieldReader& in) {
  in.Read("iterations", iterations);
  ReadFloat(in, "blurSpread", blurSpread);
}

// --- IE_Gray ---

IE_Gray::IE_Gray() { shader = Shader::Find("Hidden/ImageEffects/Gray"); }

void IE_Gray::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  Graphics::Blit(source, destination, material());
}

// --- IE_RadialBlur ---

IE_RadialBlur::IE_RadialBlur() { shader = Shader::Find("Hidden/ImageEffects/RadialBlur"); }

void IE_RadialBlur::SetProperties() {
  Material* m = material();
  m->SetFloat("_CenterX", centerX);
  m->SetFloat("_CenterY", centerY);
  m->SetFloat("_Strength", strength);
}

void IE_RadialBlur::Start() { SetProperties(); }

void IE_RadialBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  // Repeated each frame so that field changes show and a rebuilt material gets its values.
  SetProperties();
  Graphics::Blit(source, destination, material());
}

void IE_RadialBlur::OnDeserialize(const FieldReader& in) {
  ReadFloat(in, "centerX", centerX);
  ReadFloat(in, "centerY", centerY);
  ReadFloat(in, "strength", strength);
}

// --- IE_Waves ---

IE_Waves::IE_Waves() { shader = Shader::Find("Hidden/ImageEffects/Waves"); }

void IE_Waves::SetProperties() {
  Material* m = material();
  m->SetFloat("_Speed", speed);
  m->SetFloat("_Amplitude", amplitude);
}

void IE_Waves::Start() { SetProperties(); }

void IE_Waves::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  SetProperties();
  Graphics::Blit(source, destination, material());
}

void IE_Waves::OnDeserialize(const FieldReader& in) {
  ReadFloat(in, "speed", speed);
  ReadFloat(in, "amplitude", amplitude);
}

// --- IE_Waves2 ---

IE_Waves2::IE_Waves2() {
  shader = Shader::Find("Hidden/ImageEffects/Waves2");
  // The wave's clock starts at construction, not when the component is enabled.
  waveStartTime = Time::time();
}

void IE_Waves2::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  Material* m = material();
  m->SetFloat("_distanceFactor", distanceFactor);
  m->SetFloat("_timeFactor", timeFactor);
  m->SetFloat("_totalFactor", totalFactor);
  m->SetFloat("_waveWidth", waveWidth);
  // Distance travelled so far: 2 s at a waveSpeed of 0.3 give 0.6.
  m->SetFloat("_curWaveDis", (Time::time() - waveStartTime) * waveSpeed);
  m->SetVector("_startPos", startPos);
  Graphics::Blit(source, destination, m);
}

void IE_Waves2::OnDeserialize(const FieldReader& in) {
  ReadFloat(in, "distanceFactor", distanceFactor);
  ReadFloat(in, "timeFactor", timeFactor);
  ReadFloat(in, "totalFactor", totalFactor);
  ReadFloat(in, "waveWidth", waveWidth);
  ReadFloat(in, "waveSpeed", waveSpeed);
}
