/*
 * Publishes the core classes to scripts through a binder and converts values between C++ and Lua
 * on the way. RegisterCoreBindings is the entry point: it registers the engine's classes, both
 * byte buffers, the JSON nodes and the events, then the call manager, the data cache and the call
 * ids. Event arguments pass through EventValue and EventArray, which call each other for nested
 * arrays. JSON keys and scalars pass through ByKey and SetScalar, which throw
 * std::invalid_argument for values they cannot use. Apart from the script handle and the data
 * cache, the bindings here keep no state of their own.
 */
#include "core/LuaBindings.h"

#include <any>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/DelegateLua.h"
#include "core/KivEvent.h"
#include "core/LuaCallCmd.h"
#include "core/LuaCallMgr.h"
#include "core/LuaDataCache.h"
#include "foundation/ByteArray.h"
#include "foundation/KivJson.h"
#include "platform/lua/EngineBindings.h"

namespace {

// Both byte-buffer copies, with their reads and writes: scripts read what the network bus
// hands them (the game copy) and what LoadPBBytes gives (the launcher copy).
template <class BA>
void RegisterByteArray(lua::Binder& b, const std::string& name) {
  // Instantiated once for each buffer class, so both must offer every member used below. ReadULong
  // and WriteULong carry the unsigned value in a signed 64-bit integer with the same bits:
  // 18446744073709551615 reads as -1, and writing -1 stores that same pattern again. Scripts that
  // compare or print values of 2^63 and above must allow for the sign.
  b.cls<BA>(name)
      .template ctor<>()
      .bytes([](void* p) -> std::string_view {
        const auto& v = static_cast<BA*>(p)->View();
        // The length travels with the pointer, so zero bytes inside the buffer do not end the text
        // early.
        return {reinterpret_cast<const char*>(v.data()), v.size()};
      })
      .prop(
          "Position", [](const BA& a) { return a.Position(); }, [](BA& a, int32_t p) { a.Position(p); })
      .prop("Length", [](const BA& a) { return static_cast<int32_t>(a.View().size()); })
      .prop("Capacity", [](const BA& a) { return a.Capacity(); })
      .prop("BytesAvailable", [](const BA& a) { return a.BytesAvailable(); })
      .method("ToBytes", [](const BA& a) { return a.View(); })
      .method("Clear", [](BA& a) { a.Clear(); })
      .method("Clone", [](const BA& a) { return a.Clone(); })
      .method("ReadBool", [](BA& a) { return a.ReadBool(); })
      .method("ReadByte", [](BA& a) { return a.ReadByte(); })
      .method("ReadUShort", [](BA& a) { return a.ReadUShort(); })
      .method("ReadShort", [](BA& a) { return a.ReadShort(); })
      .method("ReadUInt", [](BA& a) { return a.ReadUInt(); })
      .method("ReadInt", [](BA& a) { return a.ReadInt(); })
      .method("ReadULong", [](BA& a) { return static_cast<int64_t>(a.ReadULong()); })
      .method("ReadLong", [](BA& a) { return a.ReadLong(); })
      .method("ReadFloat", [](BA& a) { return a.ReadFloat(); })
      .method("ReadUTFString", [](BA& a) { return a.ReadUTFString(); })
      .method("ReadBytes", [](BA& a, int32_t length) { return a.ReadBytes(length); })
      .method("ReadByteArray", [](BA& a, int32_t length) { return a.ReadByteArray(length); })
      .method("WriteBool", [](BA& a, bool v) { a.WriteBool(v); })
      .method("WriteByte", [](BA& a, uint8_t v) { a.WriteByte(v); })
      .method("WriteUShort", [](BA& a, uint16_t v) { a.WriteUShort(v); })
      .method("WriteShort", [](BA& a, int16_t v) { a.WriteShort(v); })
      .method("WriteUInt", [](BA& a, uint32_t v) { a.WriteUInt(v); })
      .method("WriteInt", [](BA& a, int32_t v) { a.WriteInt(v); })
      .method("WriteULong", [](BA& a, int64_t v) { a.WriteULong(static_cast<uint64_t>(v)); })
      .method("WriteLong", [](BA& a, int64_t v) { a.WriteLong(v); })
      .method("WriteFloat", [](BA& a, float v) { a.WriteFloat(v); })
      .method("WriteUTF", [](BA& a, const std::string& v) { a.WriteUTF(v); })
      .method("WriteBytes", [](BA& a, const std::vector<uint8_t>& v) { a.WriteBytes(v); });
}

// Declared ahead because EventArray needs it for its elements while EventValue needs EventArray
// for nested arrays.
lua::Any EventValue(const std::any& v);

// An argument array as a script table (1-based), elements converted as EventValue does.
lua::Any EventArray(const KivEvent::EventDataPtr& data) {
  // No array gives nil, whereas an array with no elements gives an empty table, so scripts can
  // tell the two apart.
  if (!data) return {};
  std::vector<lua::Any> values;
  values.reserve(data->size());
  // Order is kept: the element at C++ index 0 becomes entry 1 of the table.
  for (const std::any& e : *data) values.push_back(EventValue(e));
  return lua::Any::Of(std::move(values));
}

// One event argument as scripts see it. The system's own values keep their types (numbers of
// every width, texts, byte buffers of either copy, actions, nested argument arrays); values
// that scripts dispatched come back as they went in. A value of a type scripts cannot hold
// reads as nil.
lua::Any EventValue(const std::any& v) {
  if (!v.has_value()) return {};
  // any_cast matches the exact stored type and converts nothing, so each type needs its own line
  // here. An int8_t, for example, matches none of them and ends as nil. A new argument type sent
  // by C++ code must be added to this chain before scripts can read it.
  if (const auto* a = std::any_cast<lua::Any>(&v)) return *a;
  if (const auto* x = std::any_cast<bool>(&v)) return *x;
  if (const auto* x = std::any_cast<int32_t>(&v)) return *x;
  // The three narrow types fit in int32_t without loss, so -5 stays -5 and a uint16_t of 65535
  // stays 65535.
  if (const auto* x = std::any_cast<int16_t>(&v)) return static_cast<int32_t>(*x);
  if (const auto* x = std::any_cast<uint16_t>(&v)) return static_cast<int32_t>(*x);
  if (const auto* x = std::any_cast<uint8_t>(&v)) return static_cast<int32_t>(*x);
  // Widened to 64 bits because the upper half of the range does not fit in int32_t: 4294967295
  // would turn into -1.
  if (const auto* x = std::any_cast<uint32_t>(&v)) return static_cast<int64_t>(*x);
  if (const auto* x = std::any_cast<int64_t>(&v)) return *x;
  if (const auto* x = std::any_cast<float>(&v)) return *x;
  if (const auto* x = std::any_cast<double>(&v)) return *x;
  if (const auto* x = std::any_cast<std::string>(&v)) return *x;
  // A null pointer has to be caught before a text is built from it; it reads as nil.
  if (const auto* x = std::any_cast<const char*>(&v)) return *x ? lua::Any(*x) : lua::Any();
  if (const auto* x = std::any_cast<lua::Ref>(&v)) return *x;
  // The two buffer classes are unrelated types to any_cast, so each has its own test and reaches
  // scripts as its own registered class.
  if (const auto* x = std::any_cast<KivUtils::ByteArray>(&v)) return lua::Any::Of(*x);
  if (const auto* x = std::any_cast<KivCommon::Utils::ByteArray>(&v)) return lua::Any::Of(*x);
  if (const auto* x = std::any_cast<KivEvent::Action>(&v)) {
    // Calling an empty std::function throws std::bad_function_call, so an empty action is given as
    // nil, which a script can test before calling.
    if (!*x) return {};
    return lua::Any::Of(std::function<void()>(*x));
  }
  if (const auto* x = std::any_cast<KivEvent::EventDataPtr>(&v)) return EventArray(*x);
  if (const auto* x = std::any_cast<KivJson::JsonData>(&v)) return *x ? lua::Any::Of(*x) : lua::Any();
  return {};
}

// A node handle as scripts see it: nothing is nil.
std::optional<KivJson::JsonData> Node(KivJson::JsonData d) {
  // An object handed to Lua counts as true even when its handle is empty. Returning nullopt lets a
  // script write a plain "if node then" after a lookup.
  if (!d) return std::nullopt;
  return d;
}

lua::Any ContentOf(const KivJson::JsonData& d) {
  const KivJson::detail::Node* n = d.node();
  if (!n) return {};
  using KivJson::detail::Content;
  switch (n->content) {
    case Content::None: return {};
    case Content::Bool: return n->v.b;
    case Content::Int64: return n->v.i;
    // Scripts get a double here, which is exact only up to 2^53. The largest unsigned value,
    // 18446744073709551615, arrives rounded to 18446744073709551616.
    case Content::UInt64: return static_cast<double>(n->v.u);
    case Content::Float: return n->v.f;
    case Content::Double: return n->v.d;
    // Built from pointer and length, so the text need not end in a zero byte and may contain some.
    // The result is a copy that does not depend on the node.
    case Content::String: return std::string(n->v.s.p, n->v.s.n);
  }
  return {};
}

// Stores a script value as a node's scalar: a whole number as an integer, other numbers as
// doubles, texts and booleans as themselves. Nothing is a caller error, as for SetValue.
void SetScalar(KivJson::JsonData& d, const lua::Any& v) {
  const auto& s = v.storage();
  if (const auto* b = std::get_if<bool>(&s)) {
    d.SetValue(*b);
  } else if (const auto* t = std::get_if<std::string>(&s)) {
    d.SetValue(*t);
  } else if (const auto* i = std::get_if<int64_t>(&s)) {
    d.SetValue(*i);
  } else if (const auto* n = std::get_if<double>(&s)) {
    // The range test must come first, because casting a double outside the int64_t range is
    // undefined; 9.2e18 lies just below 2^63. Thus 3.0 is stored as the integer 3, 3.5 truncates
    // to 3, no longer matches and stays a double, and 1e19 stays a double without being cast. NaN
    // fails the first comparison and also takes the double path.
    if (*n >= -9.2e18 && *n <= 9.2e18 && *n == static_cast<double>(static_cast<int64_t>(*n)))
      d.SetValue(static_cast<int64_t>(*n));
    else
      d.SetValue(*n);
  } else if (v.isNil()) {
    throw std::invalid_argument("JsonData.SetValue: no value to store");
  } else {
    throw std::invalid_argument("JsonData.SetValue: a scalar must be a number, a text or a boolean");
  }
}

// A child key from a script: a text names a member, a whole number an element.
template <class OnText, class OnIndex>
auto ByKey(const lua::Any& key, OnText onText, OnIndex onIndex) {
  // Both callbacks must return the same type, since the deduced return type has to agree across
  // the returns.
  const auto& s = key.storage();
  if (const auto* t = std::get_if<std::string>(&s)) return onText(*t);
  if (std::get_if<double>(&s) || std::get_if<int64_t>(&s) || std::get_if<int32_t>(&s)) {
    double n = key.number();
    // As in SetScalar, the range is checked before the cast. A key of 2.0 becomes index 2, while
    // 2.5 and 3000000000 fall through to the error below. A negative whole number such as -1
    // passes, and its meaning is left to the JsonData call that receives it.
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max() &&
        n == static_cast<double>(static_cast<int32_t>(n)))
      return onIndex(static_cast<int32_t>(n));
  }
  if (key.isNil()) throw std::invalid_argument("JsonData: no key");
  throw std::invalid_argument("JsonData: a key must be a text or a whole number");
}

void RegisterJson(lua::Binder& b) {
  using KivJson::JsonData;
  b.cls<KivJson::DataType>("KivJson.DataType")
      .constant("NUMBER", std::string(KivJson::DataType::NUMBER))
      .constant("STRING", std::string(KivJson::DataType::STRING))
      .constant("BOOL", std::string(KivJson::DataType::BOOL))
      .constant("ARRAY", std::string(KivJson::DataType::ARRAY))
      .constant("OBJECT", std::string(KivJson::DataType::OBJECT))
      .constant("OTHER", std::string(KivJson::DataType::OTHER));
  // SetValue is bound in three shapes: a list of nodes, a single scalar, and a key with a child
  // node. Get and get_Item do the same lookup under two names, but set_Item calls Set where the
  // keyed SetValue calls SetValue, so the two are not interchangeable by name alone.
  b.cls<JsonData>("KivJson.JsonData")
      .ctor<>()
      .prop("Type", [](const JsonData& d) { return std::string(d.Type()); })
      .prop("Count", [](const JsonData& d) { return d.Count(); })
      .prop("Content", [](const JsonData& d) { return ContentOf(d); })
      .method("SetType", [](JsonData& d, const std::string& t) { d.SetType(t); })
      .method("SetValue", [](JsonData& d, const std::vector<JsonData>& list) { d.SetValue(list); })
      .method("SetValue", [](JsonData& d, lua::Any v) { SetScalar(d, v); })
      .method("SetValue",
              [](JsonData& d, lua::Any key, std::optional<JsonData> value) {
                // A nil value is not refused: it becomes a null node handle and is passed on under
                // the key.
                JsonData child = value ? *value : JsonData(nullptr);
                ByKey(
                    key, [&](const std::string& k) { d.SetValue(k, child); }, [&](int32_t i) { d.SetValue(i, child); });
              })
      .method("Get",
              [](const JsonData& d, lua::Any key) {
                // The key's type picks the overload: "hp" calls Get("hp") and 2 calls Get(2). The
                // index goes through unchanged, with no shift from Lua's 1-based counting.
                return ByKey(
                    key, [&](const std::string& k) { return Node(d.Get(k)); },
                    [&](int32_t i) { return Node(d.Get(i)); });
              })
      .method("get_Item",
              [](const JsonData& d, lua::Any key) {
                return ByKey(
                    key, [&](const std::string& k) { return Node(d.Get(k)); },
                    [&](int32_t i) { return Node(d.Get(i)); });
              })
      .method("set_Item",
              [](JsonData& d, lua::Any key, std::optional<JsonData> value) {
                JsonData child = value ? *value : JsonData(nullptr);
                ByKey(
                    key, [&](const std::string& k) { d.Set(k, child); }, [&](int32_t i) { d.Set(i, child); });
              })
      .method("GetKeys", [](const JsonData& d) { return d.GetKeys(); })
      .method("GetList", [](const JsonData& d) { return d.GetList(); })
      .method("ToString", [](const JsonData& d) { return d.ToString(); })
      .method("ToInt", [](const JsonData& d) { return d.ToInt(); })
      .method("ToFloat", [](const JsonData& d) { return d.ToFloat(); })
      .method("ToBool", [](const JsonData& d) { return d.ToBool(); })
      .method("ToValue", [](const JsonData& d) -> lua::Any {
        JsonData::ValueType v = d.ToValue();
        // The variant is a local, so its list can be moved out instead of copied.
        if (auto* list = std::get_if<std::vector<JsonData>>(&v)) return lua::Any::Of(std::move(*list));
        if (auto* flag = std::get_if<bool>(&v)) return *flag;
        if (auto* num = std::get_if<double>(&v)) return *num;
        // Whatever is left must be the text. If ValueType gains another alternative, it needs its
        // own test above, or this std::get throws std::bad_variant_access.
        return std::get<std::string>(v);
      });
}

void RegisterEvents(lua::Binder& b) {
  using KivEvent::TriggerEventArgs;
  b.cls<TriggerEventArgs>("TriggerEventArgs")
      // A script's own event: a name and an argument array (its values keep their script form).
      .fn("New",
          [](const std::string& eventName, std::optional<std::vector<lua::Any>> args) {
            // Stays null when the script passes no array, so Data later reads as nil; an empty
            // table makes an array of length 0 instead.
            KivEvent::EventDataPtr data;
            if (args) {
              data = std::make_shared<KivEvent::EventData>();
              data->reserve(args->size());
              // Each value is wrapped as a lua::Any inside the std::any. That is the first type
              // EventValue looks for, which is how a script's own values come back unconverted.
              for (lua::Any& a : *args) data->emplace_back(std::move(a));
            }
            return TriggerEventArgs(eventName, std::move(data));
          })
      .prop("EventName", [](const TriggerEventArgs& e) { return e.EventName(); })
      .prop("Length", [](const TriggerEventArgs& e) { return e.Length(); })
      .prop("Data", [](const TriggerEventArgs& e) { return EventArray(e.Data()); })
      .method("GetData", [](const TriggerEventArgs& e, int32_t index) { return EventValue(e.GetData(index)); });
}

}  // namespace

void RegisterCoreBindings(lua::Binder& b) {
  // The engine's classes first: the framework's registrations name them.
  lua::RegisterEngineBindings(b);
  RegisterByteArray<KivCommon::Utils::ByteArray>(b, "KivCommon.Utils.ByteArray");
  RegisterByteArray<KivUtils::ByteArray>(b, "KivUtils.ByteArray");
  RegisterJson(b);
  RegisterEvents(b);

  // The luaHandle property reads and writes the same static that RegisterHandle and Release
  // change, so assigning it from a script replaces the registered function.
  b.cls<LuaCallMgr>("LuaCallMgr")
      .fn("RegisterHandle", &LuaCallMgr::RegisterHandle)
      .fn("Release", &LuaCallMgr::Release)
      .fn("LoadPBBytes", &LuaCallMgr::LoadPBBytes)
      .fn("IsExitPBFile", &LuaCallMgr::IsExitPBFile)
      .sprop(
          "luaHandle", [] { return LuaCallMgr::luaHandle; },
          [](lua::Ref handle) { LuaCallMgr::luaHandle = std::move(handle); });

  // Scripts store Lua values; C++ code may store anything, which scripts read as nil.
  b.cls<LuaDataCache>("LuaDataCache")
      .fn("Instance", [] { return &LuaDataCache::Instance(); })
      .method("AddDataToDic", [](LuaDataCache& c, const std::string& name, lua::Any data,
                                 bool replace) { c.AddDataToDic(name, std::any(std::move(data)), replace); })
      .method("GetDataWithDataName",
              [](LuaDataCache& c, const std::string& name) {
                std::any v = c.GetDataWithDataName(name);
                // The pointer refers into the local v, so the value is copied out before v goes
                // away. A missing name gives an empty std::any, the cast then gives null, and the
                // script reads nil, just as it does for a value stored by C++ in another type.
                const lua::Any* a = std::any_cast<lua::Any>(&v);
                return a != nullptr ? *a : lua::Any();
              })
      .method("RemoveDataFromDic", [](LuaDataCache& c, const std::string& name) { c.RemoveDataFromDic(name); })
      .method("ClearAllDic", [](LuaDataCache& c) { c.ClearAllDic(); });

  // Each id is listed by hand: one added to LuaCallCmd stays invisible to scripts under its name
  // until it gets a line here.
  b.cls<LuaCallCmd>("LuaCallCmd")
      .constant("OnLoadSceneComplete", LuaCallCmd::OnLoadSceneComplete)
      .constant("ReqPing", LuaCallCmd::ReqPing)
      .constant("OnEnterSceneArea", LuaCallCmd::OnEnterSceneArea)
      .constant("onReloadRoleComplete", LuaCallCmd::onReloadRoleComplete)
      .constant("onBtnClick", LuaCallCmd::onBtnClick)
      .constant("UpLoadErrorLogMsg", LuaCallCmd::UpLoadErrorLogMsg)
      .constant("onEntityDestroyComplete", LuaCallCmd::onEntityDestroyComplete)
      .constant("onLoadSceneProcess", LuaCallCmd::onLoadSceneProcess)
      .constant("onPartLoadComplete", LuaCallCmd::onPartLoadComplete)
      .constant("onBreakAttack", LuaCallCmd::onBreakAttack)
      .constant("onIdle", LuaCallCmd::onIdle)
      .constant("loginCallBack", LuaCallCmd::loginCallBack)
      .constant("shareCallBack", LuaCallCmd::shareCallBack)
      .constant("locationCallBack", LuaCallCmd::locationCallBack)
      .constant("IndicatorCutdown", LuaCallCmd::IndicatorCutdown)
      .constant("shareScreenCallBack", LuaCallCmd::shareScreenCallBack)
      .constant("onAppRouseCallBack", LuaCallCmd::onAppRouseCallBack)
      .constant("onAppDormantCallBack", LuaCallCmd::onAppDormantCallBack)
      .constant("AppUrlSkip", LuaCallCmd::AppUrlSkip)
      .constant("onOutLine", LuaCallCmd::onOutLine)
      .constant("netChange", LuaCallCmd::netChange)
      .constant("onLocalization", LuaCallCmd::onLocalization)
      .constant("onCallGVoiceMsg", LuaCallCmd::onCallGVoiceMsg)
      .constant("onCallRTVoiceMsg", LuaCallCmd::onCallRTVoiceMsg);
}
