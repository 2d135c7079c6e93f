#pragma once
// Calls into Android Java classes, simulated. A process-wide registry holds named classes whose
// static methods are C++ callables; `AndroidJavaClass(name).CallStatic<T>(method, args...)`
// finds the method and converts its result. A missing class or method raises
// AndroidJavaException, the way the Java bridge surfaces a Java exception.
//
// The registry starts with the app's own application class (kApplicationClass), whose
// "getFileSize" and "getNativeStreamFromAssets" read the packaged files under
// Application::streamingAssetsPath().
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using JavaBytes = std::vector<uint8_t>;
// A Java value as it crosses the bridge: null, boolean, int, long, float, double, String, byte[].
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JavaBytes>;
using JavaArgs = std::vector<JavaValue>;
using JavaStaticMethod = std::function<JavaValue(const JavaArgs&)>;

class AndroidJavaException : public std::runtime_error {
 public:
  explicit AndroidJavaException(const std::string& message) : std::runtime_error(message) {}
};

// The named classes and their static methods. Thread-safe; a method runs outside the lock.
class AndroidJavaRegistry {
 public:
  static constexpr const char* kApplicationClass = "com.dorrel.fennick.application.VromApplication";

  static void RegisterStatic(const std::string& className, const std::string& method, JavaStaticMethod fn);
  static void RemoveClass(const std::string& className);
  static bool HasClass(const std::string& className);
  static bool HasStatic(const std::string& className, const std::string& method);
  // Runs the method; AndroidJavaException when the class or the method is unknown.
  static JavaValue Invoke(const std::string& className, const std::string& method, const JavaArgs& args);
  // Back to the default classes only (the application class); used between tests.
  static void Reset();
};

// Converts a bridge value to T. Integers convert between int32 and int64 when the value fits;
// float and double convert to each other; std::optional<T> turns null into nullopt.
template <class T>
struct JavaCast;

class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className) : className_(std::move(className)) {}
  const std::string& className() const { return className_; }

  template <class T = void, class... A>
  T CallStatic(const std::string& method, A&&... args) const {
    JavaArgs list;
    list.reserve(sizeof...(A));
    (list.emplace_back(ToJava(std::forward<A>(args))), ...);
    JavaValue result = AndroidJavaRegistry::Invoke(className_, method, list);
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return JavaCast<T>::From(result, className_ + "." + method);
    }
  }

 private:
  template <class V>
  static JavaValue ToJava(V&& v) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, JavaValue>) return v;
    else if constexpr (std::is_same_v<D, bool>) return JavaValue(v);
    else if constexpr (std::is_same_v<D, std::nullptr_t>) return JavaValue(std::monostate{});
    else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) return JavaValue(static_cast<int32_t>(v));
    else if constexpr (std::is_integral_v<D>) return JavaValue(static_cast<int64_t>(v));
    else if constexpr (std::is_same_v<D, float>) return JavaValue(v);
    else if constexpr (std::is_same_v<D, double>) return JavaValue(v);
    else if constexpr (std::is_same_v<D, JavaBytes>) return JavaValue(std::forward<V>(v));
    else return JavaValue(std::string(std::forward<V>(v)));
  }

  std::string className_;
};

[[noreturn]] void ThrowJavaCast(const std::string& where, const char* wanted);

template <class T>
struct JavaCast {
  static T From(const JavaValue& v, const std::string& where) {
    if constexpr (std::is_same_v<T, JavaValue>) {
      return v;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (auto p = std::get_if<bool>(&v)) return *p;
      ThrowJavaCast(where, "boolean");
    } else if constexpr (std::is_integral_v<T>) {
      int64_t n;
      if (auto p = std::get_if<int32_t>(&v)) n = *p;
      else if (auto q = std::get_if<int64_t>(&v)) n = *q;
      else ThrowJavaCast(where, "integer");
      if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) || n > static_cast<int64_t>(std::numeric_limits<T>::max()))
        ThrowJavaCast(where, "integer in range");
      return static_cast<T>(n);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (auto p = std::get_if<float>(&v)) return static_cast<T>(*p);
      if (auto q = std::get_if<double>(&v)) return static_cast<T>(*q);
      ThrowJavaCast(where, "floating-point number");
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (auto p = std::get_if<std::string>(&v)) return *p;
      ThrowJavaCast(where, "String");
    } else if constexpr (std::is_same_v<T, JavaBytes>) {
      if (auto p = std::get_if<JavaBytes>(&v)) return *p;
      ThrowJavaCast(where, "byte[]");
    } else {
      static_assert(sizeof(T) == 0, "unsupported Java result type");
    }
  }
};

template <class T>
struct JavaCast<std::optional<T>> {
  static std::optional<T> From(const JavaValue& v, const std::string& where) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return JavaCast<T>::From(v, where);
  }
};

}  // namespace engine
