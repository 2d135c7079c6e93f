/*
 * Animates sprite sheets by writing numbers into shader properties, leaving the choice of cell to
 * the shader. For the three sheet components, Awake makes the material, Reset sends the starting
 * values on enabling, and Update or a setter sends changes. Reset skips its material writes while
 * there is no material, so Awake has to come first. UvTileSeq makes no material and writes once,
 * at Start, to those already on its renderers.
 */
#include "ui/SpriteSheetAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Time.h"

namespace KivUI {

void SheetAnimationBase::CreateSheetMaterial() {
  std::shared_ptr<engine::Shader> shader = engine::Shader::Find(ImageShader);
  // Both branches leave a material, so the null checks elsewhere only matter before Awake has run.
  material_ = shader ? std::make_shared<engine::Material>(shader) : std::make_shared<engine::Material>(ImageShader);
  if (auto* image = GetComponent<engine::ui::Image>()) {
    ImageSource = image;
    image->material(material_);
  } else if (auto* sprite = GetComponent<engine::SpriteRenderer>()) {
    SpriteSource = sprite;
    // Set as the shared material so that the renderer and material_ keep referring to the same
    // object.
    sprite->sharedMaterial(material_);
  }
}

// ---- SpriteAnimation2 ------------------------------------------------------------------------

void SpriteAnimation2::Awake() {
  CreateSheetMaterial();
  cacheSpeed = Speed;
}

void SpriteAnimation2::Reset() {
  _updateCount = 0;
  // Brings back the speed held at creation. This undoes the zero left by a finished single pass,
  // and also drops any speed given through SetSpeed since.
  Speed = cacheSpeed;
  if (!material_) return;
  material_->SetFloat("_Speed", Speed);
  material_->SetInt("_Cells", Cells);
  material_->SetInt("_SetY", 1);
  material_->SetInt("_SetY", -1);
}

void SpriteAnimation2::SetSpeed(float speed) {
  Speed = speed;
  if (material_) material_->SetFloat("_Speed", speed);
}

void SpriteAnimation2::PlayOnce() {
  // Must come first: it restores Speed, so the zero test below looks at the creation speed, and it
  // restarts the update count that the pass is measured by.
  Reset();
  isPlayOnce = true;
  // At speed 0 one pass never ends: the sheet is stopped already.
  if (Speed == 0.0f) {
    isPlayOnce = false;
    SetSpeed(0.0f);
  }
}

void SpriteAnimation2::Update() {
  ++_updateCount;
  if (!isPlayOnce) return;
  // With 8 cells, speed 4 and a target of 60 frames a second, the pass ends after 8 / 4 * 60 = 120
  // updates. It counts updates, not time, so a slower real frame rate makes it last longer. The
  // absolute value covers backward scrolling, and testing for 0 first avoids the division.
  if (Speed == 0.0f ||
      static_cast<float>(Cells) / std::fabs(Speed) * static_cast<float>(engine::Application::targetFrameRate()) <=
          static_cast<float>(_updateCount)) {
    isPlayOnce = false;
    SetSpeed(0.0f);
  }
}

namespace {
// ImageShader belongs to the base class, so its member pointer is cast to the derived type that
// the table is built for. The quoted keys name the stored fields, so renaming one loses the values
// saved under the old key.
const engine::FieldTable<SpriteAnimation2>& Sheet2Fields() {
  static const engine::FieldTable<SpriteAnimation2> t =
      engine::FieldTable<SpriteAnimation2>()
          .Add("ImageShader", static_cast<std::string SpriteAnimation2::*>(&SheetAnimationBase::ImageShader))
          .Add("Cells", &SpriteAnimation2::Cells)
          .Add("Speed", &SpriteAnimation2::Speed)
          .Add("isPlayOnce", &SpriteAnimation2::isPlayOnce);
  return t;
}
const engine::FieldTable<SpriteAnimation3>& Sheet3Fields() {
  static const engine::FieldTable<SpriteAnimation3> t =
      engine::FieldTable<SpriteAnimation3>()
          .Add("ImageShader", static_cast<std::string SpriteAnimation3::*>(&SheetAnimationBase::ImageShader))
          .Add("Cells", &SpriteAnimation3::Cells)
          .Add("Column", &SpriteAnimation3::Column)
          .Add("Speed", &SpriteAnimation3::Speed)
          .Add("max", &SpriteAnimation3::max)
          .Add("deta", &SpriteAnimation3::deta)
          .Add("isPlayOnce", &SpriteAnimation3::isPlayOnce);
  return t;
}
const engine::FieldTable<SpriteStep>& StepFields() {
  static const engine::FieldTable<SpriteStep> t =
      engine::FieldTable<SpriteStep>()
          .Add("ImageShader", static_cast<std::string SpriteStep::*>(&SheetAnimationBase::ImageShader))
          .Add("Cells", &SpriteStep::Cells)
          .Add("Step", &SpriteStep::Step);
  return t;
}
const engine::FieldTable<UvTileSeq>& TileFields() {
  static const engine::FieldTable<UvTileSeq> t = engine::FieldTable<UvTileSeq>()
                                                     .Add("index", &UvTileSeq::index)
                                                     .Add("Col", &UvTileSeq::Col)
                                                     .Add("Row", &UvTileSeq::Row);
  return t;
}
}  // namespace

void SpriteAnimation2::OnSerialize(engine::FieldWriter& out) const { Sheet2Fields().Write(*this, out); }
void SpriteAnimation2::OnDeserialize(const engine::FieldReader& in) { Sheet2Fields().Read(*this, in); }

// ---- SpriteAnimation3 ------------------------------------------------------------------------

void SpriteAnimation3::Awake() {
  CreateSheetMaterial();
  _cacheSpeed = Speed;
}

void SpriteAnimation3::Reset() {
  // _tcount is not cleared, so the first step after a reset can come sooner than deta.
  _step = 0;
  Speed = _cacheSpeed;
  if (!material_) return;
  material_->SetInt("_Cells", Cells);
  material_->SetInt("_Column", Column);
  material_->SetFloat("_Step", static_cast<float>(_step));
}

void SpriteAnimation3::Stop() {
  Reset();
  // Has to follow Reset, which would otherwise bring the old speed back.
  Speed = 0;
}

void SpriteAnimation3::PlayOnce() {
  Reset();
  isPlayOnce = true;
}

void SpriteAnimation3::Update() {
  _tcount += engine::Time::deltaTime();
  if (_tcount >= deta) {
    _tcount = 0.0f;
    // The test looks at the old step, so with max 3 and Speed 1 the values run 0, 1, 2, 3, 4 and
    // then 0. Taking the absolute value lets a negative speed count down in the same way.
    _step = std::abs(_step) > max ? 0 : _step + Speed;
    if (material_) material_->SetFloat("_Step", static_cast<float>(_step));
  }
  // With max 3 and Speed 1 a single pass ends on step 3. That step is not past max, so later ticks
  // add 0 and the sheet stays there until Reset restores the speed.
  if (isPlayOnce && std::abs(_step) >= max) {
    isPlayOnce = false;
    Speed = 0;
  }
}

void SpriteAnimation3::OnSerialize(engine::FieldWriter& out) const { Sheet3Fields().Write(*this, out); }
void SpriteAnimation3::OnDeserialize(const engine::FieldReader& in) { Sheet3Fields().Read(*this, in); }

// ---- SpriteStep ------------------------------------------------------------------------------

void SpriteStep::Reset() {
  if (!material_) return;
  material_->SetFloat("_Step", Step);
  material_->SetInt("_Cells", Cells);
}

void SpriteStep::SetStep(float st) {
  Step = st;
  // Before Awake the value is only remembered in Step; Reset sends it once the material exists.
  if (material_) material_->SetFloat("_Step", st);
}

void SpriteStep::OnSerialize(engine::FieldWriter& out) const { StepFields().Write(*this, out); }
void SpriteStep::OnDeserialize(const engine::FieldReader& in) { StepFields().Read(*this, in); }

// ---- UvTileSeq -------------------------------------------------------------------------------

void UvTileSeq::Start() {
  auto tiled = [](const std::shared_ptr<engine::Material>& m) {
    return m && m->shaderName().find("Tile") != std::string::npos;
  };
  for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(false)) {
    // Renderers without a tile material keep their shared materials as they are.
    const auto& shared = r->sharedMaterials();
    if (std::none_of(shared.begin(), shared.end(), tiled)) continue;
    // One renderer can mix tile and other materials, so each is tested again. Null slots are
    // passed over.
    for (const std::shared_ptr<engine::Material>& m : r->materials()) {
      if (!m || m->shaderName().find("Tile") == std::string::npos) continue;
      // Written only at Start, so later changes to index, Col or Row do not reach the materials
      // from here.
      m->SetInt("_Index", index);
      m->SetInt("_SizeX", Col);
      m->SetInt("_SizeY", Row);
    }
  }
}

void UvTileSeq::OnSerialize(engine::FieldWriter& out) const { TileFields().Write(*this, out); }
void UvTileSeq::OnDeserialize(const engine::FieldReader& in) { TileFields().Read(*this, in); }

}  // namespace KivUI
