#include "platform/engine/AndroidJava.h"

#include <gtest/gtest.h>

#include "platform/engine/Application.h"
#include "support/FilesTestUtil.h"

using engine::AndroidJavaClass;
using engine::AndroidJavaException;
using engine::AndroidJavaRegistry;
using engine::JavaValue;

class AndroidJavaTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AndroidJavaRegistry::Reset();
    engine::Application::Reset();
  }
};

TEST_F(AndroidJavaTest, RegisteredStaticMethodsReceiveArgumentsAndConvertResults) {
  AndroidJavaRegistry::RegisterStatic("com.test.Battery", "level", [](const engine::JavaArgs& args) {
    EXPECT_EQ(args.size(), 2u);
    EXPECT_EQ(std::get<std::string>(args[0]), "x");
    EXPECT_EQ(std::get<int32_t>(args[1]), 7);
    return JavaValue(int32_t{80});
  });
  AndroidJavaClass battery("com.test.Battery");
  EXPECT_EQ(battery.CallStatic<int32_t>("level", "x", 7), 80);
  EXPECT_EQ(battery.CallStatic<int64_t>("level", "x", 7), 80);  // int widens to long
  EXPECT_THROW(battery.CallStatic<std::string>("level", "x", 7), AndroidJavaException);
  // 2 to the power 40 does not fit in 32 bits, so narrowing has to throw instead of cutting the
  // value off.
  AndroidJavaRegistry::RegisterStatic("com.test.Battery", "big",
                                      [](const engine::JavaArgs&) { return JavaValue(int64_t{1} << 40); });
  EXPECT_THROW(battery.CallStatic<int32_t>("big"), AndroidJavaException);
}

TEST_F(AndroidJavaTest, MissingClassOrMethodRaisesAJavaLikeException) {
  try {
    // Construction and call share the try block, so the test holds whichever of the two raises the
    // exception.
    AndroidJavaClass("com.none.Missing").CallStatic<void>("f");
    FAIL();
  } catch (const AndroidJavaException& e) {
    EXPECT_NE(std::string(e.what()).find("ClassNotFoundException: com.none.Missing"), std::string::npos);
  }
  try {
    AndroidJavaClass(AndroidJavaRegistry::kApplicationClass).CallStatic<int32_t>("noSuchMethod");
    FAIL();
  } catch (const AndroidJavaException& e) {
    EXPECT_NE(std::string(e.what()).find("noSuchMethod"), std::string::npos);
  }
}

TEST_F(AndroidJavaTest, NullResultIsAnEmptyOptional) {
  // A default JavaValue plays Java's null. Only an optional result type can express it; a plain
  // string throws.
  AndroidJavaRegistry::RegisterStatic("c.N", "get", [](const engine::JavaArgs&) { return JavaValue(); });
  EXPECT_FALSE(AndroidJavaClass("c.N").CallStatic<std::optional<std::string>>("get"));
  EXPECT_THROW(AndroidJavaClass("c.N").CallStatic<std::string>("get"), AndroidJavaException);
}

TEST_F(AndroidJavaTest, ApplicationClassReadsPackagedFiles) {
  filestest::TempDir dir;
  filestest::Write(dir / "assets/cfg/a.txt", "hello");
  filestest::Write(dir / "assets/empty.txt", "");
  // Lies beside the assets folder and really exists, so the -1 for the "../" path and for the
  // absolute path comes from the path check and not from a missing file.
  filestest::Write(dir / "secret.txt", "outside");
  engine::Application::SetStreamingAssetsPath(dir / "assets");
  AndroidJavaClass app(AndroidJavaRegistry::kApplicationClass);
  EXPECT_EQ(app.CallStatic<int64_t>("getFileSize", "cfg/a.txt"), 5);
  // An empty file reports 0, which keeps it apart from -1 for a file that cannot be read.
  EXPECT_EQ(app.CallStatic<int64_t>("getFileSize", "empty.txt"), 0);
  EXPECT_EQ(app.CallStatic<int64_t>("getFileSize", "none.txt"), -1);
  EXPECT_EQ(app.CallStatic<int64_t>("getFileSize", "../secret.txt"), -1);
  EXPECT_EQ(app.CallStatic<int64_t>("getFileSize", dir / "secret.txt"), -1);
  auto bytes = app.CallStatic<std::optional<engine::JavaBytes>>("getNativeStreamFromAssets", "cfg/a.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
  EXPECT_FALSE(app.CallStatic<std::optional<engine::JavaBytes>>("getNativeStreamFromAssets", "none.txt"));
  // A wrong argument type is a caller's error and throws, unlike a missing file, which gives -1.
  EXPECT_THROW(app.CallStatic<int64_t>("getFileSize", 5), AndroidJavaException);
}
