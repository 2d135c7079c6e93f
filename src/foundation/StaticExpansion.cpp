/*
 * Collects helpers for files, compressed text, ids, hashes, time, colour, numbers and XML.
 * Compressed text goes through gzip and then Base64, and comes back in the reverse order with the
 * result sanitised as UTF-8. The 64-bit id and the 64-bit text hash are read from the printed
 * forms of the GUID and the MD5 digest, so changing either text format changes those values. The
 * time helpers hold local time as UTC seconds shifted by the zone's offset. Malformed Base64 or
 * gzip data is reported by throwing.
 */
#include "foundation/StaticExpansion.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "foundation/StringHelper.h"
#include "foundation/Utf8Codec.h"
#include "foundation/XMLParser.h"
#include "platform/engine/Random.h"

namespace KivUtils {

// Indexed by digit value, so the order must stay zero to nine.
const char* const StaticExpansion::_superNum[10] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

namespace {

// An I/O failure whose message is exactly its text (the library's own what() appends the
// error category's description).
class FileFormatFailure : public std::ios_base::failure {
 public:
  explicit FileFormatFailure(const char* what) : std::ios_base::failure(what), what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  // Only the pointer is kept, so the message must outlive the exception; a string literal does.
  const char* what_;
};

std::vector<uint8_t> ReadAll(const std::string& filename) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) throw FileFormatFailure("This is not a file format string !");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::ios_base::failure("read error: " + filename);
  return bytes;
}

// Seconds east of UTC of the local time zone at the Unix instant t.
int64_t LocalOffset(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_gmtoff;
}

}  // namespace

std::string StaticExpansion::ReadFileString(const std::string& filename) {
  std::vector<uint8_t> bytes = ReadAll(filename);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The byte order mark takes three bytes in UTF-8 and is dropped first, so that it does not
  // become part of the text.
  if (Utf8Codec::HasBom(text)) text.remove_prefix(3);
  return Utf8Codec::Sanitize(text);
}

// Unlike ReadFileString, this hands over the bytes as stored, with any byte order mark and without
// sanitising. The stream owns its copy.
std::istringstream StaticExpansion::ReadFileStream(const std::string& filename) {
  std::vector<uint8_t> bytes = ReadAll(filename);
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

// ---- compressed text ----

std::string StaticExpansion::Base64Encode(const uint8_t* data, size_t size) {
  // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8
  // characters.
  std::string out(4 * ((size + 2) / 3), '\0');
  if (size) {
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator; the
    // returned length leaves it out.
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
  }
  return out;
}

std::vector<uint8_t> StaticExpansion::Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Base64: length is not a multiple of 4");
  // EVP_DecodeBlock would skip white space at the ends, so the strict alphabet check has to come
  // first.
  for (char c : text) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!ok) throw std::invalid_argument("Base64: invalid character");
  }
  // Counts "=" in the last two places only. Any "=" left before the counted ones is refused, so
  // "AB=C" and "====" both throw.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  if (text.substr(0, text.size() - pad).find('=') != std::string_view::npos)
    throw std::invalid_argument("Base64: padding inside the text");
  std::vector<uint8_t> out(text.size() / 4 * 3);
  if (text.empty()) return out;
  int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw std::invalid_argument("Base64: invalid text");
  // The decoder returns three bytes per group and counts padding as zero bytes. "TQ==" gives n = 3
  // and pad = 2, leaving one byte.
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::vector<uint8_t> StaticExpansion::Gzip(const uint8_t* data, size_t size) {
  z_stream zs{};
  // Window bits of 15 select the largest window, and adding 16 asks zlib for a gzip header and
  // trailer instead of its own wrapper.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: deflateInit2 failed");
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete. Any
  // result but Z_STREAM_END is therefore a failure.
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(size)) + 32);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: deflate failed");
  out.resize(zs.total_out);
  return out;
}

// Inflates through a fixed 4096-byte chunk, because the unpacked size is not known beforehand.
// Each error path calls inflateEnd before throwing, since nothing else frees zlib's state. Empty
// input makes no progress and throws as not being a gzip stream.
std::vector<uint8_t> StaticExpansion::Gunzip(const uint8_t* data, size_t size) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) throw std::runtime_error("gunzip: inflateInit2 failed");
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  std::vector<uint8_t> out;
  uint8_t chunk[4096];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw std::invalid_argument("gunzip: the data is not a gzip stream");
    }
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    // With all input used and room left in the chunk, no more output can come, so the stream is
    // incomplete. A full chunk proves nothing, as zlib may still hold output, so the loop goes
    // round again.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      throw std::invalid_argument("gunzip: the gzip stream is cut off");
    }
  }
  inflateEnd(&zs);
  return out;
}

std::string StaticExpansion::CompressText(std::string_view text) {
  std::vector<uint8_t> gz = Gzip(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return Base64Encode(gz.data(), gz.size());
}

std::string StaticExpansion::DecompressText(std::string_view base64) {
  std::vector<uint8_t> gz = Base64Decode(base64);
  std::vector<uint8_t> raw = Gunzip(gz.data(), gz.size());
  return Utf8Codec::Sanitize(raw.data(), raw.size());
}

std::string StaticExpansion::Byte2String(const std::vector<uint8_t>& bytes) {
  return Utf8Codec::Sanitize(bytes.data(), bytes.size());
}

// ---- ids and hashes ----

std::string StaticExpansion::NewGuidText() {
  uint8_t b[16];
  if (RAND_bytes(b, sizeof b) != 1) {
    // Falls back to the engine's generator when OpenSSL cannot supply bytes, so an id is still
    // returned.
    for (uint8_t& x : b) x = static_cast<uint8_t>(engine::Random::Range(0, 256));
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s;
}

// Draws again on zero, so callers never receive 0; negative values are possible.
int32_t StaticExpansion::UniqueID() {
  for (;;) {
    uint8_t b[4];
    if (RAND_bytes(b, sizeof b) != 1) {
      for (uint8_t& x : b) x = static_cast<uint8_t>(engine::Random::Range(0, 256));
    }
    int32_t v;
    std::memcpy(&v, b, 4);
    if (v != 0) return v;
  }
}

int64_t ObjectUtils::UniqueLID() {
  std::string g = StaticExpansion::NewGuidText();
  int64_t v;
  // Copies the eight hex characters before the first dash, not raw random bytes. Each is an ASCII
  // character below 0x80, so the value is always positive.
  std::memcpy(&v, g.data(), 8);
  return v;
}

// Prints upper-case byte pairs joined by dashes: 16 digest bytes make 47 characters.
std::string StaticExpansion::MD5(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5: digest failed");
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  for (unsigned int i = 0; i < len; ++i) {
    if (i) s += '-';
    s += hex[digest[i] >> 4];
    s += hex[digest[i] & 15];
  }
  return s;
}

uint64_t StaticExpansion::StringToUInt64(std::string_view text) {
  std::string m = MD5(text);
  uint64_t v;
  // Takes the first eight characters of the printed digest, shaped like "AB-CD-EF", dashes
  // included. The number also depends on the machine's byte order.
  std::memcpy(&v, m.data(), 8);
  return v;
}

// ---- time ----

LocalDateTime StaticExpansion::Utc2Date(double utcSeconds) {
  // Rounding down keeps the fraction non-negative before the epoch: -0.25 becomes second -1 plus
  // 750000 microseconds. A fraction that rounds up to 1000000 simply carries into the next second.
  double whole = std::floor(utcSeconds);
  int64_t secs = static_cast<int64_t>(whole);
  auto micros = static_cast<int64_t>(std::llround((utcSeconds - whole) * 1e6));
  return LocalDateTime(std::chrono::seconds(secs + LocalOffset(secs)) + std::chrono::microseconds(micros));
}

LocalDateTime StaticExpansion::Utc2DateTime(int32_t utcSeconds) {
  // Widened to 64 bits before the offset is added, so times near the int32 limits do not overflow.
  return LocalDateTime(std::chrono::seconds(int64_t{utcSeconds} + LocalOffset(utcSeconds)));
}

double StaticExpansion::ToUtc(LocalDateTime dateTime) {
  // The local date-time of the Unix epoch is the epoch shifted by the offset in force then.
  double local = std::chrono::duration<double>(dateTime.time_since_epoch()).count();
  return local - static_cast<double>(LocalOffset(0));
}

// Both times are compared as local time, so serverTime must be local too. A gap of 90000 seconds
// gives one day, 7200 seconds gives two hours, and anything under an hour gives zero hours.
std::string StaticExpansion::TimeToNow(LocalDateTime serverTime, int64_t utcTime) {
  LocalDateTime then(std::chrono::seconds(utcTime + LocalOffset(utcTime)));
  auto span = serverTime - then;
  int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(span).count();
  int64_t days = micros / (int64_t{86400} * 1000000);  // whole days, toward zero
  if (days > 0) return std::to_string(days) + "天前";
  int64_t hours = (micros / (int64_t{3600} * 1000000)) % 24;
  return std::to_string(hours) + "小时前";
}

// ---- colour ----

int StaticExpansion::ChannelByte(float channel) {
  // Written as a negated test so that NaN also becomes 0; converting NaN to int would be
  // undefined.
  if (!(channel > 0)) channel = 0;
  if (channel > 1) channel = 1;
  // The fraction is cut off, not rounded: 0.5 gives 127.
  return static_cast<int>(channel * 255.0f);
}

std::string StaticExpansion::HexBytes(std::initializer_list<int> bytes, bool symbol) {
  static const char* hex = "0123456789ABCDEF";
  std::string s = symbol ? "#" : "";
  for (int b : bytes) {
    // The masks keep only the low eight bits of each value, so the table index stays in range.
    s += hex[(b >> 4) & 15];
    s += hex[b & 15];
  }
  return s;
}

// ---- numbers and characters ----

std::string StaticExpansion::ToSuperNum(int64_t number) {
  // A minus sign would index outside the digit table below.
  if (number < 0) throw std::invalid_argument("ToSuperNum: a negative number has no such form");
  std::string digits = std::to_string(number);
  std::string out;
  // Digits are spelled one by one without place words: 105 becomes 一零五.
  for (char d : digits) out += _superNum[d - '0'];
  return out;
}

std::string StaticExpansion::ToMoney(int32_t number) {
  if (number == 0) return "0";
  // Widened first because the lowest int32 value has no positive counterpart in 32 bits.
  int64_t v = number;
  bool neg = v < 0;
  std::string digits = std::to_string(neg ? -v : v);
  std::string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    size_t left = n - 1 - i;
    // A comma follows a digit when a non-zero multiple of three digits remains: 1234567 gets one
    // after 1 (six left) and after 4 (three left).
    if (left && left % 3 == 0) out += ',';
  }
  return neg ? "-" + out : out;
}

std::string StaticExpansion::RandomChineseCharacters(int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t cp = static_cast<uint32_t>(engine::Random::Range(0x4E00, 0x9FFF));
    // Code points in this range always take three UTF-8 bytes: 0x4E00 becomes E4 B8 80. A count of
    // zero or less yields an empty string.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Measures width, not characters: ASCII counts 1, except "?", which counts 2 like other characters
// up to the BMP's end. "a中?" gives 1 + 2 + 2 = 5.
int32_t StaticExpansion::ChineseLength(std::string_view text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      n += c == '?' ? 2 : 1;
      ++i;
      continue;
    }
    // The lead byte's high bits give the sequence length. A byte matching no lead pattern is
    // stepped over alone and still counts 2, so the loop always advances.
    size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > text.size()) len = text.size() - i;
    n += len == 4 ? 4 : 2;  // a character beyond the BMP is two UTF-16 units
    i += len;
  }
  return n;
}

bool StaticExpansion::IsAssetBundle(std::string_view text) {
  return StringHelper::IsMatch(text, ".(unity3d|object|asset)$", StringHelper::kCaseless | StringHelper::kDotAll);
}

bool StaticExpansion::isURL(std::string_view text) { return StringHelper::IsMatch(text, URL, StringHelper::kCaseless); }

// ---- XML helpers ----
namespace serial {

// Appends to out in a single pass, so the ampersands it adds are not escaped again. Both quote
// marks are covered, so the result fits attributes as well as text. Bytes of multi-byte UTF-8
// characters pass through unchanged.
void XmlEscape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

namespace {
// Copies the parsed tree recursively, with the root at depth 0. The depth limit, shared with the
// JSON code, bounds stack use. An element without text gets an empty string, so users of XmlNode
// need not tell the two apart.
XmlNode Convert(const XmlElement& e, int depth) {
  if (depth > KivJson::kMaxDepth) throw std::runtime_error("XmlDeserialize: nesting too deep");
  XmlNode n;
  n.tag = e.tag;
  n.text = e.text.value_or("");
  n.attributes = e.attributes;
  for (const XmlElement& c : e.children) n.children.push_back(Convert(c, depth + 1));
  return n;
}
}  // namespace

XmlNode ParseXmlNode(std::string_view text) { return Convert(ParseXml(std::string(text)), 0); }

}  // namespace serial
}  // namespace KivUtils
