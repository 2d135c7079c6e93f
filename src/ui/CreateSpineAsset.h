#pragma once
// CreateSpineAsset: builds a skeleton data asset at run time from an atlas text, a skeleton JSON
// text and the atlas material, and installs it on the object's skeleton graphic when it wakes
// (a template carries the three assets). The material's shader becomes the skeleton shader,
// loaded once from the built-in resource "Shader/Qirn/Spine-Skeleton". Code that sets the
// assets after the component was added calls Build.
#include <memory>
#include <string>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Shader.h"
#include "platform/ui/SkeletonGraphic.h"
#include "platform/ui/UIBehaviour.h"

namespace KivUI {

class CreateSpineAsset : public engine::ui::UIBehaviour {
 public:
  engine::Handle<engine::ui::SkeletonGraphic> skg;
  std::string animName;  // not read
  bool loop = false;     // not read
  float timeScale = 1;
  std::shared_ptr<engine::TextAsset> atls;
  std::shared_ptr<engine::TextAsset> json;
  std::shared_ptr<engine::Material> mat;

  // The data asset built from atls, json and mat (scale 0.01, default mix 0.2, empty mix
  // tables); null without a skeleton JSON.
  std::shared_ptr<engine::spine::SkeletonDataAsset> CreateAsset();
  // Builds the data and installs it on the graphic: the graphic is initialised anew and its
  // state's time scale becomes timeScale. Nothing without a graphic or a JSON.
  void Build();

  void Awake() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

  // The skeleton shader, loaded on first use.
  static const std::shared_ptr<engine::Shader>& shad();
};
ENGINE_COMPONENT_NAMED(CreateSpineAsset, "CreateSpineAsset")

}  // namespace KivUI
