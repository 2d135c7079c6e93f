// Typed mapping: records registered with MJ_RECORD read from and written to JSON by field name.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KivCommonJson.h"
#include "foundation/KivJson.h"
#include "foundation/Reflect.h"

using KivJson::Json;
using KivJson::JsonData;
using KivJson::JsonMapError;

namespace cfg {

// Shaped like the core configuration: texts with defaults.
struct CoreCfg {
  std::string absRootPath;
  std::string absScriptPath;
  std::string zipFile = "res.zip";
  std::string pkgFile = "scripts.pkg";
  std::string mainfest;
  std::string absDllPath = "dll/";
  std::string absClientTrace = "log/clienttrace.txt";
};
// The order of names here is the order of members in the written text, which
// ConfigurationRecordsRoundTrip compares in full.
MJ_RECORD(CoreCfg, absRootPath, absScriptPath, zipFile, pkgFile, mainfest, absDllPath, absClientTrace)

// Shaped like the app configuration: texts, an integer level, a flag.
struct AppConfig {
  std::string language;
  int32_t log = 0;
  std::string update_url;
  std::string clientVersion;
  std::string resVersion;
  std::string absIconPath = "icon/";
  bool isdevelop = false;
  // Defaults to true so that a member absent from the text can be told from one that was reset to
  // false.
  bool needUpdate = true;
};
MJ_RECORD(AppConfig, language, log, update_url, clientVersion, resVersion, absIconPath, isdevelop, needUpdate)

struct PlatformCfg {
  int32_t channel = 0;
  std::string deviceId;
  std::string sdkTag;
  std::string appTag;
};
MJ_RECORD(PlatformCfg, channel, deviceId, sdkTag, appTag)

enum class PoolType { None = 0, UseTime = 1, Level = 2, Global = 3 };
// Registered names let an enum be written as text, as in "pool":"Level"; reading accepts the
// number as well.
MJ_ENUM(PoolType, None, UseTime, Level, Global)

struct ConfBase {
  // Serves both as the base of ModelConfig and as a nested record in its parts and extra, so
  // inherited and contained fields are both covered.
  int32_t Id = 0;
};
MJ_RECORD(ConfBase, Id)

struct Vec3 {
  // Has no MJ_RECORD line, yet offset in ModelConfig is expected to survive the round trip.
  float x = 0, y = 0, z = 0;
};

// Shaped like a configuration-table record: nested lists, maps, records and optional parts.
struct ModelConfig : ConfBase {
  std::string name;
  float scale = 1;
  double weight = 0;
  int64_t stamp = 0;
  uint32_t flags = 0;
  uint8_t layer = 0;
  int16_t order = 0;
  PoolType pool = PoolType::None;
  std::vector<int32_t> ids;
  std::vector<std::string> tags;
  std::map<std::string, int32_t> counts;
  std::vector<ConfBase> parts;
  std::optional<ConfBase> extra;
  Vec3 offset;
  JsonData raw = nullptr;
};
// Lists only the 15 own fields; Id comes in through ConfBase, which makes the 16 that FieldCount
// reports. A new field must be added here as well as in the struct.
MJ_RECORD_DERIVED(ModelConfig, ConfBase, name, scale, weight, stamp, flags, layer, order, pool, ids, tags, counts,
                  parts, extra, offset, raw)

struct NoFields {};
MJ_RECORD(NoFields)

}  // namespace cfg

namespace {

TEST(KivJsonMapping, ConfigurationRecordsRoundTrip) {
  cfg::CoreCfg core;
  core.absRootPath = "mj/";
  core.mainfest = "mainfest.bytes";
  std::string text = Json::Serialize(core);
  EXPECT_EQ(text,
            "{\"absRootPath\":\"mj/\",\"absScriptPath\":\"\",\"zipFile\":\"res.zip\",\"pkgFile\":\"scripts.pkg\","
            "\"mainfest\":\"mainfest.bytes\",\"absDllPath\":\"dll/\",\"absClientTrace\":\"log/clienttrace.txt\"}");
  auto back = Json::ToObject<cfg::CoreCfg>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->absRootPath, "mj/");
  EXPECT_EQ(back->mainfest, "mainfest.bytes");

  // Members absent from the text keep the defaults; unknown members are ignored.
  auto app = KivCommon::Json::Json::ToObject<cfg::AppConfig>(
      "{\"log\":3,\"update_url\":\"http://127.0.0.1/\",\"isdevelop\":\"True\",\"unknown\":[1,2]}");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->log, 3);
  EXPECT_EQ(app->update_url, "http://127.0.0.1/");
  // The JSON holds the text "True", not a boolean; the flag accepts it regardless of case.
  EXPECT_TRUE(app->isdevelop);
  EXPECT_TRUE(app->needUpdate);
  EXPECT_EQ(app->absIconPath, "icon/");
  auto app2 = Json::ToObject<cfg::AppConfig>(Json::Serialize(*app));
  ASSERT_TRUE(app2);
  // Comparing the two texts covers all registered fields, including those not checked one by one.
  EXPECT_EQ(Json::Serialize(*app2), Json::Serialize(*app));

  cfg::PlatformCfg plat;
  plat.channel = 7;
  plat.deviceId = "\xE8\xAE\xBE\xE5\xA4\x87";  // non-ASCII kept as it is
  auto plat2 = Json::ToObject<cfg::PlatformCfg>(Json::Serialize(plat, true));
  ASSERT_TRUE(plat2);
  EXPECT_EQ(plat2->channel, 7);
  EXPECT_EQ(plat2->deviceId, plat.deviceId);
  // Text that is not complete JSON gives an empty result, while readable JSON of the wrong kind
  // throws JsonMapError.
  EXPECT_FALSE(Json::ToObject<cfg::PlatformCfg>("{\"channel\":"));
}

TEST(KivJsonMapping, NestedRecordRoundTrip) {
  cfg::ModelConfig m;
  m.Id = 12;
  m.name = "mahjong_tile";
  m.scale = 0.75f;
  // The sum is 0.30000000000000004 as a double, which needs 17 significant digits. Shorter output
  // would read back as another value and fail the exact comparison below.
  m.weight = 0.1 + 0.2;
  m.stamp = 1700000000123;
  // Above the int32_t limit of 2147483647, so passing through a signed 32-bit value would spoil
  // it. stamp likewise needs 64 bits.
  m.flags = 4000000000u;
  m.layer = 200;
  m.order = -5;
  m.pool = cfg::PoolType::Level;
  m.ids = {1, 2, 3};
  m.tags = {"a", "b\"c"};
  m.counts = {{"x", 1}, {"y", 2}};
  m.parts = {cfg::ConfBase{5}, cfg::ConfBase{6}};
  m.extra = cfg::ConfBase{9};
  m.offset = {1.5f, -2, 0.25f};
  std::string text = Json::Serialize(m);
  // Own fields first, then the base record's.
  EXPECT_EQ(text.substr(0, 22), "{\"name\":\"mahjong_tile\"");
  EXPECT_NE(text.find("\"pool\":\"Level\""), std::string::npos);
  // The closing brace in the searched text shows that the base record's field is the last member.
  EXPECT_NE(text.find("\"Id\":12}"), std::string::npos);
  // A null node is written as an empty object, not as null.
  EXPECT_NE(text.find("\"raw\":{}"), std::string::npos);
  auto back = Json::ToObject<cfg::ModelConfig>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Id, 12);
  EXPECT_EQ(back->name, m.name);
  EXPECT_EQ(back->scale, 0.75f);
  EXPECT_EQ(back->weight, m.weight);  // no digits lost on the way
  EXPECT_EQ(back->stamp, m.stamp);
  EXPECT_EQ(back->flags, 4000000000u);
  EXPECT_EQ(back->layer, 200);
  EXPECT_EQ(back->order, -5);
  EXPECT_EQ(back->pool, cfg::PoolType::Level);
  EXPECT_EQ(back->ids, m.ids);
  EXPECT_EQ(back->tags, m.tags);
  EXPECT_EQ(back->counts, m.counts);
  ASSERT_EQ(back->parts.size(), 2u);
  EXPECT_EQ(back->parts[1].Id, 6);
  ASSERT_TRUE(back->extra);
  EXPECT_EQ(back->extra->Id, 9);
  EXPECT_EQ(back->offset.y, -2);
  EXPECT_EQ(Json::Serialize(*back), text);

  auto viaNumber = Json::ToObject<cfg::ModelConfig>("{\"pool\":3,\"raw\":{\"k\":[1]}}");
  ASSERT_TRUE(viaNumber);
  EXPECT_EQ(viaNumber->pool, cfg::PoolType::Global);
  // A node field maps to nothing, whatever the member holds: a node has no fields to fill.
  EXPECT_FALSE(viaNumber->raw);
  // The same holds for a node asked for directly, not as a field of a record.
  EXPECT_FALSE(Json::GetT<JsonData>(Json::ToObject("{\"k\":[1]}")));
  cfg::ModelConfig withNode;
  // Starts from a node that tests true, so that keeping and clearing it can be told apart in the
  // two fills below.
  withNode.raw = JsonData();
  Json::FillObject(Json::ToObject("{\"name\":\"n\"}"), withNode);
  EXPECT_TRUE(withNode.raw);  // no member: the field keeps its value
  Json::FillObject(Json::ToObject("{\"raw\":\"text\"}"), withNode);
  EXPECT_FALSE(withNode.raw);
}

TEST(KivJsonMapping, ValuesByTheirNodes) {
  // What counts is the value, not the spelling: 3.0 is whole and accepted, while 3.5 throws and is
  // not rounded.
  EXPECT_EQ(Json::ToObject<int32_t>("3.0"), 3);
  EXPECT_THROW(Json::ToObject<int32_t>("3.5"), JsonMapError);
  EXPECT_THROW(Json::ToObject<int32_t>("null"), JsonMapError);
  EXPECT_THROW(Json::ToObject<int32_t>("3000000000"), JsonMapError);
  // One above the uint8_t maximum of 255; it must throw and not wrap to 0.
  EXPECT_THROW(Json::ToObject<uint8_t>("256"), JsonMapError);
  EXPECT_EQ(Json::ToObject<std::string>("12"), "12");
  EXPECT_EQ(Json::ToObject<bool>("\"TRUE\""), true);
  // The number 1 is not taken as true, and it gives false without an error.
  EXPECT_EQ(Json::ToObject<bool>("1"), false);
  auto dict = Json::ToObject<std::map<std::string, int32_t>>("{\"x\":1,\"y\":2}");
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->size(), 2u);
  auto asList = Json::ToObject<std::vector<int32_t>>("{\"x\":1,\"y\":2}");
  ASSERT_TRUE(asList);
  EXPECT_TRUE(asList->empty());  // an object node has count 0
  auto emptyDict = Json::ToObject<std::map<std::string, int32_t>>("{}");
  ASSERT_TRUE(emptyDict);
  EXPECT_TRUE(emptyDict->empty());
  // The reverse mismatch is stricter: a non-empty array read as a map throws, whereas an object
  // read as a list came out empty above.
  EXPECT_THROW((Json::ToObject<std::map<std::string, int32_t>>("[1]")), JsonMapError);
  auto records = Json::ToObject<std::vector<cfg::ConfBase>>("[{\"Id\":1},{\"Id\":2,\"x\":0}]");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[1].Id, 2);
  // A record without registered fields gives an empty result even for valid JSON, so callers must
  // not read that as a parse failure.
  EXPECT_FALSE(Json::ToObject<cfg::NoFields>("{\"a\":1}"));
}

TEST(KivJsonMapping, WrongKindsAreReportedWithTheField) {
  // field includes the quotes, so the whole path must match: a message naming only 'ids' would not
  // pass for 'ids[1]'. Paths join list indexes, map keys and nested fields, as in 'parts[0].Id'.
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"{\"Id\":\"abc\"}", "'Id'"},
      {"{\"ids\":[1,\"x\"]}", "'ids[1]'"},
      {"{\"ids\":[1,{a}]}", "'ids[1]'"},  // a hole where an element did not read
      {"{\"counts\":[1,2]}", "'counts'"},
      {"{\"counts\":{\"a\":\"b\"}}", "'counts.a'"},
      {"{\"parts\":[{\"Id\":1.5}]}", "'parts[0].Id'"},
      {"{\"layer\":-1}", "'layer'"},
  };
  for (const Case& c : cases) {
    try {
      Json::ToObject<cfg::ModelConfig>(c.text);
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const JsonMapError& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
    std::string error;
    // The same input through the variant that does not throw: it must return false and put a
    // message in error.
    EXPECT_FALSE(Json::TryToObject<cfg::ModelConfig>(c.text, &error)) << c.text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(KivJsonMapping, DataTypesOfTypes) {
  using KivJson::JsonTools;
  using KivJson::Kind;
  // These checks run at compile time, so a wrong kind stops the build instead of failing a test.
  static_assert(JsonTools::GetDataType<int32_t>() == Kind::Number);
  static_assert(JsonTools::GetDataType<double>() == Kind::Number);
  static_assert(JsonTools::GetDataType<std::string>() == Kind::String);
  static_assert(JsonTools::GetDataType<bool>() == Kind::Bool);
  static_assert(JsonTools::GetDataType<std::vector<int>>() == Kind::Array);
  // A map reports Array, like a list, even though it is read from a JSON object. Code that
  // branches on this kind cannot tell the two apart.
  static_assert(JsonTools::GetDataType<std::map<std::string, int>>() == Kind::Array);
  static_assert(JsonTools::GetDataType<cfg::CoreCfg>() == Kind::Object);
  JsonData n;
  n.SetValue(uint32_t{7});
  // Setting an unsigned value turns the fresh node into a number node.
  EXPECT_EQ(n.Type(), "number");
  EXPECT_EQ(Json::ToJson(n), "7");
  static_assert(mj::reflect::FieldCount<cfg::ModelConfig>() == 16);
  EXPECT_EQ(mj::reflect::RecordName<cfg::ModelConfig>(), "ModelConfig");
}

}  // namespace
