#pragma once
// A stand-in for the core caller of the scripts (KivLuaCallMgr): keeps every call the system
// sends, as the call id and the values after it, with readers for what tests ask of them.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/KivLuaCall.h"
#include "foundation/ByteArray.h"

namespace mjtest {

class LuaCallRecorder : public IKivLua {
 public:
  // A value as a number of type N (bools as 0 or 1, floats truncated for integers); -1 for a
  // value that is none.
  template <class N>
  static N As(const lua::Any& a) {
    return std::visit(
        [](const auto& v) -> N {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_arithmetic_v<V>) {
            return static_cast<N>(v);
          } else {
            return -1;
          }
        },
        a.storage());
  }

  struct Call {
    int32_t id = -1;             // -1 when the first value is no 32-bit integer
    std::vector<lua::Any> args;  // after the id
    // The i-th value after the id as a number; `missing` when there is none.
    double Num(size_t i, double missing = 0) const { return i < args.size() ? As<double>(args[i]) : missing; }
    // Every value after the id as an integer (numbers truncated).
    std::vector<int64_t> Ints() const {
      std::vector<int64_t> out;
      for (const lua::Any& a : args) out.push_back(As<int64_t>(a));
      return out;
    }
  };

  std::vector<Call> calls;
  // Called with each call as it arrives (to look at the world at that moment).
  std::function<void(const Call&)> onCall;

  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const Call& c : calls) ids.push_back(c.id);
    return ids;
  }
  int Count(int32_t id) const {
    int n = 0;
    for (const Call& c : calls) n += c.id == id ? 1 : 0;
    return n;
  }
  std::vector<Call> Of(int32_t id) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.id == id) out.push_back(c);
    }
    return out;
  }

  void Invoke(std::span<const lua::Any> values) override {
    Call c;
    if (!values.empty()) {
      if (const int32_t* id = values[0].as<int32_t>()) c.id = *id;
      c.args.assign(values.begin() + 1, values.end());
    }
    calls.push_back(std::move(c));
    if (onCall) onCall(calls.back());
  }
  void Dispatch(const std::string&, int16_t, const KivUtils::ByteArray&) override {}
};

}  // namespace mjtest
