/*
 * Loads typed assets from the resources folder and keeps them, so that repeated loads give the
 * same object. A typed load first finds a file whose extension suits the type, then LoadPath
 * answers from the cache or decodes the file, and a cast confirms the type. Sprites add a step:
 * they are built from the cached texture and kept in a map of their own. One mutex guards both
 * maps and is not held while decoding, because decoding may load further assets. Entries are
 * owning, so they stay until one of the unload calls or ClearCache removes them.
 */
#include "platform/engine/ResourcesAssets.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Shader.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// `mutex` must be held for any access to the two maps. They are separate because a texture and its
// sprite come from the same file and would compete for one key.
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Object>> byPath;   // full path -> decoded asset
  std::map<std::string, std::shared_ptr<Sprite>> sprites;  // full path -> sprite of the texture
};
Cache& TheCache() {
  // Cached materials hold shaders, whose destructors reach the shader registry: the registry is
  // made first so that it is destroyed after the cache at exit.
  static const bool registryFirst = Shader::Find("Standard") != nullptr || true;
  (void)registryFirst;
  static Cache c;
  return c;
}

using Accept = std::function<bool(const std::string& ext)>;

// The file `name` stands for whose extension `accept` takes: the Resources lookup first, then
// the other files of that folder with the same stem (a folder may hold "face.png" and "face.mat").
std::optional<std::string> FindOfKind(std::string_view name, const Accept& accept) {
  auto found = Resources::FindFile(name);
  if (!found) return std::nullopt;
  fs::path p(*found);
  // The extension is passed on in lower case with its dot, so the accept functions need to know
  // only forms such as ".png".
  if (accept(LowerAscii(p.extension().string()))) return found;
  std::error_code ec;
  std::vector<fs::path> same;
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& q = it->path();
    if (!it->is_regular_file(ec)) continue;
    // Compares with the stem of the file found, ignoring case. With "face.mat" and "face.png" the
    // lookup settles on the material, since "mat" sorts before "png"; a texture load then finds
    // the image here.
    if (LowerAscii(q.stem().string()) != LowerAscii(p.stem().string())) continue;
    std::string ext = LowerAscii(q.extension().string());
    if (ext == ".meta" || !accept(ext)) continue;
    same.push_back(q);
  }
  if (same.empty()) return std::nullopt;
  // Directory order is unspecified, so sorting makes the choice repeatable: "face.jpg" comes
  // before "face.png".
  std::sort(same.begin(), same.end());
  return same.front().string();
}

std::shared_ptr<Object> LoadPath(const std::string& path) {
  Cache& c = TheCache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.byPath.find(path);
    // An object that was explicitly destroyed does not count as cached; it is decoded anew and its
    // entry overwritten below.
    if (it != c.byPath.end() && it->second && !it->second->destroyed()) return it->second;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  fs::path p(path);
  // Textures that an asset refers to come back through Resources::Load and so into LoadPath, which
  // takes the same non-recursive mutex. Holding the lock across the decode would deadlock.
  auto findTexture = [](const std::string& n) -> std::shared_ptr<Texture> { return Resources::Load<Texture2D>(n); };
  auto obj = detail::DecodeAsset(p.stem().string(), LowerAscii(p.extension().string()), bytes, findTexture);
  // A failure is not remembered, so the next load tries the file again.
  if (!obj) return nullptr;
  std::lock_guard<std::mutex> lock(c.mutex);
  c.byPath[path] = obj;
  return obj;
}

template <class T>
std::shared_ptr<T> LoadKind(std::string_view name, const Accept& accept) {
  auto path = FindOfKind(name, accept);
  if (!path) return nullptr;
  // Gives null when the decoded object is of another type; the object itself stays in the cache.
  return std::dynamic_pointer_cast<T>(LoadPath(*path));
}

bool IsImage(const std::string& e) { return e == ".png" || e == ".jpg" || e == ".jpeg"; }

}  // namespace

template <>
std::shared_ptr<Prefab> Resources::Load<Prefab>(std::string_view name) {
  return LoadKind<Prefab>(name, [](const std::string& e) { return e == ".prefab"; });
}
template <>
std::shared_ptr<SceneAsset> Resources::Load<SceneAsset>(std::string_view name) {
  return LoadKind<SceneAsset>(name, [](const std::string& e) { return detail::IsSceneExtension(e); });
}
template <>
std::shared_ptr<Material> Resources::Load<Material>(std::string_view name) {
  return LoadKind<Material>(name, [](const std::string& e) { return e == ".mat"; });
}
template <>
std::shared_ptr<Shader> Resources::Load<Shader>(std::string_view name) {
  return LoadKind<Shader>(name, [](const std::string& e) { return e == ".shader"; });
}
template <>
std::shared_ptr<Texture2D> Resources::Load<Texture2D>(std::string_view name) {
  return LoadKind<Texture2D>(name, IsImage);
}
template <>
std::shared_ptr<AudioClip> Resources::Load<AudioClip>(std::string_view name) {
  return LoadKind<AudioClip>(name, [](const std::string& e) { return e == ".wav"; });
}
template <>
std::shared_ptr<Sprite> Resources::Load<Sprite>(std::string_view name) {
  auto path = FindOfKind(name, IsImage);
  if (!path) return nullptr;
  Cache& c = TheCache();
  {
    // The lock ends with this block because LoadPath below takes it too.
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.sprites.find(*path);
    if (it != c.sprites.end() && it->second && !it->second->destroyed()) return it->second;
  }
  // Going through LoadPath makes the sprite use the same texture object that Load<Texture2D> gives
  // for this path.
  auto tex = std::dynamic_pointer_cast<Texture2D>(LoadPath(*path));
  if (!tex) return nullptr;
  auto sprite = Sprite::FromTexture(tex);
  std::lock_guard<std::mutex> lock(c.mutex);
  c.sprites[*path] = sprite;
  return sprite;
}
template <>
std::shared_ptr<Object> Resources::Load<Object>(std::string_view name) {
  // Takes the lookup's first choice without looking for a sibling of another kind: with "face.mat"
  // and "face.png" this loads the material.
  auto path = Resources::FindFile(name);
  if (!path) return nullptr;
  return LoadPath(*path);
}

// Counts dropped entries, not files: an image whose texture and sprite are both released adds two.
int32_t ResourcesAssets::UnloadUnusedAssets() {
  int32_t n = 0;
  {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Sprites go first, so that a texture kept alive by nothing but a dropped sprite is seen as
    // unused in the loop after this one.
    for (auto it = c.sprites.begin(); it != c.sprites.end();) {
      // A count of one is the map's own reference, meaning nobody outside holds the object.
      if (it->second.use_count() == 1) {
        it = c.sprites.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    for (auto it = c.byPath.begin(); it != c.byPath.end();) {
      if (it->second.use_count() == 1) {
        it = c.byPath.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
  }
  // Runs after the block above has released the cache lock, so the bundles' work is not done under
  // it.
  for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) n += b->DropUnused();
  return n;
}

// Matches by address and does not dereference `asset`, whose object may end with the erase if the
// cache was its last holder. Both maps are searched in full because they are keyed by path.
// Unloading a sprite leaves its texture's entry in place, and unloading a texture leaves its
// sprite's.
bool Resources::UnloadAsset(const Object* asset) {
  if (asset == nullptr) return false;
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  bool found = false;
  for (auto it = c.byPath.begin(); it != c.byPath.end();) {
    if (it->second.get() == asset) {
      it = c.byPath.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  for (auto it = c.sprites.begin(); it != c.sprites.end();) {
    if (it->second.get() == asset) {
      it = c.sprites.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

// Objects still held elsewhere live on, but a later load of the same name decodes a new object, so
// the two can exist side by side. Bundle assets are not touched.
void ResourcesAssets::ClearCache() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.sprites.clear();
  c.byPath.clear();
}

}  // namespace engine
