// Tile codes, list helpers and parking positions.
#include <gtest/gtest.h>

#include "foundation/MathTool.h"
#include "platform/engine/GameObject.h"

using KivUtils::MathTool;

namespace {

// A client code holds the colour less one in its tens and the number in its units, so 25 is colour
// 3, number 5. The server code is ten higher, 35 here, which makes it colour times ten plus
// number. Each row runs both directions, so changing one conversion alone fails.
TEST(MathTool, TileCodes) {
  struct {
    int32_t client;
    uint32_t color, number;
  } cases[] = {{25, 3, 5}, {1, 1, 1}, {9, 1, 9}, {11, 2, 1}, {39, 4, 9}};
  for (const auto& c : cases) {
    MahJong::CardValue v = MathTool::intToCardValue(c.client);
    EXPECT_EQ(v.m_color, c.color) << c.client;
    EXPECT_EQ(v.m_number, c.number) << c.client;
    EXPECT_EQ(MathTool::toClientMah(v), c.client);
    EXPECT_EQ(MathTool::toServerMahNum(v), c.client + 10);
    EXPECT_EQ(MathTool::toServerMah(c.client), c.client + 10);
    EXPECT_EQ(MathTool::toClientMah(c.client + 10), c.client);
  }
  EXPECT_EQ(MathTool::getMahList({MathTool::intToCardValue(3), MathTool::intToCardValue(21)}),
            (std::vector<int32_t>{3, 21}));
}

TEST(MathTool, ListsAndConversions) {
  // The comma follows each element, the last one too, which is why an empty list gives an empty
  // text.
  EXPECT_EQ(MathTool::ToString(std::vector<int>{1, 2}), "1,2,");
  EXPECT_EQ(MathTool::ToString(std::vector<int>{}), "");
  std::vector<int> a{3, 4};
  std::vector<int> b = MathTool::clone(a);
  b.push_back(5);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(MathTool::changeToArr<int32_t>(std::vector<std::string>{"1", "2"}), (std::vector<int32_t>{1, 2}));
  EXPECT_THROW(MathTool::changeToArr<int32_t>(std::vector<std::string>{"x"}), std::invalid_argument);
  engine::Vector3 v(1, 2, 3);
  EXPECT_EQ(MathTool::clone(v).y, 2);
}

TEST(MathTool, ParkingAndReset) {
  engine::GameObject* go = engine::GameObject::Create("piece");
  ASSERT_NE(go, nullptr);
  engine::Transform* t = go->transform();
  // The scale starts away from 1 so that the check after resetForm proves a real change.
  t->localScale(engine::Vector3(2, 2, 2));
  MathTool::setNuShow(t);
  EXPECT_EQ(t->localPosition().x, 1000);
  KivUtils::TransformUtil::resetForm(t);
  EXPECT_EQ(t->localPosition().x, 0);
  EXPECT_EQ(t->localScale().y, 1);
  // Null is accepted: the call has to return without touching a transform.
  MathTool::setNuShow(nullptr);
}

}  // namespace
