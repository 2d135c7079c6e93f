/*
 * Maps each id to one lazily created SaveHelper and forwards every operation to it through Store.
 */
#include "services/UserSocialityConfig.h"

UserSocialityConfig& UserSocialityConfig::Instance() {
  if (!instance_) instance_.reset(new UserSocialityConfig());
  return *instance_;
}

void UserSocialityConfig::Release() { instance_.reset(); }

SaveHelper& UserSocialityConfig::Store(const std::string& mid) {
  auto it = configObj_.find(mid);
  // The helper is built before the map changes, so a throwing constructor adds no entry.
  // References stay valid until Release, since the map holds pointers.
  if (it == configObj_.end()) it = configObj_.emplace(mid, std::make_unique<SaveHelper>(mid)).first;
  return *it->second;
}

void UserSocialityConfig::refresh(const std::string& mid) { Store(mid).refreshAll(); }

// Visits existing stores only; it creates none.
void UserSocialityConfig::refreshAll() {
  for (auto& [mid, store] : configObj_) store->refreshAll();
}

void UserSocialityConfig::Save(const std::string& mid) { Store(mid).Save(); }

std::string UserSocialityConfig::GetValue(const std::string& mid, const std::string& key) {
  return Store(mid).GetValue(key);
}

void UserSocialityConfig::SetConfig(const std::string& mid, const std::string& key, const std::string& value) {
  Store(mid).SetConfig(key, value);
}
