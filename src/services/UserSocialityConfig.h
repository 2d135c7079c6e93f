#pragma once
// UserSocialityConfig: the registry of per-id stores (SaveHelper) of the logged-in user. Every
// operation first creates the store of `mid` when the registry lacks it (creating a store reads
// its file); a refused id throws std::invalid_argument and creates nothing.
#include <map>
#include <memory>
#include <string>

#include "services/SaveHelper.h"

class UserSocialityConfig {
 public:
  static UserSocialityConfig& Instance();
  static void Release();

  // The store's refreshAll: re-reads its file when the login settings moved it.
  void refresh(const std::string& mid);
  void refreshAll();
  void Save(const std::string& mid);
  std::string GetValue(const std::string& mid, const std::string& key);
  void SetConfig(const std::string& mid, const std::string& key, const std::string& value);

  // The store of `mid`, created when missing.
  SaveHelper& Store(const std::string& mid);
  size_t storeCount() const { return configObj_.size(); }

 private:
  UserSocialityConfig() = default;
  static inline std::unique_ptr<UserSocialityConfig> instance_;
  std::map<std::string, std::unique_ptr<SaveHelper>> configObj_;
};
