// The `struct` module: binary records packed into and read from Lua strings.
//
//   struct.pack(fmt, v1, v2, ...)   -> string
//   struct.unpack(fmt, s [, pos])   -> v1, v2, ..., next position
//   struct.size(fmt)                -> bytes of a fixed-size format
//
// Format letters: ">" big endian, "<" little endian, "=" native, "![n]" align items to at most
// n bytes (native maximum without n), "x" a zero byte, "b"/"B" signed/unsigned char, "h"/"H"
// short, "l"/"L" long, "T" size_t, "i[n]"/"I[n]" signed/unsigned integer of n bytes (int by
// default), "f" float, "d" double, "s" zero-terminated string, "c[n]" n characters ("c0" in
// pack: the whole string; in unpack: as many as the previous number read), spaces ignored.
// Written in plain C style: errors are raised with luaL_error, with no C++ object in scope.
#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/lua/State.h"

namespace lua {
namespace {

// State that option letters change while a format is read: byte order and the alignment cap. Pack,
// Unpack and Size each start a fresh one with native order and a cap of 1, so no padding appears
// until a "!" option.
struct Header {
  bool little;
  size_t align;
};

constexpr size_t kMaxInt = 8;

bool NativeLittle() {
  const uint16_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

size_t NativeMaxAlign() {
  struct Probe {
    char c;
    double d;
  };
  return offsetof(Probe, d);
}

// Moves the caller's format pointer past the digits it uses, or returns def and leaves the pointer
// in place when there are none. Reading stops once the value reaches 100000, which keeps it at
// 999999 or less; with "c1234567" the 7 stays behind and is next read as an option, which OptSize
// refuses.
size_t ReadNumber(const char** fmt, size_t def) {
  if (!std::isdigit(static_cast<unsigned char>(**fmt))) return def;
  size_t a = 0;
  while (std::isdigit(static_cast<unsigned char>(**fmt)) && a < 100000)
    a = a * 10 + static_cast<size_t>(*((*fmt)++) - '0');
  return a;
}

// Size of one item, and handles the options that change the header (size 0 for those).
size_t OptSize(lua_State* L, char opt, const char** fmt, Header* h) {
  switch (opt) {
    case 'B':
    case 'b':
    case 'x': return 1;
    case 'H':
    case 'h': return sizeof(short);
    case 'L':
    case 'l': return sizeof(long);
    case 'T': return sizeof(size_t);
    case 'f': return sizeof(float);
    case 'd': return sizeof(double);
    case 'c': return ReadNumber(fmt, 1);
    case 'i':
    case 'I': {
      size_t sz = ReadNumber(fmt, sizeof(int));
      if (sz == 0 || sz > kMaxInt)
        luaL_error(L, "integral size %d out of limits [1,%d]", static_cast<int>(sz), static_cast<int>(kMaxInt));
      return sz;
    }
    case 's':
    case ' ': return 0;
    case '<': h->little = true; return 0;
    case '>': h->little = false; return 0;
    case '=': h->little = NativeLittle(); return 0;
    case '!': {
      size_t a = ReadNumber(fmt, NativeMaxAlign());
      // Gap masks with align - 1, which needs a power of two: 8 & 7 is 0, while 6 & 5 is 4 and
      // raises the error. Zero would pass the mask test, so it is checked by itself.
      if (a == 0 || (a & (a - 1)) != 0) luaL_error(L, "alignment %d is not a power of 2", static_cast<int>(a));
      h->align = a;
      return 0;
    }
    default: luaL_error(L, "invalid format option '%c'", opt); return 0;
  }
}

size_t Gap(char opt, size_t size, size_t pos, const Header* h) {
  if (opt == 'c' || opt == 's' || opt == 'x' || size == 0) return 0;
  // An item aligns to its own size or to the cap, whichever is smaller. A 4-byte integer at pos 5
  // under "!8" gets (4 - 1) & 3 = 3 bytes of padding and starts at 8; at pos 8 the outer mask
  // turns 4 - 0 into 0.
  size_t align = size < h->align ? size : h->align;
  if (align <= 1) return 0;
  return (align - (pos & (align - 1))) & (align - 1);
}

void PutInt(luaL_Buffer* b, uint64_t v, bool little, size_t size) {
  char buf[kMaxInt];
  for (size_t i = 0; i < size; ++i) {
    // Bytes come off the low end of v: 0x0102 in two bytes gives 02 01 little endian and 01 02 big
    // endian. Bytes above size are dropped without an error, so 300 written as "B" leaves 44.
    buf[little ? i : size - 1 - i] = static_cast<char>(v & 0xffu);
    v >>= 8;
  }
  luaL_addlstring(b, buf, size);
}

void PutBytes(luaL_Buffer* b, const void* p, size_t size, bool little) {
  char buf[sizeof(double)];
  std::memcpy(buf, p, size);
  if (little != NativeLittle()) {
    for (size_t i = 0; i < size / 2; ++i) {
      char t = buf[i];
      buf[i] = buf[size - 1 - i];
      buf[size - 1 - i] = t;
    }
  }
  luaL_addlstring(b, buf, size);
}

int Pack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h{NativeLittle(), 1};
  int arg = 2;
  size_t pos = 0;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (*fmt != '\0') {
    char opt = *fmt++;
    size_t size = OptSize(L, opt, &fmt, &h);
    size_t gap = Gap(opt, size, pos, &h);
    // pos counts the bytes written so far, padding included, so alignment is measured from the
    // start of the record.
    pos += gap;
    while (gap-- > 0) luaL_addchar(&b, '\0');
    switch (opt) {
      case 'b':
      case 'B':
      case 'h':
      case 'H':
      case 'l':
      case 'L':
      case 'T':
      case 'i':
      case 'I': {
        lua_Number n = luaL_checknumber(L, arg);
        // Lua integers are taken directly, as a double cannot hold every 64-bit value exactly. A
        // negative float goes through int64_t because converting it straight to an unsigned type
        // is undefined; -1.5 becomes -1, which is all one bits.
        uint64_t v = lua_isinteger(L, arg) ? static_cast<uint64_t>(lua_tointeger(L, arg))
                     : n < 0               ? static_cast<uint64_t>(static_cast<int64_t>(n))
                                           : static_cast<uint64_t>(n);
        ++arg;
        PutInt(&b, v, h.little, size);
        break;
      }
      case 'x': luaL_addchar(&b, '\0'); break;
      case 'f': {
        float f = static_cast<float>(luaL_checknumber(L, arg++));
        PutBytes(&b, &f, sizeof f, h.little);
        break;
      }
      case 'd': {
        double d = static_cast<double>(luaL_checknumber(L, arg++));
        PutBytes(&b, &d, sizeof d, h.little);
        break;
      }
      case 'c':
      case 's': {
        size_t len = 0;
        const char* s = luaL_checklstring(L, arg, &len);
        if (opt == 'c' && size == 0) size = len;  // "c0": the whole string
        if (opt == 'c') {
          luaL_argcheck(L, len >= size, arg, "string too short");
          luaL_addlstring(&b, s, size);
        } else {
          // A zero inside the string would end it early when Unpack searches for the terminator.
          luaL_argcheck(L, std::strlen(s) == len, arg, "string contains zeros");
          luaL_addlstring(&b, s, len);
          luaL_addchar(&b, '\0');
          // OptSize gave 0 for "s", so the real length is filled in here for pos: "ab" takes 3
          // bytes.
          size = len + 1;
        }
        ++arg;
        break;
      }
      default: break;
    }
    pos += size;
  }
  luaL_pushresult(&b);
  return 1;
}

uint64_t GetInt(const char* p, bool little, bool isSigned, size_t size) {
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i) {
    v <<= 8;
    v |= static_cast<uint8_t>(p[little ? size - 1 - i : i]);
  }
  // Extends the sign bit. For the single byte 0xFE the mask is 0x80, 0xFE ^ 0x80 is 0x7E, and 0x7E
  // - 0x80 is -2 in two's complement. Eight bytes already fill v, so they need no extension.
  if (isSigned && size < 8) {
    uint64_t mask = uint64_t{1} << (size * 8 - 1);
    v = (v ^ mask) - mask;
  }
  return v;
}

int Unpack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  size_t len = 0;
  const char* data = nullptr;
  if (auto view = BytesAt(L, 2)) {
    data = view->data();
    len = view->size();
  } else {
    data = luaL_checklstring(L, 2, &len);
  }
  lua_Integer start = luaL_optinteger(L, 3, 1);
  luaL_argcheck(L, start >= 1, 3, "offset must be 1 or greater");
  size_t pos = static_cast<size_t>(start) - 1;
  Header h{NativeLittle(), 1};
  int n = 0;
  // Drops the position argument, already read, so that results begin at index 3. The first two
  // arguments stay on the stack, which keeps the values that fmt and data point into from being
  // collected.
  lua_settop(L, 2);
  while (*fmt != '\0') {
    char opt = *fmt++;
    size_t size = OptSize(L, opt, &fmt, &h);
    pos += Gap(opt, size, pos, &h);
    // pos <= len is tested first, or len - pos would wrap around. For "s" and "c0" size is still 0
    // here, so their cases check the real length.
    luaL_argcheck(L, pos <= len && size <= len - pos, 2, "data string too short");
    luaL_checkstack(L, 2, "too many results");
    switch (opt) {
      case 'b':
      case 'h':
      case 'l':
      case 'i':
        lua_pushinteger(L, static_cast<lua_Integer>(GetInt(data + pos, h.little, true, size)));
        ++n;
        break;
      case 'B':
      case 'H':
      case 'L':
      case 'T':
      case 'I':
        lua_pushinteger(L, static_cast<lua_Integer>(GetInt(data + pos, h.little, false, size)));
        ++n;
        break;
      case 'x': break;
      case 'f': {
        char buf[sizeof(float)];
        std::memcpy(buf, data + pos, sizeof buf);
        if (h.little != NativeLittle())
          for (size_t i = 0; i < sizeof buf / 2; ++i) std::swap(buf[i], buf[sizeof buf - 1 - i]);
        float f;
        std::memcpy(&f, buf, sizeof f);
        lua_pushnumber(L, static_cast<lua_Number>(f));
        ++n;
        break;
      }
      case 'd': {
        char buf[sizeof(double)];
        std::memcpy(buf, data + pos, sizeof buf);
        if (h.little != NativeLittle())
          for (size_t i = 0; i < sizeof buf / 2; ++i) std::swap(buf[i], buf[sizeof buf - 1 - i]);
        double d;
        std::memcpy(&d, buf, sizeof d);
        lua_pushnumber(L, static_cast<lua_Number>(d));
        ++n;
        break;
      }
      case 'c': {
        if (size == 0) {  // "c0": the length is the previous number read
          // The count is taken back off the results. For a byte 3 followed by "abc" and the format
          // "Bc0", B pushes 3, then c0 pops it and pushes "abc"; the call returns "abc" and 5.
          luaL_argcheck(L, n > 0 && lua_isinteger(L, -1), 1, "format 'c0' needs a previous size");
          lua_Integer prev = lua_tointeger(L, -1);
          lua_pop(L, 1);
          --n;
          // The sign test comes before the cast, which would turn a negative count into a huge
          // size.
          luaL_argcheck(L, prev >= 0 && static_cast<size_t>(prev) <= len - pos, 2, "data string too short");
          size = static_cast<size_t>(prev);
        }
        lua_pushlstring(L, data + pos, size);
        ++n;
        break;
      }
      case 's': {
        const void* end = std::memchr(data + pos, '\0', len - pos);
        luaL_argcheck(L, end != nullptr, 2, "unfinished string in data");
        size = static_cast<size_t>(static_cast<const char*>(end) - (data + pos)) + 1;
        lua_pushlstring(L, data + pos, size - 1);
        ++n;
        break;
      }
      default: break;
    }
    pos += size;
  }
  // Turned back to Lua's 1-based counting, so it can be passed as the position of a following
  // unpack.
  lua_pushinteger(L, static_cast<lua_Integer>(pos) + 1);
  return n + 1;
}

// Walks the format as Pack does but writes nothing. "!4bi4" gives 1 for b, 3 of padding and 4 for
// i4, so 8; without "!4" the answer is 5. No padding is added after the last item.
int Size(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h{NativeLittle(), 1};
  size_t pos = 0;
  while (*fmt != '\0') {
    char opt = *fmt++;
    size_t size = OptSize(L, opt, &fmt, &h);
    pos += Gap(opt, size, pos, &h);
    if (opt == 's') return luaL_argerror(L, 1, "variable-length format");
    if (opt == 'c' && size == 0) return luaL_argerror(L, 1, "variable-length format");
    pos += size;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(pos));
  return 1;
}

int OpenStructModule(lua_State* L) {
  static const luaL_Reg fns[] = {{"pack", &Pack}, {"unpack", &Unpack}, {"size", &Size}, {nullptr, nullptr}};
  luaL_newlib(L, fns);
  return 1;
}

}  // namespace

// Puts the loader in package.preload, so require "struct" finds it without a file search and the
// function table is built at the first require. The closing pop leaves the stack as it was.
void OpenStruct(lua_State* L) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, &OpenStructModule);
  lua_setfield(L, -2, "struct");
  lua_pop(L, 1);
}

}  // namespace lua
