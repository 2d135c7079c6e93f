#pragma once
// Asset bundles: zip files of named assets. An entry's kind follows its extension:
//   .prefab -> Prefab, .scene/.unity -> SceneAsset (Prefab.h), .mat -> Material (JSON),
//   .shader -> Shader (Shader.h; found by Shader::Find while it is loaded),
//   .png/.jpg/.jpeg -> Texture2D (also loadable as a Sprite), .wav -> AudioClip,
//   anything else -> TextAsset (text and bytes as stored).
// The optional entry "__bundle__.json" describes the bundle itself:
//   {"main": "<asset name>", "dependencies": ["other/bundle", ...]}
// The main asset is the one it names, else the first asset entry. `mjpack bundle` builds bundles.
//
// Opening a bundle inflates every entry, within the bounds of DecodeLimits (one entry, and
// the whole bundle); a bundle over a bound is refused before anything is inflated.
// Assets are decoded on first load and kept by the bundle until it is unloaded or
// ResourcesAssets::UnloadUnusedAssets finds nobody else holding them. Names match a whole entry
// path, the path without extension or the file name without extension, ignoring ASCII case.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"

namespace engine {

class AssetBundle;

// The result of LoadFromFileAsync / LoadFromMemoryAsync; a task can co_await it.
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  // The bundle, or null when the data was no bundle (see error()).
  const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }

 private:
  friend class AssetBundle;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

class AssetBundle : public Object {
 public:
  // Null, with an error logged and the reason in *error, when the file is missing or is no bundle.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, std::string* error = nullptr);
  // The same as operations a task can await. The data is read during the call, so the
  // operation is already done when it is returned and an awaiting task goes on at once.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);

  // An asset of any kind, or null.
  std::shared_ptr<Object> LoadAsset(std::string_view name);
  // The first asset of that name that is a T (a Sprite is made from a texture entry).
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name) {
    if constexpr (std::is_same_v<T, Sprite>) {
      return LoadSprite(name);
    } else {
      return std::dynamic_pointer_cast<T>(
          LoadMatching(name, [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; }));
    }
  }
  std::shared_ptr<Sprite> LoadSprite(std::string_view name);
  std::vector<std::shared_ptr<Object>> LoadAllAssets();
  template <class T>
  std::vector<std::shared_ptr<T>> LoadAllAssets() {
    std::vector<std::shared_ptr<T>> out;
    for (auto& o : LoadAllAssets())
      if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
    return out;
  }
  // The designated asset of the bundle, or null (an empty bundle, or one whose main does not decode).
  std::shared_ptr<Object> mainAsset();

  bool Contains(std::string_view name) const;
  // Entry paths of the assets, lower-cased, in stored order.
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool isStreamedSceneAssetBundle() const;
  // The bundles this one declares it needs.
  const std::vector<std::string>& dependencies() const { return dependencies_; }

  // Releases the bundle's data; `unloadAllLoadedObjects` also destroys every asset loaded from
  // it (their handles read null). The bundle object is destroyed either way.
  void Unload(bool unloadAllLoadedObjects);
  // Drops the decoded assets that nobody outside the bundle holds; returns how many.
  int32_t DropUnused();

  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Internal: made by the loaders above.
  struct Entry {
    std::string path;  // as stored, "/"-separated
    std::string ext;   // lower-case, with the dot
    // Inflated once; a text or bytes asset decoded from it shares this buffer.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
  };
  AssetBundle(std::string name, std::vector<Entry> entries, std::string mainName, std::vector<std::string> deps);
  ~AssetBundle() override;

 protected:
  void OnObjectDestroyed() override;

 private:
  std::shared_ptr<Object> LoadMatching(std::string_view name, const std::function<bool(const Object*)>& accept);
  std::shared_ptr<Object> LoadEntry(size_t index);
  std::shared_ptr<Texture2D> LoadImageEntry(std::string_view name);
  std::vector<size_t> Find(std::string_view name) const;

  std::vector<Entry> entries_;
  std::multimap<std::string, size_t, std::less<>> index_;  // lower-case name forms -> entry
  std::vector<std::shared_ptr<Object>> loaded_;            // per entry, decoded on first load
  std::vector<std::shared_ptr<Sprite>> sprites_;           // per entry, for texture entries
  std::vector<std::weak_ptr<Object>> everLoaded_;          // for Unload(true)
  std::vector<bool> decoding_;                             // per entry, while it decodes
  std::string main_;
  std::vector<std::string> dependencies_;
  bool unloaded_ = false;
};

// Shared by bundles and built-in resources: the asset that a file's bytes stand for, by its
// extension (lower-case, with the dot). `findTexture` resolves a material's texture names.
namespace detail {
std::shared_ptr<Object> DecodeAsset(const std::string& name, const std::string& ext,
                                    std::shared_ptr<const std::vector<uint8_t>> bytes,
                                    const std::function<std::shared_ptr<Texture>(const std::string&)>& findTexture,
                                    std::string* error = nullptr);
bool IsSceneExtension(std::string_view ext);
}  // namespace detail

}  // namespace engine
