// Prefab and scene fields of the kinds UI templates need, read and written through field tables.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include "UiTestSupport.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A component that points at other parts of its tree and carries lists.
class Wiring : public Behaviour {
 public:
  // In the templates below a component handle is written as an object with a path and a component
  // name, while the GameObject handle is just a path string. Paths start below the object that
  // carries Wiring, so "panel/icon" is its grandchild.
  Handle<Image> icon;
  Handle<GameObject> panel;
  Handle<Transform> anchor;
  std::vector<float> weights;
  std::vector<std::string> names;
  Quaternion turn = Quaternion::identity();
  // Keeps what the icon handle gave during Awake, so the test can tell a reference resolved in
  // time from one resolved later.
  Image* iconAtAwake = nullptr;

  void Awake() override { iconAtAwake = icon.get(); }
  // Built once on the first call and shared by reading and writing, so a key cannot differ between
  // the two directions. A new field must be added here as well, or it is neither saved nor loaded.
  static const FieldTable<Wiring>& Fields() {
    static const FieldTable<Wiring> t = FieldTable<Wiring>()
                                            .Add("icon", &Wiring::icon)
                                            .Add("panel", &Wiring::panel)
                                            .Add("anchor", &Wiring::anchor)
                                            .Add("weights", &Wiring::weights)
                                            .Add("names", &Wiring::names)
                                            .Add("turn", &Wiring::turn);
    return t;
  }
  void OnSerialize(FieldWriter& out) const override { Fields().Write(*this, out); }
  void OnDeserialize(const FieldReader& in) override { Fields().Read(*this, in); }
};
ENGINE_COMPONENT(Wiring)

class FieldsTest : public PlayerFixture {};

// Builds one template holding each kind of field, checks the live objects, then turns them back
// into a prefab and checks a second tree.
TEST_F(FieldsTest, TemplatesCarryVectorsColoursEnumsAssetsAndReferences) {
  std::string png = ReadFile(mjtest::FolderFixtures("platform/ui") + "/tiny.png");
  ASSERT_FALSE(png.empty());
  // Stored as ui/icon.png but named "ui/icon" by the sprite field, without the extension. File and
  // root have to be in place before the template is instantiated, or the sprite lookup has nothing
  // to find.
  WriteFile(resourcesPath(), "ui/icon.png", png);
  Resources::SetRoot(resourcesPath());
  // Enums are written as plain numbers: image type 3 is Filled and alignment 4 is MiddleCenter.
  // The label text is outside ASCII, so the JSON must also take UTF-8.
  const char* json = R"({
    "name": "window",
    "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 200]}},
                   {"type": "Wiring", "fields": {
                      "icon": {"path": "panel/icon", "component": "Image"},
                      "panel": "panel",
                      "anchor": {"path": "panel", "component": "Transform"},
                      "weights": [0.5, 1, 2], "names": ["a", "b"], "turn": [0, 0, 0.70710677, 0.70710677]}}],
    "children": [{"name": "panel",
                  "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]}}],
                  "children": [{"name": "icon", "components": [
                      {"type": "RectTransform", "fields": {"sizeDelta": [40, 40]}},
                      {"type": "Image", "fields": {"sprite": "ui/icon", "color": [1, 0, 0, 0.5], "type": 3, "fillAmount": 0.25}}]},
                   {"name": "label", "components": [
                      {"type": "RectTransform"},
                      {"type": "Text", "fields": {"font": "Arial", "text": "麻将", "fontSize": 30, "alignment": 4}}]}]}]
  })";
  std::string error;
  auto prefab = Prefab::FromJson("window", json, &error);
  ASSERT_NE(prefab, nullptr) << error;
  GameObject* go = prefab->Instantiate();
  auto* wiring = go->GetComponent<Wiring>();
  ASSERT_NE(wiring, nullptr);
  auto* icon = go->transform()->Find("panel/icon")->gameObject()->GetComponent<Image>();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(wiring->icon.get(), icon);
  EXPECT_EQ(wiring->iconAtAwake, icon);  // resolved before Awake
  EXPECT_EQ(wiring->panel.get(), go->transform()->Find("panel")->gameObject());
  // The template asks for a "Transform" although the panel was given a RectTransform, so a
  // component name also has to match a derived type.
  EXPECT_EQ(wiring->anchor.get(), go->transform()->Find("panel"));
  EXPECT_EQ(wiring->weights, (std::vector<float>{0.5f, 1, 2}));
  EXPECT_EQ(wiring->names, (std::vector<std::string>{"a", "b"}));
  // The list order is x, y, z, w, so the third number lands in z; together with an equal w it is a
  // quarter turn about the z axis.
  EXPECT_NEAR(wiring->turn.z, 0.70710677f, 1e-6f);
  ASSERT_NE(icon->sprite(), nullptr);
  EXPECT_EQ(icon->sprite()->rect().width, 4);
  EXPECT_EQ(icon->color(), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(icon->type(), Image::Type::Filled);
  EXPECT_FLOAT_EQ(icon->fillAmount(), 0.25f);
  auto* label = go->transform()->Find("panel/label")->gameObject()->GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  // The name "Arial" is expected to resolve to the very same font object as the default font,
  // hence the pointer comparison.
  EXPECT_EQ(label->font(), Font::Default().get());
  EXPECT_EQ(label->alignment(), TextAnchor::MiddleCenter);
  auto* panel = dynamic_cast<RectTransform*>(go->transform()->Find("panel"));
  ASSERT_NE(panel, nullptr);
  // With anchors stretched from 0 to 1, sizeDelta is added to the parent's size: 300 - 20 = 280
  // and 200 - 20 = 180.
  EXPECT_EQ(panel->rect().size(), Vector2(280, 180));

  // Written back and built again, references point into the new tree.
  auto again = Prefab::FromGameObject(go);
  GameObject* copy = again->Build();
  auto* w2 = copy->GetComponent<Wiring>();
  ASSERT_NE(w2, nullptr);
  ASSERT_NE(w2->icon.get(), nullptr);
  // A copied raw pointer would still lead to the first tree's icon, so the new handle must differ
  // from it.
  EXPECT_NE(w2->icon.get(), icon);
  // Two parents up from the icon, past the panel, is the root of the copy, which shows the path
  // was resolved again inside the new tree.
  EXPECT_EQ(w2->icon->gameObject()->transform()->parent()->parent(), copy->transform());
  ASSERT_NE(w2->icon->sprite(), nullptr);
  EXPECT_EQ(w2->icon->sprite()->rect().width, 4);
  EXPECT_EQ(w2->names, wiring->names);
}

// Each field gets a different bad value: a path with no match, a number for a path, a string for a
// list and two numbers for a quaternion. Loading must still succeed and leave each member at its
// initial value, so one bad field does not cost the whole component.
TEST_F(FieldsTest, MissingTargetsAndWrongKindsLeaveDefaults) {
  const char* json = R"({"name": "w", "components": [{"type": "Wiring", "fields": {
      "icon": {"path": "nowhere", "component": "Image"}, "panel": 7, "weights": "x", "turn": [1, 2]}}]})";
  auto prefab = Prefab::FromJson("w", json);
  ASSERT_NE(prefab, nullptr);
  GameObject* go = prefab->Instantiate();
  auto* wiring = go->GetComponent<Wiring>();
  ASSERT_NE(wiring, nullptr);
  EXPECT_EQ(wiring->icon.get(), nullptr);
  EXPECT_EQ(wiring->panel.get(), nullptr);
  EXPECT_TRUE(wiring->weights.empty());
  EXPECT_EQ(wiring->turn, Quaternion::identity());
}

}  // namespace
