/*
 * Creates shader objects and keeps a registry in which the live ones are found by name. Create and
 * FromText register what they make, Missing does not, and destroying a shader takes it out again.
 * The registry refers to registered shaders weakly, so their users keep them alive, except for the
 * built-in ones, which it owns and makes on the first Find. The asset parser reads either JSON
 * with default property values or just the name in shader source.
 */
#include "platform/engine/Shader.h"
#include "platform/engine/ImageKernels.h"

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

struct Registry {
  // Later registrations come last; Find answers the last live one of a name.
  struct Entry {
    std::string name;
    // Identifies the entry in Unregister, where ref cannot be used: when the destructor runs, the
    // weak pointer has already expired.
    Shader* raw;
    std::weak_ptr<Shader> ref;
  };
  std::vector<Entry> live;
  // Declared after live so that it is destroyed first: the shaders' destructors then still find
  // live to erase themselves from.
  std::vector<std::shared_ptr<Shader>> builtins;
};

Registry& R() {
  static Registry r;
  return r;
}

void EnsureBuiltins();

}  // namespace

const std::vector<std::string>& Shader::BuiltinNames() {
  static const std::vector<std::string> names = {
      "Standard",
      "Diffuse",
      "Legacy Shaders/Diffuse",
      "Mobile/Diffuse",
      "Mobile/Unlit (Supports Lightmap)",
      "Mobile/Particles/Additive",
      "Mobile/Particles/Alpha Blended",
      "Unlit/Texture",
      "Unlit/Color",
      "Unlit/Transparent",
      "Unlit/Transparent Cutout",
      "Sprites/Default",
      "UI/Default",
      "UI/Default Font",
      "GUI/Text Shader",
      "Particles/Additive",
      "Particles/Alpha Blended",
      "Particles/Standard Unlit",
      "Skybox/Procedural",
      "Hidden/InternalErrorShader",
  };
  return names;
}

namespace {
void EnsureBuiltins() {
  auto& r = R();
  if (!r.builtins.empty()) return;
  for (const std::string& n : Shader::BuiltinNames()) {
    // rfind with position 0 tests for a prefix. "UI/Default" and "Unlit/Transparent Cutout" count
    // as transparent and get queue 3000, "Unlit/Color" gets 2000.
    const bool transparent = n.find("Transparent") != std::string::npos || n.find("Particles") != std::string::npos ||
                             n.rfind("Sprites/", 0) == 0 || n.rfind("UI/", 0) == 0 || n == "GUI/Text Shader";
    r.builtins.push_back(Shader::Create(n, true, transparent ? 3000 : 2000));
  }
}
}  // namespace

Shader::Shader(std::string name, bool supported, int32_t renderQueue)
    : Object(std::move(name)), supported_(supported), renderQueue_(renderQueue) {}

Shader::~Shader() { Unregister(); }

// The object can be destroyed while shared pointers still hold it, so it leaves the registry here;
// the destructor's call then finds registered_ false and does nothing.
void Shader::OnObjectDestroyed() { Unregister(); }

void Shader::Register(const std::shared_ptr<Shader>& s) {
  if (s->registered_) return;
  R().live.push_back({s->name(), s.get(), s});
  s->registered_ = true;
}

void Shader::Unregister() {
  if (!registered_) return;
  auto& live = R().live;
  live.erase(std::remove_if(live.begin(), live.end(), [this](const auto& e) { return e.raw == this; }), live.end());
  registered_ = false;
}

std::shared_ptr<Shader> Shader::Create(std::string name, bool supported, int32_t renderQueue) {
  auto s = std::make_shared<Shader>(std::move(name), supported, renderQueue);
  Register(s);
  return s;
}

std::shared_ptr<Shader> Shader::Missing(std::string name) {
  return std::make_shared<Shader>(std::move(name), false, 2000);
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  EnsureBuiltins();
  // The image-effect shaders exist as soon as anyone looks for a shader.
  ImageKernels::RegisterBuiltins();
  const auto& live = R().live;
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (it->name != name) continue;
    // An expired or destroyed entry does not end the search, so an older live shader of the same
    // name can still answer.
    if (auto s = it->ref.lock(); s && !s->destroyed()) return s;
  }
  return nullptr;
}

int32_t Shader::PropertyToID(std::string_view name) {
  // FNV-1a: stable across runs and platforms.
  uint32_t h = 2166136261u;
  // Reading bytes as unsigned keeps those above 127 from being sign-extended, which would change
  // the hash. The result can be negative: "a" hashes to 0xE40C292C, which is -468965076 as an
  // int32_t.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int32_t>(h);
}

std::shared_ptr<Shader> Shader::FromText(std::string assetName, std::string_view text, std::string* error) {
  using nlohmann::json;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '{') {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("name") || !j["name"].is_string()) {
      if (error) *error = "shader " + assetName + ": JSON without a \"name\" text";
      return nullptr;
    }
    auto s = std::make_shared<Shader>(j["name"].get<std::string>(), j.value("supported", true),
                                      j.value("renderQueue", 2000));
    auto floats = [&](const char* key, auto&& put) {
      if (auto it = j.find(key); it != j.end() && it->is_object()) {
        for (auto& [k, v] : it->items()) put(k, v);
      }
    };
    floats("floats", [&](const std::string& k, const json& v) {
      if (v.is_number()) s->floats_[k] = v.get<float>();
    });
    // Three numbers get a fourth of 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1). Fewer than three,
    // more than four or a non-number makes the caller skip that entry, not the whole shader.
    auto four = [](const json& v, float out[4]) {
      if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
      for (size_t n = 0; n < 4; ++n) {
        if (n >= v.size()) {
          out[n] = n == 3 ? 1.0f : 0.0f;
          continue;
        }
        if (!v[n].is_number()) return false;
        out[n] = v[n].get<float>();
      }
      return true;
    };
    floats("colors", [&](const std::string& k, const json& v) {
      float f[4];
      if (four(v, f)) s->colors_[k] = Color(f[0], f[1], f[2], f[3]);
    });
    floats("vectors", [&](const std::string& k, const json& v) {
      float f[4];
      if (four(v, f)) s->vectors_[k] = Vector4(f[0], f[1], f[2], f[3]);
    });
    // Registered last, so Find cannot return the shader before its defaults are filled.
    Register(s);
    return s;
  }
  // The word boundary keeps a longer word that ends in Shader from matching; group 1 is the text
  // between the quotes.
  static const std::regex kName(R"re(\bShader\s+"([^"]+)")re");
  std::match_results<std::string_view::const_iterator> m;
  if (std::regex_search(text.begin(), text.end(), m, kName)) {
    auto s = std::make_shared<Shader>(m[1].str(), true, 2000);
    Register(s);
    return s;
  }
  if (error) *error = "shader " + assetName + ": neither JSON nor a Shader \"name\" block";
  return nullptr;
}

}  // namespace engine
