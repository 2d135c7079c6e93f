/*
 * Drives the table model once it has spawned: it is placed, built and put on its layer, and then
 * its child objects are looked up and kept as handles. The display methods work through those
 * handles or look a child up by path, and do nothing to a part that is absent. The countdown is
 * the only running state, held as one timer id that setCutDown replaces and Dispose cancels.
 */
#include "board/MahDesk.h"

#include <utility>

#include "board/ChessMgr.h"
#include "core/KivLuaCall.h"
#include "core/LayerHelper.h"
#include "core/LuaCallCmd.h"
#include "core/MathHelper.h"
#include "core/TimerMgr.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/tween/Shortcuts.h"
#include "ui/UIAltasMgr.h"

using engine::GameObject;
using engine::Vector3;

namespace {
engine::Transform* Find(GameObject* model, const char* path) {
  return model != nullptr ? model->transform()->Find(path) : nullptr;
}
}  // namespace

std::shared_ptr<ChessData> MahDesk::Data() { return ChessMgr::Chesss.GetData(ID()); }

void MahDesk::onModelSpawned(GameObject* o) {
  if (o == nullptr) return;
  PlaceModel(o);
  buildChess();
  setLayer();
  // Comes last because it runs the created callback, which should find the table placed, built and
  // on its layer.
  initilized();
}

void MahDesk::setLayer() { LayerHelper::SetLayerRecursively(gameObject(), LayerHelper::Ground); }

void MahDesk::initilized() {
  if (_bInitilized) return;
  // The children first: the created callback (run by the base initialisation) may already
  // start a countdown or show a seat marker.
  GameObject* model = _Perfab.get();
  if (engine::Transform* t = Find(model, "container/cutDownText")) {
    if (auto* text = t->gameObject()->GetComponent<engine::TextMesh>()) {
      cutDownText = engine::Handle<engine::TextMesh>(text);
      text->text("00");
    }
  }
  if (engine::Transform* t = Find(model, "container/playDetail")) {
    playDetail = engine::Handle<engine::SpriteRenderer>(t->gameObject()->GetComponent<engine::SpriteRenderer>());
  }
  initDirs();
  // The sound widget too, so that the created callback can already play a table sound.
  if (!_bInitilized) setAudioWidget();
  // Calls the ChessBase version by name, passing over ChessEntity, after the handles are filled.
  ChessBase::initilized();
}

void MahDesk::initDirs() {
  dirs.clear();
  GameObject* model = _Perfab.get();
  for (int32_t i = 0; i < kDirCount; ++i) {
    const std::string path = "direction/dir" + std::to_string(i);
    engine::Transform* t = Find(model, path.c_str());
    if (t != nullptr) t->gameObject()->SetActive(false);
    // A missing marker still gets an entry, so index i keeps matching dir i: without dir1, dir2
    // stays at index 2.
    dirs.emplace_back(t);
  }
}

// pos is not stored, so a call made before the model arrives finds dirs empty and has no later
// effect.
void MahDesk::SetIndicatorDir(int32_t pos) {
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (engine::Transform* t = dirs[i].get()) t->gameObject()->SetActive(pos == static_cast<int32_t>(i) + 1);
  }
}

void MahDesk::SetIndicatorTextDir(float angle) {
  if (engine::Transform* t = Find(_Perfab.get(), "container")) t->localEulerAngles(Vector3(90.0f, angle, 0.0f));
}

// Changes visibility only; a running countdown goes on and still reports its end.
void MahDesk::setActiveDownText(bool active) {
  if (engine::TextMesh* text = cutDownText.get()) text->gameObject()->SetActive(active);
}

// An id of 0 means no timer, so repeated calls are harmless.
void MahDesk::CancelCountdown() {
  if (timeId > 0) KivTimer::TimerMgr::Remove(timeId);
  timeId = 0;
}

void MahDesk::setCutDown(int32_t second) {
  // Stops the previous timer first, so two countdowns never lower counter_ together.
  CancelCountdown();
  counter_ = second;
  if (engine::TextMesh* text = cutDownText.get()) text->text(MathHelper::intToString(second, 2));
  // The timer can outlast the table, so the callbacks hold a handle and check it instead of
  // capturing this.
  engine::Handle<MahDesk> self(this);
  KivTimer::CompleteHandler done = [self](int32_t) {
    MahDesk* desk = self.get();
    if (desk == nullptr || desk->IsDispose()) return;
    // Clears the id before the scripts are told. If a script starts a new countdown in that call,
    // cancelling afterwards would stop the new one.
    desk->CancelCountdown();
    if (engine::TextMesh* text = desk->cutDownText.get()) text->text("00");
    KivLuaCallMgr::call(LuaCallCmd::IndicatorCutdown);
  };
  KivTimer::EveryHandler tick = [self](int32_t, int32_t) {
    MahDesk* desk = self.get();
    if (desk == nullptr || desk->IsDispose()) return;
    // The shown number comes from counter_, not from the tick's arguments: from 5 the text goes
    // 05, 04, 03.
    --desk->counter_;
    if (engine::TextMesh* text = desk->cutDownText.get()) text->text(MathHelper::intToString(desk->counter_, 2));
  };
  timeId = KivTimer::TimerMgr::SetCountDown(second, std::move(done), std::move(tick));
}

void MahDesk::UpStrip() {
  engine::Transform* strip = Find(_Perfab.get(), "strip");
  if (strip == nullptr) return;
  // With the strip at world y 0.9, the local path runs through y 0.1 and 0.2 and ends at the
  // parent's origin.
  const Vector3 p = strip->position();
  // The first two points come from the world position but are used as local ones, as the
  // table's models expect.
  std::vector<Vector3> points = {p + Vector3(kStripX, -0.8f, kStripZ), p + Vector3(kStripX, -0.7f, kStripZ),
                                 Vector3(0, 0, 0)};
  tween::DOLocalPath(strip, std::move(points), 1.0f, tween::PathType::Linear, tween::PathMode::TopDown2D, 10);
}

void MahDesk::setPlayDetail(const std::string& imageUrl) {
  if (imageUrl.empty()) return;
  // Only the address of op is used; being static, it is the same for every call.
  static const char op = 0;
  KivUI::UIAltasMgr::LoadSprite(
      imageUrl, KivUI::SpriteCallback::Of(
                    this, &op,
                    [self = engine::Handle<MahDesk>(this)](const std::string&, std::shared_ptr<engine::Sprite> sprite) {
                      MahDesk* desk = self.get();
                      // The sprite may arrive after the table is gone. A null sprite leaves the
                      // current picture in place.
                      if (desk == nullptr || !sprite) return;
                      if (engine::SpriteRenderer* r = desk->playDetail.get()) r->sprite(std::move(sprite));
                    }));
}

void MahDesk::ChangeDeskColor(engine::Color32 color) {
  GameObject* model = _Perfab.get();
  if (model == nullptr) return;
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) {
    // Particle renderers are skipped before the name test, so one named "strip" keeps its colour.
    if (dynamic_cast<engine::ParticleSystemRenderer*>(r) != nullptr) continue;
    const std::string& name = r->gameObject()->name();
    if (name != "MJ_Table_Desktop_Wall" && name != "strip") continue;
    for (const auto& m : r->materials()) {
      if (m) m->SetColor("_MainColor", color);
    }
  }
}

void MahDesk::Dispose() {
  ChessEntity::Dispose();
  dirs.clear();
  // Stops the timer so that a disposed table no longer reports a countdown end to the scripts.
  CancelCountdown();
}
