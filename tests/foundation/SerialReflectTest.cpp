// By-name field access, the type registry and the text dump.
#include <gtest/gtest.h>

#include "foundation/BaseData.h"
#include "foundation/Dumper.h"
#include "foundation/ReflectionUtil.h"
#include "platform/engine/Debug.h"

namespace reflecttest {
struct RoleData : KivUtils::BaseData<RoleData> {
  int32_t hp = 0;
  int64_t exp = 0;
  std::string name;
  std::vector<int32_t> items;
};
MJ_RECORD(RoleData, hp, exp, name, items)

struct ConfBase {};
struct ModelConfig : ConfBase {};
struct SoundConfig : ModelConfig {};
struct Other {};
// SoundConfig reaches ConfBase only through ModelConfig, which tests the indirect case. Other is
// registered under itself and must stay out of ConfBase's results.
MJ_REGISTER_ROOT_TYPE(ConfBase)
MJ_REGISTER_TYPE(ModelConfig, ConfBase)
MJ_REGISTER_TYPE(Other, Other)
MJ_REGISTER_TYPE(SoundConfig, ModelConfig)
}  // namespace reflecttest

namespace {
using reflecttest::RoleData;

// Update stores a value only if its type is the field's own, while UpdateAtt converts first.
// Values that do not fit are dropped without an exception, and the field keeps what it had.
TEST(SerialReflect, FieldsByName) {
  RoleData r;
  int32_t id = r.UniqueID();
  EXPECT_NE(id, 0);
  EXPECT_EQ(r.UniqueID(), id);
  r.Update("name", std::string("hero"));
  r.Update("hp", std::string("no"));  // another type: dropped
  r.Update("missing", 1);
  EXPECT_EQ(r.name, "hero");
  EXPECT_EQ(r.hp, 0);
  r.UpdateAtt("hp", 2.5);
  EXPECT_EQ(r.hp, 2);
  r.UpdateAtt("hp", "17");
  EXPECT_EQ(r.hp, 17);
  r.UpdateAtt("hp", "x");  // does not convert: dropped
  EXPECT_EQ(r.hp, 17);
  r.UpdateAtt("exp", int64_t{99});
  // The literal is a 32-bit int, and UpdateAtt does not widen it for this field, so 99 stays.
  r.UpdateAtt("exp", 5);  // not a 64-bit integer: left alone
  EXPECT_EQ(r.Get("exp"), 99);
  // hp holds 17 at this point, so a 0 from the untyped Get does not mean that the field is zero.
  EXPECT_EQ(r.Get("hp"), 0);  // a 32-bit field answers 0
  EXPECT_EQ(r.Get<std::string>("name"), "hero");
  EXPECT_FALSE(r.Get<int64_t>("name"));
}

TEST(SerialReflect, TypesByTheirBase) {
  using namespace reflecttest;
  // Direct and indirect descendants are listed, but not the base itself.
  auto derived = KivUtils::ReflectionUtil::GetDecodeByType(typeid(ConfBase));
  ASSERT_EQ(derived.size(), 2u);
  EXPECT_EQ(derived[0], std::type_index(typeid(ModelConfig)));
  EXPECT_EQ(derived[1], std::type_index(typeid(SoundConfig)));
  EXPECT_TRUE(KivUtils::ReflectionUtil::IsSubClassOf(typeid(SoundConfig), typeid(ConfBase)));
  EXPECT_FALSE(KivUtils::ReflectionUtil::IsSubClassOf(typeid(ConfBase), typeid(ConfBase)));
  // Keeps the log lines off the console; RecentContains still finds them afterwards.
  engine::Debug::SetConsoleEcho(false);
  auto all = KivUtils::ReflectionUtil::GetInterfaceByType(typeid(ModelConfig));
  EXPECT_EQ(all.size(), 2u);
  EXPECT_TRUE(engine::Debug::RecentContains("接口实现类:SoundConfig", engine::LogType::Log));
}

TEST(SerialReflect, Dump) {
  RoleData r;
  r.hp = 3;
  r.name = "a";
  r.items = {7};
  std::string out;
  KivUtils::Dumper::WriteObject(r, "role", 0, out);
  // Plain fields are indented by two spaces, a list's head by one and its elements by three, each
  // element under the list's own name. The unique id does not appear.
  EXPECT_EQ(out, "role:{\n  hp:3\n  exp:0\n  name:a\n items:{\n   items:7\n }\n}\n");
}

}  // namespace
