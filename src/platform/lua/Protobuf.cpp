// The `pb` module: protocol-buffer messages as Lua tables, over descriptor sets loaded at run
// time.
//
//   pb.load(bytes)            -> true, or nil and a message: adds the files of a serialized
//                                FileDescriptorSet (protoc --descriptor_set_out --include_imports)
//   pb.encode(type, table)    -> string (a Lua error when the table does not fit the type)
//   pb.decode(type, bytes)    -> table, or nil and a message for malformed bytes
//   pb.has(type)              -> whether the type is known
//
// Fields are keyed by name; repeated fields are arrays, map fields are tables, nested messages
// are tables, enums decode to their value names and encode from names or numbers, 64-bit
// integers are Lua integers, bytes and strings are Lua strings. Keys that name no field are
// ignored when encoding. Only the fields a message carries appear when decoding.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <lua.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/lua/State.h"

namespace lua {
namespace {

namespace gp = google::protobuf;

// The module's state, in a userdata whose finalizer scripts can reach through its metatable:
// the tag lets the finalizer end only this object, once, and the functions refuse a released one.
struct PbContext {
  static constexpr uint32_t kMagic = 0x4d4a5042;  // "MJPB"
  uint32_t magic = kMagic;
  // Declared before the factory on purpose: members are destroyed in reverse order, and the
  // factory and its prototypes refer to descriptors that the pool owns.
  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};
};

// Keeps the first error of a failed build and drops the rest, which often only follow from it.
// LoadImpl hands the text to the script.
class Collector : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override {
    if (text.empty()) text = filename + ": " + element + ": " + message;
  }
  std::string text;
};

// Fetches the context that OpenPbModule bound as upvalue 1 of each module function. It throws a
// C++ exception for a released context, so it may be called only beneath Protected.
PbContext* Context(lua_State* L) {
  auto* ctx = static_cast<PbContext*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (ctx->magic != PbContext::kMagic) throw std::runtime_error("the pb module has been released");
  return ctx;
}

// Thrown when a Lua value does not fit its field or nesting goes too deep. EncodeImpl and
// DecodeImpl catch it, so it never crosses a Lua frame.
struct PbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts names with one leading dot, the fully qualified form used inside descriptors:
// ".game.Player" is looked up as "game.Player", since the pool stores names without the dot.
// Returns null for an unknown type.
const gp::Descriptor* FindType(PbContext* ctx, const std::string& name) {
  std::string n = (!name.empty() && name[0] == '.') ? name.substr(1) : name;
  return ctx->pool.FindMessageTypeByName(n);
}

// The value must be a string or a number, since lua_tolstring gives null for anything else. A
// number is converted in place on the Lua stack, which is why SetValue passes a copy. The length
// is kept, so embedded zero bytes survive.
std::string StringAt(lua_State* L, int idx) {
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);
  return std::string(s, len);
}

int64_t IntegerAt(lua_State* L, int idx, const gp::FieldDescriptor* f, int64_t lo, int64_t hi) {
  if (lua_isinteger(L, idx)) {
    lua_Integer v = lua_tointeger(L, idx);
    if (v < lo || v > hi) throw PbError("value out of range for field '" + f->full_name() + "'");
    return v;
  }
  if (lua_type(L, idx) == LUA_TNUMBER) {
    lua_Number n = lua_tonumber(L, idx);
    if (std::floor(n) != n) throw PbError("value has no integer representation for field '" + f->full_name() + "'");
    // The upper bound is tested as less than hi + 1 because INT64_MAX has no exact double. It
    // rounds up to 2^63, where adding 1.0 changes nothing, so 2^63 itself is refused and the cast
    // below cannot overflow. For INT32_MAX the test is simply n < 2147483648.
    if (!(n >= static_cast<lua_Number>(lo) && n < static_cast<lua_Number>(hi) + 1.0))
      throw PbError("value out of range for field '" + f->full_name() + "'");
    return static_cast<int64_t>(n);
  }
  throw PbError("integer expected for field '" + f->full_name() + "', got " + luaL_typename(L, idx));
}

double NumberAt(lua_State* L, int idx, const gp::FieldDescriptor* f) {
  if (lua_type(L, idx) != LUA_TNUMBER)
    throw PbError("number expected for field '" + f->full_name() + "', got " + luaL_typename(L, idx));
  return lua_tonumber(L, idx);
}

// A string is looked up by name even if it looks like a number, and a number must be a declared
// value within 32 bits. Other Lua types leave v null and end in the same error as an unknown name.
const gp::EnumValueDescriptor* EnumAt(lua_State* L, int idx, const gp::FieldDescriptor* f) {
  const gp::EnumDescriptor* e = f->enum_type();
  const gp::EnumValueDescriptor* v = nullptr;
  if (lua_type(L, idx) == LUA_TSTRING)
    v = e->FindValueByName(StringAt(L, idx));
  else if (lua_type(L, idx) == LUA_TNUMBER)
    v = e->FindValueByNumber(static_cast<int>(
        IntegerAt(L, idx, f, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
  if (v == nullptr) throw PbError("invalid enum value for field '" + f->full_name() + "'");
  return v;
}

void Encode(lua_State* L, int idx, gp::Message* msg, int depth);

// Sets (or adds, for repeated fields) one value of `f` from the Lua value at idx.
void SetValue(lua_State* L, int idx, gp::Message* msg, const gp::FieldDescriptor* f, bool add, int depth) {
  // Reflection calls must match the field's C++ type exactly, hence one case per type. In each,
  // add selects the appending call for repeated fields, and the value is checked before the
  // message is touched.
  const gp::Reflection* r = msg->GetReflection();
  using FD = gp::FieldDescriptor;
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: {
      auto v = static_cast<int32_t>(IntegerAt(L, idx, f, INT32_MIN, INT32_MAX));
      add ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
      break;
    }
    case FD::CPPTYPE_INT64: {
      int64_t v = IntegerAt(L, idx, f, INT64_MIN, INT64_MAX);
      add ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
      break;
    }
    case FD::CPPTYPE_UINT32: {
      // The range starts at 0, so -1 is an error here instead of wrapping to 4294967295.
      auto v = static_cast<uint32_t>(IntegerAt(L, idx, f, 0, UINT32_MAX));
      add ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
      break;
    }
    case FD::CPPTYPE_UINT64: {
      // Lua integers are signed: values above INT64_MAX travel as their two's complement.
      auto v = static_cast<uint64_t>(IntegerAt(L, idx, f, INT64_MIN, INT64_MAX));
      add ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
      break;
    }
    case FD::CPPTYPE_FLOAT: {
      auto v = static_cast<float>(NumberAt(L, idx, f));
      add ? r->AddFloat(msg, f, v) : r->SetFloat(msg, f, v);
      break;
    }
    case FD::CPPTYPE_DOUBLE: {
      double v = NumberAt(L, idx, f);
      add ? r->AddDouble(msg, f, v) : r->SetDouble(msg, f, v);
      break;
    }
    case FD::CPPTYPE_BOOL: {
      if (lua_type(L, idx) != LUA_TBOOLEAN) throw PbError("boolean expected for field '" + f->full_name() + "'");
      bool v = lua_toboolean(L, idx) != 0;
      add ? r->AddBool(msg, f, v) : r->SetBool(msg, f, v);
      break;
    }
    case FD::CPPTYPE_STRING: {
      if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER)
        throw PbError("string expected for field '" + f->full_name() + "', got " + luaL_typename(L, idx));
      // Converts a copy, because lua_tolstring would change a number in place. When the value is a
      // map key, that would confuse the lua_next loop in Encode. The number 5 is stored as "5".
      lua_pushvalue(L, idx);
      std::string v = StringAt(L, -1);
      lua_pop(L, 1);
      add ? r->AddString(msg, f, std::move(v)) : r->SetString(msg, f, std::move(v));
      break;
    }
    case FD::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* v = EnumAt(L, idx, f);
      add ? r->AddEnum(msg, f, v) : r->SetEnum(msg, f, v);
      break;
    }
    case FD::CPPTYPE_MESSAGE: {
      if (lua_type(L, idx) != LUA_TTABLE) throw PbError("table expected for field '" + f->full_name() + "'");
      // Fetching the mutable sub-message also marks the field as present, so an empty Lua table
      // still encodes as an empty message and is not left out.
      gp::Message* sub = add ? r->AddMessage(msg, f) : r->MutableMessage(msg, f);
      Encode(L, idx, sub, depth + 1);
      break;
    }
  }
}

void Encode(lua_State* L, int idx, gp::Message* msg, int depth) {
  // The outermost message has depth 0. The limit also stops a table that contains itself, such as
  // t.child = t, which would otherwise recurse until the C++ stack ran out.
  if (depth > 100) throw PbError("message nesting too deep");
  // Callers pass relative indexes such as -1, which would point elsewhere once the loop pushes its
  // keys.
  idx = lua_absindex(L, idx);
  // Each level keeps its slots while nested messages are encoded, so space is reserved per level.
  // At most five are in use: key, value, inner key, inner value and SetValue's string copy.
  luaL_checkstack(L, 8, "pb.encode");
  const gp::Descriptor* d = msg->GetDescriptor();
  lua_pushnil(L);
  while (lua_next(L, idx) != 0) {
    // Tests the exact type, since lua_isstring also accepts numbers and StringAt would then
    // convert the key in place and break the traversal.
    if (lua_type(L, -2) != LUA_TSTRING) {
      lua_pop(L, 1);
      continue;
    }
    const gp::FieldDescriptor* f = d->FindFieldByName(StringAt(L, -2));
    if (f == nullptr) {
      lua_pop(L, 1);
      continue;
    }
    const int v = lua_gettop(L);
    if (f->is_map()) {
      if (lua_type(L, v) != LUA_TTABLE) throw PbError("table expected for map field '" + f->full_name() + "'");
      const gp::FieldDescriptor* kf = f->message_type()->map_key();
      const gp::FieldDescriptor* vf = f->message_type()->map_value();
      lua_pushnil(L);
      while (lua_next(L, v) != 0) {
        // Reflection treats a map field as a repeated list of entry messages. Each Lua pair
        // becomes one entry whose key and value are singular fields, so both calls pass false for
        // add.
        gp::Message* entry = msg->GetReflection()->AddMessage(msg, f);
        SetValue(L, -2, entry, kf, false, depth);
        SetValue(L, -1, entry, vf, false, depth);
        lua_pop(L, 1);
      }
    } else if (f->is_repeated()) {
      if (lua_type(L, v) != LUA_TTABLE) throw PbError("table expected for repeated field '" + f->full_name() + "'");
      // Reads elements 1 to the raw length, ignoring metamethods. A nil inside that range is not
      // skipped: it fails the type check in SetValue.
      const lua_Unsigned n = lua_rawlen(L, v);
      for (lua_Unsigned i = 1; i <= n; ++i) {
        lua_rawgeti(L, v, static_cast<lua_Integer>(i));
        SetValue(L, -1, msg, f, true, depth);
        lua_pop(L, 1);
      }
    } else {
      SetValue(L, v, msg, f, false, depth);
    }
    // Drops the value and whatever lies above it, leaving the key on top as lua_next expects.
    lua_settop(L, v - 1);
  }
}

void Decode(lua_State* L, const gp::Message& msg, int depth);

void PushValue(lua_State* L, const gp::Message& msg, const gp::FieldDescriptor* f, int index, int depth) {
  const gp::Reflection* r = msg.GetReflection();
  using FD = gp::FieldDescriptor;
  // An index of 0 or more picks an element of a repeated field; -1 means a singular field,
  // including the key and value of a map entry.
  const bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushinteger(L, rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f)); break;
    case FD::CPPTYPE_INT64: lua_pushinteger(L, rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f)); break;
    case FD::CPPTYPE_UINT32:
      lua_pushinteger(L, rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
      break;
    case FD::CPPTYPE_UINT64:
      // Values above INT64_MAX turn negative: 18446744073709551615 reaches Lua as -1, and encoding
      // -1 gives the same field value again.
      lua_pushinteger(L, static_cast<lua_Integer>(rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f)));
      break;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f)); break;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f)); break;
    case FD::CPPTYPE_BOOL:
      lua_pushboolean(L, (rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f)) ? 1 : 0);
      break;
    case FD::CPPTYPE_STRING: {
      // The returned reference may point into scratch or into the message, so scratch has to live
      // until lua_pushlstring has copied the bytes.
      std::string scratch;
      const std::string& s =
          rep ? r->GetRepeatedStringReference(msg, f, index, &scratch) : r->GetStringReference(msg, f, &scratch);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case FD::CPPTYPE_ENUM: {
      const gp::EnumValueDescriptor* v = rep ? r->GetRepeatedEnum(msg, f, index) : r->GetEnum(msg, f);
      if (v != nullptr)
        lua_pushlstring(L, v->name().data(), v->name().size());
      else
        lua_pushinteger(L, rep ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f));
      break;
    }
    case FD::CPPTYPE_MESSAGE:
      Decode(L, rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f), depth + 1);
      break;
  }
}

// Pushes exactly one table. It walks the declared fields of the type, so unknown fields in the
// bytes do not show up in the result.
void Decode(lua_State* L, const gp::Message& msg, int depth) {
  if (depth > 100) throw PbError("message nesting too deep");
  luaL_checkstack(L, 8, "pb.decode");
  const gp::Reflection* r = msg.GetReflection();
  const gp::Descriptor* d = msg.GetDescriptor();
  lua_newtable(L);
  for (int i = 0; i < d->field_count(); ++i) {
    const gp::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) {
      int n = r->FieldSize(msg, f);
      // Leaves before the name is pushed, which keeps the stack balanced. Empty arrays and maps
      // are therefore absent from the result, not empty tables.
      if (n == 0) continue;
      lua_pushlstring(L, f->name().data(), f->name().size());
      lua_createtable(L, f->is_map() ? 0 : n, f->is_map() ? n : 0);
      for (int k = 0; k < n; ++k) {
        if (f->is_map()) {
          const gp::Message& entry = r->GetRepeatedMessage(msg, f, k);
          // Key and value are read without a presence test, so an entry that lacks one of them
          // yields the default of its type. Should a key repeat, the later entry wins.
          PushValue(L, entry, f->message_type()->map_key(), -1, depth);
          PushValue(L, entry, f->message_type()->map_value(), -1, depth);
          lua_rawset(L, -3);
        } else {
          PushValue(L, msg, f, k, depth);
          // Protobuf counts elements from 0 and Lua arrays from 1.
          lua_rawseti(L, -2, k + 1);
        }
      }
      lua_rawset(L, -3);
    } else if (r->HasField(msg, f)) {
      lua_pushlstring(L, f->name().data(), f->name().size());
      PushValue(L, msg, f, -1, depth);
      lua_rawset(L, -3);
    }
  }
}

// The work of each function; -1 means an error message is on the stack to raise.
int LoadImpl(lua_State* L) {
  PbContext* ctx = Context(L);
  auto bytes = BytesAt(L, 1);
  if (!bytes) {
    lua_pushnil(L);
    lua_pushliteral(L, "bytes expected");
    return 2;
  }
  gp::FileDescriptorSet set;
  if (!set.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
    lua_pushnil(L);
    lua_pushliteral(L, "malformed descriptor set");
    return 2;
  }
  for (const gp::FileDescriptorProto& file : set.file()) {
    // Files already in the pool are skipped by name, so overlapping sets can be loaded one after
    // another. An import must come before the file that uses it, because a file is built only
    // against what the pool holds.
    if (ctx->pool.FindFileByName(file.name()) != nullptr) continue;
    Collector errors;
    // A failure stops the loop, but files built before it stay in the pool and remain usable.
    if (ctx->pool.BuildFileCollectingErrors(file, &errors) == nullptr) {
      std::string text = errors.text.empty() ? "cannot build " + file.name() : errors.text;
      lua_pushnil(L);
      lua_pushlstring(L, text.data(), text.size());
      return 2;
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

int EncodeImpl(lua_State* L) {
  PbContext* ctx = Context(L);
  std::string name = lua_type(L, 1) == LUA_TSTRING ? StringAt(L, 1) : std::string();
  const gp::Descriptor* d = FindType(ctx, name);
  if (d == nullptr) {
    lua_pushfstring(L, "unknown message type '%s'", name.c_str());
    return -1;
  }
  if (lua_type(L, 2) != LUA_TTABLE) {
    lua_pushliteral(L, "table expected");
    return -1;
  }
  // The factory owns the prototype; the new message belongs to this function and is destroyed
  // before the error or result reaches Lua.
  std::unique_ptr<gp::Message> msg(ctx->factory.GetPrototype(d)->New());
  try {
    Encode(L, 2, msg.get(), 0);
  } catch (const std::exception& e) {
    // Clears the keys and values that Encode left behind when it threw, so just the arguments and
    // the message remain.
    lua_settop(L, 2);
    lua_pushstring(L, e.what());
    return -1;
  }
  std::string out;
  if (!msg->SerializeToString(&out)) {
    lua_pushliteral(L, "message is missing required fields");
    return -1;
  }
  lua_settop(L, 2);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int DecodeImpl(lua_State* L) {
  PbContext* ctx = Context(L);
  std::string name = lua_type(L, 1) == LUA_TSTRING ? StringAt(L, 1) : std::string();
  const gp::Descriptor* d = FindType(ctx, name);
  if (d == nullptr) {
    lua_pushfstring(L, "unknown message type '%s'", name.c_str());
    return -1;
  }
  auto bytes = BytesAt(L, 2);
  if (!bytes) {
    lua_pushliteral(L, "bytes expected");
    return -1;
  }
  std::unique_ptr<gp::Message> msg(ctx->factory.GetPrototype(d)->New());
  // Parsing also fails when a proto2 required field is absent, so such bytes get the same answer
  // as broken ones.
  if (!msg->ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
    lua_pushnil(L);
    lua_pushliteral(L, "malformed message");
    return 2;
  }
  try {
    Decode(L, *msg, 0);
  } catch (const std::exception& e) {
    lua_settop(L, 2);
    lua_pushstring(L, e.what());
    return -1;
  }
  return 1;
}

int HasImpl(lua_State* L) {
  std::string name = lua_type(L, 1) == LUA_TSTRING ? StringAt(L, 1) : std::string();
  lua_pushboolean(L, FindType(Context(L), name) != nullptr ? 1 : 0);
  return 1;
}

// Makes a Lua C function out of an Impl. Exceptions must not travel through Lua's C frames, so
// they are caught here and their text becomes the error message.
template <int (*Impl)(lua_State*)>
int Protected(lua_State* L) {
  int n;
  try {
    n = Impl(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    n = -1;
  }
  // Raised only after Impl has returned and its strings and messages are destroyed, because
  // lua_error does not return and may jump past destructors.
  if (n < 0) return lua_error(L);
  return n;
}

int ContextGc(lua_State* L) {
  // The type and size tests come before the tag is read, so a script that passes some other value
  // or a smaller userdata causes no read outside it.
  if (lua_type(L, 1) != LUA_TUSERDATA || lua_rawlen(L, 1) != sizeof(PbContext)) return 0;
  auto* ctx = static_cast<PbContext*>(lua_touserdata(L, 1));
  if (ctx->magic != PbContext::kMagic) return 0;
  ctx->magic = 0;
  ctx->~PbContext();
  return 0;
}

int OpenPbModule(lua_State* L) {
  void* mem = lua_newuserdatauv(L, sizeof(PbContext), 0);
  // Constructed before the metatable is attached, so the finalizer cannot meet raw memory.
  new (mem) PbContext();
  lua_newtable(L);
  lua_pushcfunction(L, &ContextGc);
  // Must be set before lua_setmetatable: Lua marks an object for finalization only if __gc is
  // already in the metatable at that moment.
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  static const luaL_Reg fns[] = {{"load", &Protected<&LoadImpl>},
                                 {"encode", &Protected<&EncodeImpl>},
                                 {"decode", &Protected<&DecodeImpl>},
                                 {"has", &Protected<&HasImpl>},
                                 {nullptr, nullptr}};
  luaL_newlibtable(L, fns);
  // The functions share this one userdata as their upvalue, so a type loaded by pb.load is visible
  // to the others, and the context lives as long as any of them is reachable.
  lua_pushvalue(L, -2);
  luaL_setfuncs(L, fns, 1);
  return 1;
}

}  // namespace

// Registers the opener under package.preload, so the context is created when a script first
// requires pb. Each Lua state that does so has a descriptor pool of its own.
void OpenProtobuf(lua_State* L) {
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, &OpenPbModule);
  lua_setfield(L, -2, "pb");
  lua_pop(L, 1);
}

}  // namespace lua
