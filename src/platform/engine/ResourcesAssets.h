#pragma once
// The asset kinds of bundles for built-in resources too: Resources::Load<T> for prefabs,
// scenes, materials, shaders, textures, sprites and audio clips, an untyped load that picks the kind by
// the file's extension, and the release of assets that nobody holds any more.
//
// Loaded resources are kept, so loading a name twice gives the same object, until
// UnloadUnusedAssets finds that only this cache holds them.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"

namespace engine {

template <>
std::shared_ptr<Prefab> Resources::Load<Prefab>(std::string_view name);
template <>
std::shared_ptr<SceneAsset> Resources::Load<SceneAsset>(std::string_view name);
template <>
std::shared_ptr<Material> Resources::Load<Material>(std::string_view name);
template <>
std::shared_ptr<Shader> Resources::Load<Shader>(std::string_view name);
template <>
std::shared_ptr<Texture2D> Resources::Load<Texture2D>(std::string_view name);
template <>
std::shared_ptr<Sprite> Resources::Load<Sprite>(std::string_view name);
template <>
std::shared_ptr<AudioClip> Resources::Load<AudioClip>(std::string_view name);
template <>
std::shared_ptr<Object> Resources::Load<Object>(std::string_view name);

class ResourcesAssets {
 public:
  // The resource `name` as the kind its extension gives (a TextAsset for anything that is not
  // a prefab, scene, material, image or WAV file); null when there is none or it does not decode.
  static std::shared_ptr<Object> Load(std::string_view name) { return Resources::Load<Object>(name); }
  // Drops every cached built-in resource and every decoded bundle asset that nobody else holds;
  // returns how many were dropped.
  static int32_t UnloadUnusedAssets();
  // Forgets every cached built-in resource (tests, and a change of the resources folder).
  static void ClearCache();
};

}  // namespace engine
