#pragma once
// KivAsset: one cached bundle or built-in resource of the asset cache. It carries its path
// (the cache key, lower case), the bundle or the built-in content, a small cache of named
// assets, a last-use stamp, a lock and a permanent flag.
//
// An entry is live while it is locked, while it holds a named asset, or while less than
// PreLiveTime (10000 ms) have passed since its last use; a sweep releases entries that are
// neither live nor permanent. Permanent entries are the shared bundles whose path contains one
// of the marker texts below anywhere.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"

namespace KivBundle {

class KivAsset {
 public:
  static constexpr const char* shaderStr = "shader/";
  static constexpr const char* fontStr = "font/";
  static constexpr const char* roleiconaltas = "roleiconatlas_map";
  static constexpr const char* skilliconaltas = "skilliconatlas_map";
  static constexpr const char* commonaltas = "commonatlas";
  static constexpr const char* itemsiconaltas = "itemsiconatlas_map";
  static constexpr const char* mainaltas = "mainatlas";
  static constexpr const char* billboardaltas = "billboardatlas_map";
  // Not a marker: the activity atlas is released like any other bundle.
  static constexpr const char* activityaltas = "activityatlas";

  // Stamp 0, no bundle, no content.
  explicit KivAsset(std::string url);
  // A built-in resource: content set, stamp now.
  KivAsset(std::string url, std::shared_ptr<engine::Object> content);
  // A bundle: stamp now.
  KivAsset(std::string url, std::shared_ptr<engine::AssetBundle> bundle);
  virtual ~KivAsset() = default;

  // The content; the first read of a bundle's entry takes its main asset and stamps now.
  virtual std::shared_ptr<engine::Object> Content();
  // `id` lower-cased, then the part after its last "/".
  virtual std::string GetRealABName(std::string_view id) const;
  // The named asset of the bundle (cached under its short lower-case name), or null.
  virtual std::shared_ptr<engine::Object> LoadAsset(std::string_view n);
  // The sprite named `n` as given; loaded from the bundle each time, never cached.
  virtual std::shared_ptr<engine::Sprite> LoadSprite(std::string_view n);
  virtual void RemoveCacheSprite(std::string_view n);
  virtual void RemoveCachedAsset(std::string_view n);

  bool isLive() const;
  // Empties both maps, unloads the bundle keeping the objects already loaded from it.
  void Dispose();
  void setLock(bool lock) { isLock = lock; }
  void updateUseTime();
  // The lowest stamp, so that only use keeps the entry alive from now on.
  void setExpired();

  const std::string& ResUrl() const { return resUrl; }
  const std::string& Reason() const { return _reason; }
  void Reason(std::string r) { _reason = std::move(r); }
  const std::shared_ptr<engine::AssetBundle>& Asset() const { return _asset; }
  double LastUseTime() const { return _lastTimeStamp; }
  bool IsWrite() const { return isWriteFile; }
  bool IsLock() const { return isLock; }
  const std::map<std::string, std::shared_ptr<engine::Object>>& AssetsCollection() const { return m_assets; }
  const std::map<std::string, std::shared_ptr<engine::Sprite>>& Sprites() const { return m_sprites; }
  // now - last use.
  double LifeTime() const;
  bool IsShader() const { return false; }
  bool IsFont() const { return false; }

  int32_t PreLiveTime = 10000;

 protected:
  std::string resUrl;
  std::shared_ptr<engine::AssetBundle> _asset;
  std::string _reason;
  std::shared_ptr<engine::Object> _content;
  double _lastTimeStamp = 0;
  bool isWriteFile = false;
  bool isLock = false;
  std::map<std::string, std::shared_ptr<engine::Object>> m_assets;
  std::map<std::string, std::shared_ptr<engine::Sprite>> m_sprites;

 private:
  static bool IsPermanentPath(std::string_view url);
};

}  // namespace KivBundle
