/*
 * Sends each UI request to one of three shared service pointers, testing the pointer on every
 * call, so requests are accepted before initilize and after Reset. A loader callback is moved on
 * to the loader when there is one; without one it runs inside the request itself, so callers must
 * be ready for it before the call returns. Lookups by atlas-table id take a separate path to
 * UIAltasMgr and do not test the services here.
 */
#include "ui/UISupport.h"

#include <utility>

#include "platform/engine/Clock.h"
#include "ui/UIAltasMgr.h"

namespace KivUI {

double UISupport::GetNowTime() {
  now = GetTime(static_cast<double>(engine::Clock::Instance().LocalWallClockMs()));
  return now;
}

// Now() counts seconds, so 2.5 becomes 2500.0. The origin differs from that of GetNowTime, so
// readings of the two clocks must not be subtracted from each other.
double UISupport::GetClickTime() { return engine::Clock::Instance().Now() * 1000.0; }

void UISupport::initilize(std::shared_ptr<ILocalization> localizationMgr, std::shared_ptr<ILink> linkMgr,
                          const std::string& altasConfFile, std::shared_ptr<IUIResLoader> uiResLoader) {
  // The services are stored before the atlas manager starts, so a request made through UISupport
  // during that start already reaches the new loader.
  localization_ = std::move(localizationMgr);
  link_ = std::move(linkMgr);
  resLoader_ = std::move(uiResLoader);
  UIAltasMgr::initilize(altasConfFile);
}

void UISupport::onLink(const std::string& args) {
  if (link_) link_->onLink(args);
}

std::string UISupport::Get(const std::string& key) { return localization_ ? localization_->Get(key) : key; }

void UISupport::TextLocalize(const std::string& key, engine::Transform* transform) {
  if (localization_) localization_->TextLocalize(key, transform);
}

std::string UISupport::LoadFile(const std::string& absFile) {
  return resLoader_ ? resLoader_->LoadFile(absFile) : std::string();
}

void UISupport::LoadSprite(const std::string& spriteName, const std::string& altasSrouce, SpriteCallback onComplete) {
  if (resLoader_) {
    resLoader_->LoadSprite(spriteName, altasSrouce, std::move(onComplete));
  } else if (!onComplete.gone()) {
    onComplete(spriteName, nullptr);
  }
}

void UISupport::RemoveCacheSprite(const std::string& spriteName, const std::string& altasSrouce) {
  if (resLoader_) resLoader_->RemoveCacheSprite(spriteName, altasSrouce);
}

void UISupport::LoadSpriteByWWW(const std::string& url, SpriteCallback onComplete) {
  if (resLoader_) {
    resLoader_->LoadSpriteByWWW(url, std::move(onComplete));
  } else if (!onComplete.gone()) {
    onComplete(url, nullptr);
  }
}

void UISupport::ReleaseSprite(const engine::Sprite* sprite) {
  if (resLoader_) resLoader_->ReleaseSprite(sprite);
}

void UISupport::ReleaseSprite(const std::string& spName) {
  if (resLoader_) resLoader_->ReleaseSprite(spName);
}

void UISupport::LoadModel(const std::string& resUrl, ModelCallback onComplete, int32_t utype) {
  if (resLoader_) {
    resLoader_->LoadModel(resUrl, std::move(onComplete), utype);
  } else if (!onComplete.gone()) {
    onComplete(resUrl, false, nullptr);
  }
}

void UISupport::UnLoadModel(const std::string& resUrl, const ModelCallback& onComplete) {
  if (resLoader_) resLoader_->UnLoadModel(resUrl, onComplete);
}

void UISupport::ReleaseModel(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return;
  if (resLoader_) {
    resLoader_->ReleaseModel(obj);
  } else {
    engine::Object::Destroy(obj);
  }
}

void UISupport::LoadSprite(const std::string& id, SpriteCallback load) { UIAltasMgr::LoadSprite(id, std::move(load)); }

void UISupport::Reset() {
  // Drops only the references held here; a service with another owner lives on. Models released
  // after this are destroyed, not given back to the loader.
  localization_.reset();
  link_.reset();
  resLoader_.reset();
  now = 0.0;
}

}  // namespace KivUI
