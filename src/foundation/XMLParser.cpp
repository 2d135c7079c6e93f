/*
 * Parses XML text into a tree of XmlElement values, turns that tree into tables of records keyed
 * by string or integer, and converts attribute strings to numbers, vectors and colours. Text comes
 * from LoadText or LoadOutter, goes through LoadXML, which runs a Reader once over the whole
 * string, and ends in LoadMap or LoadIntMap. Reader and the number helpers report bad input by
 * throwing; several loaders and converters turn that into an empty result, false or zero. The root
 * folder is the only shared state and sits behind a mutex, so SetRootPath has to run before the
 * loads that depend on it.
 */
#include "foundation/XMLParser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "foundation/FileUtils.h"
#include "foundation/Utf8Codec.h"
#include "platform/engine/Application.h"

namespace KivUtils {
namespace {

// Element calls itself once per nesting level, so this bounds the use of the call stack. The root
// is depth 0: depth 512 still parses and depth 513 fails.
constexpr int kMaxDepth = 512;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Recursive descent over one string with a single cursor, i_. Each step leaves i_ just behind what
// it consumed and never past the end of the text, which Starts relies on. The string is held by
// reference and must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  XmlElement Document() {
    SkipMisc();
    if (!Starts("<")) Fail("no root element");
    XmlElement root = Element(0);
    SkipMisc();
    if (i_ != s_.size()) Fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("XML: " + what + " at offset " + std::to_string(i_));
  }
  // At the very end of the text this compares an empty string and gives false, so callers need no
  // bounds check first. Beyond the end, compare would throw std::out_of_range.
  bool Starts(const char* t) const { return s_.compare(i_, std::char_traits<char>::length(t), t) == 0; }
  void SkipSpace() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  void SkipPast(const char* end) {
    size_t k = s_.find(end, i_);
    if (k == std::string::npos) Fail(std::string("missing \"") + end + "\"");
    i_ = k + std::char_traits<char>::length(end);
  }
  // Byte-order mark, declaration, comments, processing instructions, DOCTYPE and white space.
  void SkipMisc() {
    if (i_ == 0 && Utf8Codec::HasBom(s_)) i_ = 3;
    for (;;) {
      SkipSpace();
      if (Starts("<?"))
        SkipPast("?>");
      else if (Starts("<!--"))
        SkipPast("-->");
      else if (Starts("<!DOCTYPE"))
        SkipDoctype();
      else
        return;
    }
  }
  // A DOCTYPE can hold declarations in square brackets that have '>' characters of their own, so
  // only a '>' outside the brackets ends it. Those inside are seen at depth 1 and passed over.
  void SkipDoctype() {
    int depth = 0;
    for (; i_ < s_.size(); ++i_) {
      if (s_[i_] == '[')
        ++depth;
      else if (s_[i_] == ']')
        --depth;
      else if (s_[i_] == '>' && depth <= 0) {
        ++i_;
        return;
      }
    }
    Fail("unterminated DOCTYPE");
  }
  static bool NameChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == ':' || c == '-' || c == '.' || u >= 0x80;
  }
  std::string Name() {
    size_t b = i_;
    while (i_ < s_.size() && NameChar(s_[i_])) ++i_;
    if (b == i_) Fail("name expected");
    return s_.substr(b, i_ - b);
  }
  // Expects i_ on the '&' and leaves it behind the ';'. The semicolon must come within 12 bytes,
  // so a bare '&' fails here instead of swallowing text up to some distant ';'.
  void Entity(std::string& out) {
    size_t end = s_.find(';', i_);
    if (end == std::string::npos || end - i_ > 12) Fail("bad entity");
    std::string name = s_.substr(i_ + 1, end - i_ - 1);
    i_ = end + 1;
    if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "amp")
      out += '&';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) Fail("bad character reference");
      uint32_t cp = 0;
      for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          Fail("bad character reference");
        // cp is at most 0x10FFFF before each step, so the product fits in 32 bits, and checking
        // after every digit stops long input before it can wrap. "#x41" gives 4, then 4 * 16 + 1 =
        // 65, the letter A.
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        if (cp > 0x10FFFF) Fail("bad character reference");
      }
      // XML does not allow character zero, and surrogates have no valid UTF-8 form, so AppendUtf8
      // receives only code points it can encode.
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("bad character reference");
      Utf8Codec::AppendUtf8(out, cp);
    } else {
      Fail("unknown entity &" + name + ";");
    }
  }
  XmlElement Element(int depth) {
    if (depth > kMaxDepth) Fail("elements nested too deeply");
    ++i_;  // '<'
    XmlElement e;
    e.tag = Name();
    for (;;) {
      SkipSpace();
      if (i_ >= s_.size()) Fail("unterminated start tag");
      if (Starts("/>")) {
        i_ += 2;
        return e;
      }
      if (s_[i_] == '>') {
        ++i_;
        break;
      }
      std::string name = Name();
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != '=') Fail("'=' expected");
      ++i_;
      SkipSpace();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) Fail("quoted value expected");
      const char quote = s_[i_++];
      std::string value;
      while (i_ < s_.size() && s_[i_] != quote) {
        if (s_[i_] == '&')
          Entity(value);
        else if (s_[i_] == '<')
          Fail("'<' in attribute value");
        else
          value += s_[i_++];
      }
      if (i_ >= s_.size()) Fail("unterminated attribute value");
      ++i_;
      // emplace does not overwrite, so a repeated attribute name keeps its first value.
      e.attributes.emplace(std::move(name), std::move(value));
    }
    // Character data before, between and after child elements joins into one string, white space
    // included. hasText keeps an element with no character data apart from one with an empty CDATA
    // section.
    std::string text;
    bool hasText = false;
    for (;;) {
      if (i_ >= s_.size()) Fail("unterminated element <" + e.tag + ">");
      // The longer marks are tested before the plain '<', because they start with it too and would
      // otherwise be read as child elements.
      if (Starts("</")) {
        i_ += 2;
        std::string name = Name();
        if (name != e.tag) Fail("</" + name + "> closes <" + e.tag + ">");
        SkipSpace();
        if (i_ >= s_.size() || s_[i_] != '>') Fail("'>' expected");
        ++i_;
        break;
      }
      if (Starts("<!--")) {
        SkipPast("-->");
      } else if (Starts("<![CDATA[")) {
        // Nine is the length of the opening mark. The content is copied raw, so '&' and '<' inside
        // it stand for themselves.
        i_ += 9;
        size_t end = s_.find("]]>", i_);
        if (end == std::string::npos) Fail("unterminated CDATA");
        text.append(s_, i_, end - i_);
        hasText = true;
        i_ = end + 3;
      } else if (Starts("<?")) {
        SkipPast("?>");
      } else if (s_[i_] == '<') {
        e.children.push_back(Element(depth + 1));
      } else if (s_[i_] == '&') {
        Entity(text);
        hasText = true;
      } else {
        text += s_[i_++];
        hasText = true;
      }
    }
    if (hasText) e.text = std::move(text);
    return e;
  }

  const std::string& s_;
  size_t i_ = 0;
};

std::mutex g_rootMutex;
std::optional<std::string> g_root;

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

bool Empty(const XMLParser::Att& att) { return !att || att->empty(); }

[[noreturn]] void BadNumber(const std::string& text) {
  throw std::invalid_argument("XMLParser: \"" + text + "\" is not a number");
}

// The trimmed text must be an optional sign followed by decimal digits only, with a value from lo
// to hi. Anything else throws std::invalid_argument.
int64_t ToInteger(const std::string& raw, int64_t lo, int64_t hi) {
  const std::string t = Trim(raw);
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i >= t.size()) BadNumber(raw);
  // Accumulate negatively so that the minimum value parses.
  int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') BadNumber(raw);
    const int d = t[i] - '0';
    // Checked before multiplying, because signed overflow is undefined. The division truncates
    // toward zero: with v at -922337203685477580, digit 8 passes and gives exactly INT64_MIN,
    // while digit 9 moves the limit to -922337203685477579 and is refused.
    if (v < (INT64_MIN + d) / 10) BadNumber(raw);
    v = v * 10 - d;
  }
  if (!neg) {
    // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign is
    // refused before the negation could overflow.
    if (v == INT64_MIN) BadNumber(raw);
    v = -v;
  }
  if (v < lo || v > hi) BadNumber(raw);
  return v;
}

float ToFloat(const std::string& raw) {
  const std::string t = Trim(raw);
  std::string lower;
  for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "infinity" || lower == "+infinity") return INFINITY;
  if (lower == "-infinity") return -INFINITY;
  if (lower == "nan") return NAN;
  // strtod also accepts hexadecimal floats and "inf", which this character check keeps out. The
  // end check below then rejects leftovers, as in "1-2" or "1e".
  if (t.empty() || t.find_first_not_of("0123456789+-.eE") != std::string::npos) BadNumber(raw);
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) BadNumber(raw);
  // A number that fits a double but not a float is refused instead of becoming infinity: 1e39 is
  // above the float maximum of about 3.4e38.
  if (std::isinf(static_cast<float>(d)) && !std::isinf(d)) BadNumber(raw);
  return static_cast<float>(d);
}

// Empty parts are kept, so there is always one part more than there are commas: "1,,2" gives "1",
// "" and "2".
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> parts;
  size_t b = 0;
  for (;;) {
    size_t k = s.find(',', b);
    parts.push_back(s.substr(b, k == std::string::npos ? std::string::npos : k - b));
    if (k == std::string::npos) break;
    b = k + 1;
  }
  return parts;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  size_t i = 0;
  while ((i = s.find(from, i)) != std::string::npos) {
    s.replace(i, from.size(), to);
    // Continues behind the inserted text, so a replacement is not searched again. An empty `from`
    // must not be passed, since find would match at every position.
    i += to.size();
  }
  return s;
}

// The record needs at least one child, since front() on an empty vector is undefined; both table
// builders check this first. A key element without text gives an empty key.
std::string KeyOf(const XmlElement& record) { return Trim(record.children.front().text.value_or("")); }

}  // namespace

std::optional<std::string> XmlElement::Attribute(const std::string& name) const {
  auto it = attributes.find(name);
  if (it == attributes.end()) return std::nullopt;
  return it->second;
}

XmlElement ParseXml(const std::string& xml) { return Reader(xml).Document(); }

std::string XMLParser::RootPath() {
  std::lock_guard lock(g_rootMutex);
  return g_root ? *g_root : engine::Application::persistentDataPath();
}

void XMLParser::SetRootPath(std::string path) {
  std::lock_guard lock(g_rootMutex);
  g_root = std::move(path);
}

// An unreadable file and an empty one both come back as an empty string, so Load reports no
// document for either.
std::string XMLParser::LoadText(const std::string& fileName) {
  try {
    return FileUtils::LoadFile(FileUtils::GetFullPath(RootPath(), Slashes(fileName)));
  } catch (const std::exception&) {
    return "";
  }
}

std::optional<std::vector<uint8_t>> XMLParser::LoadBytes(const std::string& fileName) {
  return FileUtils::LoadByteFile(FileUtils::GetFullPath(RootPath(), Slashes(fileName)));
}

std::optional<XmlElement> XMLParser::LoadXML(const std::string& xml) {
  try {
    return ParseXml(xml);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<XmlElement> XMLParser::Load(const std::string& fileName) {
  const std::string text = LoadText(fileName);
  if (text.empty()) return std::nullopt;
  return LoadXML(text);
}

// Uses the name as a path of its own, without RootPath in front; otherwise the outcome is the same
// as with Load.
std::optional<XmlElement> XMLParser::LoadOutter(const std::string& fileName) {
  std::string text;
  try {
    text = FileUtils::LoadFile(Slashes(fileName));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  return LoadXML(text);
}

XMLParser::TextTable XMLParser::LoadMap(const XmlElement& xml) {
  TextTable table;
  for (const auto& record : xml.children) {
    if (record.children.empty()) throw std::runtime_error("XMLParser: record <" + record.tag + "> has no key element");
    std::string key = KeyOf(record);
    if (table.count(key)) continue;  // the first record with a key wins
    // The record is entered before its fields are read, so one that holds only a key still
    // appears, with no fields.
    Record& fields = table[key];
    for (size_t i = 1; i < record.children.size(); ++i) {
      const auto& field = record.children[i];
      if (!fields.count(field.tag)) fields.emplace(field.tag, Trim(field.text.value_or("")));
    }
  }
  return table;
}

XMLParser::TextTable XMLParser::LoadMap(const std::string& fileName, std::string& key) {
  std::string name = Slashes(fileName);
  auto slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.rfind('.');
  // Set before loading, so the caller has it even when the load throws. Only the last dot counts:
  // "tables/hero.v2.xml" gives "hero.v2".
  key = dot == std::string::npos ? name : name.substr(0, dot);
  auto xml = Load(fileName);
  if (!xml) throw std::runtime_error("XMLParser: no table in " + fileName);
  return LoadMap(*xml);
}

bool XMLParser::LoadMap(const std::string& fileName, TextTable& map) {
  try {
    auto xml = Load(fileName);
    if (!xml) return false;
    // The table is complete before it is assigned, so an exception halfway leaves the caller's map
    // as it was.
    map = LoadMap(*xml);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Unlike LoadMap, this skips records without children and shortens field tags. Keys are compared
// as numbers, so "7" and "07" are the same key and the first record is kept.
XMLParser::IntTable XMLParser::LoadIntMap(const XmlElement& xml, const std::string& /*source*/) {
  static const char* kSuffixes[] = {"_i", "_s", "_f", "_l", "_k", "_m"};
  IntTable table;
  for (const auto& record : xml.children) {
    if (record.children.empty()) continue;
    const auto key = static_cast<int32_t>(ToInteger(KeyOf(record), INT32_MIN, INT32_MAX));
    if (table.count(key)) continue;
    Record& fields = table[key];
    for (size_t i = 1; i < record.children.size(); ++i) {
      const auto& field = record.children[i];
      std::string tag = field.tag;
      // Cuts at most one suffix: "hp_i" becomes "hp" and "hp_i_s" becomes "hp_i". A two-character
      // tag stays whole, so stripping never leaves an empty name. Tags that differ only in their
      // suffix end up the same, and the first one is kept.
      if (tag.size() > 2)
        for (const char* suffix : kSuffixes)
          if (tag.compare(tag.size() - 2, 2, suffix) == 0) {
            tag.resize(tag.size() - 2);
            break;
          }
      if (!fields.count(tag)) fields.emplace(tag, Trim(field.text.value_or("")));
    }
  }
  return table;
}

bool XMLParser::LoadIntMap(const std::string& fileName, bool isForceOutterRecoure, IntTable& map) {
  try {
    auto xml = isForceOutterRecoure ? LoadOutter(fileName) : Load(fileName);
    if (!xml) return false;
    map = LoadIntMap(*xml, fileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void XMLParser::SaveBytes(const std::string& fileName, const std::vector<uint8_t>& buffer) {
  const std::string path = Slashes(fileName);
  if (path.find('/') != std::string::npos) FileUtils::CheckDirection(FileUtils::GetDirectoryName(path));
  FileUtils::WriteFileAtomic(fileName, buffer.data(), buffer.size());
}

void XMLParser::SaveText(const std::string& fileName, const std::string& text) {
  const std::string path = Slashes(fileName);
  if (path.find('/') != std::string::npos) FileUtils::CheckDirection(FileUtils::GetDirectoryName(path));
  FileUtils::WriteFileAtomic(fileName, text.data(), text.size());
}

// Malformed or out-of-range text gives 0 here, while ParseLong, ParseFloat and ParseBool throw. A
// caller cannot tell a bad value from a real zero.
int32_t XMLParser::ParseInt(const Att& att) {
  if (Empty(att)) return 0;
  try {
    return static_cast<int32_t>(ToInteger(*att, INT32_MIN, INT32_MAX));
  } catch (const std::exception&) {
    return 0;
  }
}

float XMLParser::ParseFloat(const Att& att) { return Empty(att) ? 0.0f : ToFloat(*att); }

int64_t XMLParser::ParseLong(const Att& att) { return Empty(att) ? 0 : ToInteger(*att, INT64_MIN, INT64_MAX); }

// Understands integers only: "2" is true and "0" is false, while the word "true" throws.
bool XMLParser::ParseBool(const Att& att) {
  if (Empty(att)) return false;
  return ToInteger(*att, INT32_MIN, INT32_MAX) != 0;
}

// Components are stored as they are parsed, and the first bad one ends the work without an
// exception. "1,2" gives (1, 2, 0) and "1,x,3" gives (1, 0, 0).
XmlVector3 XMLParser::ParseVector3(const Att& att) {
  XmlVector3 v;
  if (Empty(att)) return v;
  const auto parts = SplitComma(*att);
  try {
    if (parts.size() < 1) return v;
    v.x = ToFloat(parts[0]);
    if (parts.size() < 2) return v;
    v.y = ToFloat(parts[1]);
    if (parts.size() < 3) return v;
    v.z = ToFloat(parts[2]);
  } catch (const std::exception&) {
  }
  return v;
}

// Stricter than ParseVector3: fewer than two parts or a bad number throws. Parts after the second
// are ignored and z stays 0.
XmlVector3 XMLParser::ParseVector2(const Att& att) {
  XmlVector3 v;
  if (Empty(att)) return v;
  const auto parts = SplitComma(*att);
  if (parts.size() < 2) throw std::invalid_argument("XMLParser: \"" + *att + "\" is not a 2D vector");
  v.x = ToFloat(parts[0]);
  v.y = ToFloat(parts[1]);
  return v;
}

// Absent or empty text gives the XmlColor defaults, opaque white. Otherwise at least four numbers
// are needed, and they are stored without clamping.
XmlColor XMLParser::ParseColor(const Att& att) {
  XmlColor c;
  if (Empty(att)) return c;
  const auto parts = SplitComma(*att);
  if (parts.size() < 4) throw std::invalid_argument("XMLParser: \"" + *att + "\" is not a colour");
  c.r = ToFloat(parts[0]);
  c.g = ToFloat(parts[1]);
  c.b = ToFloat(parts[2]);
  c.a = ToFloat(parts[3]);
  return c;
}

XMLParser::Att XMLParser::ParseName(const XmlElement& config) { return config.Attribute("name"); }

// Rewrites square-bracket colour marks with angle brackets. The closing mark is "[color]", without
// a slash, and "']" is replaced wherever it occurs, not just inside a colour mark.
XMLParser::Att XMLParser::ParseText(const XmlElement& config) {
  auto text = config.Attribute("text");
  if (!text) return text;
  std::string s = ReplaceAll(*text, "[n]", "\n");
  s = ReplaceAll(s, "[color]", "</color>");
  s = ReplaceAll(s, "[color=", "<color=");
  s = ReplaceAll(s, "']", "'>");
  return s;
}

float XMLParser::ParseDuration(const XmlElement& config) { return ParseFloat(config.Attribute("dur")); }

// The id is mandatory: a missing one throws here and an empty one throws in ToInteger, where
// ParseLong would return 0 for both.
int64_t XMLParser::Parseid(const XmlElement& config) {
  auto id = config.Attribute("id");
  if (!id) throw std::invalid_argument("XMLParser: no id attribute");
  return ToInteger(*id, INT64_MIN, INT64_MAX);
}

int32_t XMLParser::ParseIntid(const XmlElement& config) {
  auto id = config.Attribute("id");
  if (!id) throw std::invalid_argument("XMLParser: no id attribute");
  return static_cast<int32_t>(ToInteger(*id, INT32_MIN, INT32_MAX));
}

// Optional, unlike the ids: missing or empty gives 0. Text that is present but not a 32-bit
// integer still throws.
int32_t XMLParser::ParseSkin(const XmlElement& config) {
  auto skin = config.Attribute("skin");
  if (Empty(skin)) return 0;
  return static_cast<int32_t>(ToInteger(*skin, INT32_MIN, INT32_MAX));
}

}  // namespace KivUtils
