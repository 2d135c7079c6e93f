/*
 * Lets scripts build skeleton data from JSON text, show it in a SkeletonGraphic and drive its
 * animation tracks, and adds asset unloading, the raycaster's event mask and the link data of
 * RichText. The usual path is to make an asset with FromText, assign it to skeletonDataAsset, call
 * Initialize and then name animations by track. Lookups that find nothing return an empty string
 * or a zero vector instead of raising a Lua error.
 */
#include "platform/lua/SkeletonBindings.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Resources.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/ui/PhysicsRaycaster.h"
#include "platform/ui/RichText.h"
#include "platform/ui/SkeletonGraphic.h"

namespace lua {

using engine::spine::SkeletonDataAsset;
using engine::ui::Graphic;
using engine::ui::SkeletonGraphic;

void RegisterSkeletonBindings(Binder& b) {
  b.cls<SkeletonDataAsset, engine::Object>("SkeletonDataAsset")
      .fn("New", [] { return std::make_shared<SkeletonDataAsset>(); })
      // A data asset over a skeleton JSON text (the asset's name, the text).
      .fn("FromText",
          [](const std::string& name, const std::string& json) {
            auto a = std::make_shared<SkeletonDataAsset>();
            a->name(name);
            // The JSON is copied byte for byte, so the asset does not depend on the Lua string
            // afterwards. The field is set without Clear() because the asset was only just
            // created.
            a->skeletonJSON = std::make_shared<engine::TextAsset>(name, std::vector<uint8_t>(json.begin(), json.end()));
            return a;
          })
      .prop(
          "skeletonJSON", [](SkeletonDataAsset& a) { return a.skeletonJSON; },
          [](SkeletonDataAsset& a, std::shared_ptr<engine::TextAsset> t) {
            a.skeletonJSON = std::move(t);
            // This call is why skeletonJSON is not bound by member pointer like scale: a plain
            // field write would swap the text without clearing the asset.
            a.Clear();
          })
      .prop("scale", &SkeletonDataAsset::scale)
      .prop("defaultMix", &SkeletonDataAsset::defaultMix);
  // The state's tracks are reached through the graphic: scripts name the track and the entry's
  // animation, never the entry itself.
  b.cls<SkeletonGraphic, Graphic>("SkeletonGraphic")
      .prop(
          "skeletonDataAsset", [](SkeletonGraphic& g) { return g.skeletonDataAsset(); },
          [](SkeletonGraphic& g, std::shared_ptr<SkeletonDataAsset> a) { g.skeletonDataAsset(std::move(a)); })
      .prop(
          "startingAnimation", [](SkeletonGraphic& g) { return g.startingAnimation(); },
          [](SkeletonGraphic& g, const std::string& n) { g.startingAnimation(n); })
      .prop(
          "startingLoop", [](SkeletonGraphic& g) { return g.startingLoop(); },
          [](SkeletonGraphic& g, bool v) { g.startingLoop(v); })
      .prop(
          "timeScale", [](SkeletonGraphic& g) { return g.timeScale(); },
          [](SkeletonGraphic& g, float v) { g.timeScale(v); })
      .prop("IsValid", [](SkeletonGraphic& g) { return g.IsValid(); })
      .method("Initialize", [](SkeletonGraphic& g, bool overwrite) { g.Initialize(overwrite); })
      .method("SetAnimation",
              [](SkeletonGraphic& g, int32_t track, const std::string& name, bool loop) {
                // Without an animation state the call does nothing and the script gets no error,
                // so IsValid is worth checking first.
                if (auto* s = g.AnimationState()) s->SetAnimation(track, name, loop);
              })
      .method("AddAnimation",
              [](SkeletonGraphic& g, int32_t track, const std::string& name, bool loop, float delay) {
                if (auto* s = g.AnimationState()) s->AddAnimation(track, name, loop, delay);
              })
      .method("GetCurrentName", [](SkeletonGraphic& g, int32_t track) {
        auto* s = g.AnimationState();
        // A missing state and a track with no current entry both end as null here, so the script
        // gets "" in either case and cannot tell them apart.
        auto* e = s != nullptr ? s->GetCurrent(track) : nullptr;
        return e != nullptr ? e->animationName() : std::string();
      });

  // UnloadAsset takes a raw pointer, so an asset that Lua holds weakly is accepted too.
  b.cls<engine::Resources>("Resources")
      .fn("UnloadAsset", [](engine::Object* asset) { return engine::Resources::UnloadAsset(asset); })
      .fn("UnloadUnusedAssets", [] { return engine::ResourcesAssets::UnloadUnusedAssets(); });
  b.cls<engine::ui::PhysicsRaycaster, engine::Behaviour>("PhysicsRaycaster")
      .prop("eventMask", &engine::ui::PhysicsRaycaster::eventMask);

  using engine::ui::RichText;
  using engine::ui::Text;
  b.cls<RichText, Text>("RichText")
      .prop("linkCount", [](RichText& t) { return static_cast<int32_t>(t.links().size()); })
      .prop("quadCount", [](RichText& t) { return static_cast<int32_t>(t.quads().size()); })
      .method("LinkName",
              [](RichText& t, int32_t i) {
                const auto& l = t.links();
                // Links count from 0, unlike Lua tables: with linkCount 2, indices 0 and 1 are
                // valid, while -1 and 2 give "". The sign is tested before the cast to size_t,
                // which would turn -1 into a huge index.
                return i >= 0 && i < static_cast<int32_t>(l.size()) ? l[static_cast<size_t>(i)].name : std::string();
              })
      // The world point at the middle of a link's first rectangle (screen pixels on an overlay
      // canvas); (0, 0, 0) for no such link.
      .method("LinkWorldPoint",
              [](RichText& t, int32_t i) {
                // Pending changes are built first, and links() is read only afterwards, so the
                // boxes match the current text.
                if (t.verticesDirty()) t.UpdateGeometryNow();
                const auto& l = t.links();
                // The order matters: boxes is looked at only once the index is known to be in
                // range, and front() below needs at least one box.
                if (i < 0 || i >= static_cast<int32_t>(l.size()) || l[static_cast<size_t>(i)].boxes.empty())
                  return engine::Vector3::zero();
                engine::Vector2 c = l[static_cast<size_t>(i)].boxes.front().center();
                // The centre is local to the text. A centre of (30, 25) under a transform that
                // only moves by (100, 0, 0) gives (130, 25, 0).
                return t.transform()->TransformPoint(engine::Vector3(c.x, c.y, 0));
              })
      .prop(
          "inlineQuadMaterial", [](RichText& t) { return t.inlineQuadMaterial(); },
          [](RichText& t, std::shared_ptr<engine::Material> m) { t.inlineQuadMaterial(std::move(m)); });
}

}  // namespace lua
