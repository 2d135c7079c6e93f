/*
 * Loads one store's text pairs from disk into configDic_ and writes them back whole. The
 * constructor settles dbPath_ through PathFor, then refreshConfigDic passes the file's bytes to
 * Parse and moves the pairs into the table; Save goes the other way through Format. The path
 * follows the login settings only when refreshPath or refreshAll is called, so after a change of
 * user refreshAll must run before GetValue or Save, or they still work on the earlier user's pairs
 * and file.
 */
#include "services/SaveHelper.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "core/AppPath.h"
#include "foundation/FileUtils.h"
#include "platform/engine/Debug.h"
#include "services/UserAuthConfig.h"
#include "services/UserStorePaths.h"

namespace fs = std::filesystem;

namespace {

void Refuse(const std::string& what, const std::string& value, const std::string& why) {
  throw std::invalid_argument("SaveHelper: the " + what + " \"" + value + "\" is refused: " + why);
}

// Shifting out the lowest byte first gives the same file on any host byte order: 300 becomes 2C 01
// 00 00.
void PutInt(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<uint8_t>& out, const std::string& s) {
  PutInt(out, static_cast<uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// Reads at `pos`; false when the bytes run out.
bool GetInt(const std::vector<uint8_t>& b, size_t& pos, int32_t& v) {
  // `pos` never passes the end, so the subtraction cannot wrap around. On false, `pos` and `v` are
  // unchanged.
  if (b.size() - pos < 4) return false;
  uint32_t u = 0;
  // Each byte is widened to unsigned before the shift; a byte of 0x80 or more moved up 24 bits
  // would overflow a signed int.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[pos + i]) << (8 * i);
  pos += 4;
  v = static_cast<int32_t>(u);
  return true;
}

bool GetText(const std::vector<uint8_t>& b, size_t& pos, std::string& s, std::string& error) {
  int32_t len = 0;
  if (!GetInt(b, pos, len)) {
    error = "the file ends inside a length";
    return false;
  }
  // The sign is tested first, since a length of FF FF FF FF reads as -1 and would become huge as
  // size_t. Comparing with the bytes left, before assign, keeps a damaged length from causing a
  // large allocation or a read past the end.
  if (len < 0 || static_cast<size_t>(len) > b.size() - pos) {
    error = "a text of " + std::to_string(len) + " bytes runs past the end";
    return false;
  }
  s.assign(reinterpret_cast<const char*>(b.data() + pos), static_cast<size_t>(len));
  pos += static_cast<size_t>(len);
  return true;
}

}  // namespace

SaveHelper::SaveHelper(std::string id) : id_(std::move(id)) {
  // The path must be set before the load, which reads dbPath_. A refused part throws here, so no
  // object with an unusable path comes to exist.
  dbPath_ = PathFor(id_);
  refreshConfigDic();
}

std::string SaveHelper::PathFor(const std::string& id) {
  if (std::string why = UserStorePaths::Problem(id, false); !why.empty()) Refuse("id", id, why);
  auto& auth = UserAuthConfig::Instance();
  const std::string server = auth.GetValue(UserAuthConfig::LoginConfigIP);
  const std::string user = auth.GetValue(UserAuthConfig::LoginConfiguser);
  if (std::string why = UserStorePaths::Problem(server, true); !why.empty()) Refuse("login server", server, why);
  // The user name is checked inside the finished file name: id "7" and user "ann" are tested as
  // "7_ann.cfg", while the refusal quotes the user name alone.
  const std::string file = id + "_" + user + ".cfg";
  if (std::string why = UserStorePaths::Problem(file, false); !why.empty()) Refuse("user name", user, why);
  return UserStorePaths::Join(AppPath::UserCfgPath, std::string(absUserPath) + server + "/" + file);
}

// If PathFor throws, dbPath_ keeps its old value. The table is not touched, so Save straight after
// a change would write the earlier user's pairs to the new path; refreshAll avoids this.
bool SaveHelper::refreshPath() {
  std::string path = PathFor(id_);
  const bool changed = path != dbPath_;
  dbPath_ = std::move(path);
  return changed;
}

void SaveHelper::refreshAll() {
  if (!refreshPath()) return;
  // The load adds to the table and returns early when the new file is missing, so the old pairs
  // must go first. Values set but not saved are lost here.
  configDic_.clear();
  refreshConfigDic();
}

std::vector<uint8_t> SaveHelper::Format(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<uint8_t> out;
  PutInt(out, static_cast<uint32_t>(pairs.size()));
  for (const auto& [k, v] : pairs) {
    PutText(out, k);
    PutText(out, v);
  }
  return out;
}

bool SaveHelper::Parse(const std::vector<uint8_t>& bytes, std::vector<std::pair<std::string, std::string>>& out,
                       std::string& error) {
  if (bytes.size() < 4) return true;
  size_t pos = 0;
  int32_t count = 0;
  GetInt(bytes, pos, count);
  if (count < 0) {
    error = "a negative pair count";
    return false;
  }
  std::unordered_set<std::string> known;
  // `count` is not used to reserve memory: a damaged count of two billion simply fails at the
  // first text that is missing. Bytes after the last pair are ignored, which lets Save append its
  // line end.
  for (int32_t i = 0; i < count; ++i) {
    std::string key, value;
    if (!GetText(bytes, pos, key, error) || !GetText(bytes, pos, value, error)) return false;
    if (key.empty() || value.empty()) continue;
    if (known.insert(key).second) out.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

void SaveHelper::refreshConfigDic() {
  std::error_code ec;
  if (!fs::exists(dbPath_, ec)) return;
  std::string error;
  bool ok = false;
  // Each pair takes its two lengths besides its bytes: a larger file cannot fit the table.
  const uintmax_t size = fs::file_size(dbPath_, ec);
  std::optional<std::vector<uint8_t>> bytes;
  // Tested before loading, so an oversized file is not read into memory. If the size query itself
  // fails, the load attempt decides.
  if (!ec && size > PairStore::kMaxBytes * 2 + 4096) {
    error = "the file holds more than " + std::to_string(PairStore::kMaxBytes) + " bytes of pairs";
  } else if (bytes = KivUtils::FileUtils::LoadByteFile(dbPath_); bytes) {
    std::vector<std::pair<std::string, std::string>> read;
    ok = Parse(*bytes, read, error);
    for (auto& [k, v] : read) {
      if (!configDic_.AddIfNew(std::move(k), std::move(v))) {
        ok = false;
        error = "the file holds more than " + std::to_string(PairStore::kMaxBytes) + " bytes of pairs";
        break;
      }
    }
  } else {
    error = "the file cannot be read";
  }
  if (ok) return;
  std::error_code rc;
  // Unreadable, damaged and oversized files all end here. Moving the file away lets the next Save
  // write the pairs that were kept without replacing the damaged bytes. The error-code form keeps
  // a failed rename from throwing.
  fs::rename(dbPath_, dbPath_ + ".bad", rc);
  engine::Debug::LogError("refreshConfigDic - " + error + " - " + dbPath_ +
                          (rc ? " (could not be set aside: " + rc.message() + ")" : " kept as " + dbPath_ + ".bad"));
}

void SaveHelper::Save() {
  if (configDic_.empty()) return;
  try {
    std::vector<uint8_t> bytes = Format(configDic_.pairs());
    const char* end = KivUtils::FileUtils::LineEnd();
    bytes.insert(bytes.end(), end, end + std::strlen(end));
    KivUtils::FileUtils::SaveFileByByte(dbPath_, bytes);
  } catch (const std::exception& e) {
    engine::Debug::LogError("local file save error,the file is readonly ,Path :" + dbPath_ + " (" + e.what() + ")");
  }
}

// Returns a copy, so it stays valid after later changes to the table.
std::string SaveHelper::GetValue(const std::string& key) const {
  const std::string* v = configDic_.Find(key);
  return v != nullptr ? *v : std::string();
}

void SaveHelper::SetConfig(const std::string& key, const std::string& value) { configDic_.Set(key, value); }
