/*
 * Waking caches the graphic in skg and runs Build, which gets fresh data from CreateAsset and
 * hands it to the graphic. Build may run again after atls, json or mat change, but does nothing
 * until skg is set. The shader is one object shared by all instances, while the material in mat is
 * changed in place.
 */
#include "ui/CreateSpineAsset.h"

#include "platform/engine/Fields.h"
#include "platform/engine/ResourcesAssets.h"

namespace KivUI {

const std::shared_ptr<engine::Shader>& CreateSpineAsset::shad() {
  static const std::shared_ptr<engine::Shader> shader = [] {
    const char* kName = "Shader/Qirn/Spine-Skeleton";
    auto s = engine::Resources::Load<engine::Shader>(kName);
    if (!s) s = engine::Shader::Find(kName);
    // Headless drawing ignores the shader's program; a named stand-in keeps the swap visible.
    return s ? s : engine::Shader::Create(kName);
  }();
  return shader;
}

std::shared_ptr<engine::spine::SkeletonDataAsset> CreateSpineAsset::CreateAsset() {
  if (!json) return nullptr;
  auto asset = std::make_shared<engine::spine::SkeletonDataAsset>();
  asset->name(json->name() + "_SkeletonData");
  asset->scale = 0.01f;
  asset->defaultMix = 0.2f;
  // This alters the material object itself, so any other holder of it gets the skeleton shader
  // too.
  if (mat && shad()) mat->shader(shad());
  if (auto atlas = engine::spine::AtlasAsset::CreateRuntimeInstance(atls, {mat})) asset->atlasAssets.push_back(atlas);
  asset->skeletonJSON = json;
  return asset;
}

void CreateSpineAsset::Build() {
  auto* g = skg.get();
  if (g == nullptr) return;
  auto asset = CreateAsset();
  if (!asset) return;
  g->skeletonDataAsset(asset);
  g->Initialize(true);
  // Set after Initialize, so the value lands on the state of the new data.
  if (auto* s = g->AnimationState()) s->timeScale(timeScale);
}

void CreateSpineAsset::Awake() {
  skg = GetComponent<engine::ui::SkeletonGraphic>();
  Build();
}

namespace {
const engine::FieldTable<CreateSpineAsset>& Fields() {
  static const engine::FieldTable<CreateSpineAsset> t = engine::FieldTable<CreateSpineAsset>()
                                                            .Add("animName", &CreateSpineAsset::animName)
                                                            .Add("loop", &CreateSpineAsset::loop)
                                                            .Add("timeScale", &CreateSpineAsset::timeScale);
  return t;
}
}  // namespace
void CreateSpineAsset::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void CreateSpineAsset::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }

}  // namespace KivUI
