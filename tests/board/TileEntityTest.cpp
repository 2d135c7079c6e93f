// Tiles, dice and sound pieces over real model bundles and atlas bundles made with mjpack: the
// face offsets from tile numbers, the corner and ting marks from atlas sprites (also asked for
// from the created callback, and answered out of order), the light direction, collider sizes
// with and without a model record, effect sizes, sounds only once the model is in, and the
// dice rolling through their animator with clip events.
#include <gtest/gtest.h>
#include "support/Fixtures.h"

#include <any>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetMgr.h"
#include "board/ChessEntity.h"
#include "board/ChessMgr.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Renderer.h"
#include "support/PieceFixture.h"
#include "ui/UIAltasMgr.h"
#include "ui/UIServices.h"
#include "ui/UISupport.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// The red sprite sits in atlas_a and the other two in atlas_b, so a test can have one bundle
// loaded while the other is still on its way. "lai_snone" points at a real sprite, so a corner
// hidden under that name is hidden because of the name and not for want of a picture.
const char kAtlasTable[] = R"([
  {"id": "corner_red", "spriteName": "corner_red", "abName": "ui/atlas_a"},
  {"id": "corner_blue", "spriteName": "corner_blue", "abName": "ui/atlas_b"},
  {"id": "lai_snone", "spriteName": "corner_red", "abName": "ui/atlas_a"},
  {"id": "ting_mark", "spriteName": "ting_mark", "abName": "ui/atlas_b"}
])";

// Sprites from atlas bundles through the bundle queue, as the game's resource service does.
class BundleSprites : public KivUI::IUIResLoader {
 public:
  // Any other file name gets an empty string.
  std::string LoadFile(const std::string& file) override { return file == "altas.json" ? kAtlasTable : ""; }
  void LoadSprite(const std::string& name, const std::string& atlas, KivUI::SpriteCallback cb) override {
    // With the bundle already loaded, the callback runs before LoadSprite returns. Otherwise the
    // answer comes later through the queue, so two requests can be answered in the reverse of the
    // order they were made.
    if (auto asset = KivBundle::AssetLoader::GetAsset(atlas)) {
      cb(name, asset->LoadSprite(name));
      return;
    }
    KivBundle::AssetLoader::WWW(
        atlas,
        KivBundle::AssetComplete(KivBundle::CallbackOwner::Static(),
                                 [name, cb](const std::string&, std::shared_ptr<KivBundle::KivAsset> a) {
                                   // The asker may be gone by the time the bundle arrives, and is
                                   // then not called. A bundle that failed to load still gets an
                                   // answer, with a null sprite.
                                   if (!cb.gone()) cb(name, a ? a->LoadSprite(name) : nullptr);
                                 }),
        nullptr, nullptr, true, false, false);
  }
  void LoadSpriteByWWW(const std::string&, KivUI::SpriteCallback) override {}
  void ReleaseSprite(const engine::Sprite*) override {}
  void ReleaseSprite(const std::string&) override {}
  void RemoveCacheSprite(const std::string&, const std::string&) override {}
  void LoadModel(const std::string&, KivUI::ModelCallback, int32_t) override {}
  void UnLoadModel(const std::string&, const KivUI::ModelCallback&) override {}
  void ReleaseModel(GameObject*) override {}
};

// Records the dice's clip events.
class DiceEvents : public engine::Behaviour {
 public:
  std::vector<std::string> seen;
  void Awake() override {
    // The name must match the "function" of the events in kDiceController. The any_cast throws if
    // the message carries anything but an AnimationEvent.
    RegisterMessage("onDiceRoll", [this](const std::any& a) {
      seen.push_back(std::any_cast<engine::AnimationEvent>(a).stringParameter);
    });
  }
};
// Dice.prefab, written in the dice test, names this component by its type string.
ENGINE_COMPONENT(DiceEvents)

const char kDiceController[] = R"({
  "parameters": [{"name": "action", "type": "int"}],
  "defaultState": "idle",
  "states": [{"name": "idle", "loop": true},
             {"name": "roll", "length": 0.6, "events": [{"time": 0, "function": "onDiceRoll", "string": "start"},
                                                        {"time": 0.6, "function": "onDiceRoll", "string": "stop"}]}],
  "transitions": [{"from": "idle", "to": "roll", "conditions": [{"parameter": "action", "mode": "greater", "threshold": 0}]},
                  {"from": "roll", "to": "idle", "exitTime": 1.0}]})";

// Null means the model has no such child; a child that exists must carry a MeshRenderer. The
// pointer is borrowed from the renderer, so it must not be kept beyond the model's life.
engine::Material* FirstMaterial(GameObject* model, const std::string& child) {
  engine::Transform* t = model->transform()->Find(child);
  return t ? t->gameObject()->GetComponent<engine::MeshRenderer>()->material().get() : nullptr;
}

}  // namespace

class TileEntityTest : public piecetest::PieceFixture {
 protected:
  void SetUp() override {
    PieceFixture::SetUp();
    ChessEntity::RegisterKinds();
    const std::string face = std::string(MJ_FIXTURES) + "/assets/src/textures/face/face.png";
    // Every sprite is a copy of the same face picture, so the tests can tell marks apart by
    // texture pointer but not by content.
    for (const auto& [bundle, sprites] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"ui/atlas_a", {"corner_red"}}, {"ui/atlas_b", {"corner_blue", "ting_mark"}}}) {
      const std::string src = rootPath() + "/atlas/" + bundle;
      std::filesystem::create_directories(src);
      for (const auto& s : sprites) std::filesystem::copy_file(face, src + "/" + s + ".png");
      assettest::Pack(src, res_ + "/" + bundle);
    }
    // The file name has to be the one BundleSprites::LoadFile answers to, or the atlas table would
    // come back empty.
    KivUI::UISupport::initilize(nullptr, nullptr, "altas.json", std::make_shared<BundleSprites>());
  }
  void TearDown() override {
    KivUI::UIAltasMgr::Reset();
    KivUI::UISupport::Reset();
    // Kinds are kept in a static table, so the entries are cleared for the tests that follow.
    for (int t : {ChessData::kTypeDice, ChessData::kTypeAudio, 0}) ChessMgr::RegisterKind(t, nullptr);
    PieceFixture::TearDown();
  }
  // Registers the record and the object before SetData, then returns without waiting for the
  // model; callers run Settle before they touch Prefab() or its materials. The type defaults to 3,
  // a plain tile.
  template <class T = MahEntity>
  T* Spawn(int64_t id, int32_t skin, std::function<void(T*)> created = nullptr, int32_t type = 3) {
    ChessMgr::Chesss.AddData(id, Record(static_cast<int32_t>(id), type, skin));
    auto* piece = GameObject::Create(std::to_string(id))->AddComponent<T>();
    ChessMgr::Chesss.AddChessObject(id, piece);
    // The created argument may be empty, and calling an empty std::function throws, hence the test
    // inside.
    piece->SetData(id, [piece, created](int64_t) {
      if (created) created(piece);
    });
    return piece;
  }
};

TEST_F(TileEntityTest, TheQueueMakesTheKindOfEachType) {
  GameObject* go = GameObject::Create("k");
  // Kind returns a maker that puts the piece on the given object. Only the resulting class matters
  // here, so all four makers share one object.
  EXPECT_NE(dynamic_cast<MahDice*>(ChessMgr::Kind(ChessData::kTypeDice)(go)), nullptr);
  EXPECT_NE(dynamic_cast<AudioEntity*>(ChessMgr::Kind(ChessData::kTypeAudio)(go)), nullptr);
  EXPECT_NE(dynamic_cast<MahEntity*>(ChessMgr::Kind(3)(go)), nullptr);
  // Types 3 and 7 both come out as a plain tile.
  EXPECT_NE(dynamic_cast<MahEntity*>(ChessMgr::Kind(7)(go)), nullptr);
}

TEST_F(TileEntityTest, FacesShiftTheTextureOffsetByTileNumber) {
  MahEntity* tile = Spawn(101, 1);
  Settle();
  ASSERT_TRUE(tile->Initilized());
  engine::Material* face = FirstMaterial(tile->Prefab(), "mahjong");
  ASSERT_NE(face, nullptr);
  // The number is the two digits that end each seven-character name. The units digit sets x in
  // steps of 0.1113 counted from 1: 35 gives (5 - 1) * 0.1113 = 0.4452, and 60 gives (0 - 1) *
  // 0.1113 = -0.1113. The tens digit picks the row: 11 and 19 share y = -0.123, while 47 lies at
  // -0.373.
  struct Case {
    const char* name;
    float x, y;
  } cases[] = {{"card_11", 0.0f, -0.123f},
               {"tileX35", 0.4452f, 0.002f},
               {"mj_0047", 0.6678f, -0.373f},
               {"mj_0019", 0.8904f, -0.123f},
               {"mj_0060", -0.1113f, -0.623f}};
  for (const auto& c : cases) {
    tile->ChangeCardImage(c.name);
    EXPECT_NEAR(face->GetTextureOffset("_MainTex").x, c.x, 1e-5f) << c.name;
    EXPECT_NEAR(face->GetTextureOffset("_MainTex").y, c.y, 1e-5f) << c.name;
    // The normal map has to move with the picture, or the relief of another tile would show under
    // it.
    EXPECT_EQ(face->GetTextureOffset("_NormalMap"), face->GetTextureOffset("_MainTex")) << c.name;
  }
  // Zero, letters, a name that is too short and an empty name all leave the face alone. The
  // expected -0.623 is left over from mj_0060, the last of the cases above, so their order
  // matters.
  for (const char* unchanged : {"card_00", "card_ab", "short", ""}) {
    tile->ChangeCardImage(unchanged);
    EXPECT_NEAR(face->GetTextureOffset("_MainTex").y, -0.623f, 1e-5f) << unchanged;
  }
}

TEST_F(TileEntityTest, CornerAndTingMarksComeFromAtlasSprites) {
  MahEntity* tile = Spawn(102, 1);
  Settle();
  // Taken while the model is in place, because the check after Dispose still needs the object.
  GameObject* corner = tile->cornerTransform()->gameObject();
  EXPECT_FALSE(corner->activeSelf()) << "no corner mark at first";
  tile->ChangeCardCorner("corner_red");
  // atlas_a has not been loaded yet, so the sprite arrives only through the queue.
  Settle();
  EXPECT_TRUE(corner->activeSelf());
  ASSERT_NE(FirstMaterial(tile->Prefab(), "SanJiao_Lai")->mainTexture(), nullptr);
  tile->ChangeCardCorner("lai_snone");
  // No Settle comes before this check: hiding must not wait for an atlas.
  EXPECT_FALSE(corner->activeSelf()) << "hidden at once";
  tile->ChangeCardCorner("");
  // An empty name is stored as "common_snone", and the texture is cleared as well as the mark
  // hidden.
  EXPECT_EQ(tile->corner(), "common_snone");
  EXPECT_EQ(FirstMaterial(tile->Prefab(), "SanJiao_Lai")->mainTexture(), nullptr);

  tile->ChangeTingCorner("ting_mark");
  Settle();
  EXPECT_NE(FirstMaterial(tile->Prefab(), "mahjong")->GetTexture("_TingTex"), nullptr);
  tile->ChangeTingCorner("");
  EXPECT_EQ(FirstMaterial(tile->Prefab(), "mahjong")->GetTexture("_TingTex"), nullptr);

  // The corner is hidden at this point, so Dispose itself has to show it again; otherwise the next
  // tile to take the model from the pool would start without it.
  tile->Dispose();
  EXPECT_TRUE(corner->activeSelf()) << "the pooled model goes back with its corner shown";
}

TEST_F(TileEntityTest, MarksAskedForInTheCreatedCallbackHold) {
  MahEntity* warm = Spawn(103, 1);  // loads both atlases, so the next answers come at once
  Settle();
  // One mark comes from each atlas, so both bundles are loaded after the next Settle.
  warm->ChangeCardCorner("corner_blue");
  warm->ChangeTingCorner("corner_red");
  Settle();
  // The std::function is spelled out because T is deduced from it; a bare lambda would not match
  // the parameter and the call would not compile.
  MahEntity* tile = Spawn(104, 1, std::function<void(MahEntity*)>([](MahEntity* t) {
                            t->ChangeCardCorner("corner_blue");
                            t->ChangeTingCorner("ting_mark");
                          }));
  Settle();
  ASSERT_TRUE(tile->Initilized());
  // Both marks were answered inside the created callback, so these checks fail if a later step of
  // the spawn puts the tile back to its unmarked state.
  EXPECT_TRUE(tile->cornerTransform()->gameObject()->activeSelf());
  EXPECT_NE(FirstMaterial(tile->Prefab(), "SanJiao_Lai")->mainTexture(), nullptr);
  EXPECT_NE(FirstMaterial(tile->Prefab(), "mahjong")->GetTexture("_TingTex"), nullptr);
}

TEST_F(TileEntityTest, OnlyTheLatestCornerRequestIsApplied) {
  MahEntity* tile = Spawn(105, 1);
  Settle();
  // ting_mark and corner_blue share atlas_b, so this request is what lets the blue corner be
  // answered at once further down.
  tile->ChangeTingCorner("ting_mark");  // atlas b cached from here on
  Settle();
  tile->ChangeCardCorner("corner_red");   // atlas a: still loading
  tile->ChangeCardCorner("corner_blue");  // answered at once
  // Kept as a pointer because red and blue have the same pixels; only identity shows which sprite
  // was applied.
  auto* blue = FirstMaterial(tile->Prefab(), "SanJiao_Lai")->mainTexture();
  ASSERT_NE(blue, nullptr);
  // The red answer arrives during this Settle, after blue has been applied, and must not replace
  // it.
  Settle();
  EXPECT_EQ(FirstMaterial(tile->Prefab(), "SanJiao_Lai")->mainTexture(), blue) << "the late red answer is dropped";
  EXPECT_EQ(tile->corner(), "corner_blue");
}

TEST_F(TileEntityTest, LightDirectionOnEveryRendererOfTheSnapshot) {
  MahEntity* tile = Spawn(106, 1);
  Settle();
  tile->initLightDir();  // no main camera: nothing
  EXPECT_EQ(FirstMaterial(tile->Prefab(), "mahjong")->GetVector("lightDir"), engine::Vector4(0, 0, 0, 0));
  GameObject* cam = GameObject::Create("MainCamera");
  // The tag makes this object the main camera; until now initLightDir found none and left the
  // vector at zero.
  cam->tag("MainCamera");
  cam->transform()->eulerAngles(Vector3(30, 45, 0));
  tile->initLightDir();
  // The light runs along the camera's view tipped 10 degrees further about its right axis, then
  // negated to point back at the source. With the camera pitched 30 degrees the view dips 40, so
  // want.y is sin 40, about 0.643.
  const Vector3 v = engine::Quaternion::AngleAxis(10, cam->transform()->right()) * cam->transform()->forward();
  const Vector3 want = -v.normalized();
  for (const char* part : {"mahjong", "SanJiao_Lai"}) {
    const engine::Vector4 got = FirstMaterial(tile->Prefab(), part)->GetVector("lightDir");
    EXPECT_NEAR(got.x, want.x, 1e-5f) << part;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << part;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << part;
    EXPECT_EQ(got.w, 0.0f);
  }
  EXPECT_GT(want.y, 0.0f) << "light from above the camera's view";
}

TEST_F(TileEntityTest, CollidersAndEffectSizesFromTheModelRecord) {
  MahEntity* tile = Spawn(107, 1);
  Settle();
  ASSERT_NE(tile->CC(), nullptr);
  EXPECT_EQ(tile->CC()->gameObject(), tile->Prefab()) << "on the model object";
  EXPECT_EQ(tile->CC()->transform()->parent(), tile->transform());
  EXPECT_EQ(tile->CC()->size(), Vector3(1, 2, 0.5f));
  EXPECT_FLOAT_EQ(tile->BillBoardHight(), 2.0f);
  // The model record's own zero is passed on as it is; the bare piece below has no such record and
  // gets 1 instead.
  EXPECT_FLOAT_EQ(tile->EffectScale(), 0.0f);
  EXPECT_FLOAT_EQ(tile->SelectedScale(), tile->EffectScale()) << "select scale 0 falls back";

  // A record without a model record: the capsule, and a collider of the default size.
  ChessMgr::Chesss.AddData(108, std::make_shared<ChessData>());
  auto* bare = GameObject::Create("108")->AddComponent<MahEntity>();
  ChessMgr::Chesss.AddChessObject(108, bare);
  bool created = false;
  // The callback must run before SetData returns, since no Settle follows. That also makes it fine
  // to capture the local by reference.
  bare->SetData(108, [&](int64_t) { created = true; });
  EXPECT_TRUE(created) << "the rest of the spawn ran";
  ASSERT_NE(bare->CC(), nullptr);
  EXPECT_EQ(bare->CC()->size(), ChessEntity::kDefaultBox);
  EXPECT_FLOAT_EQ(bare->EffectScale(), 1.0f);
  EXPECT_FLOAT_EQ(bare->SelectedScale(), 1.0f);
  EXPECT_FLOAT_EQ(bare->BillBoardHight(), 1.0f);
  // The capsule has no tile face to shift, so the call has to pass without effect.
  EXPECT_NO_THROW(bare->ChangeCardImage("card_11"));
}

TEST_F(TileEntityTest, SoundsWaitForTheModel) {
  // T is named outright, so nullptr converts to an empty callback and nothing has to be deduced.
  AudioEntity* sound = Spawn<AudioEntity>(109, 1, nullptr, ChessData::kTypeAudio);
  sound->PlayAudio("ding", 1.0f);  // before the model: nothing
  // An early PlayAudio must not create the widget either; it is there only once the model is in.
  EXPECT_EQ(sound->gameObject()->GetComponent<AudioWidget>(), nullptr);
  Settle();
  ASSERT_NE(sound->audioWidget(), nullptr);
  EXPECT_EQ(sound->audioWidget()->gameObject(), sound->gameObject());
  EXPECT_NO_THROW(sound->StopAudio());
}

TEST_F(TileEntityTest, DiceRollThroughTheirAnimatorWithClipEvents) {
  // The fixture's own model has no Animator, which makes this the dice that cannot roll.
  MahDice* still = Spawn<MahDice>(110, 1, nullptr, ChessData::kTypeDice);
  Settle();
  const Vector3 before = still->Prefab()->transform()->position();
  still->PlayAnimation(3);  // a model without an animator: nothing moves
  StepFrames(5);
  EXPECT_EQ(still->Prefab()->transform()->position(), before);

  const std::string src = rootPath() + "/dicesrc";
  WriteFile(src, "dice.controller", kDiceController);
  WriteFile(src, "Dice.prefab", R"({"name":"Dice","components":[
      {"type":"Animator","fields":{"controller":"dice.controller"}},{"type":"DiceEvents"}]})");
  WriteFile(src, "__bundle__.json", R"({"main":"Dice"})");
  assettest::Pack(src, rootPath() + "/dice");
  auto bundle = engine::AssetBundle::LoadFromFile(rootPath() + "/dice");
  ASSERT_TRUE(bundle);
  GameObject* model = bundle->LoadAsset<engine::Prefab>("Dice")->Instantiate();
  ChessMgr::Chesss.AddData(111, Record(111, ChessData::kTypeDice, 1));
  auto* dice = GameObject::Create("111")->AddComponent<MahDice>();
  ChessMgr::Chesss.AddChessObject(111, dice);
  // Hands the model over directly in place of SetData and the load queue, so the dice gets the
  // model with the animator built above.
  dice->onModelSpawned(model);
  ASSERT_NE(dice->animator(), nullptr);
  dice->PlayAnimation(4);
  // PlayAnimation only writes the "action" parameter. The controller leaves idle when it is
  // greater than 0, which takes effect on the next frame.
  EXPECT_EQ(dice->animator()->GetInteger("action"), 4);
  StepFrames(1);
  EXPECT_TRUE(dice->animator()->GetCurrentAnimatorStateInfo(0).IsName("roll"));
  // Back to 0 while the roll is still playing: roll returns to idle at the end of its clip, and an
  // action still at 4 would start a second roll and add another "start".
  dice->PlayAnimation(0);
  // Longer than the 0.6 second clip, so the stop event at its very end is passed too.
  AdvanceSeconds(0.7);
  EXPECT_EQ(model->GetComponent<DiceEvents>()->seen, (std::vector<std::string>{"start", "stop"}));
  EXPECT_TRUE(dice->animator()->GetCurrentAnimatorStateInfo(0).IsName("idle"));
}
