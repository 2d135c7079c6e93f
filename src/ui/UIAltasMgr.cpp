/*
 * Turns sprite requests into shared loads. A request is parked as a callback on a task in
 * _loaderPool, keyed by the table entry's sprite name or, for web pictures, by URL; while a key is
 * pending, only its first request asks UISupport. The answer comes back through
 * onLoadSpriteComplete, which takes the task out, runs its callbacks and keeps the emptied task in
 * _loaderCache for reuse. initilize has to run before the other calls have any manager to work on.
 */
#include "ui/UIAltasMgr.h"

#include <exception>
#include <utility>

#include "foundation/KivJson.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ResourcesAssets.h"
#include "ui/UISupport.h"

namespace KivUI {

namespace {
constexpr const char* kDefaultSprite = "sprite/default";
// Only the address matters: it marks the manager's completion callbacks as one operation, and the
// value is not read.
const char kCompletionTag = 0;

std::string LowerId(const std::string& id) { return id.empty() ? id : engine::LowerAscii(id); }
}  // namespace

void UIAltasMgr::initilize(const std::string& altasConfFile) {
  if (_instance) return;
  _instance.reset(new UIAltasMgr());
  _instance->ReadTable(altasConfFile);
  _instance->_defaultSprite = engine::Resources::Load<engine::Sprite>(kDefaultSprite);
}

void UIAltasMgr::ReadTable(const std::string& file) {
  if (file.empty()) return;
  std::string text = UISupport::LoadFile(file);
  if (text.empty()) return;
  std::string error;
  auto entries = KivJson::Json::TryToObject<std::vector<AltasConf>>(text, &error);
  if (!entries) {
    engine::Debug::LogWarning("the atlas table " + file + " does not read: " + error);
    return;
  }
  for (auto& e : *entries) {
    // Copied because moving the entry takes its id along. Keys keep the table's spelling while
    // LoadSprite looks up lower-cased ids, so table ids have to be in lower case to be found.
    std::string key = e.id;
    _config.emplace(std::move(key), std::move(e));  // the first entry of an id counts
  }
}

const UIAltasMgr::AltasConf* UIAltasMgr::Find(const std::string& id) const {
  auto it = _config.find(id);
  return it == _config.end() ? nullptr : &it->second;
}

SpriteCallback UIAltasMgr::Completion() {
  return SpriteCallback::Token(life_.token(), &kCompletionTag,
                               [this](const std::string& name, std::shared_ptr<engine::Sprite> sprite) {
                                 onLoadSpriteComplete(name, std::move(sprite));
                               });
}

void UIAltasMgr::Request(const std::string& key, const std::string& id, const std::string& spriteName,
                         const std::string& abName, SpriteCallback load, bool web) {
  // A key already loading takes one more callback and sends no second request; the names given by
  // the first request stand.
  if (auto it = _loaderPool.find(key); it != _loaderPool.end()) {
    it->second->loadList.push_back(std::move(load));
    return;
  }
  std::unique_ptr<SpriteTask> task;
  if (!_loaderCache.empty()) {
    task = std::move(_loaderCache.front());
    _loaderCache.pop_front();
  } else {
    task = std::make_unique<SpriteTask>();
  }
  task->id = id;
  task->spriteName = spriteName;
  task->abName = abName;
  task->loadList.push_back(std::move(load));
  _loaderPool.emplace(key, std::move(task));
  // Registered before asking: the service may answer from inside this call.
  if (web) {
    // Nothing of the task is touched after this call, since an answer given inside it has already
    // recycled the task.
    UISupport::LoadSpriteByWWW(key, Completion());
  } else {
    UISupport::LoadSprite(spriteName, abName, Completion());
  }
}

void UIAltasMgr::onLoadSpriteComplete(const std::string& spriteName, std::shared_ptr<engine::Sprite> sprite) {
  auto it = _loaderPool.find(spriteName);
  if (it == _loaderPool.end()) {
    // Nobody waits any more, after a withdrawal or Dispose, so the sprite goes back to the
    // service.
    if (sprite) UISupport::ReleaseSprite(sprite.get());
    return;
  }
  // The task stays registered while its callbacks run, so a request made from a callback joins
  // nothing stale: it is taken out first and recycled afterwards.
  std::unique_ptr<SpriteTask> task = std::move(it->second);
  _loaderPool.erase(it);
  std::vector<SpriteCallback> list = std::move(task->loadList);
  for (const SpriteCallback& cb : list) {
    // Asked right before each call, because an earlier callback in the list may have ended this
    // one's owner.
    if (cb.gone()) continue;
    try {
      cb(spriteName, sprite);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("SpriteTask execute error : ") + e.what());
    } catch (...) {
      engine::Debug::LogError("SpriteTask execute error : unknown error");
    }
    // The pointer is only compared here; going on would touch the _loaderCache of a destroyed
    // manager.
    if (_instance.get() != this) return;  // a callback disposed of the manager itself
  }
  task->id.clear();
  task->spriteName.clear();
  task->abName.clear();
  task->loadList.clear();
  _loaderCache.push_back(std::move(task));
}

// Does not cancel the request at the service: a late answer finds no task under the key, unless a
// new request has taken the key meanwhile and is served by it.
void UIAltasMgr::Recycle(const std::string& key) {
  auto it = _loaderPool.find(key);
  if (it == _loaderPool.end()) return;
  std::unique_ptr<SpriteTask> task = std::move(it->second);
  _loaderPool.erase(it);
  task->id.clear();
  task->spriteName.clear();
  task->abName.clear();
  task->loadList.clear();
  _loaderCache.push_back(std::move(task));
}

void UIAltasMgr::Withdraw(const std::string& key, const SpriteCallback& load) {
  auto it = _loaderPool.find(key);
  if (it == _loaderPool.end()) return;
  auto& list = it->second->loadList;
  for (auto cb = list.begin(); cb != list.end(); ++cb) {
    if (cb->SameAs(load)) {
      // One withdrawal removes one entry, so a callback registered twice needs two. The break
      // keeps the loop off the invalidated iterator.
      list.erase(cb);
      break;
    }
  }
  if (list.empty()) Recycle(key);
}

void UIAltasMgr::LoadSprite(const std::string& url, SpriteCallback load) {
  UIAltasMgr* m = _instance.get();
  if (m == nullptr) {
    if (!load.gone()) load(std::string(), nullptr);
    return;
  }
  const std::string id = LowerId(url);
  const AltasConf* conf = m->Find(id);
  if (conf == nullptr) {
    if (!load.gone()) load(id, m->_defaultSprite);
    return;
  }
  // A copy, because an answer inside Request may run a callback that calls Dispose, which clears
  // the table conf points into.
  const AltasConf entry = *conf;
  m->Request(entry.spriteName, id, entry.spriteName, entry.abName, std::move(load), false);
}

void UIAltasMgr::UnLoadSprite(const std::string& url, const SpriteCallback& load) {
  UIAltasMgr* m = _instance.get();
  if (m == nullptr) return;
  const AltasConf* conf = m->Find(LowerId(url));
  if (conf == nullptr) return;
  m->Withdraw(conf->spriteName, load);
}

void UIAltasMgr::LoadSpriteWWW(const std::string& id, SpriteCallback load, bool /*isLoadWWW*/) {
  UIAltasMgr* m = _instance.get();
  if (m == nullptr) {
    if (!load.gone()) load(std::string(), nullptr);
    return;
  }
  m->Request(id, id, id, id, std::move(load), true);
}

void UIAltasMgr::UnLoadSpriteWWW(const std::string& url, const SpriteCallback& load) {
  if (UIAltasMgr* m = _instance.get()) m->Withdraw(url, load);
}

void UIAltasMgr::RemoveCachedSprite(const std::string& id) {
  UIAltasMgr* m = _instance.get();
  if (m == nullptr) return;
  if (const AltasConf* conf = m->Find(LowerId(id))) UISupport::RemoveCacheSprite(conf->spriteName, conf->abName);
}

void UIAltasMgr::ReleaseSprite(const engine::Sprite* sp) {
  if (sp != nullptr) UISupport::ReleaseSprite(sp->name());
}

void UIAltasMgr::ReleaseSprite(const std::string& spName) { UISupport::ReleaseSprite(spName); }

std::shared_ptr<engine::Sprite> UIAltasMgr::GetDefault() { return _instance ? _instance->_defaultSprite : nullptr; }

// Waiting callbacks are dropped without being called. Since the instance stays, initilize returns
// early and the table remains empty until Reset has been called.
void UIAltasMgr::Dispose() {
  UIAltasMgr* m = _instance.get();
  if (m == nullptr) return;
  m->_config.clear();
  m->_loaderCache.clear();
  m->_loaderPool.clear();
  m->_defaultSprite.reset();
}

void UIAltasMgr::Reset() { _instance.reset(); }

}  // namespace KivUI
