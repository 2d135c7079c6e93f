/*
 * Turns JSON text into an AnimatorController and makes such controllers loadable by name. FromJson
 * reads the parameters first and then the layers, because conditions are resolved to parameter
 * indexes while a layer is read. Names of states and parameters become hashes and indexes here, so
 * playback does not have to compare texts. The readers report bad input by throwing Fail, which
 * FromJson turns into a null result and an error text, so a half-read controller never gets out.
 * Load and the field registration both go through FromAsset, which keeps one decoded controller
 * for each live text asset.
 */
#include "platform/engine/AnimatorController.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <typeindex>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"

namespace engine {

using nlohmann::json;

// CRC-32 of the bytes, reinterpreted as signed. Hashes with the top bit set are negative and just
// as valid: "123456789" gives 0xCBF43926, which is -873187034. A negative hash must therefore not
// be taken for "not found".
int32_t AnimatorStringToHash(std::string_view name) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
  return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

// Returns an index into parameters, or -1. Conditions store this index, so the list must not be
// reordered once layers have been read.
int32_t AnimatorController::FindParameter(int32_t nameHash) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].nameHash == nameHash) return static_cast<int32_t>(i);
  }
  return -1;
}

namespace {

// Carries the reason out of the nested readers. It does not derive from std::exception, so
// FromJson needs a handler of its own for it.
struct Fail {
  std::string why;
};

// A missing key and an explicit null both give the default; a value of another type rejects the
// whole controller. Text and Array follow the same rule.
float Number(const json& j, const char* key, float def) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return def;
  if (!it->is_number()) throw Fail{std::string("\"") + key + "\" is not a number"};
  return it->get<float>();
}

std::string Text(const json& j, const char* key, const std::string& def = {}) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return def;
  if (!it->is_string()) throw Fail{std::string("\"") + key + "\" is not a text"};
  return it->get<std::string>();
}

// Returns a reference into j, or to one lasting empty list, so callers can loop over the result
// without a copy as long as j lives.
const json& Array(const json& j, const char* key) {
  static const json kEmpty = json::array();
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return kEmpty;
  if (!it->is_array()) throw Fail{std::string("\"") + key + "\" is not a list"};
  return *it;
}

// Case does not matter, and a parameter without a type is a float.
AnimatorControllerParameterType ParamType(const std::string& t) {
  const std::string l = LowerAscii(t);
  if (l == "float" || l.empty()) return AnimatorControllerParameterType::Float;
  if (l == "int" || l == "integer") return AnimatorControllerParameterType::Int;
  if (l == "bool") return AnimatorControllerParameterType::Bool;
  if (l == "trigger") return AnimatorControllerParameterType::Trigger;
  throw Fail{"unknown parameter type \"" + t + "\""};
}

AnimatorController::Mode CondMode(const std::string& m) {
  using M = AnimatorController::Mode;
  const std::string l = LowerAscii(m);
  if (l == "if" || l.empty()) return M::If;
  if (l == "ifnot") return M::IfNot;
  if (l == "greater") return M::Greater;
  if (l == "less") return M::Less;
  if (l == "equals") return M::Equals;
  if (l == "notequal") return M::NotEqual;
  throw Fail{"unknown condition mode \"" + m + "\""};
}

// Reads all states before the default state and the transitions, so these may name a state that
// stands anywhere in the list. The parameters of c must be complete by then.
AnimatorController::Layer ReadLayer(const AnimatorController& c, const json& j) {
  AnimatorController::Layer layer;
  layer.name = Text(j, "name", "Base Layer");
  std::map<std::string, int32_t> byName;
  for (const json& s : Array(j, "states")) {
    if (!s.is_object()) throw Fail{"a state is not an object"};
    AnimatorController::State st;
    st.name = Text(s, "name");
    if (st.name.empty()) throw Fail{"a state has no name"};
    // Names must be unique within a layer because transitions refer to states by name; two layers
    // may use the same name, and the full path tells them apart.
    if (byName.count(st.name)) throw Fail{"two states are named \"" + st.name + "\""};
    st.nameHash = AnimatorStringToHash(st.name);
    st.fullPathHash = AnimatorStringToHash(layer.name + "." + st.name);
    // A negative length becomes 0, so playback has only the zero case to handle apart.
    st.length = std::max(0.0f, Number(s, "length", 1.0f));
    auto loop = s.find("loop");
    // Anything but a real boolean counts as false here, without an error.
    st.loop = loop != s.end() && loop->is_boolean() && loop->get<bool>();
    st.speed = Number(s, "speed", 1.0f);
    for (const json& e : Array(s, "events")) {
      if (!e.is_object()) throw Fail{"an event is not an object"};
      AnimatorController::Event ev;
      ev.time = Number(e, "time", 0.0f);
      ev.function = Text(e, "function");
      if (ev.function.empty()) throw Fail{"an event of \"" + st.name + "\" names no function"};
      ev.stringParameter = Text(e, "string");
      ev.intParameter = static_cast<int32_t>(Number(e, "int", 0.0f));
      ev.floatParameter = Number(e, "float", 0.0f);
      st.events.push_back(std::move(ev));
    }
    // The event walk stops at the first event past its window, so it would miss events in an
    // unsorted list. The stable sort keeps events of equal time in the order of the text.
    std::stable_sort(st.events.begin(), st.events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    // The index is the size before the push, and the name is used before st is moved from.
    byName[st.name] = static_cast<int32_t>(layer.states.size());
    layer.states.push_back(std::move(st));
  }
  auto stateIndex = [&](const std::string& n) {
    auto it = byName.find(n);
    if (it == byName.end()) throw Fail{"no state named \"" + n + "\""};
    return it->second;
  };
  const std::string def = Text(j, "defaultState");
  // Without a named default the first state is taken. A layer with no states also gets 0, which is
  // why users check for empty states before they index.
  layer.defaultState = def.empty() ? 0 : stateIndex(def);
  for (const json& t : Array(j, "transitions")) {
    if (!t.is_object()) throw Fail{"a transition is not an object"};
    AnimatorController::Transition tr;
    const std::string from = Text(t, "from", "Any");
    // Both words are reserved for transitions from any state, stored as -1, and a missing "from"
    // means the same.
    tr.from = (from == "Any" || from == "AnyState") ? -1 : stateIndex(from);
    tr.to = stateIndex(Text(t, "to"));
    auto exit = t.find("exitTime");
    if (exit != t.end() && !exit->is_null()) {
      // The flag records that the key was present, so an exit time of 0 still counts as one and
      // lets a transition without conditions fire.
      tr.hasExitTime = true;
      tr.exitTime = Number(t, "exitTime", 1.0f);
    }
    for (const json& cj : Array(t, "conditions")) {
      if (!cj.is_object()) throw Fail{"a condition is not an object"};
      AnimatorController::Condition cond;
      const std::string p = Text(cj, "parameter");
      cond.parameter = c.FindParameter(AnimatorStringToHash(p));
      // Rejecting unknown names here is what lets playback index its parameters by cond.parameter
      // without a check.
      if (cond.parameter < 0) throw Fail{"a condition names the unknown parameter \"" + p + "\""};
      cond.mode = CondMode(Text(cj, "mode"));
      cond.threshold = Number(cj, "threshold", 0.0f);
      tr.conditions.push_back(cond);
    }
    layer.transitions.push_back(std::move(tr));
  }
  return layer;
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string name, std::string_view text,
                                                                 std::string* error) {
  // The last argument turns parser exceptions off, so malformed text comes back as a discarded
  // value and is handled by the test below.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>(std::move(name));
  try {
    for (const json& p : Array(j, "parameters")) {
      if (!p.is_object()) throw Fail{"a parameter is not an object"};
      Parameter par;
      par.name = Text(p, "name");
      if (par.name.empty()) throw Fail{"a parameter has no name"};
      par.nameHash = AnimatorStringToHash(par.name);
      // Compares hashes, so two different names with the same hash are refused too; playback could
      // not tell them apart.
      if (c->FindParameter(par.nameHash) >= 0) throw Fail{"two parameters are named \"" + par.name + "\""};
      par.type = ParamType(Text(p, "type"));
      auto d = p.find("default");
      if (d != p.end() && d->is_boolean()) par.defaultBool = d->get<bool>();
      // A number fills both fields, and the type picks one later: 2.7 gives 2.7 as a float and 2
      // as an integer. The integer goes through double, which holds every 32-bit integer exactly.
      if (d != p.end() && d->is_number()) {
        par.defaultFloat = d->get<float>();
        par.defaultInt = static_cast<int32_t>(d->get<double>());
      }
      c->parameters.push_back(std::move(par));
    }
    if (j.contains("layers")) {
      for (const json& l : Array(j, "layers")) {
        if (!l.is_object()) throw Fail{"a layer is not an object"};
        c->layers.push_back(ReadLayer(*c, l));
      }
    } else {
      // Without a "layers" key the root object itself is read as the single layer, so a simple
      // controller can put its states at the top level.
      c->layers.push_back(ReadLayer(*c, j));
    }
  } catch (const Fail& f) {
    if (error) *error = f.why;
    return nullptr;
  } catch (const json::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  return c;
}

namespace {
// Accepts a ready controller as it is and decodes a text asset. A text that fails to decode gives
// null and is not cached, so the next request tries again.
std::shared_ptr<Object> FromAsset(const std::shared_ptr<Object>& found) {
  if (auto c = std::dynamic_pointer_cast<AnimatorController>(found)) return c;
  // Decoded controllers are kept per text asset, so every object naming one shares it.
  static std::map<const Object*, std::pair<std::weak_ptr<Object>, std::shared_ptr<AnimatorController>>> cache;
  auto t = std::dynamic_pointer_cast<TextAsset>(found);
  if (!t) return nullptr;
  auto it = cache.find(t.get());
  // The key is a bare address, which a new asset may get after the old one is freed. The weak
  // pointer shows whether the entry still belongs to a live asset.
  if (it != cache.end() && !it->second.first.expired()) return it->second.second;
  // Entries of freed assets are swept on each miss, which also lets go of the controllers they
  // held.
  std::erase_if(cache, [](const auto& e) { return e.second.first.expired(); });
  auto c = AnimatorController::FromJson(t->name(), t->text());
  if (c) cache[t.get()] = {t, c};
  return c;
}
}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::Load(std::string_view name) {
  auto found = Resources::FindFile(name);
  if (!found) return nullptr;
  return std::dynamic_pointer_cast<AnimatorController>(FromAsset(ResourcesAssets::Load(name)));
}

namespace detail {
// Every Animator constructor calls this; the static makes the registration happen once. The first
// function finds a controller by name, the second converts an asset that is already loaded.
void RegisterAnimatorControllerAssets() {
  static const bool once = [] {
    FieldAssets::Register(
        std::type_index(typeid(AnimatorController)),
        [](std::string_view n) -> std::shared_ptr<Object> { return AnimatorController::Load(n); }, FromAsset);
    return true;
  }();
  (void)once;
}
}  // namespace detail

}  // namespace engine
