#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Animator.h"
#include "platform/engine/AnimatorController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenRenderer.h"
#include "support/MathExpect.h"
#include "support/PlayerFixture.h"
#include "ui/KivModelView.h"
#include "ui/UIModel.h"
#include "ui/UIRenderTextureCameraPool.h"
#include "ui/UIServices.h"
#include "ui/UISupport.h"

using namespace KivUI;
using engine::Vector3;

namespace {

// Model loads wait until the test answers them; an answered body has the bind points "hest" and
// "weapon" and an animator with the triggers "wave" and "jump".
class ModelLoader : public IUIResLoader {
 public:
  struct Pending {
    std::string path;
    ModelCallback cb;
    int32_t utype;
  };
  std::vector<Pending> pending;
  std::vector<std::string> log;

  std::string LoadFile(const std::string&) override { return {}; }
  void LoadSprite(const std::string& n, const std::string&, SpriteCallback cb) override { cb(n, nullptr); }
  void LoadSpriteByWWW(const std::string& u, SpriteCallback cb) override { cb(u, nullptr); }
  void ReleaseSprite(const engine::Sprite*) override {}
  void ReleaseSprite(const std::string&) override {}
  void RemoveCacheSprite(const std::string&, const std::string&) override {}
  void LoadModel(const std::string& path, ModelCallback cb, int32_t utype) override {
    log.push_back("load " + path + " " + std::to_string(utype));
    pending.push_back({path, std::move(cb), utype});
  }
  void UnLoadModel(const std::string& path, const ModelCallback& cb) override {
    log.push_back("unload " + path);
    std::erase_if(pending, [&](const Pending& p) { return p.path == path && p.cb.SameAs(cb); });
  }
  void ReleaseModel(engine::GameObject* go) override {
    log.push_back("release " + go->name());
    engine::Object::Destroy(go);
  }
  // Answers every pending load with a new object of the path's name.
  void AnswerAll() {
    auto now = std::move(pending);
    pending.clear();
    for (Pending& p : now) {
      auto* go = engine::GameObject::Create(p.path);
      for (const char* point : {"hest", "weapon"}) {
        engine::GameObject::Create(point)->transform()->SetParent(go->transform(), false);
      }
      if (p.utype == 1) {
        auto controller = std::make_shared<engine::AnimatorController>("body");
        for (const char* trigger : {"wave", "jump"}) {
          engine::AnimatorController::Parameter t;
          t.name = trigger;
          t.nameHash = engine::Animator::StringToHash(trigger);
          t.type = engine::AnimatorControllerParameterType::Trigger;
          controller->parameters.push_back(t);
        }
        go->AddComponent<engine::Animator>()->runtimeAnimatorController(controller);
      }
      if (!p.cb.gone()) p.cb(p.path, true, go);
    }
  }
};

class ModelViewTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    UIRenderTextureCameraPool::Reset();
    loader_ = std::make_shared<ModelLoader>();
    UISupport::initilize(nullptr, nullptr, "", loader_);
  }
  void TearDown() override {
    engine::ui::ScreenRenderer::enabled(false);
    UISupport::Reset();
    UIRenderTextureCameraPool::Reset();
    PlayerFixture::TearDown();
  }
  KivModelView* View() {
    auto* go = engine::GameObject::Create("view");
    go->AddComponent<engine::RectTransform>()->sizeDelta(engine::Vector2(300, 400));
    return KivModelView::Create(go);
  }
  static int InUse() {
    int n = 0;
    for (auto* c : UIRenderTextureCameraPool::cameras()) n += c->GUID != -1;
    return n;
  }
  static UIModel* ModelOf(KivModelView* v) { return v->model(); }
  static UIModel* ModelOf(KivSceneModelView* v) { return v->MModel(); }
  static bool Fired(UIModel* m, const char* trigger) {
    auto* a = m->GetBody()->GetComponent<engine::Animator>();
    return a != nullptr && a->IsTriggerSet(engine::Animator::StringToHash(trigger));
  }
  // What a view is told before its body arrives is applied on arrival (world position, then
  // local position, scale, rotation, motion) and then forgotten; what it is told while the body
  // is loaded applies at once.
  template <class View>
  void ExpectSettingsWaitForTheBody(View* v) {
    v->Position(Vector3(100, 0, 0));
    v->localPosition(Vector3(1, 2, 3));  // applied after the world position, so it stands
    v->localScale(Vector3(2, 2, 2));
    v->setRotate(0, 90, 0);
    v->playMotion("wave");
    v->ResId("hero");
    loader_->AnswerAll();
    UIModel* m = ModelOf(v);
    engine::Transform* body = m->ObjTrans();
    ASSERT_NE(body, nullptr);
    engine::ExpectNear(body->localPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(body->localScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(body->localEulerAngles().y, 90.0f, 1e-3);
    EXPECT_TRUE(Fired(m, "wave"));

    v->Position(Vector3(5, 6, 7));
    engine::ExpectNear(body->position(), Vector3(5, 6, 7), 1e-3f);
    v->localPosition(Vector3(0, 1, 0));
    engine::ExpectNear(body->localPosition(), Vector3(0, 1, 0));
    v->localScale(Vector3(3, 3, 3));
    EXPECT_EQ(body->localScale(), Vector3(3, 3, 3));
    v->setRotate(0, 45, 0);
    EXPECT_NEAR(body->localEulerAngles().y, 45.0f, 1e-3);
    v->playMotion("jump");
    EXPECT_TRUE(Fired(m, "jump"));

    v->ResId("villain");  // a new body: nothing remembered is left to apply
    loader_->AnswerAll();
    engine::Transform* next = ModelOf(v)->ObjTrans();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->gameObject()->name(), "villain");
    EXPECT_EQ(next->localScale(), Vector3::one());
    engine::ExpectNear(next->localPosition(), Vector3::zero());
    EXPECT_FALSE(Fired(ModelOf(v), "wave"));
  }
  std::shared_ptr<ModelLoader> loader_;
};

}  // namespace

TEST_F(ModelViewTest, WingSetBeforeTheBodyLoadsWithItAndOneSetAfterLoadsAtOnce) {
  KivModelView* v = View();
  v->setWing("wingA");
  v->ResId("hero");
  v->ResId("hero");  // the same id loads once
  EXPECT_EQ(loader_->log, std::vector<std::string>{"load hero 1"});
  loader_->AnswerAll();  // the body; its arrival asks for the remembered wing
  EXPECT_EQ(loader_->log.back(), "load wingA 0");
  loader_->AnswerAll();
  auto* wing = v->model()->Part(PartFlags::Wing)->gobj();
  ASSERT_NE(wing, nullptr);
  EXPECT_EQ(wing->transform()->parent()->gameObject()->name(), "hest");
  EXPECT_NE(wing->GetComponent<NotErrorModel>(), nullptr);
  v->setWing("wingB");
  EXPECT_EQ(loader_->log.back(), "load wingB 0");
  loader_->AnswerAll();
  EXPECT_EQ(v->model()->Part(PartFlags::Wing)->gobj()->name(), "wingB");
  v->setWing("");  // removes the wing
  EXPECT_EQ(v->model()->Part(PartFlags::Wing)->gobj(), nullptr);
}

TEST_F(ModelViewTest, PartsRebindToANewBodyAndAClearedModelGivesThemBack) {
  KivModelView* v = View();
  v->ResId("hero");
  loader_->AnswerAll();
  v->setWeaponPart("sword");
  v->setMagicWeaponPart("orb");
  loader_->AnswerAll();
  UIModel* m = v->model();
  engine::GameObject* sword = m->Part(PartFlags::Weapon)->gobj();
  engine::GameObject* orb = m->Part(PartFlags::MagicWeapon)->gobj();
  ASSERT_NE(sword, nullptr);
  ASSERT_NE(orb, nullptr);
  EXPECT_EQ(sword->transform()->parent()->gameObject()->name(), "weapon");
  EXPECT_EQ(orb->transform()->parent()->gameObject()->name(), "magicWeapon");
  EXPECT_EQ(orb->transform()->parent()->parent(), m->ObjTrans());

  // A new body: the parts are unbound, not given back, and bind to it when it arrives.
  v->ResId("villain");
  const auto released = [&](const std::string& name) {
    return std::count(loader_->log.begin(), loader_->log.end(), "release " + name);
  };
  EXPECT_EQ(released("hero"), 1);
  EXPECT_EQ(released("sword"), 0);
  loader_->AnswerAll();
  ASSERT_EQ(m->ObjTrans()->gameObject()->name(), "villain");
  EXPECT_EQ(sword->transform()->parent()->parent(), m->ObjTrans());
  EXPECT_EQ(orb->transform()->parent()->parent(), m->ObjTrans());

  // Clearing gives the parts and the body back and forgets the id.
  v->moveModel();
  EXPECT_EQ(released("sword"), 1);
  EXPECT_EQ(released("orb"), 1);
  EXPECT_EQ(released("villain"), 1);
  EXPECT_EQ(m->ResId(), "");
  EXPECT_EQ(m->Part(PartFlags::Weapon)->gobj(), nullptr);
  EXPECT_EQ(m->GetBody(), nullptr);
}

TEST_F(ModelViewTest, DragOfTenTurnsTheBodyByMinusTenDegrees) {
  KivModelView* v = View();
  v->ResId("hero");
  loader_->AnswerAll();
  auto* drag = v->transform()->Find("drag");
  ASSERT_NE(drag, nullptr);
  auto* listener = drag->gameObject()->GetComponent<DragEventListener>();
  ASSERT_NE(listener, nullptr);
  engine::ui::PointerEventData e;
  e.delta = engine::Vector2(10, 0);
  listener->OnDrag(e);
  EXPECT_NEAR(v->model()->ObjTrans()->localEulerAngles().y, 350.0f, 1e-3);
  v->setDragEnable(false);
  listener->OnDrag(e);
  EXPECT_NEAR(v->model()->ObjTrans()->localEulerAngles().y, 350.0f, 1e-3);
  v->setDragSize(-1, 200);
  EXPECT_EQ(dynamic_cast<engine::RectTransform*>(drag)->sizeDelta(), engine::Vector2(300, 200));
}

TEST_F(ModelViewTest, CameraComesBackOnDestroyAndASecondCreateKeepsIt) {
  KivModelView* v = View();
  EXPECT_EQ(InUse(), 1);
  KivModelView::Create(v->gameObject());
  EXPECT_EQ(InUse(), 1);                     // the held camera is reused
  engine::Object::Destroy(v->gameObject());  // without Destory
  StepFrames(1);
  EXPECT_EQ(InUse(), 0);
  KivModelView* w = View();
  w->moveModel();
  EXPECT_EQ(InUse(), 0);
  w->ResId("hero");  // takes a camera again
  EXPECT_EQ(InUse(), 1);
  KivModelView::Destory(w->gameObject());
  EXPECT_EQ(InUse(), 0);
}

// Pixels of a texture that are not clear (alpha above zero).
int Drawn(const engine::Texture2D* t) {
  int n = 0;
  const auto& px = t->rawData();
  for (size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
  return n;
}

// The raw image shows a copy of what the camera drew: the body's cube stands in front of the
// camera, so the picture and the screen show it in the frame it is drawn; the copy follows the
// camera texture's size, is detached and cleared by moveModel, used again for the next body, and
// dropped by release.
TEST_F(ModelViewTest, RawImageShowsTheCamerasPictureUntilTheModelGoesBack) {
  engine::Screen::SetResolution(64, 48);
  engine::ui::ScreenRenderer::clearColor(engine::Color(0, 0, 0.5f, 1));
  engine::ui::ScreenRenderer::enabled(true);
  auto* canvasGo = engine::GameObject::Create("Canvas");
  canvasGo->AddComponent<engine::RectTransform>();
  canvasGo->AddComponent<engine::Canvas>();
  auto* go = engine::GameObject::Create("view");
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->SetParent(canvasGo->transform(), false);
  rt->sizeDelta(engine::Vector2(32, 32));  // centred on the screen
  KivModelView* v = KivModelView::Create(go);
  const uint32_t background = 0x000080FFu;
  const auto centre = [] { return engine::ui::ScreenRenderer::PixelAt(32, 24); };
  const auto showBody = [&] {
    v->ResId("hero");
    loader_->AnswerAll();
    ASSERT_NE(v->model()->ObjTrans(), nullptr);
    auto* cube = engine::GameObject::CreatePrimitive(engine::PrimitiveType::Cube);
    cube->transform()->SetParent(v->model()->ObjTrans(), false);
    cube->transform()->localScale(Vector3(4, 4, 4));
  };

  StepFrames(1);
  EXPECT_EQ(v->image()->texture(), nullptr);  // nothing shown before a body
  EXPECT_EQ(centre(), background);

  showBody();
  ASSERT_NE(v->picture(), nullptr);
  EXPECT_EQ(v->image()->texture(), v->picture());
  StepFrames(1);
  EXPECT_EQ(v->picture()->width(), 512);
  EXPECT_EQ(v->picture()->height(), 512);
  EXPECT_EQ(v->picture()->GetPixel32(256, 256).a, 255);  // the cube in the middle
  EXPECT_EQ(v->picture()->GetPixel32(2, 2).a, 0);        // the camera's clear background
  EXPECT_EQ(v->picture()->rawData(), v->camera()->RTexture()->pixels());
  EXPECT_NE(centre(), background);
  EXPECT_EQ(engine::ui::ScreenRenderer::PixelAt(2, 2), background);  // outside the view

  // The picture follows what the camera draws next, at the camera texture's new size.
  const int small = Drawn(v->picture());
  v->model()->ObjTrans()->localScale(Vector3(1.5f, 1.5f, 1.5f));
  v->setRTQuality(true);
  StepFrames(1);
  EXPECT_EQ(v->picture()->width(), 1024);
  EXPECT_EQ(v->picture()->rawData(), v->camera()->RTexture()->pixels());
  EXPECT_GT(Drawn(v->picture()), small * 3);

  engine::Texture2D* kept = v->picture();
  v->moveModel();
  EXPECT_EQ(v->image()->texture(), nullptr);
  EXPECT_EQ(Drawn(kept), 0);
  StepFrames(1);
  EXPECT_EQ(centre(), background);

  showBody();  // a camera again, and the same picture once the body is there
  EXPECT_EQ(v->picture(), kept);
  StepFrames(1);
  EXPECT_GT(Drawn(v->picture()), 0);
  EXPECT_NE(centre(), background);

  engine::ui::RawImage* img = v->image();
  v->release();
  EXPECT_EQ(v->picture(), nullptr);
  EXPECT_EQ(img->texture(), nullptr);
  StepFrames(1);
  EXPECT_EQ(centre(), 0xFFFFFFFFu);  // the bare image in its own colour, no picture
  KivModelView::Destory(go);
}

TEST_F(ModelViewTest, RememberedSettingsApplyWhenTheBodyArrivesAndColoursAreChecked) {
  KivModelView* v = View();
  v->localScale(Vector3(2, 2, 2));
  v->setRotate(0, 90, 0);
  EXPECT_FALSE(v->changeMaterial("Swap", "1,2,3", "1,2,3,4"));
  EXPECT_FALSE(v->changeMaterial("Swap", "1,2,3,256", "1,2,3,4"));
  EXPECT_TRUE(v->changeMaterial("Swap", "1,2,3,4", "5,6,7,8"));
  v->ResId("hero");
  loader_->AnswerAll();
  EXPECT_EQ(v->model()->ObjTrans()->localScale(), Vector3(2, 2, 2));
  EXPECT_NEAR(v->model()->ObjTrans()->localEulerAngles().y, 90.0f, 1e-3);
  EXPECT_EQ(v->model()->ObjTrans()->parent(), v->getCameraRoot());
}

TEST_F(ModelViewTest, BothViewsKeepSettingsUntilTheBodyArrivesAndApplyLaterOnesAtOnce) {
  {
    SCOPED_TRACE("KivModelView");
    ExpectSettingsWaitForTheBody(View());
  }
  engine::GameObject::Create("Static");
  {
    SCOPED_TRACE("KivSceneModelView");
    ExpectSettingsWaitForTheBody(KivSceneModelView::Create("p1"));
  }
}

TEST_F(ModelViewTest, SceneViewNeedsStaticAndLogsItsRememberedMotionAsInformation) {
  EXPECT_EQ(KivSceneModelView::Create("p1"), nullptr);
  engine::GameObject::Create("Static");
  KivSceneModelView* v = KivSceneModelView::Create("p1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->transform()->localPosition(), Vector3(64.87f, 30.04f, 1030.48f));
  engine::Transform* called = nullptr;
  v->MCall([&](engine::Transform* t) { called = t; });
  v->playMotion("wave");
  v->ResId("npc");
  engine::Debug::ClearRecent();
  loader_->AnswerAll();
  EXPECT_EQ(called, v->MModel()->ObjTrans());
  EXPECT_TRUE(engine::Debug::RecentContains("_mNeedPlayMotion   PlayMotion     wave", engine::LogType::Log));
  EXPECT_FALSE(engine::Debug::RecentContains("PlayMotion", engine::LogType::Error));
}

TEST_F(ModelViewTest, SetResIdWithTheShownIdCallsBackAtOnce) {
  UIModel m(nullptr, nullptr);
  int calls = 0;
  m.SetResId("a", [&] { ++calls; });
  loader_->AnswerAll();
  EXPECT_EQ(calls, 1);
  m.SetResId("a", [&] { calls += 10; });
  EXPECT_EQ(calls, 11);
  m.ResId("");  // ignored
  EXPECT_EQ(m.ResId(), "a");
  m.Destroy();
}
