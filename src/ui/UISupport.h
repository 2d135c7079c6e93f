#pragma once
// UISupport: the static locator of the UI services. Every request is forwarded to the stored
// service; a missing service answers in a fixed way: requests that wait for an answer are
// answered at once with nothing (sprites, web sprites, models with ok false), fire-and-forget
// requests are dropped, Get answers the key itself, and ReleaseModel destroys the object so
// that nothing leaks.
//
// Clocks: GetNowTime is the device's local wall clock in milliseconds since 1970-01-01 00:00,
// which moves when the user sets the clock. Gaps between pointer events (click, long press)
// are measured with GetClickTime, a monotonic clock, so a wall clock set back never turns a
// click into a long press or drops it.
//
// Main thread only.
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "ui/UICallback.h"
#include "ui/UIServices.h"

namespace KivUI {

class UISupport {
 public:
  // The last reading of GetNowTime, local milliseconds since 1970-01-01 00:00.
  static inline double now = 0.0;
  // 1970-01-01 00:00:00 of the local clock: the origin of GetTime.
  static constexpr double startTime = 0.0;

  // Milliseconds from startTime to `localMs` (a local date-time in milliseconds since 1970).
  static double GetTime(double localMs) { return localMs - startTime; }
  // Reads the local wall clock into `now` and answers it.
  static double GetNowTime();
  // Milliseconds since start-up on the engine's monotonic clock, for pointer gaps.
  static double GetClickTime();

  // Stores the three services (any may be null) and starts the atlas sprite manager with the
  // table file (once; a later call replaces the services only).
  static void initilize(std::shared_ptr<ILocalization> localizationMgr, std::shared_ptr<ILink> linkMgr,
                        const std::string& altasConfFile, std::shared_ptr<IUIResLoader> uiResLoader);
  static ILocalization* LocalizationMgr() { return localization_.get(); }
  static ILink* LinkMgr() { return link_.get(); }
  static IUIResLoader* UIResLoader() { return resLoader_.get(); }

  static void onLink(const std::string& args);
  static std::string Get(const std::string& key);
  static void TextLocalize(const std::string& key, engine::Transform* transform);
  static std::string LoadFile(const std::string& absFile);
  static void LoadSprite(const std::string& spriteName, const std::string& altasSrouce, SpriteCallback onComplete);
  static void RemoveCacheSprite(const std::string& spriteName, const std::string& altasSrouce);
  static void LoadSpriteByWWW(const std::string& url, SpriteCallback onComplete);
  static void ReleaseSprite(const engine::Sprite* sprite);
  static void ReleaseSprite(const std::string& spName);
  static void LoadModel(const std::string& resUrl, ModelCallback onComplete, int32_t utype);
  static void UnLoadModel(const std::string& resUrl, const ModelCallback& onComplete);
  static void ReleaseModel(engine::GameObject* obj);
  // The sprite of an atlas-table id, through the atlas sprite manager (not the services).
  static void LoadSprite(const std::string& id, SpriteCallback load);

  // The first T on the object itself, else on its nearest ancestor that has one; null for a
  // missing object.
  template <class T>
  static T* FindInParents(const engine::GameObject* go) {
    if (!engine::IsAlive(go)) return nullptr;
    return FindInParents<T>(go->transform());
  }
  template <class T>
  static T* FindInParents(const engine::Transform* t) {
    for (; engine::IsAlive(t); t = t->parent()) {
      if (T* found = t->gameObject()->GetComponent<T>()) return found;
    }
    return nullptr;
  }
  static void SetDirty(engine::Object*) {}

  // Forgets the services (framework reset of tests and tools).
  static void Reset();

 private:
  static inline std::shared_ptr<ILocalization> localization_;
  static inline std::shared_ptr<ILink> link_;
  static inline std::shared_ptr<IUIResLoader> resLoader_;
};

}  // namespace KivUI
