// Java objects on the bridge: construction with arguments, instance methods and fields, static
// fields such as the player's current activity, and interface proxies called from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/engine/AndroidJava.h"

using engine::AndroidJavaClass;
using engine::AndroidJavaException;
using engine::AndroidJavaObject;
using engine::AndroidJavaProxy;
using engine::AndroidJavaRegistry;
using engine::JavaArgs;
using engine::JavaInstance;
using engine::JavaValue;

// The registry is static and shared by all tests, so it is reset on both sides of each one. Every
// test starts with t.Counter registered and leaves none of its own classes behind.
class JavaObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AndroidJavaRegistry::Reset();
    // class Counter { Counter(String name, int start); int add(int n); String name; }
    AndroidJavaRegistry::RegisterConstructor("t.Counter", [](JavaInstance& self, const JavaArgs& args) {
      // Only the number of arguments is checked here. Their types are stored as given, so a start
      // value that is no int32_t would first fail in add, at std::get.
      if (args.size() != 2) throw AndroidJavaException("java.lang.NoSuchMethodError: Counter(String, int)");
      self.fields["name"] = args[0];
      self.fields["value"] = args[1];
    });
    AndroidJavaRegistry::RegisterMethod("t.Counter", "add", [](JavaInstance& self, const JavaArgs& args) {
      // The lock spans the read, the sum and the write back, so two threads adding to one object
      // cannot lose an update.
      std::lock_guard lock(self.mutex);
      int32_t v = std::get<int32_t>(self.fields["value"]) + std::get<int32_t>(args.at(0));
      self.fields["value"] = v;
      return JavaValue(v);
    });
  }
  void TearDown() override { AndroidJavaRegistry::Reset(); }
};

TEST_F(JavaObjectsTest, ObjectsKeepTheirOwnFields) {
  AndroidJavaObject a("t.Counter", "a", 10);
  AndroidJavaObject b("t.Counter", "b", 0);
  // a goes 10 + 5 = 15 and then 16, while b goes 0 + 2 = 2, so the value lives in the instance and
  // not in the class.
  EXPECT_EQ(a.Call<int32_t>("add", 5), 15);
  EXPECT_EQ(a.Call<int32_t>("add", 1), 16);
  EXPECT_EQ(b.Call<int32_t>("add", 2), 2);
  EXPECT_EQ(a.Get<std::string>("name"), "a");
  b.Set("name", "renamed");
  EXPECT_EQ(b.Get<std::string>("name"), "renamed");
  EXPECT_EQ(a.className(), "t.Counter");
  EXPECT_THROW(a.Get<std::string>("missing"), AndroidJavaException);
  EXPECT_THROW(a.Call("missing"), AndroidJavaException);
  // One argument instead of two trips the count check in the registered constructor; the next line
  // fails because no such class is registered.
  EXPECT_THROW(AndroidJavaObject("t.Counter", "only-one"), AndroidJavaException);
  EXPECT_THROW(AndroidJavaObject("t.None"), AndroidJavaException);
}

TEST_F(JavaObjectsTest, CurrentActivityIsAStaticFieldAndCanBeNull) {
  AndroidJavaClass player(AndroidJavaRegistry::kPlayerClass);
  auto activity = player.GetStatic<AndroidJavaObject>("currentActivity");
  ASSERT_FALSE(activity.isNull());
  EXPECT_EQ(activity.className(), AndroidJavaRegistry::kActivityClass);
  // Objects go back over the bridge as arguments.
  AndroidJavaRegistry::RegisterStatic("t.Probe", "isActivity", [](const JavaArgs& args) {
    // get_if yields null when the argument is of another kind, so the answer is then false rather
    // than an exception.
    auto* ref = std::get_if<engine::JavaObjectRef>(&args.at(0));
    return JavaValue(ref != nullptr && (*ref)->className == AndroidJavaRegistry::kActivityClass);
  });
  EXPECT_TRUE(AndroidJavaClass("t.Probe").CallStatic<bool>("isActivity", activity));
  // A null field still comes back as an AndroidJavaObject. Callers must ask isNull first, because
  // a call on it throws.
  player.SetStatic("currentActivity", nullptr);
  auto none = player.GetStatic<AndroidJavaObject>("currentActivity");
  EXPECT_TRUE(none.isNull());
  EXPECT_THROW(none.Call("finish"), AndroidJavaException);
  EXPECT_THROW(player.GetStatic<int32_t>("noSuchField"), AndroidJavaException);
  // Reset puts the default activity back, and the class handle made before it still works.
  AndroidJavaRegistry::Reset();
  EXPECT_FALSE(player.GetStatic<AndroidJavaObject>("currentActivity").isNull());
}

TEST_F(JavaObjectsTest, ProxiesAnswerJavaCallsFromOtherThreads) {
  auto listener = std::make_shared<AndroidJavaProxy>("com.amap.api.location.AMapLocationListener");
  // Atomic because two threads may run the handler at the same moment.
  std::atomic<int> fixes{0};
  listener->On("onLocationChanged", [&](const JavaArgs& args) {
    if (std::get<double>(args.at(0)) > 0) ++fixes;
    return JavaValue();
  });
  // The Java side keeps the listener and calls it from its own threads.
  AndroidJavaRegistry::RegisterStatic("t.Sdk", "setListener", [](const JavaArgs& args) {
    auto proxy = std::get<engine::JavaProxyRef>(args.at(0));
    // Each thread captures its own copy of the proxy reference, so the proxy stays alive while the
    // call runs.
    std::thread a([proxy] { proxy->Invoke("onLocationChanged", {JavaValue(31.2)}); });
    std::thread b([proxy] { proxy->Invoke("onLocationChanged", {JavaValue(31.3)}); });
    // Both joins must come before the return: the handler refers to a local of the test, and the
    // count is read right after the call. Destroying a thread that is still joinable would end the
    // process.
    a.join();
    b.join();
    return JavaValue();
  });
  AndroidJavaClass("t.Sdk").CallStatic("setListener", listener);
  EXPECT_EQ(fixes.load(), 2);
  EXPECT_EQ(listener->javaInterface(), "com.amap.api.location.AMapLocationListener");
  // A method without a handler throws instead of being ignored.
  EXPECT_THROW(listener->Invoke("onError", {}), AndroidJavaException);
}
