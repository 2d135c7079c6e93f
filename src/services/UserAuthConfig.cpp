/*
 * Keeps a table of text settings in memory and turns it into one comma-separated text and back.
 * The first call of Instance creates the object and runs Load, which passes the file's text
 * through Parse into configDic_; later reads and changes touch only that table. SetConfig does not
 * write the file, so a change lasts only if Save follows, which sends the table through Format.
 * Format and Parse must stay inverse to each other: Escape and the end mark on one side, Unescape
 * and the test for that mark on the other.
 */
#include "services/UserAuthConfig.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "core/AppPath.h"
#include "foundation/FileUtils.h"
#include "platform/engine/Debug.h"
#include "services/UserStorePaths.h"

namespace fs = std::filesystem;

namespace {

// Whether s[i] starts one of the three escapes "%3A", "%2C", "%25" (any case).
bool IsEscape(const std::string& s, size_t i) {
  // An escape needs two more characters after the "%", so a "%" near the end of the text is an
  // ordinary character.
  if (s[i] != '%' || i + 2 >= s.size()) return false;
  const char a = s[i + 1];
  const char b = static_cast<char>(s[i + 2] >= 'A' && s[i + 2] <= 'Z' ? s[i + 2] + 32 : s[i + 2]);
  return (a == '3' && b == 'a') || (a == '2' && (b == 'c' || b == '5'));
}

bool HoldsSeparator(const std::string& s) { return s.find_first_of(":,") != std::string::npos; }

// The end of an escaped pair: a third part that the plain form never reads (a piece with two
// ":" is skipped) and that escaping cannot produce (every "%" of an escaped text is "%25").
constexpr const char* kEscapedEnd = ":%";

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char c : s) {
    if (c == ':')
      out += "%3A";
    else if (c == ',')
      out += "%2C";
    else if (c == '%')
      out += "%25";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // One pass from left to right, and decoded output is never looked at again: "%253A" gives "%"
  // for its first three characters, then "3A" as it stands, so the result is "%3A" and not ":".
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsEscape(s, i)) {
      const char b = s[i + 2];
      out += s[i + 1] == '3' ? ':' : (b == 'c' || b == 'C' ? ',' : '%');
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

void CheckLoginName(const std::string& key, const std::string& value) {
  // Other keys may hold any text. An empty login name passes the check, so a login can be cleared.
  if (key != UserAuthConfig::LoginConfigIP && key != UserAuthConfig::LoginConfiguser) return;
  std::string why = UserStorePaths::Problem(value, true);
  if (!why.empty()) throw std::invalid_argument("UserAuthConfig: " + key + " \"" + value + "\" is refused: " + why);
}

}  // namespace

UserAuthConfig& UserAuthConfig::Instance() {
  if (!instance_) {
    instance_.reset(new UserAuthConfig());
    instance_->Load();
  }
  return *instance_;
}

// References handed out by Instance dangle after this, and changes that were not saved are lost.
void UserAuthConfig::Release() { instance_.reset(); }

UserAuthConfig::UserAuthConfig() = default;

std::string UserAuthConfig::FilePath() { return UserStorePaths::Join(AppPath::UserCfgPath, absUserPath); }

std::string UserAuthConfig::Format(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text;
  for (const auto& [k, v] : pairs) {
    // A lone "%" does not cause escaping: "50%" is written as it is, and Parse does not unescape a
    // piece of two parts. The pair "url" and "a:b" becomes "url:a%3Ab:%,".
    if (HoldsSeparator(k) || HoldsSeparator(v)) {
      text += Escape(k) + ':' + Escape(v) + kEscapedEnd;
    } else {
      text += k + ':' + v;
    }
    text += ',';
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> UserAuthConfig::Parse(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::unordered_set<std::string> known;
  size_t start = 0;
  // The bound includes text.size() so that the piece after the last comma is handled too; for
  // "a:1," that piece is empty, has no colon and is skipped.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    const size_t colon = piece.find(':');
    if (colon == std::string::npos) continue;
    const size_t second = piece.find(':', colon + 1);
    std::string key = piece.substr(0, colon), value;
    // For "url:a%3Ab:%" the colons are at 3 and 9, and the tail from 9 equals the end mark, so the
    // five characters between them decode to "a:b". "a:b:c" has the tail ":c" and is dropped.
    if (second == std::string::npos) {
      value = piece.substr(colon + 1);
    } else if (piece.compare(second, std::string::npos, kEscapedEnd) == 0) {
      key = Unescape(key);
      value = Unescape(piece.substr(colon + 1, second - colon - 1));
    } else {
      continue;
    }
    if (known.insert(key).second) out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

void UserAuthConfig::Load() {
  const std::string path = FilePath();
  std::error_code ec;
  // A missing file is the normal first run: the table stays empty and nothing is logged.
  if (!fs::exists(path, ec)) return;
  auto setAside = [&](const std::string& why) {
    std::error_code rc;
    fs::rename(path, path + ".bad", rc);
    engine::Debug::LogError("UserAuthConfig: " + why + " " + path + (rc ? "" : ", kept as " + path + ".bad"));
  };
  // Escapes take three bytes a character at most: a larger file cannot fit the table.
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > 3 * PairStore::kMaxBytes + 4096) {
    setAside("more than " + std::to_string(PairStore::kMaxBytes) + " bytes of settings in");
    return;
  }
  // The bytes serve only to tell an unreadable file from an empty one; the text is loaded
  // separately below.
  auto bytes = KivUtils::FileUtils::LoadByteFile(path);
  if (!bytes) {
    setAside("cannot read");
    return;
  }
  const std::string text = KivUtils::FileUtils::LoadFile(path);
  for (auto& [k, v] : Parse(text)) {
    // Parse has already dropped repeated keys, so a refusal here means the size limit. Loading
    // stops at that pair and the earlier ones stay.
    if (!configDic_.AddIfNew(std::move(k), std::move(v))) {
      setAside("more than " + std::to_string(PairStore::kMaxBytes) + " bytes of settings in");
      return;
    }
  }
}

std::string UserAuthConfig::GetValue(const std::string& key) const {
  const std::string* v = configDic_.Find(key);
  return v != nullptr ? *v : std::string();
}

void UserAuthConfig::SetConfig(const std::string& key, const std::string& value) {
  // Checked before the table is touched, so a refused name leaves the old value in place.
  CheckLoginName(key, value);
  configDic_.Set(key, value);
}

void UserAuthConfig::Save() const {
  try {
    KivUtils::FileUtils::SaveFile(FilePath(), Format(configDic_.pairs()));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("UserAuthConfig: cannot save ") + FilePath() + ": " + e.what());
    throw;
  }
}
