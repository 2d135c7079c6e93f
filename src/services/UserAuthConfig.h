#pragma once
// UserAuthConfig: the login settings that hold for the whole app (which login server was used,
// which user logged in, and the scripts' own keys), in "User/user_auth_config.bytes" under the
// user configuration folder. Read once, when Instance is first used.
//
// File: for each pair in insertion order the key, ":", the value and ","; then one line end.
// Keys and values are written as they are, except a pair whose key or value holds ":" or ",":
// both are then written with ":" as "%3A", "," as "%2C" and "%" as "%25", followed by ":%",
// and read back exactly, so no value can split into further pairs. Reading splits at "," and
// ":", takes a piece of exactly two parts as it stands (an empty key included) and a piece
// ending in ":%" as an escaped pair, and skips every other piece (the line end among them); the
// first occurrence of a key wins.
//
// "LoginConfigIP" and "LoginConfiguser" name the per-user stores' folder and files: a value
// that holds "/", "\\" or a zero byte, or is "." or "..", is refused (std::invalid_argument).
//
// A file that cannot be read is renamed "<name>.bad" and the table starts empty. Save writes a
// temporary file and renames it; a failure is logged and throws.
//
// The table holds at most PairStore::kMaxBytes of keys and values: SetConfig past it throws
// std::length_error and changes nothing; a file holding more is set aside as "<name>.bad" with
// a logged error, keeping the pairs that fit.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/PairStore.h"

class UserAuthConfig {
 public:
  static constexpr const char* absUserPath = "User/user_auth_config.bytes";
  static constexpr const char* LoginConfigIP = "LoginConfigIP";
  static constexpr const char* LoginConfiguser = "LoginConfiguser";

  static UserAuthConfig& Instance();
  // Forgets the singleton; the next Instance reads the file again (tests and tools).
  static void Release();

  // The stored value, "" when the key is absent.
  std::string GetValue(const std::string& key) const;
  // Replaces or adds the value, in memory only.
  void SetConfig(const std::string& key, const std::string& value);
  // Writes the whole table, creating the folders when missing.
  void Save() const;

  // The file's full path.
  static std::string FilePath();
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return configDic_.pairs(); }

  // The text form of a table and the table of a text (for tests and tools).
  static std::string Format(const std::vector<std::pair<std::string, std::string>>& pairs);
  static std::vector<std::pair<std::string, std::string>> Parse(const std::string& text);

 private:
  UserAuthConfig();
  void Load();

  static inline std::unique_ptr<UserAuthConfig> instance_;
  PairStore configDic_{"UserAuthConfig"};
};
