#pragma once
// Calls into Android Java classes, simulated. A process-wide registry holds named classes whose
// static methods, static fields, constructors and instance methods are C++ callables and values;
//   AndroidJavaClass(name).CallStatic<T>(method, args...)   a static method
//   AndroidJavaClass(name).GetStatic<T>(field)              a static field
//   AndroidJavaObject obj(name, args...)                    `new name(args...)`
//   obj.Call<T>(method, args...), obj.Get<T>(field)          instance methods and fields
// A missing class, method or field raises AndroidJavaException, the way the Java bridge
// surfaces a Java exception; so does a registered callable that throws it (tests inject
// failures that way).
//
// AndroidJavaProxy is a C++ implementation of a named Java interface. Passed as an argument, it
// reaches the Java side, which may call it back from any thread (the proxy's Invoke must be
// thread-safe; the usual proxy posts to the main thread with NativeMessages::Post).
//
// The registry starts with the app's own application class (kApplicationClass), whose
// "getFileSize" and "getNativeStreamFromAssets" read the packaged files under
// Application::streamingAssetsPath(), and with the engine's player class (kPlayerClass), whose
// static field "currentActivity" holds the running activity (an object of kActivityClass).
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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
struct JavaInstance;
class AndroidJavaProxy;
using JavaObjectRef = std::shared_ptr<JavaInstance>;
using JavaProxyRef = std::shared_ptr<AndroidJavaProxy>;
// A Java value as it crosses the bridge: null, boolean, int, long, float, double, String, byte[],
// an object, or an interface implemented in C++.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, JavaBytes,
                               JavaObjectRef, JavaProxyRef>;
using JavaArgs = std::vector<JavaValue>;
using JavaStaticMethod = std::function<JavaValue(const JavaArgs&)>;
using JavaInstanceMethod = std::function<JavaValue(JavaInstance& self, const JavaArgs&)>;
using JavaConstructor = std::function<void(JavaInstance& self, const JavaArgs&)>;

// One Java object: its class and its fields. The class's constructor fills the fields; its
// instance methods read and write them (under `mutex` when they may run on several threads).
struct JavaInstance {
  explicit JavaInstance(std::string cls) : className(std::move(cls)) {}
  const std::string className;
  std::mutex mutex;
  std::map<std::string, JavaValue> fields;
};

// A named Java interface implemented in C++. Invoke receives the interface method's name and
// arguments; the default answers through the handlers registered with On() and raises
// AndroidJavaException for a method that has none. It may be called from any thread.
class AndroidJavaProxy {
 public:
  using Method = std::function<JavaValue(const JavaArgs&)>;
  explicit AndroidJavaProxy(std::string javaInterface) : javaInterface_(std::move(javaInterface)) {}
  virtual ~AndroidJavaProxy() = default;
  const std::string& javaInterface() const { return javaInterface_; }
  // Registers the handler of an interface method (before the proxy is handed to Java).
  AndroidJavaProxy& On(std::string method, Method fn);
  virtual JavaValue Invoke(const std::string& method, const JavaArgs& args);

 private:
  std::string javaInterface_;
  std::map<std::string, Method> methods_;
};

class AndroidJavaException : public std::runtime_error {
 public:
  explicit AndroidJavaException(const std::string& message) : std::runtime_error(message) {}
};

// The named classes and their static methods. Thread-safe; a method runs outside the lock.
class AndroidJavaRegistry {
 public:
  static constexpr const char* kApplicationClass = "com.dorrel.fennick.application.VromApplication";
  // The engine's Java player class and the class of its current activity.
  static constexpr const char* kPlayerClass = "com.headless.engine.player.EnginePlayer";
  static constexpr const char* kActivityClass = "android.app.Activity";

  static void RegisterStatic(const std::string& className, const std::string& method, JavaStaticMethod fn);
  // Sets a static field (adding the class when it is new).
  static void SetStaticField(const std::string& className, const std::string& field, JavaValue value);
  static JavaValue GetStaticField(const std::string& className, const std::string& field);
  // The constructor `new className(args)` runs; without one a class constructs with no fields.
  static void RegisterConstructor(const std::string& className, JavaConstructor fn);
  static void RegisterMethod(const std::string& className, const std::string& method, JavaInstanceMethod fn);
  // `new className(args)`; AndroidJavaException when the class is unknown.
  static JavaObjectRef New(const std::string& className, const JavaArgs& args);
  // An instance method of the object's class; AndroidJavaException when there is none.
  static JavaValue InvokeMethod(JavaInstance& self, const std::string& method, const JavaArgs& args);
  static void RemoveClass(const std::string& className);
  static bool HasClass(const std::string& className);
  static bool HasStatic(const std::string& className, const std::string& method);
  // Runs the method; AndroidJavaException when the class or the method is unknown.
  static JavaValue Invoke(const std::string& className, const std::string& method, const JavaArgs& args);
  // Back to the default classes only (the application and player classes); used between tests.
  static void Reset();
};

// Converts a bridge value to T. Integers convert between int32 and int64 when the value fits;
// float and double convert to each other; std::optional<T> turns null into nullopt.
template <class T>
struct JavaCast;

class AndroidJavaObject;

namespace detail {
JavaValue ObjectToJava(const AndroidJavaObject& obj);

template <class V>
JavaValue ToJava(V&& v) {
  using D = std::decay_t<V>;
  if constexpr (std::is_same_v<D, JavaValue>)
    return v;
  else if constexpr (std::is_same_v<D, bool>)
    return JavaValue(v);
  else if constexpr (std::is_same_v<D, std::nullptr_t>)
    return JavaValue(std::monostate{});
  else if constexpr (std::is_same_v<D, AndroidJavaObject>)
    return ObjectToJava(v);
  else if constexpr (std::is_same_v<D, JavaObjectRef>)
    return JavaValue(v);
  else if constexpr (std::is_convertible_v<D, JavaProxyRef>)
    return JavaValue(JavaProxyRef(v));
  else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4)
    return JavaValue(static_cast<int32_t>(v));
  else if constexpr (std::is_integral_v<D>)
    return JavaValue(static_cast<int64_t>(v));
  else if constexpr (std::is_same_v<D, float>)
    return JavaValue(v);
  else if constexpr (std::is_same_v<D, double>)
    return JavaValue(v);
  else if constexpr (std::is_same_v<D, JavaBytes>)
    return JavaValue(std::forward<V>(v));
  else
    return JavaValue(std::string(std::forward<V>(v)));
}

template <class... A>
JavaArgs ToJavaArgs(A&&... args) {
  JavaArgs list;
  list.reserve(sizeof...(A));
  (list.emplace_back(ToJava(std::forward<A>(args))), ...);
  return list;
}
}  // namespace detail

class AndroidJavaClass {
 public:
  explicit AndroidJavaClass(std::string className) : className_(std::move(className)) {}
  const std::string& className() const { return className_; }

  template <class T = void, class... A>
  T CallStatic(const std::string& method, A&&... args) const {
    JavaValue result = AndroidJavaRegistry::Invoke(className_, method, detail::ToJavaArgs(std::forward<A>(args)...));
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return JavaCast<T>::From(result, className_ + "." + method);
    }
  }
  // A static field; AndroidJavaException when the class or the field is unknown.
  template <class T>
  T GetStatic(const std::string& field) const {
    return JavaCast<T>::From(AndroidJavaRegistry::GetStaticField(className_, field), className_ + "." + field);
  }
  template <class V>
  void SetStatic(const std::string& field, V&& value) const {
    AndroidJavaRegistry::SetStaticField(className_, field, detail::ToJava(std::forward<V>(value)));
  }

 private:
  std::string className_;
};

// A Java object: `AndroidJavaObject(name, args...)` constructs one; a null object (from a null
// field or result) answers isNull() and raises AndroidJavaException (a NullPointerException)
// on use.
class AndroidJavaObject {
 public:
  AndroidJavaObject() = default;
  explicit AndroidJavaObject(JavaObjectRef ref) : ref_(std::move(ref)) {}
  template <class... A>
  explicit AndroidJavaObject(const std::string& className, A&&... args)
      : ref_(AndroidJavaRegistry::New(className, detail::ToJavaArgs(std::forward<A>(args)...))) {}

  bool isNull() const { return ref_ == nullptr; }
  const JavaObjectRef& ref() const { return ref_; }
  // The object's class name; "" for a null object.
  std::string className() const { return ref_ ? ref_->className : std::string(); }

  template <class T = void, class... A>
  T Call(const std::string& method, A&&... args) const {
    JavaInstance& self = Self(method);
    JavaValue result = AndroidJavaRegistry::InvokeMethod(self, method, detail::ToJavaArgs(std::forward<A>(args)...));
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return JavaCast<T>::From(result, self.className + "." + method);
    }
  }
  template <class T = void, class... A>
  T CallStatic(const std::string& method, A&&... args) const {
    return AndroidJavaClass(Self(method).className).CallStatic<T>(method, std::forward<A>(args)...);
  }
  // An instance field; AndroidJavaException when the object has no such field.
  template <class T>
  T Get(const std::string& field) const {
    JavaInstance& self = Self(field);
    return JavaCast<T>::From(GetField(self, field), self.className + "." + field);
  }
  template <class V>
  void Set(const std::string& field, V&& value) const {
    JavaInstance& self = Self(field);
    std::lock_guard lock(self.mutex);
    self.fields[field] = detail::ToJava(std::forward<V>(value));
  }

 private:
  JavaInstance& Self(const std::string& what) const;
  static JavaValue GetField(JavaInstance& self, const std::string& field);

  JavaObjectRef ref_;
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
      if (auto p = std::get_if<int32_t>(&v))
        n = *p;
      else if (auto q = std::get_if<int64_t>(&v))
        n = *q;
      else
        ThrowJavaCast(where, "integer");
      if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          n > static_cast<int64_t>(std::numeric_limits<T>::max()))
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
    } else if constexpr (std::is_same_v<T, AndroidJavaObject>) {
      // A null reference reads as a null object, the way Java hands out null.
      if (std::holds_alternative<std::monostate>(v)) return AndroidJavaObject();
      if (auto p = std::get_if<JavaObjectRef>(&v)) return AndroidJavaObject(*p);
      ThrowJavaCast(where, "Object");
    } else if constexpr (std::is_same_v<T, JavaProxyRef>) {
      if (std::holds_alternative<std::monostate>(v)) return nullptr;
      if (auto p = std::get_if<JavaProxyRef>(&v)) return *p;
      ThrowJavaCast(where, "interface proxy");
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
