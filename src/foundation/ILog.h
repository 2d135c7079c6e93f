#pragma once
// The logging interface that every log call of the system goes through (MurLog implements it;
// LogUtils is the static facade in front of it), with the value list a log call takes and the
// listener type that receives every console message.
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/ContainerTraits.h"
#include "platform/engine/Debug.h"

namespace KivUtils {

namespace detail {
template <class F>
std::string FloatText(F f) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, res.ptr);
}
}  // namespace detail

// One value of a log call, held as its text form; an absent value (a null pointer, an empty
// optional) has none and prints as "null". Numbers print in their shortest exact decimal
// form, booleans as true and false, types with a ToString() member through it, and anything
// else that can be written to a stream as it writes itself.
class LogValue {
 public:
  LogValue() = default;  // absent
  LogValue(std::nullptr_t) {}
  LogValue(const char* text) {
    if (text != nullptr) text_ = std::string(text);
  }
  LogValue(std::string text) : text_(std::move(text)) {}
  LogValue(std::string_view text) : text_(std::string(text)) {}
  LogValue(bool b) : text_(b ? "true" : "false") {}
  LogValue(char c) : text_(std::string(1, c)) {}

  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, LogValue> && !std::is_same_v<std::decay_t<T>, bool> &&
             !std::is_same_v<std::decay_t<T>, char> && !std::is_convertible_v<const T&, std::string_view> &&
             !std::is_same_v<std::decay_t<T>, std::nullptr_t>)
  LogValue(const T& value) {
    using U = std::decay_t<T>;
    if constexpr (std::is_integral_v<U>) {
      text_ = std::to_string(value);
    } else if constexpr (std::is_floating_point_v<U>) {
      text_ = detail::FloatText(value);
    } else if constexpr (std::is_enum_v<U>) {
      text_ = std::to_string(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (mj::reflect::IsOptional<U>::value) {
      if (value.has_value()) text_ = LogValue(*value).text_;
    } else if constexpr (std::is_pointer_v<U> || mj::reflect::IsSmartPtr<U>::value) {
      if (value != nullptr) text_ = LogValue(*value).text_;
    } else if constexpr (requires { value.ToString(); }) {
      text_ = std::string(value.ToString());
    } else {
      std::ostringstream os;
      os << value;
      text_ = os.str();
    }
  }

  bool absent() const { return !text_.has_value(); }
  // The text form; "null" for an absent value.
  const std::string& text() const {
    static const std::string kNull = "null";
    return text_ ? *text_ : kNull;
  }

 private:
  std::optional<std::string> text_;
};

using LogValues = std::vector<LogValue>;

// Receives every console message: its text, its stack trace text and its type.
using LogHandler =
    std::function<void(const std::string& condition, const std::string& stackTrace, engine::LogType type)>;
// A registered listener is known by its identity, so the same listener can be removed again.
using LogListener = std::shared_ptr<const LogHandler>;

inline LogListener MakeLogListener(LogHandler handler) {
  return std::make_shared<const LogHandler>(std::move(handler));
}

class ILog {
 public:
  virtual ~ILog() = default;

  virtual void RegisterLogListener(const LogListener& listener) = 0;
  virtual void RemoveLogListener(const LogListener& listener) = 0;
  virtual void Log(const LogValues& values) = 0;
  virtual void LogWarnning(const LogValues& values) = 0;
  virtual void LogError(const LogValues& values) = 0;
  // Appends one time-stamped line to a file under the log folder.
  virtual void WirteFile(const std::string& absPath, const std::string& context) = 0;
  virtual void Flush() = 0;
  virtual void Release() = 0;
};

}  // namespace KivUtils
