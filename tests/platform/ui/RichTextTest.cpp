/*
 * Checks a text component that takes link and picture markup out of its string, keeps tables of
 * both, and lays out what remains. The tables' names and ranges can be read as soon as the text is
 * set; the boxes are read only after the geometry is built, by UpdateGeometryNow or by stepping a
 * frame. Clicks travel from the EventSystem through the canvas's raycaster to the label, which
 * matches them against the link boxes.
 */
#include "platform/ui/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Player.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

// The event system has state outside the scene's objects, so it is reset both before and after
// each test. The raycaster on the canvas is what lets a click find a label.
class RichTextTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    EventSystem::Reset();
    canvas_ = uitest::MakeCanvas();
    canvas_->gameObject()->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override {
    EventSystem::Reset();
    PlayerFixture::TearDown();
  }
  // A label whose lower-left corner sits at screen (0, 0), pivot there too.
  RichText* Label(float w, float h, const std::string& text) {
    // Having anchors and pivot at the screen's corner makes the label's local coordinates equal to
    // screen pixels, which the click test relies on.
    RectTransform* rt = uitest::MakeRect(canvas_->transform(), "rich", w, h);
    rt->anchorMin(Vector2(0, 0));
    rt->anchorMax(Vector2(0, 0));
    rt->pivot(Vector2(0, 0));
    rt->anchoredPosition(Vector2(0, 0));
    auto* t = rt->gameObject()->AddComponent<RichText>();
    t->fontSize(20);
    t->text(text);
    return t;
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(RichTextTest, ReadsLinksAndPicturesAndLaysOutWithoutTheirMarkup) {
  // The same visible characters without markup, as the measure for the marked-up label.
  auto* plain = Label(400, 100, "Hi go now");
  float plainW = plain->preferredWidth();
  auto* t = Label(400, 100, "Hi <a href=gift>go</a> now<quad name=sprite/default size=30 width=2>");
  ASSERT_EQ(t->links().size(), 1u);
  EXPECT_EQ(t->links()[0].name, "gift");
  // Positions count visible characters only and the end is exclusive: "Hi " fills 0 to 2 and "go"
  // fills 3 and 4, giving 3 to 5.
  EXPECT_EQ(t->links()[0].first, 3);
  EXPECT_EQ(t->links()[0].last, 5);
  ASSERT_EQ(t->quads().size(), 1u);
  EXPECT_EQ(t->quads()[0].name, "sprite/default");
  EXPECT_EQ(t->quads()[0].size, 30);
  // The width attribute is a factor of the size, so the picture adds 30 * 2 = 60 to the line and
  // the link tags add nothing.
  EXPECT_NEAR(t->preferredWidth(), plainW + 60, 0.01);
  EXPECT_GT(t->preferredHeight(), plain->preferredHeight());  // the picture's line is 30 high
  t->UpdateGeometryNow();
  ASSERT_EQ(t->links()[0].boxes.size(), 1u);
  EXPECT_GT(t->links()[0].boxes[0].width, 0);
  EXPECT_NEAR(t->quads()[0].box.width, 60, 0.01);
}

TEST_F(RichTextTest, LinkTableCoversQuotedNamesUnclosedLinksAndWrappedLines) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Names may be quoted either way or not at all, and quotes allow a space. A link left open still
  // counts, as does one inside another tag. An anchor without href, a stray closing tag and a bare
  // quad give no links.
  for (const Case& c : std::vector<Case>{{"<a href=\"x y\">a</a><a href='z'>b</a>", {"x y", "z"}},
                                         {"<a href=open>to the end", {"open"}},
                                         {"<b><a href=bold>b</a></b>", {"bold"}},
                                         {"<a>no href</a>", {}},
                                         {"</a><quad>", {}}}) {
    auto* t = Label(400, 100, c.text);
    std::vector<std::string> names;
    for (const auto& l : t->links()) names.push_back(l.name);
    EXPECT_EQ(names, c.names) << c.text;
  }
  auto* wrapped = Label(60, 200, "<a href=long>aaaa bbbb cccc</a>");
  wrapped->UpdateGeometryNow();
  // Three words at font size 20 do not fit into a width of 60. Only a lower bound is checked,
  // because the exact breaks depend on the font's glyph widths.
  EXPECT_GE(wrapped->links()[0].boxes.size(), 2u);  // one rectangle per line
}

TEST_F(RichTextTest, ClickInALinkRaisesItsNameAndElsewhereNothing) {
  auto* t = Label(400, 60, "<a href=first>AAAA</a>  <a href=second>BBBB</a>");
  t->alignment(TextAnchor::MiddleLeft);
  std::vector<std::string> got;
  t->onHrefClick.AddListener([&](const std::string& n) { got.push_back(n); });
  // The frame builds the geometry; until then the link boxes read below need not be there.
  StepFrames(1);
  const Rect a = t->links()[0].boxes.at(0);
  const Rect b = t->links()[1].boxes.at(0);
  // A box centre can be used as a screen point without conversion, because the label sits at the
  // screen's corner.
  EventSystem::Click(a.center());
  EventSystem::Click(b.center());
  EventSystem::Click(Vector2(390, 30));  // on the label, past the text
  // The list also shows that the third click raised nothing and that each link was raised once.
  EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RichTextTest, PicturesAreChildImagesWithTheInlineMaterial) {
  auto mat = std::make_shared<Material>("UI/Default", "quadMat");
  auto* t = Label(400, 60, "x<quad name=a size=20 width=1>y<quad name=b size=10 width=3>");
  t->inlineQuadMaterial(mat);
  StepFrames(1);
  // Picture children are named by their index in the text, so quad1 is the second, with a width of
  // 10 * 3 = 30.
  auto* q1 = t->transform()->Find("quad1");
  ASSERT_NE(q1, nullptr);
  auto* img = q1->gameObject()->GetComponent<Image>();
  // Compares addresses: the image must use the very material that was given, not a copy.
  EXPECT_EQ(img->material(), mat.get());
  EXPECT_NEAR(dynamic_cast<RectTransform*>(q1)->sizeDelta().x, 30, 0.01);
  t->text("no pictures");
  StepFrames(1);
  // Pictures no longer needed are deactivated and stay as children, so Find still returns quad0
  // here.
  EXPECT_FALSE(t->transform()->Find("quad0")->gameObject()->activeSelf());
}
