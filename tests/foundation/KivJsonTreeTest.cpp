// The node tree's costs and sharing: sparse indexes, replaced children, member names chosen to
// collide, very deep trees, several threads reading one tree, and numbers that the writer
// writes read back by the reader.
#include <gtest/gtest.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define MJ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MJ_ASAN 1
#endif
#endif
#ifdef MJ_ASAN
// The sanitizer runtime's count of live heap bytes (declared here: gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/KivJson.h"
#include "support/CollidingNames.h"

using KivJson::Json;
using KivJson::JsonData;
using mjtest::FnvCollidingNames;

namespace {

// Bytes the heap hands out now (the sanitizer's own allocator counts them under ASan).
size_t HeapInUse() {
#ifdef MJ_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
#endif
}

// Whether the heap figures see allocations at all: under a sanitizer's allocator mallinfo2
// reports nothing, and a check that memory was given back has nothing to measure.
bool HeapIsCounted() {
  static void* volatile sink = nullptr;
  static const bool counted = [] {
    const size_t before = HeapInUse();
    sink = std::malloc(size_t{1} << 20);
    const bool grew = HeapInUse() >= before + (size_t{1} << 19);
    std::free(sink);
    sink = nullptr;
    return grew;
  }();
  return counted;
}

JsonData Text(const std::string& s) {
  JsonData d;
  d.SetValue(s);
  return d;
}

TEST(KivJsonTree, AnElementAtAFarIndexCostsOneEntry) {
  size_t before = HeapInUse();
  JsonData arr;
  arr.SetValue(2000000000, Text("far"));
  arr.SetValue(1000000, Text("mid"));
  arr.Set(7, Text("near"));
  EXPECT_LT(HeapInUse() - before, size_t{1} << 20);
  EXPECT_EQ(arr.Get(2000000000).ToString(), "far");
  EXPECT_EQ(arr.Get(1000000).ToString(), "mid");
  EXPECT_EQ(arr.Get(7).ToString(), "near");
  EXPECT_FALSE(arr.Get(6));
  EXPECT_FALSE(arr.Get(1999999999));
  // Replacing a far element keeps one entry; a dense run grown over sparse entries keeps them.
  arr.SetValue(2000000000, Text("far2"));
  EXPECT_EQ(arr.Get(2000000000).ToString(), "far2");
  JsonData list;
  for (int i = 40; i >= 0; --i) list.SetValue(i * 3, Text(std::to_string(i)));
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(list.Get(i * 3).ToString(), std::to_string(i)) << i;
  list.SetValue(std::vector<JsonData>{Text("a"), Text("b")});
  EXPECT_EQ(Json::ToJson(list), "[\"a\",\"b\"]");
  EXPECT_EQ(list.Get(3).ToString(), "1");  // elements beyond the new list stay under their index
}

TEST(KivJsonTree, AReplacedChildIsFreedWithItsLastLink) {
  JsonData root;
  root.SetValue("keep", Text("k"));
  // A weak look at the first child: its arena must go once the member is replaced.
  JsonData first = Text(std::string(1 << 20, 'x'));
  root.SetValue("slot", first);
  size_t withFirst = HeapInUse();
  first = nullptr;
  root.SetValue("slot", Text("small"));
  if (HeapIsCounted()) {
    EXPECT_LT(HeapInUse() + (size_t{1} << 19), withFirst) << "the replaced child is still alive";
  }
  // Replacements take constant time and memory: many of them leave the heap where it was.
  size_t base = HeapInUse();
  for (int i = 0; i < 200000; ++i) {
    root.SetValue("slot", Text("v"));
    root.SetValue(3, Text("e"));
  }
  EXPECT_LT(HeapInUse() - base, size_t{1} << 20);
  // A child held by the caller, or placed twice, stays alive until its last link goes.
  JsonData shared = Text("shared");
  root.SetValue("a", shared);
  root.SetValue("b", shared);
  root.SetValue("a", Text("other"));
  EXPECT_EQ(root.Get("b").ToString(), "shared");
  shared = nullptr;
  EXPECT_EQ(root.Get("b").ToString(), "shared");
  EXPECT_EQ(Json::ToJson(root), "{\"keep\":\"k\",\"slot\":\"v\",\"a\":\"other\",\"b\":\"shared\"}");
}

TEST(KivJsonTree, AVeryDeepTreeIsDroppedWithoutRecursion) {
  JsonData root;
  {
    JsonData cur = root;
    for (int i = 0; i < 300000; ++i) {
      JsonData child;
      cur.SetValue("c", child);
      cur = child;
    }
  }
  EXPECT_THROW(Json::ToJson(root), std::length_error);
  root = nullptr;  // must not overflow the stack
  SUCCEED();
}

TEST(KivJsonTree, NamesCraftedToCollideSpreadOverTheMemberIndex) {
  std::vector<std::string> names = FnvCollidingNames(13);
  std::string text = "{";
  for (size_t i = 0; i < names.size(); ++i) text += "\"" + names[i] + "\":" + std::to_string(i) + ",";
  text.back() = '}';
  JsonData d = Json::ToObject(text);
  ASSERT_TRUE(d);
  ASSERT_EQ(d.GetKeys()->size(), names.size());
  for (size_t i = 0; i < names.size(); i += 97) EXPECT_EQ(d.Get(names[i]).ToInt(), static_cast<int32_t>(i));
  EXPECT_LT(KivJson::detail::LongestMemberProbe(d.node()), 64u);
  // The same for an object built member by member.
  JsonData built;
  for (size_t i = 0; i < names.size(); ++i) built.SetValue(names[i], Text("v"));
  EXPECT_LT(KivJson::detail::LongestMemberProbe(built.node()), 64u);
  EXPECT_EQ(built.Get(names.back()).ToString(), "v");
}

TEST(KivJsonTree, ThreadsReadOneParsedTreeTogether) {
  std::string text = "{";
  for (int i = 0; i < 300; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text.back() = '}';
  for (int round = 0; round < 50; ++round) {
    JsonData d = Json::ToObject("[" + text + "," + text + "]");
    std::atomic<int> misses{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        for (int e = 0; e < 2; ++e) {
          JsonData obj = d.Get(e);
          for (int i = 0; i < 300; ++i) {
            int k = (i * 7 + t * 31) % 300;
            JsonData v = obj.Get("k" + std::to_string(k));
            if (!v || v.ToInt() != k) misses.fetch_add(1);
          }
        }
      });
    }
    go = true;
    for (std::thread& th : threads) th.join();
    ASSERT_EQ(misses.load(), 0) << "round " << round;
  }
}

TEST(KivJsonTree, EveryNumberTheWriterWritesReadsBack) {
  const double doubles[] = {
      1e20, 5e-324, -1e20, 1e15, 1e-5, 2.5e-300, 1.7976931348623157e308, 0.1, 2.0, -7.25, 123456789012345678.0};
  for (double v : doubles) {
    std::string text = Json::Serialize(v);
    JsonData d = Json::ToObject("[" + text + "]");
    ASSERT_TRUE(d) << text;
    EXPECT_EQ(Json::GetT<double>(d[0]), v) << text;
    EXPECT_EQ(Json::ToJson(d), "[" + text + "]");
    KivJson::JsonValue plain = Json::Deserialize(text);
    ASSERT_TRUE(plain.As<double>() || plain.As<int64_t>()) << text;
    EXPECT_EQ(plain.As<double>() ? *plain.As<double>() : static_cast<double>(*plain.As<int64_t>()), v) << text;
  }
  const float floats[] = {1e20f, 1e-40f, 3.5f};
  for (float v : floats) {
    JsonData d = Json::ToObject("[" + Json::Serialize(v) + "]");
    EXPECT_EQ(Json::GetT<float>(d[0]), v) << Json::Serialize(v);
  }
  // Doubles without a finite value, and integers above the signed range.
  JsonData special = Json::ToObject("{\"a\":" + Json::Serialize(std::numeric_limits<double>::infinity()) +
                                    ",\"b\":" + Json::Serialize(-std::numeric_limits<double>::infinity()) +
                                    ",\"c\":" + Json::Serialize(std::nan("")) +
                                    ",\"d\":" + Json::Serialize(uint64_t{18446744073709551615u}) + "}");
  ASSERT_TRUE(special);
  EXPECT_EQ(special["a"].ToFloat(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(special["b"].ToFloat(), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(special["c"].ToFloat()));
  EXPECT_EQ(special["d"].ToString(), "18446744073709551615");
  EXPECT_EQ(Json::GetT<uint64_t>(special["d"]), uint64_t{18446744073709551615u});
  // Words the writer never gives keep the integer rule.
  EXPECT_EQ(Json::ToObject("[1e5]")[0].ToString(), "0");
  EXPECT_EQ(Json::ToObject("[99999999999999999999999]")[0].ToString(), "0");
}

}  // namespace
