/*
 * Keeps a material's shader, render queue, named properties and keywords. The constructors settle
 * the shader first and then copy its defaults; after that, setters create or overwrite map entries
 * and getters answer a fixed fallback for a missing name. The held shader can change during a
 * read, because sharedShader looks up an unloaded or destroyed one again by name. FromJson uses
 * the same constructor and setters, so values from the text land on top of the shader's defaults.
 */
#include "platform/engine/Material.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
std::shared_ptr<Shader> Resolve(std::string name) {
  auto s = Shader::Find(name);
  return s ? s : Shader::Missing(std::move(name));
}
}  // namespace

Material::Material(std::string shaderName, std::string name)
    : Object(std::move(name)), shader_(Resolve(std::move(shaderName))) {
  TakeDefaults();
}

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : Object(std::move(name)), shader_(shader ? std::move(shader) : Resolve("Hidden/InternalErrorShader")) {
  TakeDefaults();
}

void Material::TakeDefaults() {
  renderQueue_ = shader_->renderQueue();
  for (const auto& [k, v] : shader_->defaultFloats()) floats_.emplace(k, v);
  for (const auto& [k, v] : shader_->defaultColors()) colors_.emplace(k, v);
  for (const auto& [k, v] : shader_->defaultVectors()) vectors_.emplace(k, v);
}

const std::shared_ptr<Shader>& Material::sharedShader() const {
  // A stand-in gives way to the real shader once one of that name is loaded.
  if (!shader_->isLoaded() || shader_->destroyed()) {
    // Writes the mutable member from a const method, so reading the shader from two threads at
    // once can be a data race. When the lookup finds nothing, the old shader stays.
    if (auto s = Shader::Find(shader_->name())) shader_ = std::move(s);
  }
  return shader_;
}
Shader* Material::shader() const { return sharedShader().get(); }
void Material::shader(std::string name) { shader_ = Resolve(std::move(name)); }
void Material::shader(std::shared_ptr<Shader> shader) {
  // Null is ignored and the current shader stays, unlike in the constructor, which falls back to
  // the error shader.
  if (shader) shader_ = std::move(shader);
}

// Textures and the shader are shared with the source through their pointers, while offsets,
// scales, numbers and keywords are separate copies that can change independently.
Material::Material(const Material& other)
    : Object(other),
      shader_(other.shader_),
      renderQueue_(other.renderQueue_),
      floats_(other.floats_),
      colors_(other.colors_),
      vectors_(other.vectors_),
      textures_(other.textures_),
      keywords_(other.keywords_) {}

bool Material::HasProperty(std::string_view name) const {
  // A texture slot counts even when it holds no texture: setting just an offset or a scale is
  // enough to make the property exist.
  return floats_.count(name) || colors_.count(name) || vectors_.count(name) || textures_.count(name);
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
// SetInt stores here too, so integers beyond 2^24 may be rounded: 16777217 reads back as 16777216.
void Material::SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }

Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Color::white() : it->second;
}
void Material::SetColor(std::string_view name, const Color& value) { colors_[std::string(name)] = value; }

Vector4 Material::GetVector(std::string_view name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vector4() : it->second;
}
void Material::SetVector(std::string_view name, const Vector4& value) { vectors_[std::string(name)] = value; }

Texture* Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  // A destroyed texture reads as null here even though the slot still holds it; GetSharedTexture
  // makes no such check and returns the stored pointer.
  if (it == textures_.end() || !it->second.texture || it->second.texture->destroyed()) return nullptr;
  return it->second.texture.get();
}
std::shared_ptr<Texture> Material::GetSharedTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.texture;
}
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  // Indexing creates a missing slot with offset (0, 0) and scale (1, 1), and leaves those of an
  // existing slot alone, so texture, offset and scale can be set in any order.
  textures_[std::string(name)].texture = std::move(texture);
}
Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2(0.0f, 0.0f) : it->second.offset;
}
void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
  textures_[std::string(name)].offset = offset;
}
Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2(1.0f, 1.0f) : it->second.scale;
}
void Material::SetTextureScale(std::string_view name, const Vector2& scale) {
  textures_[std::string(name)].scale = scale;
}

void Material::EnableKeyword(std::string_view keyword) {
  // The check keeps each keyword in the list once, in the order they were enabled.
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}
void Material::DisableKeyword(std::string_view keyword) {
  keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), keyword), keywords_.end());
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// The maps are replaced, not merged: a float that only this material had is gone afterwards and
// reads as 0.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  renderQueue_ = other.renderQueue_;
  floats_ = other.floats_;
  colors_ = other.colors_;
  vectors_ = other.vectors_;
  textures_ = other.textures_;
  keywords_ = other.keywords_;
}

namespace {
using nlohmann::json;

// Reads the first n numbers and ignores further elements. On failure `out` may be partly written,
// so callers must not use it then.
bool Floats(const json& a, float* out, size_t n) {
  if (!a.is_array() || a.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!a[i].is_number()) return false;
    out[i] = a[i].get<float>();
  }
  return true;
}
}  // namespace

std::shared_ptr<Material> Material::FromJson(std::string name, std::string_view text, const TextureFinder& findTexture,
                                             std::string* error) {
  // The last argument turns exceptions off; malformed text gives a discarded value, which is
  // tested below.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
    if (error) *error = why;
    return nullptr;
  };
  if (j.is_discarded() || !j.is_object()) return fail("material is not a JSON object");
  std::string shader = "Standard";
  if (auto s = j.find("shader"); s != j.end()) {
    if (!s->is_string()) return fail("shader is not a text");
    shader = s->get<std::string>();
  }
  auto m = std::make_shared<Material>(std::move(shader), std::move(name));
  // A queue that is not an integer is skipped, leaving the shader's own value.
  if (auto q = j.find("renderQueue"); q != j.end() && q->is_number_integer()) m->renderQueue(q->get<int32_t>());
  if (auto f = j.find("floats"); f != j.end() && f->is_object()) {
    for (auto& [k, v] : f->items()) {
      if (!v.is_number()) return fail("float property " + k + " is not a number");
      m->SetFloat(k, v.get<float>());
    }
  }
  if (auto c = j.find("colors"); c != j.end() && c->is_object()) {
    for (auto& [k, v] : c->items()) {
      // Alpha starts at 1 for the three-number form: [0.2, 0.4, 0.6] becomes (0.2, 0.4, 0.6, 1).
      // Longer arrays must supply at least four numbers.
      float ch[4] = {0, 0, 0, 1};
      if (v.is_array() && v.size() == 3) {
        if (!Floats(v, ch, 3)) return fail("colour property " + k + " is not [r, g, b(, a)]");
      } else if (!Floats(v, ch, 4)) {
        return fail("colour property " + k + " is not [r, g, b(, a)]");
      }
      m->SetColor(k, Color(ch[0], ch[1], ch[2], ch[3]));
    }
  }
  if (auto vs = j.find("vectors"); vs != j.end() && vs->is_object()) {
    for (auto& [k, v] : vs->items()) {
      float c[4] = {0, 0, 0, 0};
      // Missing components stay 0, so [1, 2] becomes (1, 2, 0, 0); unlike colours, more than four
      // elements are refused.
      if (!v.is_array() || v.size() < 2 || v.size() > 4 || !Floats(v, c, v.size()))
        return fail("vector property " + k + " is not [x, y(, z, w)]");
      m->SetVector(k, Vector4(c[0], c[1], c[2], c[3]));
    }
  }
  if (auto ts = j.find("textures"); ts != j.end() && ts->is_object()) {
    for (auto& [k, v] : ts->items()) {
      std::string texName;
      if (v.is_string()) {
        texName = v.get<std::string>();
      } else if (v.is_object()) {
        if (auto n = v.find("name"); n != v.end()) {
          if (!n->is_string()) return fail("texture name of " + k + " is not a text");
          texName = n->get<std::string>();
        }
        float o[2];
        if (auto it = v.find("offset"); it != v.end()) {
          if (!Floats(*it, o, 2)) return fail("texture offset of " + k + " is not [x, y]");
          m->SetTextureOffset(k, Vector2(o[0], o[1]));
        }
        if (auto it = v.find("scale"); it != v.end()) {
          if (!Floats(*it, o, 2)) return fail("texture scale of " + k + " is not [x, y]");
          m->SetTextureScale(k, Vector2(o[0], o[1]));
        }
      } else {
        return fail("texture property " + k + " is neither a name nor an object");
      }
      // An unresolved name still stores a slot with a null texture, so HasProperty answers true
      // and the offset and scale set above are kept.
      std::shared_ptr<Texture> tex = (!texName.empty() && findTexture) ? findTexture(texName) : nullptr;
      m->SetTexture(k, std::move(tex));
    }
  }
  if (auto kw = j.find("keywords"); kw != j.end() && kw->is_array()) {
    for (auto& v : *kw)
      if (v.is_string()) m->EnableKeyword(v.get<std::string>());
  }
  return m;
}

}  // namespace engine
