// The scripts' tween facade on the virtual clock: pieces by id, transforms, UI elements,
// floating texts, model colours and the control operations; each callback once with its
// parameter.
#include "board/DOTweenLua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/ChessBase.h"
#include "board/ChessMgr.h"
#include "core/LuaDataCache.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"

namespace {

using engine::Color;
using engine::ExpectNear;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// A piece whose model is a child object made by the test.
class TweenChess : public ChessBase {
 public:
  // These pieces have no record. The tests need only their transform and, where there is one,
  // their model.
  std::shared_ptr<ChessData> Data() override { return nullptr; }
  // Destroys the piece object, and with it the model that Piece() parents under it.
  void Dispose() override { Object::Destroy(gameObject()); }
  GameObject* Prefab() override { return model.get(); }
  // Filled by Piece() only when a model is wanted. Left empty, it makes Prefab() return null,
  // which is how the tests get a piece without a model.
  engine::Handle<GameObject> model;
};

// Records every callback call with the integer parameter it came with.
struct Calls {
  std::vector<int64_t> params;
  // The returned function holds a pointer to this object, so a Calls must stay where it is and
  // outlive each tween that may still call it. The parameter arrives as a number and is cut to an
  // integer.
  DOTweenLua::ParamCallback Fn() {
    return [this](const lua::Any& p) { params.push_back(static_cast<int64_t>(p.number())); };
  }
};

class DOTweenLuaTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The tweens are kept in static state, so the ActiveCount checks need an empty start.
    tween::Tweens::Clear();
  }
  void TearDown() override {
    // Tweens go first, so none is left to run on pieces and objects that the following steps
    // remove.
    tween::Tweens::Clear();
    ChessMgr::Chesss.RemoveAll();
    ChessMgr::Chesss.Clear();
    LuaDataCache::Instance().ClearAllDic();
    PlayerFixture::TearDown();
  }
  // Registers the piece directly under its id, without the creation queue, so the facade can find
  // it at once and no frame has to run.
  TweenChess* Piece(int64_t id, bool withModel = true) {
    auto* go = GameObject::Create("piece" + std::to_string(id));
    auto* c = go->AddComponent<TweenChess>();
    if (withModel) {
      GameObject* model = GameObject::Create("model");
      // The model is a child with a transform of its own. Tweens on the piece and tweens on the
      // model therefore have different targets, which the KillChess test depends on.
      model->transform()->SetParent(go->transform(), false);
      c->model = model;
    }
    ChessMgr::Chesss.AddChessObject(id, c);
    return c;
  }
  static Transform* Node(const std::string& name, Transform* parent = nullptr) {
    auto* t = GameObject::Create(name)->transform();
    if (parent != nullptr) t->SetParent(parent, false);
    return t;
  }
  static engine::ui::Text* Label(const std::string& name, Transform* parent = nullptr) {
    auto* go = GameObject::Create(name);
    auto* label = go->AddComponent<engine::ui::Text>();
    if (parent != nullptr) go->transform()->SetParent(parent, false);
    return label;
  }
};

// Each call gets its own number from 1 to 17, so a missing, doubled or swapped callback shows up
// in the list. The tweens end at different times, hence the sort before comparing.
TEST_F(DOTweenLuaTest, EveryCallbackRunsOnceWithItsParameter) {
  Calls calls;
  TweenChess* piece = Piece(7);
  Transform* t = Node("t");
  auto* rect = GameObject::Create("rect")->AddComponent<engine::RectTransform>();
  auto* image = GameObject::Create("image")->AddComponent<engine::ui::Image>();
  auto* label = Label("label");
  auto* element = GameObject::Create("element")->AddComponent<engine::ui::LayoutElement>();
  auto* grid = GameObject::Create("grid")->AddComponent<engine::ui::GridLayoutGroup>();
  std::vector<DOTweenLua::Tweener> started = {
      DOTweenLua::moveChessLocalToHasHand(7, Vector3(1, 0, 0), 0.5f, false, calls.Fn(), lua::Any(1)),
      DOTweenLua::MoveToHasHand(t, Vector3(1, 1, 0), 0.5f, 1, false, calls.Fn(), lua::Any(2)),
      DOTweenLua::localRectMoveToCallBack(rect, Vector3(5, 0, 0), 0.5f, 1, false, calls.Fn(), lua::Any(3)),
      DOTweenLua::localMoveToParamNoDelay(Node("a"), Vector3(0, 1, 0), 0.5f, 1, false, calls.Fn(), lua::Any(4)),
      DOTweenLua::localMoveToParamX(Node("b"), 3.0f, 0.5f, 1, false, calls.Fn(), lua::Any(5)),
      DOTweenLua::localMoveToLoopParam(Node("c"), Vector3(1, 1, 1), 0.25f, 1, 2, 1, calls.Fn(), lua::Any(6)),
      DOTweenLua::scaleTo(Node("d"), Vector3(2, 2, 2), 0.5f, 1, 0.0f, calls.Fn(), lua::Any(7)),
      DOTweenLua::doShakePosition(Node("e"), 0.5f, Vector3(1, 1, 1), 10, 0, false, true, 1, calls.Fn(), lua::Any(8)),
      DOTweenLua::rotateWidget(Node("f"), Vector3(0, 0, 90), 0.5f, 0, 1, calls.Fn(), lua::Any(9)),
      DOTweenLua::loopRotateWidget(Node("g"), Vector3(0, 0, 90), 0.25f, 0, 1, 2, 0, calls.Fn(), lua::Any(10)),
      DOTweenLua::imageDOFillAmount(image->transform(), 0.5f, 0.5f, 1, calls.Fn(), lua::Any(11)),
      DOTweenLua::DoTextColor(label->transform(), Color(1, 0, 0, 1), 0.5f, 1, calls.Fn(), lua::Any(12)),
      DOTweenLua::textDOText(label->transform(), "hello", 0.5f, 1, calls.Fn(), lua::Any(13)),
      DOTweenLua::layoutDOMinSize(element->transform(), Vector2(10, 10), 0.5f, 1, calls.Fn(), lua::Any(14)),
      DOTweenLua::localMoveToParamD(Node("h"), Vector3(1, 0, 0), 0.25f, 1, 0.25f, calls.Fn(), lua::Any(15)),
      DOTweenLua::localMoveToParam(Node("i"), Vector3(1, 0, 0), 0.25f, 1, false, calls.Fn(), lua::Any(16)),
  };
  // Returns no handle to collect, so it stands outside the list and is checked through its
  // callback and the final cell size.
  DOTweenLua::GridLayoutGroupDOFade(grid, Vector2(50, 50), 0.5f, 1, calls.Fn(), lua::Any(17));
  for (size_t i = 0; i < started.size(); ++i) EXPECT_TRUE(started[i]) << i;
  // The longest duration passed above is 0.5 s. A full second leaves room for the delays that some
  // calls add.
  AdvanceSeconds(1.0);
  std::sort(calls.params.begin(), calls.params.end());
  std::vector<int64_t> expected;
  for (int64_t i = 1; i <= 17; ++i) expected.push_back(i);
  EXPECT_EQ(calls.params, expected);
  // Another second with no new entries shows that finished tweens do not report again.
  AdvanceSeconds(1.0);
  EXPECT_EQ(calls.params.size(), expected.size());
  ExpectNear(piece->transform()->localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(label->text(), "hello");
  EXPECT_EQ(grid->cellSize(), Vector2(50, 50));
}

// Covers an unknown piece id, a piece without a model, a null transform and an object that lacks
// the needed component. Each must give an empty handle, and the control calls must accept an empty
// handle. No callback runs here, whereas a fade with nothing to fade calls back at once.
TEST_F(DOTweenLuaTest, NothingToAnimateStartsNothing) {
  Calls calls;
  Transform* plain = Node("plain");
  EXPECT_FALSE(DOTweenLua::moveChessTo(99, Vector3(), 1.0f));
  EXPECT_FALSE(DOTweenLua::moveChessLocalToHasHand(99, Vector3(), 1.0f, false, calls.Fn(), lua::Any(1)));
  Piece(5, false);
  EXPECT_FALSE(DOTweenLua::rotateChessTo(5, Vector3(0, 90, 0), 1.0f, 0));  // no model
  EXPECT_FALSE(DOTweenLua::moveTo(nullptr, Vector3(), 1.0f, false));
  EXPECT_FALSE(DOTweenLua::localRectMoveTo(plain, Vector3(), 1.0f, 1));  // not a UI rectangle
  EXPECT_FALSE(DOTweenLua::colorToLoop(plain, 0.5f, 1.0f, 1, -1, 1));
  EXPECT_FALSE(DOTweenLua::imageDOFillAmount(plain, 1.0f, 1.0f, 1));
  EXPECT_FALSE(DOTweenLua::DoTextColor(plain, Color(), 1.0f, 1));
  EXPECT_FALSE(DOTweenLua::layoutDOMinSize(plain, Vector2(), 1.0f, 1));
  EXPECT_FALSE(DOTweenLua::IsPlaying(nullptr));
  DOTweenLua::Kill(nullptr, true);
  DOTweenLua::Complete(nullptr);
  DOTweenLua::ChangeEndValue(nullptr, tween::TweenValue(1.0f));
  DOTweenLua::KillChess(99);
  // scaleRoleTo and DOSpiral give no handle to test, so the ActiveCount check below is what shows
  // that they started nothing.
  DOTweenLua::scaleRoleTo(5, 2.0f, 1.0f);  // no model: nothing
  DOTweenLua::DOSpiral(plain, 1.0f, Vector3(1, 1, 1), 0, 1.0f, 10.0f, 0.0f, false);
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
  EXPECT_TRUE(calls.params.empty());
}

// With 2 graphics the list is padded to 4 slots, the last two empty; with 6 it simply has 6. A
// caller can thus read the first four slots without checking the size, but must check each handle.
TEST_F(DOTweenLuaTest, FadeListHasAtLeastFourSlotsAndCallsBackOnceAtTheLastFade) {
  struct Case {
    int graphics;
    size_t slots;
  };
  for (Case c : {Case{2, 4}, Case{6, 6}}) {
    SCOPED_TRACE(c.graphics);
    Transform* root = Node("root");
    std::vector<engine::ui::Text*> labels;
    for (int i = 0; i < c.graphics; ++i) labels.push_back(Label("l" + std::to_string(i), root));
    labels.back()->gameObject()->SetActive(false);  // inactive graphics fade too
    // Declared inside the loop so that the second case starts with an empty list.
    Calls calls;
    auto list = DOTweenLua::transDOFadeLst(root, 0.0f, 0.5f, 0.0f, calls.Fn(), lua::Any(42));
    ASSERT_EQ(list.size(), c.slots);
    // Handles fill the list from the front and the empty ones follow: with 2 labels, slots 0 and 1
    // are set and slots 2 and 3 are not.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(static_cast<bool>(list[i]), i < labels.size()) << i;
    AdvanceSeconds(0.25);
    EXPECT_TRUE(calls.params.empty());
    AdvanceSeconds(0.5);
    EXPECT_EQ(calls.params, std::vector<int64_t>{42});
    for (auto* l : labels) EXPECT_FLOAT_EQ(l->color().a, 0.0f);
    // Removed at once rather than at the end of the frame, so nothing of this case is left when
    // the next one starts.
    engine::Object::DestroyImmediate(root->gameObject());
  }
}

// With no graphic there is no last fade to wait for, so the callback has to run inside the call,
// or a script waiting for it would never go on. The padded list still comes back, with 4 empty
// handles, and a null root is answered in the same way.
TEST_F(DOTweenLuaTest, FadesOfNothingCallBackAtOnce) {
  Calls calls;
  auto list = DOTweenLua::transDOFadeLst(Node("empty"), 0.0f, 0.5f, 0.0f, calls.Fn(), lua::Any(3));
  EXPECT_EQ(list.size(), 4u);
  for (const auto& tw : list) EXPECT_FALSE(tw);
  EXPECT_EQ(calls.params, std::vector<int64_t>{3});
  EXPECT_FALSE(DOTweenLua::transDOFade(nullptr, 0.0f, 0.5f, 0.0f, calls.Fn(), lua::Any(4)));
  EXPECT_EQ(calls.params, (std::vector<int64_t>{3, 4}));
}

// With a delay of 1 s both labels are still opaque at 0.9 s. At 1.25 s both are about halfway
// through the 0.5 s fade; fades run one after the other would leave b at full alpha there. The
// returned handle belongs to b, the last label, so completing it takes b to 0.
TEST_F(DOTweenLuaTest, DelayedFadesStartTogetherAndTheLastIsAnswered) {
  Transform* root = Node("root");
  auto* a = Label("a", root);
  auto* b = Label("b", root);
  auto last = DOTweenLua::transDOFade(root, 0.0f, 0.5f, 1.0f);
  ASSERT_TRUE(last);
  // A fade that is still in its delay already counts as tweening.
  EXPECT_TRUE(tween::Tweens::IsTweening(b));
  AdvanceSeconds(0.9);
  EXPECT_FLOAT_EQ(a->color().a, 1.0f);
  EXPECT_FLOAT_EQ(b->color().a, 1.0f);
  AdvanceSeconds(0.35);
  EXPECT_LT(a->color().a, 1.0f);
  EXPECT_LT(b->color().a, 1.0f);
  last->Complete();
  EXPECT_FLOAT_EQ(b->color().a, 0.0f);
}

TEST_F(DOTweenLuaTest, LocalMoveDelays) {
  Transform* delayed = Node("delayed");
  Transform* now = Node("now");
  Transform* zero = Node("zero");
  DOTweenLua::localMoveToParam(delayed, Vector3(10, 0, 0), 1.0f, 1);
  DOTweenLua::localMoveToParamNoDelay(now, Vector3(10, 0, 0), 1.0f, 1);
  DOTweenLua::localMoveToParamD(zero, Vector3(10, 0, 0), 1.0f, 1, 0.0f);
  AdvanceSeconds(0.15);
  EXPECT_FLOAT_EQ(delayed->localPosition().x, 0.0f);
  EXPECT_GT(now->localPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(zero->localPosition().x, now->localPosition().x);
  AdvanceSeconds(0.15);
  EXPECT_GT(delayed->localPosition().x, 0.0f);
}

// KillChess ends the tweens on the piece's own transform, here the move and the path. The rotation
// runs on the model's transform, so it survives and still reaches 90 degrees. Code that wants a
// piece completely still has to stop the model's tweens separately.
TEST_F(DOTweenLuaTest, KillChessLeavesTheModelsRotationRunning) {
  TweenChess* piece = Piece(3);
  auto move = DOTweenLua::moveChessTo(3, Vector3(5, 0, 0), 1.0f);
  auto path = DOTweenLua::moveChessLocalPathTo(3, {Vector3(0, 0, 1), Vector3(1, 0, 1)}, 1.0f);
  auto rotate = DOTweenLua::rotateChessTo(3, Vector3(0, 90, 0), 1.0f, 0);
  DOTweenLua::scaleRoleTo(3, 2.0f, 1.0f);
  EXPECT_TRUE(tween::Tweens::IsTweening(piece->transform()));
  AdvanceSeconds(0.2);
  DOTweenLua::KillChess(3);
  EXPECT_FALSE(move->IsActive());
  EXPECT_FALSE(path->IsActive());
  EXPECT_FALSE(tween::Tweens::IsTweening(piece->transform()));
  EXPECT_FALSE(DOTweenLua::IsPlaying(move));
  EXPECT_TRUE(DOTweenLua::IsPlaying(rotate));
  // The rotation has already run for 0.2 s, so one more second takes it past its end.
  AdvanceSeconds(1.0);
  engine::ExpectSameRotation(piece->model->transform()->localRotation(), engine::Quaternion::Euler(0, 90, 0));
}

TEST_F(DOTweenLuaTest, ScaleToSpStartsAtHalfSizeAndLoopVariantPulses) {
  Transform* t = Node("sp");
  // An unusual scale, to show that the old one is discarded. scaleToSp sets 0.5 inside the call,
  // which is half of neither this 3 nor the target 2.
  t->localScale(Vector3(3, 3, 3));
  auto tw = DOTweenLua::scaleToSp(t, 2.0f, 1, 1.0f);
  ExpectNear(t->localScale(), Vector3(0.5f, 0.5f, 0.5f));
  AdvanceSeconds(1.1);
  ExpectNear(t->localScale(), Vector3(2, 2, 2));
  EXPECT_FALSE(tw->IsActive());
  // The pulse starts from 1 instead of 0.5, also set inside the call, and repeats without end (-1)
  // until it is killed.
  auto loop = DOTweenLua::scaleToSpLoop(t, 1.5f, 1, 0.5f);
  ExpectNear(t->localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(loop->Loops(), -1);
  EXPECT_EQ(loop->loopType(), tween::LoopType::Yoyo);
  // The first half second goes up to 1.5 and the second comes back to 1. The check allows 0.05
  // because the extra frame puts the sample slightly past the turning point.
  AdvanceSeconds(0.5 + 1.0 / 60.0);
  AdvanceSeconds(0.5);
  EXPECT_NEAR(t->localScale().x, 1.0f, 0.05f);
}

TEST_F(DOTweenLuaTest, MoveToTransformMovesTheWorldPosition) {
  Transform* parent = Node("parent");
  // The offset parent tells world from local movement: a local move to (0, 4, 0) would end at
  // world (10, 4, 0).
  parent->position(Vector3(10, 0, 0));
  Transform* t = Node("child", parent);
  DOTweenLua::MoveToTransform(t, Vector3(0, 4, 0), 0.5f, 1);
  AdvanceSeconds(0.6);
  ExpectNear(t->position(), Vector3(0, 4, 0));
  ExpectNear(t->localScale(), Vector3(1, 1, 1));
  // Its sibling moves and scales at once, both in-back, and calls back at the end.
  int done = 0;
  DOTweenLua::ScaleToTransform(t, Vector3(1, 1, 1), Vector3(2, 2, 2), 0.5f, [&] { ++done; });
  AdvanceSeconds(0.6);
  ExpectNear(t->position(), Vector3(1, 1, 1));
  ExpectNear(t->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(done, 1);
}

// The text moves for 1 s, doubles in size over 0.5 s and shrinks back over 1.5 s. It then waits
// until the given 7 s are over, and only after that flies off and fades. The steps below add up to
// about 6.9 s before the flight and about 9.1 s at the end, so the callback comes roughly 2 s
// later than the duration passed in.
TEST_F(DOTweenLuaTest, NormalFloatAniPhases) {
  Transform* t = Node("float");
  auto* label = Label("text", t);
  // Starts nearly transparent so that the reset to full alpha inside the call can be seen.
  label->color(Color(1, 1, 1, 0.2f));
  int done = 0;
  DOTweenLua::NormalFloatAni(t, Vector3(0, 10, 0), 7.0f, [&] { ++done; });
  EXPECT_FLOAT_EQ(label->color().a, 1.0f);
  AdvanceSeconds(1.0 + 1.0 / 60.0);  // moved
  ExpectNear(t->localPosition(), Vector3(0, 10, 0));
  AdvanceSeconds(0.5);  // grown
  EXPECT_NEAR(t->localScale().x, 2.0f, 0.05f);
  AdvanceSeconds(1.5);  // shrunk
  EXPECT_NEAR(t->localScale().x, 1.0f, 0.02f);
  AdvanceSeconds(3.9);  // waiting
  ExpectNear(t->localPosition(), Vector3(0, 10, 0));
  EXPECT_FLOAT_EQ(label->color().a, 1.0f);
  EXPECT_EQ(done, 0);
  AdvanceSeconds(2.2);  // flown 200 units on, faded out
  // The flight ends at 200 and not 210: the 10 units of the first move are not added on top.
  ExpectNear(t->localPosition(), Vector3(0, 200, 0));
  EXPECT_FLOAT_EQ(label->color().a, 0.0f);
  EXPECT_EQ(done, 1);
}

TEST_F(DOTweenLuaTest, NormalFloatAniWithoutAnOffsetStaysWhereItIs) {
  Transform* t = Node("still");
  t->localPosition(Vector3(3, 4, 0));
  auto* label = Label("text", t);
  int done = 0;
  // The whole sequence must be over within 1 s here, so its phases cannot have the fixed lengths
  // seen with a duration of 7.
  DOTweenLua::NormalFloatAni(t, Vector3(0, 0, 0), 0.7f, [&] { ++done; });
  AdvanceSeconds(1.0);
  EXPECT_EQ(done, 1);
  // No direction to fly off in: the text ends where it was, faded, never at a position of NaNs.
  ExpectNear(t->localPosition(), Vector3(3, 4, 0));
  EXPECT_NEAR(label->color().a, 0.0f, 1e-5f);
}

// The label is what these animations fade. Without one they start no tween at all, but still call
// back so that the caller is not left waiting.
TEST_F(DOTweenLuaTest, FloatTextsWithoutALabelCallBackAtOnce) {
  int done = 0;
  DOTweenLua::EXPFloatAni(Node("a"), Vector3(0, 1, 0), 1.0f, [&] { ++done; });
  DOTweenLua::NormalFloatAni(Node("b"), Vector3(0, 1, 0), 1.0f, [&] { ++done; });
  DOTweenLua::CritFloatAni(Node("c"), Vector3(0, 1, 0), 2.0f, 1.0f, [&] { ++done; });
  EXPECT_EQ(done, 3);
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
}

// Here the duration covers the whole sequence, fade included. The text has risen and grown after 1
// s, is still opaque at about 2.9 s, and is gone with its callback made by about 5.1 s for a
// duration of 5. NormalFloatAni starts its fade only after its duration.
TEST_F(DOTweenLuaTest, CritFloatAniGrowsWaitsAndFades) {
  Transform* t = Node("crit");
  auto* label = Label("text", t);
  int done = 0;
  DOTweenLua::CritFloatAni(t, Vector3(0, 5, 0), 3.0f, 5.0f, [&] { ++done; });
  AdvanceSeconds(1.0 + 1.0 / 60.0);
  ExpectNear(t->localPosition(), Vector3(0, 5, 0));
  ExpectNear(t->localScale(), Vector3(3, 3, 3));
  AdvanceSeconds(1.9);
  EXPECT_FLOAT_EQ(label->color().a, 1.0f);
  AdvanceSeconds(2.2);
  EXPECT_FLOAT_EQ(label->color().a, 0.0f);
  EXPECT_EQ(done, 1);
  // The rising text starts invisible and its callback ends the sequence after `duration`.
  DOTweenLua::EXPFloatAni(t, Vector3(0, 5, 0), 1.0f, [&] { ++done; });
  EXPECT_FLOAT_EQ(label->color().a, 0.0f);
  AdvanceSeconds(1.1);
  // The offset is added to the current position: the crit text ended at y = 5, and 5 more gives
  // 10.
  ExpectNear(t->localPosition(), Vector3(0, 10, 0));
  EXPECT_EQ(done, 2);
}

// Even with a duration of 0 nothing changes inside the call. The grid keeps its 100 by 100 cells,
// and the new size and the callback both come with the next update, so a caller must not read the
// size back straight away.
TEST_F(DOTweenLuaTest, GridCellSizeWithNoDurationLandsOnTheNextUpdate) {
  auto* grid = GameObject::Create("grid")->AddComponent<engine::ui::GridLayoutGroup>();
  Calls calls;
  DOTweenLua::GridLayoutGroupDOFade(grid, Vector2(64, 32), 0.0f, 1, calls.Fn(), lua::Any(9));
  EXPECT_EQ(grid->cellSize(), Vector2(100, 100));
  StepFrames(1);
  EXPECT_EQ(grid->cellSize(), Vector2(64, 32));
  EXPECT_EQ(calls.params, std::vector<int64_t>{9});
}

TEST_F(DOTweenLuaTest, ControlByHandle) {
  Transform* t = Node("t");
  auto tw = DOTweenLua::localMoveTo(t, Vector3(10, 0, 0), 1.0f, 1);
  // Paused before its first update, so the half second that follows must not count towards the
  // move.
  DOTweenLua::ToPause(tw);
  AdvanceSeconds(0.5);
  EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
  EXPECT_FALSE(DOTweenLua::IsPlaying(tw));
  DOTweenLua::ToPlay(tw);
  DOTweenLua::SetDelay(tw, 0.25f);
  AdvanceSeconds(0.5);
  // Of the 0.5 s since ToPlay, 0.25 s went into the delay. The remaining 0.25 s of a 1 s move over
  // 10 units gives 2.5. One frame is worth about 0.17 units, which the tolerance covers.
  EXPECT_NEAR(t->localPosition().x, 2.5f, 0.2f);
  // A new end value keeps the duration.
  DOTweenLua::ChangeEndValue(tw, tween::TweenValue(Vector3(20, 0, 0)));
  EXPECT_FLOAT_EQ(tw->Duration(), 1.0f);
  // Jumps to the changed end value, 20, and not to the 10 that the tween was created with.
  DOTweenLua::Complete(tw);
  EXPECT_FLOAT_EQ(t->localPosition().x, 20.0f);
  EXPECT_FALSE(DOTweenLua::IsPlaying(tw));
  auto other = DOTweenLua::localMoveTo(t, Vector3(0, 0, 0), 1.0f, 1);
  // Passing true finishes the tween before killing it, so x lands on 0. A plain kill would have
  // left it at 20, as no frame has run since the move was started.
  DOTweenLua::KillTrans(t, true);
  EXPECT_FLOAT_EQ(t->localPosition().x, 0.0f);
  EXPECT_FALSE(other->IsActive());
  DOTweenLua::localMoveTo(t, Vector3(5, 0, 0), 1.0f, 1);
  DOTweenLua::KillAll();
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
}

// The particle renderer sits below the model, so a search through the model's children reaches it.
// Its material must still keep its own colour, while both materials of the mesh renderer take the
// dye in all three properties.
TEST_F(DOTweenLuaTest, ModelColoursDyeEveryNonParticleMaterial) {
  TweenChess* piece = Piece(4);
  GameObject* model = piece->model.get();
  auto* body = model->AddComponent<engine::MeshRenderer>();
  body->sharedMaterials({std::make_shared<engine::Material>(), std::make_shared<engine::Material>()});
  GameObject* sparks = GameObject::Create("sparks");
  sparks->transform()->SetParent(model->transform(), false);
  auto* ps = sparks->AddComponent<engine::ParticleSystemRenderer>();
  ps->sharedMaterials({std::make_shared<engine::Material>()});
  DOTweenLua::modelColorTo(4, Color(0.5f, 0.25f, 1, 1), 0.5f);
  EXPECT_TRUE(
      engine::Debug::RecentContains("     modelColorTo   _MaskColor    renders  count   2", engine::LogType::Warning));
  AdvanceSeconds(0.6);
  for (const auto& m : body->materials())
    for (const char* p : {"_Dyeing_R", "_Dyeing_G", "_Dyeing_B"}) EXPECT_EQ(m->GetColor(p), Color(0.5f, 0.25f, 1, 1));
  EXPECT_NE(ps->sharedMaterials()[0]->GetColor("_Dyeing_R"), Color(0.5f, 0.25f, 1, 1));
  // Back to transparent black: the same properties.
  DOTweenLua::modelColorToReBack(4, 0.5f, Color(0, 0, 0, 0));
  AdvanceSeconds(0.6);
  EXPECT_EQ(body->materials()[0]->GetColor("_Dyeing_G"), Color(0, 0, 0, 0));
}

TEST_F(DOTweenLuaTest, ReBackToAColourWithoutCachedMaterialsLogsAndChangesNothing) {
  TweenChess* piece = Piece(8);
  auto* body = piece->model->AddComponent<engine::MeshRenderer>();
  body->sharedMaterials({std::make_shared<engine::Material>()});
  // Read before the call, so the final check compares with the material's real starting colour and
  // not with an assumed default.
  Color before = body->materials()[0]->GetColor("_Color");
  DOTweenLua::modelColorToReBack(8, 0.5f, Color(1, 0, 0, 1));
  EXPECT_TRUE(engine::Debug::RecentContains("    没有缓存的mat数据", engine::LogType::Error));
  // The call gives up as soon as it finds no cached materials, so no tween may be left running
  // towards the colour.
  EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
  AdvanceSeconds(0.6);
  EXPECT_EQ(body->materials()[0]->GetColor("_Color"), before);
  DOTweenLua::modelColorToReBack(1234, 0.5f, Color(1, 0, 0, 1));  // no piece: not even the error
}

// The image is on a child of the transform passed in, so the call has to search below it. No end
// callback is given, only the update one. A 0.5 s fill at 60 frames a second gives about 30
// reports, well over the 10 asked for.
TEST_F(DOTweenLuaTest, FillUpdatesReportTheFillAmount) {
  Transform* root = Node("root");
  auto* image = GameObject::Create("fill")->AddComponent<engine::ui::Image>();
  image->transform()->SetParent(root, false);
  std::vector<float> seen;
  DOTweenLua::imageDOFillAmount(root, 0.0f, 0.5f, 1, nullptr, {}, [&](float f) { seen.push_back(f); });
  AdvanceSeconds(0.6);
  ASSERT_GT(seen.size(), 10u);
  // The last report must carry the exact end value, so that a script following the bar does not
  // stop just short of empty. The first report comes after a step has been made, hence below 1.
  EXPECT_FLOAT_EQ(seen.back(), 0.0f);
  EXPECT_LT(seen.front(), 1.0f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
}

}  // namespace
