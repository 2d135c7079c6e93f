/*
 * Describes the animation and motion classes to the script binder, in three groups run one after
 * another by RegisterAnimationBindings. Fields given as member pointers are bound directly, while
 * those given as a lambda expose only what the lambda returns, so their changes go through methods
 * such as SetSpeed. The quoted names are what scripts use, so they have to stay as they are
 * spelled even if a C++ member is renamed.
 */
#include "ui/AnimationBindings.h"

#include "platform/engine/Behaviour.h"
#include "platform/ui/Image.h"
#include "ui/SpriteAnimation.h"
#include "ui/SpriteSheetAnimation.h"
#include "ui/UIMotion.h"

namespace {

using namespace KivUI;

// Binds the sprite list and its two players. The entry type comes first, then the list that holds
// entries, then the classes that play them.
void RegisterSpriteLists(lua::Binder& b) {
  // The sprite property hands out the raw pointer from the entry's own holder and has no setter,
  // so a script can read an entry's sprite but not replace it here.
  b.cls<SpriteAssetInfor>("KivUI.SpriteAssetInfor")
      .ctor<>()
      .prop("ID", &SpriteAssetInfor::ID)
      .prop("name", &SpriteAssetInfor::name)
      .prop("pivot", &SpriteAssetInfor::pivot)
      .prop("rect", &SpriteAssetInfor::rect)
      .prop("sprite", [](SpriteAssetInfor& f) { return f.sprite.get(); });
  // New returns a shared pointer, so a list can be held by a script and by several animations at
  // once. Add stores a copy of the entry: changing the script's entry afterwards does not change
  // the list.
  b.cls<UISpriteAsset, engine::Object>("KivUI.UISpriteAsset")
      .fn("New", [] { return std::make_shared<UISpriteAsset>(); })
      .method("Count", [](UISpriteAsset& a) { return static_cast<int32_t>(a.listSpriteAssetInfor.size()); })
      .method("Add", [](UISpriteAsset& a, const SpriteAssetInfor& f) { a.listSpriteAssetInfor.push_back(f); });

  // FrameCount is worked out by a call at each read. mCurFrame is bound as a plain field, whereas
  // SetSprite runs the class's own code for choosing a frame.
  auto anim = b.cls<SpriteAnimation, engine::Behaviour>("KivUI.SpriteAnimation");
  anim.prop("FPS", &SpriteAnimation::FPS)
      .prop("IsPlaying", &SpriteAnimation::IsPlaying)
      .prop("Foward", &SpriteAnimation::Foward)
      .prop("mCurFrame", &SpriteAnimation::mCurFrame)
      .prop("FrameCount", [](SpriteAnimation& a) { return a.FrameCount(); })
      .method("Play", [](SpriteAnimation& a) { a.Play(); })
      .method("Pause", [](SpriteAnimation& a) { a.Pause(); })
      .method("Resume", [](SpriteAnimation& a) { a.Resume(); })
      .method("Stop", [](SpriteAnimation& a) { a.Stop(); })
      .method("Rewind", [](SpriteAnimation& a) { a.Rewind(); })
      .method("SetSprite", [](SpriteAnimation& a, int32_t i) { a.SetSprite(i); });

  // Assets needs both a getter and a setter because it is shared: assigning it makes this image a
  // co-owner of the list, and the list it had before is let go.
  b.cls<ImageAnimation, engine::ui::Image>("KivUI.ImageAnimation")
      .prop("FPS", &ImageAnimation::FPS)
      .prop("index", &ImageAnimation::index)
      .prop("isPause", &ImageAnimation::isPause)
      .prop(
          "Assets", [](ImageAnimation& a) { return a.Assets; },
          [](ImageAnimation& a, std::shared_ptr<UISpriteAsset> s) { a.Assets = std::move(s); })
      .method("Play", [](ImageAnimation& a) { a.Play(); })
      .method("Stop", [](ImageAnimation& a) { a.Stop(); })
      .method("Pause", [](ImageAnimation& a) { a.Pause(); })
      .method("Resume", [](ImageAnimation& a) { a.Resume(); })
      .method("Rewind", [](ImageAnimation& a) { a.Rewind(); });
}

// Binds the sheet players. SheetAnimationBase is registered before the three classes that name it
// as their base, and they take ImageShader and material from it.
void RegisterSheets(lua::Binder& b) {
  b.cls<SheetAnimationBase, engine::Behaviour>("KivUI.SheetAnimationBase")
      .prop("ImageShader", [](SheetAnimationBase& s) { return s.ImageShader; })
      .prop("material", [](SheetAnimationBase& s) { return s.material(); });
  // Speed and isPlayOnce have getters only. A new speed goes through SetSpeed, so the class can
  // act on the change instead of having the field altered behind its back.
  b.cls<SpriteAnimation2, SheetAnimationBase>("KivUI.SpriteAnimation2")
      .prop("Cells", &SpriteAnimation2::Cells)
      .prop("Speed", [](SpriteAnimation2& s) { return s.Speed; })
      .prop("isPlayOnce", [](SpriteAnimation2& s) { return s.isPlayOnce; })
      .method("SetSpeed", [](SpriteAnimation2& s, float v) { s.SetSpeed(v); })
      .method("GetSpeed", [](SpriteAnimation2& s) { return s.GetSpeed(); })
      .method("PlayOnce", [](SpriteAnimation2& s) { s.PlayOnce(); });
  // Speed is a whole number here, while SpriteAnimation2 takes a float. The script name Step reads
  // the member _step, and no setter is given for it.
  b.cls<SpriteAnimation3, SheetAnimationBase>("KivUI.SpriteAnimation3")
      .prop("Cells", &SpriteAnimation3::Cells)
      .prop("Column", &SpriteAnimation3::Column)
      .prop("max", &SpriteAnimation3::max)
      .prop("deta", &SpriteAnimation3::deta)
      .prop("Speed", [](SpriteAnimation3& s) { return s.Speed; })
      .prop("Step", [](SpriteAnimation3& s) { return s._step; })
      .prop("isPlayOnce", [](SpriteAnimation3& s) { return s.isPlayOnce; })
      .method("SetSpeed", [](SpriteAnimation3& s, int32_t v) { s.SetSpeed(v); })
      .method("Stop", [](SpriteAnimation3& s) { s.Stop(); })
      .method("PlayOnce", [](SpriteAnimation3& s) { s.PlayOnce(); });
  // Step is read-only as a property and is changed through SetStep, which takes a float.
  b.cls<SpriteStep, SheetAnimationBase>("KivUI.SpriteStep")
      .prop("Cells", &SpriteStep::Cells)
      .prop("Step", [](SpriteStep& s) { return s.Step; })
      .method("SetStep", [](SpriteStep& s, float v) { s.SetStep(v); });
  b.cls<UvTileSeq, engine::Behaviour>("KivUI.UvTileSeq")
      .prop("index", &UvTileSeq::index)
      .prop("Col", &UvTileSeq::Col)
      .prop("Row", &UvTileSeq::Row);
}

// Binds the scripts that move, turn, scale and fade. They expose settings and no play methods;
// mExcute on UIRotate and UIScale is an ordinary field that scripts can set.
void RegisterMotion(lua::Binder& b) {
  b.cls<UIRandomMove, engine::Behaviour>("KivUI.UIRandomMove")
      .prop("Refresh", &UIRandomMove::Refresh)
      .prop("Range", &UIRandomMove::Range)
      .prop("Step", &UIRandomMove::Step)
      .prop("Rotaion", &UIRandomMove::Rotaion)
      .prop("RotaionStep", &UIRandomMove::RotaionStep);
  b.cls<UIRotate, engine::Behaviour>("KivUI.UIRotate")
      .prop("mExcute", &UIRotate::mExcute)
      .prop("speed", &UIRotate::speed)
      .prop("left", &UIRotate::left);
  // The ratio is given as a getter only, unlike the speed and enlarge settings beside it.
  b.cls<UIScale, engine::Behaviour>("KivUI.UIScale")
      .prop("mExcute", &UIScale::mExcute)
      .prop("speed", &UIScale::speed)
      .prop("enlarge", &UIScale::enlarge)
      .prop("ratio", [](UIScale& s) { return s.ratio; });
  b.cls<UVAlphaFadeScript, engine::Behaviour>("KivUI.UVAlphaFadeScript")
      .prop("Delay", &UVAlphaFadeScript::Delay)
      .prop("Duration", &UVAlphaFadeScript::Duration)
      .prop("FadeInDuration", &UVAlphaFadeScript::FadeInDuration)
      .prop("FodeOutDuration", &UVAlphaFadeScript::FodeOutDuration);
  b.cls<ImageExtend, engine::Behaviour>("KivUI.ImageExtend").prop("shader", &ImageExtend::shader);
  // Registered without members of its own: scripts get the type and what it has from Behaviour.
  b.cls<UIEffectSorting, engine::Behaviour>("KivUI.UIEffectSorting");
}

}  // namespace

void RegisterAnimationBindings(lua::Binder& b) {
  // No group names a class from another group as its base, so the base-before-derived order has to
  // be kept only inside each group.
  RegisterSpriteLists(b);
  RegisterSheets(b);
  RegisterMotion(b);
}
