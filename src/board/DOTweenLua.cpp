/*
 * Starts and controls tweens for scripts, on pieces found by id in the registry, on transforms,
 * and on UI elements and materials. An operation typically resolves its target to a live object or
 * null, starts a tween on it and passes the result through Finish, which sets the ease and the
 * callback. A script callback and its parameter are packed together and moved into the tween, so
 * they last until it completes. Returned handles can go to the control functions at the end, which
 * ignore empty ones; KillChess and KillTrans find tweens by their target instead.
 */
#include "board/DOTweenLua.h"

#include <any>
#include <utility>

#include "board/ChessBase.h"
#include "board/ChessMgr.h"
#include "core/LuaDataCache.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/ParticleSystem.h"
#include "platform/engine/Renderer.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Text.h"
#include "platform/tween/UIShortcuts.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using engine::Color;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using Tweener = DOTweenLua::Tweener;

namespace {

// A destroyed engine object can still have a non-null pointer, so both tests are needed, and the
// null test must come first because destroyed() is called through the pointer.
bool Alive(const engine::Object* o) { return o != nullptr && !o->destroyed(); }

// The id is looked up afresh on each call, so a piece that is removed or not yet built gives null
// and not a stale pointer.
ChessBase* Piece(int64_t id) {
  ChessBase* c = ChessMgr::Chesss.GetChess<ChessBase>(id);
  return Alive(c) ? c : nullptr;
}

Transform* PieceTransform(int64_t id) {
  ChessBase* c = Piece(id);
  return c != nullptr ? c->transform() : nullptr;
}

// Rotation and dyeing act on the object that Prefab() returns, while moves and scaling act on the
// piece's own transform. The result is null both for a missing piece and for a piece whose model
// is absent or destroyed.
engine::GameObject* PieceModel(ChessBase* c) {
  if (c == nullptr) return nullptr;
  engine::GameObject* model = c->Prefab();
  return Alive(model) ? model : nullptr;
}

// The operation's options on a started tween; an empty handle passes through.
template <class P>
Tweener Finish(P tw, int32_t ease, DOTweenLua::LuaCallbackParam* closure = nullptr) {
  // The tween call may have given no tween. Callers that go on to set a delay or loops test the
  // returned handle for the same reason.
  if (!tw) return nullptr;
  tw->SetEase(ease);
  // Completion() moves the closure's contents out, so the caller's closure is spent after this and
  // must not be used again.
  if (closure != nullptr && closure->onComplet) tw->OnComplete(std::move(*closure).Completion());
  return tw;
}

// Like Finish but without an ease, for an operation whose script arguments include none; the tween
// keeps the ease it started with.
template <class P>
Tweener WithCallback(P tw, DOTweenLua::LuaCallbackParam& closure) {
  if (!tw) return nullptr;
  if (closure.onComplet) tw->OnComplete(std::move(closure).Completion());
  return tw;
}

// The float animations use this both to find what they fade and to learn whether there is anything
// to animate at all.
engine::ui::Text* FirstLabel(Transform* t) {
  return Alive(t) ? t->GetComponentInChildren<engine::ui::Text>() : nullptr;
}

// Three colour tweens per material of every renderer under the model but particle renderers.
void DyeModel(engine::GameObject* model, const Color& to, float dur, bool warn) {
  std::vector<engine::Renderer*> renderers = model->GetComponentsInChildren<engine::Renderer>(true);
  // The count is taken before particle renderers are skipped, so the logged number can be higher
  // than the number of renderers dyed.
  if (warn)
    engine::Debug::LogWarning("     modelColorTo   _MaskColor    renders  count   " + std::to_string(renderers.size()));
  for (engine::Renderer* r : renderers) {
    if (dynamic_cast<engine::ParticleSystemRenderer*>(r) != nullptr) continue;
    for (const std::shared_ptr<engine::Material>& m : r->materials()) {
      if (!m) continue;
      // Each property gets a tween of its own, so two renderers with three materials between them
      // start nine. The handles are dropped, and the caller cannot pause or complete these tweens
      // through them.
      for (const char* prop : {"_Dyeing_R", "_Dyeing_G", "_Dyeing_B"}) tween::DOColor(m.get(), to, prop, dur);
    }
  }
}

// The materials a script stored for a piece: a table of material keys and colour values.
std::vector<engine::Material*> CachedMaterials(const std::any& entry, bool& found) {
  std::vector<engine::Material*> out;
  found = false;
  // The entry is unwrapped in steps, from std::any to lua::Any to a reference to a table. A miss
  // at any step returns with found still false, while an empty table sets found and gives an empty
  // list, so the caller can tell the two apart.
  const lua::Any* any = std::any_cast<lua::Any>(&entry);
  if (any == nullptr) return out;
  const lua::Ref* ref = any->as<lua::Ref>();
  if (ref == nullptr || !ref->valid() || ref->type() != LUA_TTABLE) return out;
  found = true;
  lua_State* L = ref->state();
  // The stack height is remembered so that the closing lua_settop can drop the table and leave the
  // stack as it was.
  const int top = lua_gettop(L);
  ref->push(L);
  lua_pushnil(L);
  // The walk begins with a nil key. After each lua_next the key lies at -2 and the value at -1;
  // the materials are the keys, and the stored colours are not read. A table keyed by two live
  // materials and one string gives two pointers, in no fixed order.
  while (lua_next(L, -2) != 0) {
    // Keys that are not live materials are passed over.
    if (lua::Stack<engine::Material*>::match(L, -2) > 0 && !lua_isnil(L, -2)) {
      // A key can match by type and still fail to convert. Catching that here skips the one key;
      // otherwise the exception would end the walk with the table left on the stack.
      try {
        if (engine::Material* m = lua::Stack<engine::Material*>::get(L, -2)) out.push_back(m);
      } catch (const std::exception&) {
      }
    }
    // Only the value is popped, because the next lua_next continues from the key.
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  return out;
}

}  // namespace

// Callable on an rvalue only, since it moves the function and its parameter into the returned
// callback. Without a function it returns null, so no empty completion is attached.
tween::Callback DOTweenLua::LuaCallbackParam::Completion() && {
  if (!onComplet) return nullptr;
  return [closure = std::move(*this)] { closure.OnComplete(); };
}

// ---- pieces by id ------------------------------------------------------------------------------

Tweener DOTweenLua::moveChessTo(int64_t id, const Vector3& pos, float duration, bool snaping) {
  // The target is a world position, while moveChessLocalTo takes one relative to the parent.
  // Neither sets an ease.
  return tween::DOMove(PieceTransform(id), pos, duration, snaping);
}

Tweener DOTweenLua::moveChessLocalTo(int64_t id, const Vector3& pos, float duration, bool snaping) {
  return tween::DOLocalMove(PieceTransform(id), pos, duration, snaping);
}

Tweener DOTweenLua::moveChessLocalToHasHand(int64_t id, const Vector3& pos, float duration, bool snaping,
                                            ParamCallback onComplet, lua::Any param) {
  // Function and parameter are packed before the tween exists, so they travel as one object and
  // the parameter is still there when the callback runs.
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  return WithCallback(tween::DOLocalMove(PieceTransform(id), pos, duration, snaping), closure);
}

Tweener DOTweenLua::moveChessLocalPathTo(int64_t id, std::vector<Vector3> pos, float duration, bool /*snaping*/) {
  // The points are relative to the parent and joined by straight segments. The vector is moved in
  // because it is not needed here afterwards.
  return tween::DOLocalPath(PieceTransform(id), std::move(pos), duration, tween::PathType::Linear,
                            tween::PathMode::TopDown2D, 10);
}

Tweener DOTweenLua::rotateChessTo(int64_t id, const Vector3& dir, float duration, int32_t mode) {
  // The turn goes to the model's transform, so a piece without a live model gives an empty handle
  // even though it can still be moved.
  engine::GameObject* model = PieceModel(Piece(id));
  if (model == nullptr) return nullptr;
  return tween::DOLocalRotate(model->transform(), dir, duration, tween::RotateModeFromNumber(mode));
}

// ---- transforms ----------------------------------------------------------------------------------

Tweener DOTweenLua::moveTo(Transform* t, const Vector3& pos, float duration, bool snaping) {
  // A destroyed transform is replaced by null, so the tween call is not handed a pointer to a dead
  // object. The other transform operations rely on the same test.
  return tween::DOMove(Alive(t) ? t : nullptr, pos, duration, snaping);
}

Tweener DOTweenLua::localMoveTo(Transform* t, const Vector3& pos, float duration, int32_t type, bool snaping) {
  // Here and in the operations below, type is the ease number that Finish passes to SetEase.
  return Finish(tween::DOLocalMove(Alive(t) ? t : nullptr, pos, duration, snaping), type);
}

Tweener DOTweenLua::MoveToHasHand(Transform* t, const Vector3& pos, float duration, int32_t type, bool snaping,
                                  ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  return Finish(tween::DOMove(Alive(t) ? t : nullptr, pos, duration, snaping), type, &closure);
}

Tweener DOTweenLua::localRectMoveTo(Transform* t, const Vector3& pos, float duration, int32_t type, bool snaping) {
  // Shares the callback version, with no function and an empty parameter, so Finish sets only the
  // ease.
  return localRectMoveToCallBack(t, pos, duration, type, snaping, nullptr, {});
}

Tweener DOTweenLua::localRectMoveToCallBack(Transform* t, const Vector3& pos, float duration, int32_t type,
                                            bool snaping, ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // Only a RectTransform has an anchored position; a plain transform fails the cast and is treated
  // like a missing one.
  auto* rect = Alive(t) ? dynamic_cast<engine::RectTransform*>(t) : nullptr;
  return Finish(tween::DOAnchorPos3D(rect, pos, duration, snaping), type, &closure);
}

Tweener DOTweenLua::localMoveToParam(Transform* t, const Vector3& pos, float duration, int32_t type, bool snaping,
                                     ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  Tweener tw = Finish(tween::DOLocalMove(Alive(t) ? t : nullptr, pos, duration, snaping), type, &closure);
  // The wait is fixed at 0.2 seconds here; localMoveToParamNoDelay sets none and localMoveToParamD
  // takes it from the caller.
  if (tw) tw->SetDelay(0.2f);
  return tw;
}

Tweener DOTweenLua::localMoveToParamNoDelay(Transform* t, const Vector3& pos, float duration, int32_t type,
                                            bool snaping, ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  return Finish(tween::DOLocalMove(Alive(t) ? t : nullptr, pos, duration, snaping), type, &closure);
}

Tweener DOTweenLua::localMoveToParamD(Transform* t, const Vector3& pos, float duration, int32_t type, float delay,
                                      ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  Tweener tw = Finish(tween::DOLocalMove(Alive(t) ? t : nullptr, pos, duration, false), type, &closure);
  // Only a positive delay is set: 0.5 makes the tween wait, while 0 or a negative number leaves it
  // as it was started. scaleTo follows the same rule.
  if (tw && delay > 0.0f) tw->SetDelay(delay);
  return tw;
}

Tweener DOTweenLua::localMoveToParamX(Transform* t, float pos, float duration, int32_t type, bool snaping,
                                      ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // Animates x alone, so y and z can be changed by something else while it runs.
  return Finish(tween::DOLocalMoveX(Alive(t) ? t : nullptr, pos, duration, snaping), type, &closure);
}

Tweener DOTweenLua::localMoveToLoopParam(Transform* t, const Vector3& pos, float duration, int32_t type, int32_t loops,
                                         int32_t loopType, ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  Tweener tw = Finish(tween::DOLocalMove(Alive(t) ? t : nullptr, pos, duration, false), type, &closure);
  if (tw) tw->SetLoops(loops, loopType);
  return tw;
}

Tweener DOTweenLua::scaleTo(Transform* t, const Vector3& pos, float duration, int32_t type, float delay,
                            ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  Tweener tw = Finish(tween::DOScale(Alive(t) ? t : nullptr, pos, duration), type, &closure);
  if (tw && delay > 0.0f) tw->SetDelay(delay);
  return tw;
}

void DOTweenLua::ScaleToTransform(Transform* t, const Vector3& pos1, const Vector3& pos2, float duration,
                                  PlainCallback onComplet) {
  // Here pos1 is the world position to move to and pos2 the scale to reach. With no live transform
  // nothing starts and the callback is not run.
  if (!Alive(t)) return;
  auto move = tween::DOMove(t, pos1, duration, false);
  auto scale = tween::DOScale(t, pos2, duration);
  move->SetEase(tween::Ease::InBack);
  scale->SetEase(tween::Ease::InBack);
  auto seq = tween::MakeSequence();
  // Join starts the scale together with the move, so with duration 0.5 the sequence ends, and
  // calls back, after 0.5 seconds and not after 1.
  seq->Append(move).Join(scale);
  if (onComplet) seq->OnComplete(std::move(onComplet));
}

void DOTweenLua::MoveToTransform(Transform* t, const Vector3& pos, float duration, int32_t type) {
  // The handle is not returned, so a caller who wants to stop this move has to go through its
  // target, as KillTrans does.
  Finish(tween::DOMove(Alive(t) ? t : nullptr, pos, duration, false), type);
}

Tweener DOTweenLua::scaleToSp(Transform* t, float size, int32_t type, float duration) {
  if (!Alive(t)) return nullptr;
  // Set before the tween is created, so it starts from half size whatever scale an earlier run
  // left: size 1 always runs from 0.5 to 1.
  t->localScale(Vector3(0.5f, 0.5f, 0.5f));
  Tweener tw = Finish(tween::DOScale(t, size, duration), type);
  tw->SetAutoKill(true);
  tw->Play();
  return tw;
}

Tweener DOTweenLua::scaleToSpLoop(Transform* t, float size, int32_t type, float duration) {
  if (!Alive(t)) return nullptr;
  // Resetting to full size keeps a repeated call from starting in the middle of an earlier pulse.
  t->localScale(Vector3(1.0f, 1.0f, 1.0f));
  Tweener tw = Finish(tween::DOScale(t, size, duration), type);
  // A count of -1 repeats without end and Yoyo runs every second pass backward, so size 1.2 swings
  // between 1 and 1.2 until the tween is killed.
  tw->SetLoops(-1, tween::LoopType::Yoyo);
  return tw;
}

Tweener DOTweenLua::doShakePosition(Transform* t, float duration, const Vector3& strength, int32_t vibrato,
                                    float randomness, bool snapping, bool fadeOut, int32_t type,
                                    ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // Script arguments are copied field by field; an option that is not among them keeps its default
  // from ShakeOptions.
  tween::ShakeOptions o;
  o.vibrato = vibrato;
  o.randomness = randomness;
  o.snapping = snapping;
  o.fadeOut = fadeOut;
  return Finish(tween::DOShakePosition(Alive(t) ? t : nullptr, duration, strength, o), type, &closure);
}

Tweener DOTweenLua::rotateWidget(Transform* t, const Vector3& dir, float duration, int32_t mode, int32_t ease,
                                 ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // Both mode and ease are plain numbers from the script and stand side by side in the signature,
  // so swapping them still compiles. The first selects how dir is applied, the second the pace.
  return Finish(tween::DOLocalRotate(Alive(t) ? t : nullptr, dir, duration, tween::RotateModeFromNumber(mode)), ease,
                &closure);
}

Tweener DOTweenLua::loopRotateWidget(Transform* t, const Vector3& dir, float duration, int32_t mode, int32_t ease,
                                     int32_t loops, int32_t loopType, ParamCallback onComplet, lua::Any param) {
  // The target test, rotate mode, ease and callback are handled by rotateWidget; only the loops
  // are added here, and only when a tween was started.
  Tweener tw = rotateWidget(t, dir, duration, mode, ease, std::move(onComplet), std::move(param));
  if (tw) tw->SetLoops(loops, loopType);
  return tw;
}

void DOTweenLua::DOSpiral(Transform*, float, const Vector3&, int32_t, float, float, float, bool) {}

// ---- UI elements -----------------------------------------------------------------------------

Tweener DOTweenLua::colorToLoop(Transform* t, float endAphlaValue, float duration, int32_t type, int32_t loops,
                                int32_t loopType) {
  auto* image = Alive(t) ? t->GetComponent<engine::ui::Image>() : nullptr;
  if (image == nullptr) return nullptr;
  // The present colour is copied and only its alpha replaced: an image at (1, 0.5, 0, 1) with an
  // end value of 0.3 goes to (1, 0.5, 0, 0.3) and keeps its tint.
  Color c = image->color();
  c.a = endAphlaValue;
  Tweener tw = Finish(tween::DOColor(image, c, duration), type);
  if (tw) tw->SetLoops(loops, loopType);
  return tw;
}

std::vector<Tweener> DOTweenLua::transDOFadeLst(Transform* t, float endValue, float duration, float delay,
                                                ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  std::vector<engine::ui::Graphic*> graphics;
  if (Alive(t)) graphics = t->GetComponentsInChildren<engine::ui::Graphic>(true);
  std::vector<Tweener> out;
  // The list is padded to four entries below, so four slots are the least it needs: two graphics
  // give two tweens and two empty handles, five graphics give five tweens.
  out.reserve(graphics.size() < 4 ? 4 : graphics.size());
  for (size_t i = 0; i < graphics.size(); ++i) {
    Tweener tw = tween::DOFade(graphics[i], endValue, duration);
    if (tw) {
      tw->SetDelay(delay);
      // The callback goes on the last graphic's tween alone, so it runs once and not once per
      // graphic. Delay and duration are the same across the list, so the others end at the same
      // time. The closure is moved from in this one pass only.
      if (i + 1 == graphics.size() && closure.onComplet) tw->OnComplete(std::move(closure).Completion());
    }
    out.push_back(std::move(tw));
  }
  // Nothing to fade: nothing would ever complete, so the callback runs now.
  if (graphics.empty()) closure.OnComplete();
  while (out.size() < 4) out.emplace_back();
  return out;
}

Tweener DOTweenLua::transDOFade(Transform* t, float endValue, float duration, float delay, ParamCallback onComplet,
                                lua::Any param) {
  std::vector<Tweener> all = transDOFadeLst(t, endValue, duration, delay, std::move(onComplet), std::move(param));
  // Searches backward past the padding: for two graphics the list is a, b, empty, empty, and b is
  // returned, the tween that carries the callback.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it) return *it;
  return nullptr;
}

Tweener DOTweenLua::imageDOFillAmount(Transform* t, float endValue, float duration, int32_t type,
                                      ParamCallback onComplet, lua::Any param, FillCallback onUpdate) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // A missing transform or image returns without running the callback, unlike the float
  // animations, which then call theirs at once.
  if (!Alive(t)) return nullptr;
  auto* image = t->GetComponentInChildren<engine::ui::Image>();
  if (image == nullptr) image = t->GetComponent<engine::ui::Image>();
  if (image == nullptr) return nullptr;
  Tweener tw = Finish(tween::DOFillAmount(image, endValue, duration), type, &closure);
  if (tw && onUpdate) {
    // The update callback outlives this call, so it holds a weak handle and skips the report once
    // the image is destroyed. The script gets the fill amount read back from the image.
    engine::Handle<engine::ui::Image> handle(image);
    tw->OnUpdate([handle, onUpdate = std::move(onUpdate)] {
      if (engine::ui::Image* im = handle.get()) onUpdate(im->fillAmount());
    });
  }
  return tw;
}

Tweener DOTweenLua::DoTextColor(Transform* t, const Color& endValue, float duration, int32_t type,
                                ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  // The label must sit on the transform itself; no child is searched, in contrast to FirstLabel.
  auto* label = Alive(t) ? t->GetComponent<engine::ui::Text>() : nullptr;
  if (label == nullptr) return nullptr;
  return Finish(tween::DOColor(label, endValue, duration), type, &closure);
}

Tweener DOTweenLua::textDOText(Transform* t, const std::string& endValue, float duration, int32_t type,
                               ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  auto* label = Alive(t) ? t->GetComponent<engine::ui::Text>() : nullptr;
  if (label == nullptr) return nullptr;
  // The setter runs for as long as the tween does, so it goes through a weak handle and writes
  // nothing once the label is destroyed.
  engine::Handle<engine::ui::Text> handle(label);
  auto tw = tween::DOText(
      label,
      [handle](const std::string& s) {
        if (engine::ui::Text* l = handle.get()) l->text(s);
      },
      endValue, duration, true);
  return Finish(tw, type, &closure);
}

Tweener DOTweenLua::RectDOFade(engine::RectTransform* rect, const Vector2& end, float duration, int32_t type) {
  // Animates the size delta of the rectangle toward end; no alpha is involved.
  return Finish(tween::DOSizeDelta(Alive(rect) ? rect : nullptr, end, duration), type);
}

void DOTweenLua::GridLayoutGroupDOFade(engine::ui::GridLayoutGroup* glg, const Vector2& end, float delay,
                                       int32_t easeType, ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  if (!Alive(glg)) return;
  // Animates the cell size of the grid. The delay argument is how long the tween takes, not a wait
  // before it starts.
  auto tw =
      tween::To<Vector2>([glg] { return glg->cellSize(); }, [glg](const Vector2& v) { glg->cellSize(v); }, end, delay);
  // A tween built from a getter and a setter knows no object of its own, so the group is named as
  // its target by hand.
  tw->SetTarget(glg);
  Finish(tw, easeType, &closure);
}

Tweener DOTweenLua::layoutDOMinSize(Transform* t, const Vector2& endValue, float duration, int32_t type,
                                    ParamCallback onComplet, lua::Any param) {
  LuaCallbackParam closure{std::move(onComplet), std::move(param)};
  auto* element = Alive(t) ? t->GetComponentInChildren<engine::ui::LayoutElement>() : nullptr;
  if (element == nullptr) return nullptr;
  return Finish(tween::DOMinSize(element, endValue, duration, false), type, &closure);
}

void DOTweenLua::EXPFloatAni(Transform* t, const Vector3& posOffset, float duration, PlainCallback onComplet) {
  engine::ui::Text* label = FirstLabel(t);
  if (label == nullptr) {
    // Without a label no sequence is built that could run the callback later, so it runs now and a
    // script waiting for it can go on.
    if (onComplet) onComplet();
    return;
  }
  Color c = label->color();
  c.a = 0.0f;
  label->color(c);
  // The end is measured from where the transform stands now, so repeated calls add up unless the
  // caller resets it: an offset of 30 takes y from 10 to 40, and the next call to 70.
  Vector3 end = t->localPosition() + posOffset;
  auto seq = tween::MakeSequence();
  seq->Append(Finish(tween::DOFade(label, 1.0f, 0.2f * duration), 1))
      .Join(Finish(tween::DOLocalMove(t, end, duration, false), 1))
      .Join(Finish(tween::DOFade(label, 0.0f, 0.2f * duration), 1));
  // Appended after the joined group, so it waits for the move, which lasts the full duration.
  if (onComplet) seq->AppendCallback(std::move(onComplet));
}

void DOTweenLua::NormalFloatAni(Transform* t, const Vector3& posOffset, float duration, PlainCallback onComplet) {
  engine::ui::Text* label = FirstLabel(t);
  if (label == nullptr) {
    if (onComplet) onComplet();
    return;
  }
  Color c = label->color();
  c.a = 1.0f;
  label->color(c);
  const Vector3 p = t->localPosition();
  const Vector3 end = p + posOffset;
  // Here d is a unit of time and not a share of a fixed total. With duration 7 it is 1, and the
  // steps take 1, 0.5, 1.5, 4 and 2 seconds, 9 in all, before the callback.
  const float d = duration / 7.0f;
  // The fly-off keeps the direction of the offset; a zero offset has none and stays put.
  Vector3 away = end - p;
  // The length is tested before dividing by it. An offset of (0, 50, 0) has length 50 and is
  // scaled by 4, so the label flies to 200 units above its starting point, not above the end of
  // the first move.
  float length = away.magnitude();
  Vector3 flyTo = length > 0.0f ? p + away * (200.0f / length) : end;
  auto seq = tween::MakeSequence();
  // Appended steps run one after another: rise, swell to double size, shrink back, and hold. The
  // final fade is joined, so it runs during the fly-off and ends with it.
  seq->Append(Finish(tween::DOLocalMove(t, end, d, false), 1))
      .Append(Finish(tween::DOScale(t, 2.0f, 0.5f * d), 27))
      .Append(Finish(tween::DOScale(t, 1.0f, 1.5f * d), 22))
      .AppendInterval(4.0f * d)
      .Append(Finish(tween::DOLocalMove(t, flyTo, 2.0f * d, false), 27))
      .Join(Finish(tween::DOFade(label, 0.0f, 2.0f * d), 1));
  if (onComplet) seq->AppendCallback(std::move(onComplet));
}

void DOTweenLua::CritFloatAni(Transform* t, const Vector3& posOffset, float size, float duration,
                              PlainCallback onComplet) {
  engine::ui::Text* label = FirstLabel(t);
  if (label == nullptr) {
    if (onComplet) onComplet();
    return;
  }
  Color c = label->color();
  c.a = 1.0f;
  label->color(c);
  const Vector3 end = t->localPosition() + posOffset;
  // The steps take one, two and two fifths, which add up to the duration: with 1 second, the label
  // moves and scales for 0.2, holds for 0.4 and fades for 0.4.
  const float d = duration / 5.0f;
  auto seq = tween::MakeSequence();
  seq->Append(Finish(tween::DOLocalMove(t, end, d, false), 27))
      .Join(Finish(tween::DOScale(t, size, d), 27))
      .AppendInterval(2.0f * d)
      .Append(Finish(tween::DOFade(label, 0.0f, 2.0f * d), 1));
  if (onComplet) seq->AppendCallback(std::move(onComplet));
}

// ---- piece scale and model colours ---------------------------------------------------------------

void DOTweenLua::scaleRoleTo(int64_t roleId, float scale, float dur) {
  ChessBase* c = Piece(roleId);
  // A live model is required, yet the scale is applied to the piece's own transform.
  if (PieceModel(c) == nullptr) return;
  tween::DOScale(c->transform(), scale, dur);
}

void DOTweenLua::modelColorTo(int64_t roleId, const Color& endValue, float dur) {
  engine::GameObject* model = PieceModel(Piece(roleId));
  if (model == nullptr) return;
  DyeModel(model, endValue, dur, true);
}

void DOTweenLua::modelColorToReBack(int64_t roleId, float dur, const Color& toColor) {
  ChessBase* c = Piece(roleId);
  if (c == nullptr) return;
  // A colour with four zero components selects the dyeing properties of the model; any other goes
  // to the materials a script cached for the piece. Black with alpha 1 therefore takes the cached
  // path.
  if (toColor.r == 0.0f && toColor.g == 0.0f && toColor.b == 0.0f && toColor.a == 0.0f) {
    if (engine::GameObject* model = PieceModel(c)) DyeModel(model, toColor, dur, false);
    return;
  }
  bool found = false;
  std::vector<engine::Material*> materials =
      CachedMaterials(LuaDataCache::Instance().GetDataWithDataName(ModelColorCacheName(roleId)), found);
  // Only a missing or unusable cache entry is reported; a cached table without live materials
  // passes and starts no tween.
  if (!found) {
    engine::Debug::LogError("    没有缓存的mat数据");
    return;
  }
  // These tweens name no property, unlike those of DyeModel, so they do not act on the three
  // dyeing properties by name.
  for (engine::Material* m : materials) tween::DOColor(m, toColor, dur);
}

// ---- control ---------------------------------------------------------------------------------------

void DOTweenLua::Complete(const std::shared_ptr<tween::Tween>& tw) {
  if (tw) tw->Complete();
}

void DOTweenLua::Kill(const std::shared_ptr<tween::Tween>& tw, bool complete) {
  // With complete set, the tween is brought to its end value before it is removed; otherwise the
  // target stays where it is.
  if (tw) tw->Kill(complete);
}

void DOTweenLua::KillChess(int64_t id, bool complete) {
  // Tweens are matched by the piece's own transform. A rotation from rotateChessTo runs on the
  // model's transform, and colour tweens on materials, so those have other targets.
  if (Transform* t = PieceTransform(id)) tween::Tweens::Kill(t, complete);
}

void DOTweenLua::KillTrans(Transform* trans, bool complete) {
  if (Alive(trans)) tween::Tweens::Kill(trans, complete);
}

// Passing false stops the tweens where they are instead of first driving them to their end values.
void DOTweenLua::KillAll() { tween::Tweens::KillAll(false); }

void DOTweenLua::ChangeEndValue(const std::shared_ptr<tween::Tween>& tw, const tween::TweenValue& endValue) {
  // The cast gives null for an empty handle and for a tween that is no TweenerBase, and the call
  // then does nothing.
  if (auto* t = dynamic_cast<tween::TweenerBase*>(tw.get())) t->ChangeEndValue(endValue, -1.0f, false);
}

// An empty handle counts as not playing, so scripts can ask without testing it first.
bool DOTweenLua::IsPlaying(const std::shared_ptr<tween::Tween>& tw) { return tw && tw->IsPlaying(); }

void DOTweenLua::ToPlay(const std::shared_ptr<tween::Tween>& tw) {
  if (tw) tw->Play();
}

void DOTweenLua::ToPause(const std::shared_ptr<tween::Tween>& tw) {
  if (tw) tw->Pause();
}

void DOTweenLua::SetDelay(const std::shared_ptr<tween::Tween>& tw, float delay) {
  // The delay is passed on unchanged, without the test for a positive value that localMoveToParamD
  // makes.
  if (tw) tw->SetDelay(delay);
}
