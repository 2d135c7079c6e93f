#pragma once
// Materials: a shader (Shader.h) and named properties (floats, colours, vectors, textures with
// their offset and scale), as renderers and effects read and change them. A material made from a
// shader starts with the shader's render queue and property defaults. A material that names a
// shader that is not loaded holds a stand-in with that name; once a shader of that name is
// loaded the material uses it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Object.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector4.h"

namespace engine {

class Material : public Object {
 public:
  explicit Material(std::string shaderName = "Standard", std::string name = std::string());
  // From a shader; a null shader gives the error shader.
  explicit Material(std::shared_ptr<Shader> shader, std::string name = std::string());
  // A copy: a new object with the same shader and properties (renderer.material).
  Material(const Material& other);

  Shader* shader() const;
  const std::shared_ptr<Shader>& sharedShader() const;
  const std::string& shaderName() const { return shader_->name(); }
  // Changes the shader; the properties stay.
  void shader(std::string name);
  void shader(std::shared_ptr<Shader> shader);
  int32_t renderQueue() const { return renderQueue_; }
  void renderQueue(int32_t q) { renderQueue_ = q; }

  bool HasProperty(std::string_view name) const;

  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int32_t GetInt(std::string_view name) const { return static_cast<int32_t>(GetFloat(name)); }
  void SetInt(std::string_view name, int32_t value) { SetFloat(name, static_cast<float>(value)); }
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, const Color& value);
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, const Vector4& value);
  Texture* GetTexture(std::string_view name) const;
  std::shared_ptr<Texture> GetSharedTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureOffset(std::string_view name, const Vector2& offset);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureScale(std::string_view name, const Vector2& scale);

  // "_Color", "_MainTex" and its offset and scale.
  Color color() const { return GetColor("_Color"); }
  void color(const Color& c) { SetColor("_Color", c); }
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void mainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void mainTextureOffset(const Vector2& v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void mainTextureScale(const Vector2& v) { SetTextureScale("_MainTex", v); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }

  // Copies every property of `other` (the shader stays).
  void CopyPropertiesFromMaterial(const Material& other);

  // A material from its JSON text:
  //   {"shader": "Mobile/Diffuse", "renderQueue": 2000, "floats": {"_Cutoff": 0.5},
  //    "colors": {"_Color": [r, g, b, a]}, "vectors": {"_Dir": [x, y, z, w]},
  //    "textures": {"_MainTex": "face" | {"name": "face", "offset": [x, y], "scale": [x, y]}},
  //    "keywords": ["_EMISSION"]}
  // Texture names are resolved with `findTexture` (may be empty: textures stay unset). Null,
  // with the reason in *error, when the text is no such object.
  using TextureFinder = std::function<std::shared_ptr<Texture>(const std::string& name)>;
  static std::shared_ptr<Material> FromJson(std::string name, std::string_view json, const TextureFinder& findTexture,
                                            std::string* error = nullptr);

 private:
  struct TexSlot {
    std::shared_ptr<Texture> texture;
    Vector2 offset{0.0f, 0.0f};
    Vector2 scale{1.0f, 1.0f};
  };
  void TakeDefaults();
  mutable std::shared_ptr<Shader> shader_;
  int32_t renderQueue_ = 2000;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, TexSlot, std::less<>> textures_;
  std::vector<std::string> keywords_;
};

}  // namespace engine
