#pragma once
// Shaders as objects. The headless renderer runs no shader programs, so a shader is its name,
// whether this device supports it, its render queue and the default values its properties
// start with in a new material.
//
// `Find` knows the built-in shaders (always loaded) and every shader asset that is alive (loaded
// from a bundle or the built-in resources, or registered by code that provides one, such as an
// image effect's kernel). When two live shaders share a name the later one answers.
//
// A shader asset is a ".shader" entry: either JSON
//   {"name": "Custom/Tile", "supported": true, "renderQueue": 2000,
//    "floats": {...}, "colors": {...}, "vectors": {...}}
// (the same property groups a material file has), or shader source with a
// `Shader "Custom/Tile" { ... }` block, of which only the name is read.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector4.h"

namespace engine {

class Shader : public Object {
 public:
  // The live shader of that name; null when none is loaded.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // A property name's id, the same for the same name in every run.
  static int32_t PropertyToID(std::string_view name);
  // The names of the built-in shaders.
  static const std::vector<std::string>& BuiltinNames();

  // Makes a shader and registers it with Find for as long as it lives.
  static std::shared_ptr<Shader> Create(std::string name, bool supported = true, int32_t renderQueue = 2000);
  // A shader from a ".shader" asset's text; null, with the reason in *error, when no name is found.
  static std::shared_ptr<Shader> FromText(std::string assetName, std::string_view text, std::string* error = nullptr);
  // A stand-in for a shader that is not loaded: it carries the name, is not supported and is not
  // found by Find. Materials that name an unknown shader hold one.
  static std::shared_ptr<Shader> Missing(std::string name);

  ~Shader() override;

  bool isSupported() const { return supported_; }
  int32_t renderQueue() const { return renderQueue_; }
  // False for a stand-in made by Missing.
  bool isLoaded() const { return registered_; }

  // Defaults a new material made from this shader starts with.
  const std::map<std::string, float, std::less<>>& defaultFloats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& defaultColors() const { return colors_; }
  const std::map<std::string, Vector4, std::less<>>& defaultVectors() const { return vectors_; }

  // Internal: use the factories above.
  Shader(std::string name, bool supported, int32_t renderQueue);

 protected:
  void OnObjectDestroyed() override;

 private:
  static void Register(const std::shared_ptr<Shader>& s);
  void Unregister();
  bool supported_ = true;
  bool registered_ = false;
  int32_t renderQueue_ = 2000;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector4, std::less<>> vectors_;
};

}  // namespace engine
