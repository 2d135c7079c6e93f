// Runs Perl-style regular expressions over UTF-8 text and builds splitting, replacing, placeholder
// filling and file-name handling on them. Each regex operation gets its pattern from Compile,
// whose cache belongs to the calling thread and so needs no lock. Matches walks the whole subject
// and records byte offsets, which Split cuts by, while Replace leaves the walk to PCRE2. The
// character codes take another path: a hand-written UTF-8 to UTF-16 conversion whose units are
// then summed. The width macro must be defined before pcre2.h is included, because it selects the
// 8-bit functions behind the unsuffixed names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "foundation/StringHelper.h"

#include <pcre2.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace KivUtils {
namespace {

struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using CodePtr = std::shared_ptr<pcre2_code>;

// Compiled patterns, kept per thread (the most recent 64).
CodePtr Compile(std::string_view pattern, uint32_t options) {
  // A hit returns before anything is added, so each key stands once in both the map and the list
  // and the two stay the same size. A hit does not move its key either: eviction follows the order
  // of compiling, not of use.
  thread_local std::unordered_map<std::string, CodePtr> cache;
  thread_local std::list<std::string> order;
  // The options are digits only, so the first colon ends them and two different option and pattern
  // pairs cannot share a key.
  std::string key = std::to_string(options) + ':' + std::string(pattern);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Malformed UTF-8 in the subject does not fail the match with this last flag; the pattern itself
  // must still be valid UTF-8.
  uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (options & StringHelper::kCaseless) flags |= PCRE2_CASELESS;
  if (options & StringHelper::kDotAll) flags |= PCRE2_DOTALL;
  int err = 0;
  PCRE2_SIZE off = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &err, &off, nullptr);
  if (!code) {
    PCRE2_UCHAR msg[256];
    pcre2_get_error_message(err, msg, sizeof msg);
    throw std::invalid_argument("regular expression \"" + std::string(pattern) + "\" at " + std::to_string(off) + ": " +
                                reinterpret_cast<const char*>(msg));
  }
  // Shared ownership lets a caller go on using a pattern after the cache has evicted it.
  CodePtr p(code, CodeDeleter());
  cache[key] = p;
  order.push_back(key);
  if (order.size() > 64) {
    cache.erase(order.front());
    order.pop_front();
  }
  return p;
}

// Gives the offset just past the character at i, judging its length by the lead byte alone: 0xE4
// >> 4 is 14, so 3 bytes. A cut-off character is clamped to the end of the text. At the end itself
// the result is i + 1, which is what carries the loop in Matches past its bound.
size_t NextCharEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return i + 1;
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return i + len > s.size() ? s.size() : i + len;
}

}  // namespace

// Collects matches from left to right, including empty ones. For "a*" on "baab" it finds 0-0, 1-3,
// 3-3 and 4-4: after the empty match at 0 the anchored retry fails, the offset moves to 1 and the
// search is free again.
std::vector<StringHelper::Match> StringHelper::Matches(std::string_view str, std::string_view pattern,
                                                       uint32_t options) {
  CodePtr code = Compile(pattern, options);
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::vector<Match> out;
  auto subject = reinterpret_cast<PCRE2_SPTR>(str.data());
  size_t offset = 0;
  uint32_t flags = 0;
  while (offset <= str.size()) {
    int rc = pcre2_match(code.get(), subject, str.size(), offset, flags, md.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
      // With no flags set the search covered the rest of the text, so there is nothing more to
      // find. With flags set only this one position was tried.
      if (flags == 0) break;
      // No non-empty match at an empty match's place: move one character on.
      offset = NextCharEnd(str, offset);
      flags = 0;
      continue;
    }
    if (rc < 0) {
      PCRE2_UCHAR msg[256];
      pcre2_get_error_message(rc, msg, sizeof msg);
      throw std::runtime_error(std::string("regular expression match: ") + reinterpret_cast<const char*>(msg));
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    uint32_t groups = pcre2_get_ovector_count(md.get());
    Match m;
    m.start = ov[0];
    m.end = ov[1];
    if (m.start > m.end) break;  // \K tricks: stop rather than loop
    for (uint32_t g = 0; g < groups; ++g) {
      // rc is one more than the highest group that took part, so later groups have no valid
      // offsets; an earlier group that was skipped, as in an alternation, is marked PCRE2_UNSET
      // instead.
      if (static_cast<int>(g) >= rc || ov[2 * g] == PCRE2_UNSET)
        m.groups.emplace_back(std::nullopt);
      else
        m.groups.emplace_back(std::string(str.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
    }
    out.push_back(std::move(m));
    offset = ov[1];
    // After an empty match the next try starts at the same offset, so it must demand a non-empty
    // match right there; without these flags the same empty match would come back forever.
    flags = ov[0] == ov[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
  }
  return out;
}

bool StringHelper::IsMatch(std::string_view str, std::string_view pattern, uint32_t options) {
  CodePtr code = Compile(pattern, options);
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(str.data()), str.size(), 0, 0, md.get(), nullptr);
  // An empty match counts as true here, while GetFirstMatch gives nothing for it.
  return rc >= 0;
}

std::optional<std::string> StringHelper::GetFirstMatch(std::string_view str, std::string_view regexStr) {
  CodePtr code = Compile(regexStr, 0);
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> md(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(str.data()), str.size(), 0, 0, md.get(), nullptr);
  if (rc < 0) return std::nullopt;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
  // Besides the empty match this catches a start moved behind the end by \K, where the unsigned
  // subtraction below would wrap.
  if (ov[1] <= ov[0]) return std::nullopt;
  return std::string(str.substr(ov[0], ov[1] - ov[0]));
}

std::optional<std::vector<std::string>> StringHelper::GetAllMatchs(std::string_view str, std::string_view regexStr) {
  std::vector<Match> ms = Matches(str, regexStr);
  if (ms.empty()) return std::nullopt;
  std::vector<std::string> out;
  // Group 0 is set for each match, and empty matches stay in the list as empty strings.
  for (const Match& m : ms) out.push_back(m.groups[0].value_or(""));
  return out;
}

// Makes one pass per argument over the result of the pass before, so a placeholder inside an
// earlier argument is filled by a later one: "{0}{1}" with "{1}" and "x" becomes "{1}{1}" and then
// "xx".
std::string StringHelper::Format(std::string_view str, const std::vector<std::string>& args) {
  size_t count = Matches(str, "\\{[0-9]+\\}").size();
  std::string s(str);
  if (count == 0) return s;
  for (size_t i = 0; i < count && i < args.size(); ++i) {
    std::string ph = "{" + std::to_string(i) + "}";
    // The result goes to a separate string, so an argument that contains its own placeholder is
    // not expanded again.
    std::string out;
    size_t pos = 0;
    for (;;) {
      size_t p = s.find(ph, pos);
      if (p == std::string::npos) break;
      out.append(s, pos, p - pos);
      out += args[i];
      pos = p + ph.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
  }
  return s;
}

// Neighbouring separators leave empty pieces: "a,,b" split by "," gives "a", "" and "b". With
// "(,)" the text "a,b" gives "a", "," and "b"; a group that took no part adds nothing.
std::vector<std::string> StringHelper::Split(std::string_view str, std::string_view splitStr) {
  std::vector<std::string> out;
  size_t last = 0;
  for (const Match& m : Matches(str, splitStr)) {
    out.emplace_back(str.substr(last, m.start - last));
    for (size_t g = 1; g < m.groups.size(); ++g)
      if (m.groups[g]) out.push_back(*m.groups[g]);
    last = m.end;
  }
  out.emplace_back(str.substr(last));
  return out;
}

std::string StringHelper::Replace(std::string_view str, std::string_view str1, std::string_view str2) {
  CodePtr code = Compile(str1, 0);
  // This is only a first guess. Ten matches in 10 bytes with a 30-byte replacement need 300 bytes
  // and a terminator, but the guess is 20 + 30 + 64 = 114, so a second attempt follows.
  PCRE2_SIZE outLen = str.size() * 2 + str2.size() + 64;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string out(outLen, '\0');
    PCRE2_SIZE len = outLen;
    int rc = pcre2_substitute(code.get(), reinterpret_cast<PCRE2_SPTR>(str.data()), str.size(), 0,
                              PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
                              reinterpret_cast<PCRE2_SPTR>(str2.data()), str2.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(out.data()), &len);
    if (rc == PCRE2_ERROR_NOMEMORY) {
      // The overflow-length option makes PCRE2 put the needed size, terminator included, into len
      // instead of just giving up, so the next buffer is large enough.
      outLen = len + 1;
      continue;
    }
    if (rc < 0) {
      PCRE2_UCHAR msg[256];
      pcre2_get_error_message(rc, msg, sizeof msg);
      throw std::invalid_argument(std::string("Replace: ") + reinterpret_cast<const char*>(msg));
    }
    // On success len leaves out the terminator, and the unused tail of the buffer is cut off.
    out.resize(len);
    return out;
  }
  throw std::runtime_error("Replace: output did not fit");
}

std::string StringHelper::RemoveReturn(std::string_view str) {
  std::string out;
  out.reserve(str.size());
  for (char c : str)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The look-behind keeps the dot out of the result: "a.tar.gz" gives "gz". A name without a dot, or
// with nothing after its last one, gives nothing.
std::optional<std::string> StringHelper::GetExName(std::string_view str) {
  return GetFirstMatch(str, "(?<=\\.)[^\\.]+$");
}

// The greedy part runs to the last dot, so "a.tar.gz" gives "a.tar". It needs at least one
// character before that dot, so ".profile" comes back whole.
std::string StringHelper::RemoveExName(std::string_view str) {
  auto m = GetFirstMatch(str, ".+(?=\\.)");
  return m ? *m : std::string(str);
}

namespace {
std::vector<uint16_t> Utf16Units(std::string_view s) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else {
      len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      if (len > 1 && i + len <= s.size()) {
        // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        cp = c & (0x3F >> (len - 1));
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
          unsigned char b = static_cast<unsigned char>(s[i + k]);
          if ((b & 0xC0) != 0x80) ok = false;
          cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
          // A bad continuation byte costs only the lead byte, which becomes one U+FFFD; the bytes
          // after it are read afresh.
          cp = 0xFFFD;
          len = 1;
        }
      } else {
        len = 1;
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, whose upper bits give 0xD83D and lower ten bits 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<uint16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Weighs the bytes by rising powers of 256, low byte of each unit first: "AB" gives 65 + 66 *
// 65536 = 4325441. After four bytes mul has wrapped to 0, so units past the second add nothing.
// The sum is unsigned because signed overflow would be undefined.
int32_t UnitsValue(const uint16_t* u, size_t n) {
  uint32_t sum = 0, mul = 1;
  for (size_t i = 0; i < n; ++i) {
    sum += (u[i] & 0xFFu) * mul;
    mul *= 256u;
    sum += (u[i] >> 8) * mul;
    mul *= 256u;
  }
  return static_cast<int32_t>(sum);
}
}  // namespace

int32_t StringHelper::String2Unicode(std::string_view str) {
  std::vector<uint16_t> u = Utf16Units(str);
  return UnitsValue(u.data(), u.size());
}

std::vector<int32_t> StringHelper::String2Unicodes(std::string_view str) {
  std::vector<uint16_t> u = Utf16Units(str);
  std::vector<int32_t> out;
  // One value per UTF-16 unit, so a character beyond U+FFFF yields two.
  for (uint16_t x : u) out.push_back(UnitsValue(&x, 1));
  return out;
}

}  // namespace KivUtils
