/*
 * Reads dotted version text in two ways and wraps a few file operations. VersionNumber splits the
 * text into normalised digit strings, which the ordering compares without converting them to
 * integers, so no part can overflow. VersionHelper packs the parts into one 64-bit number instead,
 * in base 1000. The file helpers report trouble through return values, using the error_code forms
 * of std::filesystem.
 */
#include "launcher/VersionHelper.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "launcher/HttpPathUtils.h"
#include "platform/engine/Clock.h"

namespace KivLauncher::Version::Utils {

// "01.20.0" splits into "01", "20" and "0", becomes "1", "20" and "0" without leading zeros, and
// ends as the key "1.20". A trailing dot leaves an empty last part and so gives nullopt.
std::optional<VersionNumber> VersionNumber::Parse(std::string_view text) {
  VersionNumber v;
  if (text.empty()) return v;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    v.parts_.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  while (!v.parts_.empty() && v.parts_.back() == "0") v.parts_.pop_back();
  for (size_t i = 0; i < v.parts_.size(); ++i) {
    if (i) v.key_ += '.';
    v.key_ += v.parts_[i];
  }
  return v;
}

VersionNumber VersionNumber::ParseOrThrow(std::string_view text) {
  auto v = Parse(text);
  if (!v) throw std::invalid_argument("not a version: \"" + std::string(text) + "\"");
  return *v;
}

// Parts missing on the shorter side count as "0". Because Parse drops trailing zero parts, this
// returns equal exactly when the keys match, which keeps it in step with operator==.
std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b) {
  const size_t n = std::max(a.parts_.size(), b.parts_.size());
  static const std::string zero = "0";
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = i < a.parts_.size() ? a.parts_[i] : zero;
    const std::string& y = i < b.parts_.size() ? b.parts_[i] : zero;
    // Without leading zeros the longer digit string is the larger number: "1000" beats "999" by
    // length, though plain text order says the opposite. Equal lengths can then be compared as
    // text.
    if (x.size() != y.size()) return x.size() <=> y.size();
    if (const int c = x.compare(y); c != 0) return c <=> 0;
  }
  return std::strong_ordering::equal;
}

// For "1.2.3" the total runs 1, 1002, 1002003. Parts must stay below 1000 to survive the way back:
// "1.1000" gives 2000, which intToStrVersion turns into "2.0".
int64_t VersionHelper::strToVersion(std::string_view text) {
  if (text.empty()) return 0;
  int64_t total = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string part(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    size_t used = 0;
    const long long n = std::stoll(part, &used);  // throws std::invalid_argument / out_of_range
    // std::stoll stops quietly at the first character it cannot use, so "2a" would pass as 2
    // without this length check.
    if (used != part.size()) throw std::invalid_argument("not a version: \"" + std::string(text) + "\"");
    total = total * 1000 + n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return total;
}

// Takes the lowest part first and puts each next one in front: 1002003 builds "3", "2.3", "1.2.3".
// Zero and negative numbers skip the loop and give "".
std::string VersionHelper::intToStrVersion(int64_t number) {
  std::string out;
  while (number > 0) {
    const std::string part = std::to_string(number % 1000);
    out = out.empty() ? part : part + "." + out;
    number /= 1000;
  }
  return out;
}

// Also stores the reading in `now`, which keeps it until the next call.
double VersionHelper::GetNowTime() {
  now = static_cast<double>(engine::Clock::Instance().LocalWallClockMs());
  return now;
}

bool VersionHelper::IsFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Only a regular file is removed; a folder at this path is left alone, and a failed removal goes
// unreported.
void VersionHelper::DelFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

// A file that cannot be opened and an empty one both give "". Text written by SaveFile comes back
// with its added line end.
std::string VersionHelper::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool VersionHelper::SaveFile(const std::string& path, const std::string& text) {
  if (!CheckFileSavePath(path)) return false;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text << '\n';
    // Flushing brings a failed write to light while the old file is still untouched. The block
    // then closes the stream before the rename.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

bool VersionHelper::CheckFileSavePath(const std::string& path) { return KivDownload::EnsureFileFolder(path); }

bool VersionHelper::RecursionCreateFolder(const std::string& path) { return KivDownload::EnsureFolder(path); }

}  // namespace KivLauncher::Version::Utils
