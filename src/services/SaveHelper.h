#pragma once
// SaveHelper: a small key-value store of text pairs for one id (a friend, a club, a table) of
// the logged-in user on one login server. Its file is
//   <user configuration folder>/User/<server>/<id>_<user>.cfg
// with server and user the login settings "LoginConfigIP" and "LoginConfiguser".
//
// File: a 32-bit little-endian pair count, then per pair the key and the value, each a 32-bit
// little-endian byte length and the UTF-8 bytes; then one line end. The bytes are written and
// read as they are, so any length and any number of pairs round-trip (files of stores whose
// keys and values are shorter than 128 bytes, with fewer than 128 pairs, are the same bytes
// as before). On reading, a pair with an empty key or an empty value is skipped and the first
// occurrence of a key wins. A file that runs out before its count is read is damaged: the
// pairs read before the damage stay, the error is logged and the file is renamed
// "<name>.bad" (never deleted). A file shorter than 4 bytes is an empty store.
//
// The id, the server and the user name become path parts: an empty id, or a part holding "/",
// "\\" or a zero byte, or being "." or "..", is refused with std::invalid_argument.
//
// Save writes nothing for an empty table; otherwise it writes a temporary file and renames it
// over the old one, creating the folders; a failure is logged
// ("local file save error,the file is readonly ,Path :<path>") and the table is kept.
//
// The table holds at most PairStore::kMaxBytes of keys and values: SetConfig past it throws
// std::length_error and changes nothing; a file holding more is damaged as above.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "services/PairStore.h"

class SaveHelper {
 public:
  static constexpr const char* absUserPath = "User/";

  explicit SaveHelper(std::string id);

  // Recomputes the path from the current login settings; whether it changed.
  bool refreshPath();
  // Loads the file into the table.
  void refreshConfigDic();
  // When the path changed: clears the table and loads the new file; else nothing.
  void refreshAll();
  void Save();
  // The value, "" when absent.
  std::string GetValue(const std::string& key) const;
  // Replaces or adds the value, in memory only.
  void SetConfig(const std::string& key, const std::string& value);

  const std::string& id() const { return id_; }
  const std::string& dbPath() const { return dbPath_; }
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return configDic_.pairs(); }

  // The file's bytes for a table, and a table read from bytes (for tests and tools). Parse
  // answers false with the reason when the bytes are damaged; `out` then holds the pairs read
  // before the damage.
  static std::vector<uint8_t> Format(const std::vector<std::pair<std::string, std::string>>& pairs);
  static bool Parse(const std::vector<uint8_t>& bytes, std::vector<std::pair<std::string, std::string>>& out,
                    std::string& error);
  // The path a store of `id` uses under the current login settings; throws for refused parts.
  static std::string PathFor(const std::string& id);

 private:
  std::string id_;
  std::string dbPath_;
  PairStore configDic_{"SaveHelper"};
};
