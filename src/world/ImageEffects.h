#pragma once
// The camera image effects. Each is a component on a camera's object: after the camera has
// drawn its image, the engine hands the component the image (source) and a destination, which
// the component writes through one or more full-screen passes of its shader (the shaders'
// passes are CPU kernels, engine/ImageKernels.h).
//
//   IE_Bloom       fast bloom             "Hidden/ImageEffects/FastBloom"
//   IE_Blur        masked blur            "Hidden/ImageEffects/Simpleblur" + "Hidden/ImageEffects/BlurFinal"
//   IE_Gray        grey                   "Hidden/ImageEffects/Gray"
//   IE_RadialBlur  radial blur            "Hidden/ImageEffects/RadialBlur"
//   IE_Waves       waves                  "Hidden/ImageEffects/Waves"
//   IE_Waves2      expanding ring wave    "Hidden/ImageEffects/Waves2"
//
// Shaders are looked up when a component is made. When enabled, a component on a device without
// image effects, or without its shader, logs one error and switches itself off, so the camera
// image passes unchanged. Every intermediate image is a temporary render texture taken and
// handed back within the same image.
#include <cstdint>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Vector4.h"

class PostProcessBase : public engine::Behaviour {
 public:
  static constexpr const char* kUnfoundShader = "unfound shader or shader is not supported";
  static constexpr const char* kNoImageEffects = "image effects are not supported on this device";

  // The effect's shader, found when the component is made.
  std::shared_ptr<engine::Shader> shader;

  // The material made from `shader`, made again when there is none or it was destroyed.
  engine::Material* material();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The device and shader checks of OnEnable; false when the component switched itself off.
  bool CheckSupport(const engine::Shader* s);
  std::shared_ptr<engine::Material> m_Material;
};

class IE_Bloom : public PostProcessBase {
 public:
  enum class Resolution { Low = 0, High = 1 };
  enum class BlurType { Standard = 0, Sgx = 1 };

  IE_Bloom();

  float threshhold = 0.1f;
  float intensity = 0.2f;
  float blurSize = 1.0f;
  Resolution resolution = Resolution::Low;
  int32_t blurIterations = 1;
  BlurType blurType = BlurType::Standard;
  std::shared_ptr<engine::Material> fastBloomMaterial;

  void OnEnable() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

class IE_Blur : public PostProcessBase {
 public:
  IE_Blur();

  int32_t iterations = 3;
  float blurSpread = 0.6f;
  // Handed to the final mix as "_MaskTex"; read once, when the final material is made.
  std::shared_ptr<engine::Texture> mask;
  std::shared_ptr<engine::Shader> _finalShader;
  std::shared_ptr<engine::Material> _finalMaterial;

  void OnEnable() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

class IE_Gray : public PostProcessBase {
 public:
  IE_Gray();
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
};

class IE_RadialBlur : public PostProcessBase {
 public:
  IE_RadialBlur();
  float centerX = 0.5f;
  float centerY = 0.5f;
  float strength = 1.0f;
  void Start() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void SetProperties();
};

class IE_Waves : public PostProcessBase {
 public:
  IE_Waves();
  float speed = 10.0f;
  float amplitude = 0.05f;
  void Start() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void SetProperties();
};

class IE_Waves2 : public PostProcessBase {
 public:
  IE_Waves2();
  float distanceFactor = 60.0f;
  float timeFactor = -20.0f;
  // The ring's strength, handed to the shader as "_totalFactor" before every image.
  float totalFactor = 20.0f;
  float waveWidth = 1.0f;
  // Growth of the ring's radius per second of game time.
  float waveSpeed = 1.0f;
  // Game time when the component was made.
  float waveStartTime = 0.0f;
  engine::Vector4 startPos{0.5f, 0.5f, 0.0f, 0.0f};
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void OnDeserialize(const engine::FieldReader& in) override;
};

ENGINE_COMPONENT(IE_Bloom)
ENGINE_COMPONENT(IE_Blur)
ENGINE_COMPONENT(IE_Gray)
ENGINE_COMPONENT(IE_RadialBlur)
ENGINE_COMPONENT(IE_Waves)
ENGINE_COMPONENT(IE_Waves2)
