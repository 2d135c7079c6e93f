#pragma once
// UIAltasMgr: the atlas table (id -> sprite name and atlas bundle) and the shared sprite loads
// behind it. A request names a table id; every request for one sprite name shares one load
// through the resource service of UISupport, and each waiting callback gets the result in the
// order it asked. Web pictures are shared the same way, keyed by URL.
//
// Callbacks receive (name, sprite): the table entry's sprite name, the lower-cased id for an id
// the table lacks (with the default sprite "sprite/default" of the built-in resources), the URL
// for a web picture, and (empty, null) when no manager exists. A callback whose owner is gone is
// skipped; an exception from one is logged ("SpriteTask execute error : ...") and the others
// still run. Withdrawing the last callback of a load recycles its task at once; the sprite that
// arrives later is handed straight back to the resource service.
//
// Main thread only. The resource service may answer from inside the request.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Reflect.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Texture.h"
#include "ui/UICallback.h"

namespace KivUI {

class UIAltasMgr {
 public:
  struct AltasConf {
    std::string id;
    std::string spriteName;
    std::string abName;
  };
  struct SpriteTask {
    std::string id;
    std::string spriteName;
    std::string abName;
    std::vector<SpriteCallback> loadList;
  };

  // Creates the one manager (later calls do nothing): reads the table, loads the default sprite.
  static void initilize(const std::string& altasConfFile);
  static void LoadSprite(const std::string& url, SpriteCallback load);
  static void UnLoadSprite(const std::string& url, const SpriteCallback& load);
  static void LoadSpriteWWW(const std::string& id, SpriteCallback load, bool isLoadWWW = false);
  static void UnLoadSpriteWWW(const std::string& url, const SpriteCallback& load);
  static void RemoveCachedSprite(const std::string& id);
  static void ReleaseSprite(const engine::Sprite* sp);
  static void ReleaseSprite(const std::string& spName);
  static std::shared_ptr<engine::Sprite> GetDefault();
  // Empties the table, the idle and pending tasks and the default sprite; the manager stays.
  static void Dispose();

  static UIAltasMgr* Instance() { return _instance.get(); }
  // Forgets the manager (framework reset of tests and tools).
  static void Reset();

  // For tests and tools: the table entry of an id (exact), pending loads, idle tasks.
  const AltasConf* Find(const std::string& id) const;
  size_t pendingCount() const { return _loaderPool.size(); }
  size_t idleCount() const { return _loaderCache.size(); }
  size_t tableSize() const { return _config.size(); }

 private:
  void ReadTable(const std::string& file);
  void Request(const std::string& key, const std::string& id, const std::string& spriteName, const std::string& abName,
               SpriteCallback load, bool web);
  void Withdraw(const std::string& key, const SpriteCallback& load);
  void onLoadSpriteComplete(const std::string& spriteName, std::shared_ptr<engine::Sprite> sprite);
  void Recycle(const std::string& key);
  SpriteCallback Completion();

  static inline std::unique_ptr<UIAltasMgr> _instance;

  std::deque<std::unique_ptr<SpriteTask>> _loaderCache;
  std::map<std::string, std::unique_ptr<SpriteTask>> _loaderPool;
  std::map<std::string, AltasConf> _config;
  std::shared_ptr<engine::Sprite> _defaultSprite;
  engine::Lifetime life_;
};

MJ_RECORD(UIAltasMgr::AltasConf, id, spriteName, abName)

}  // namespace KivUI
