// Materials from JSON: properties, texture slots with offset and scale, copies, bad input.
#include <gtest/gtest.h>

#include "platform/engine/Material.h"

using namespace engine;

TEST(MaterialTest, PropertiesAndTexturesReadFromJson) {
  auto tex = std::make_shared<Texture2D>(4, 4, "face");
  std::string error;
  auto m = Material::FromJson(
      "m", R"({"shader":"Unlit/Tile","renderQueue":3000,
      "floats":{"_Glow":2},"colors":{"_Color":[0.5,0.5,0.5]},"vectors":{"_Dir":[1,2,3,4]},
      "textures":{"_MainTex":{"name":"face","offset":[0.25,0.5]},"_Mask":"missing"},"keywords":["_EMISSION"]})",
      [&](const std::string& n) { return n == "face" ? tex : nullptr; }, &error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->shaderName(), "Unlit/Tile");
  EXPECT_EQ(m->renderQueue(), 3000);
  EXPECT_FLOAT_EQ(m->GetFloat("_Glow"), 2.0f);
  EXPECT_FLOAT_EQ(m->color().a, 1.0f);
  EXPECT_FLOAT_EQ(m->GetVector("_Dir").w, 4.0f);
  EXPECT_EQ(m->mainTexture(), tex.get());
  EXPECT_FLOAT_EQ(m->mainTextureOffset().y, 0.5f);
  EXPECT_TRUE(m->HasProperty("_Mask"));
  EXPECT_EQ(m->GetTexture("_Mask"), nullptr);
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));

  // A copy is a new object whose changes stay its own (renderer.material).
  Material copy(*m);
  copy.mainTextureOffset(Vector2(0.75f, 0));
  EXPECT_NE(copy.GetInstanceID(), m->GetInstanceID());
  EXPECT_FLOAT_EQ(m->mainTextureOffset().x, 0.25f);
}

TEST(MaterialTest, BadJsonIsRefusedWithAReason) {
  const char* cases[] = {"nope", "[]", R"({"floats":{"_A":"x"}})", R"({"colors":{"_C":[1]}})",
                         R"({"textures":{"_T":5}})", R"({"vectors":{"_V":[1]}})",
                         // Members of the wrong kind where a text belongs (found by fuzzing).
                         R"({"shader":{"o":1}})", R"({"shader":"A","shader":7})", R"({"textures":{"_T":{"name":3}}})"};
  for (const char* c : cases) {
    std::string error;
    EXPECT_FALSE(Material::FromJson("bad", c, nullptr, &error)) << c;
    EXPECT_FALSE(error.empty()) << c;
  }
}
