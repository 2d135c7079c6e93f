#pragma once
// Shader sprite sheets: the object keeps one sprite, and its UI image (or, without one, its
// sprite renderer) gets its own material of the sheet shader `ImageShader`, whose cell
// properties these components drive. Every write goes to that one material.
// - SpriteAnimation2 scrolls continuously at "_Speed" (set on the shader); armed for once-only
//   it stops after about one pass of its cells at the application's target frame rate.
// - SpriteAnimation3 advances a step counter every `deta` seconds ("_Step"), looping or once.
// - SpriteStep shows a step set from outside.
// - UvTileSeq writes tile properties into the tile-shader materials of its tree.
// The shaders are assets; only their property names and types are fixed here: "_Speed" (float),
// "_Cells", "_Column" (ints), "_Step" (float), "_SetY" (int); "_Index", "_SizeX", "_SizeY" (ints).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/ui/Image.h"

namespace KivUI {

// What the three sheets share: the shader setting and the material made from it at creation.
class SheetAnimationBase : public engine::Behaviour {
 public:
  std::string ImageShader;
  engine::Handle<engine::ui::Image> ImageSource;
  engine::Handle<engine::SpriteRenderer> SpriteSource;
  engine::Material* material() const { return material_.get(); }

 protected:
  // Makes the sheet material and gives it to the image, else to the sprite renderer.
  void CreateSheetMaterial();
  std::shared_ptr<engine::Material> material_;
};

class SpriteAnimation2 : public SheetAnimationBase {
 public:
  int32_t Cells = 1;
  float Speed = 1.0f;
  bool isPlayOnce = false;
  int32_t _updateCount = 0;
  float cacheSpeed = 1.0f;  // Speed as set at creation

  void SetSpeed(float speed);
  float GetSpeed() const { return Speed; }
  // Resets and arms the one-shot stop; a sheet whose speed is 0 stops at once.
  void PlayOnce();

  void Awake() override;
  void Start() override { Reset(); }
  void OnEnable() override { Reset(); }
  void Update() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Reset();
};
ENGINE_COMPONENT(SpriteAnimation2)

class SpriteAnimation3 : public SheetAnimationBase {
 public:
  int32_t Cells = 1;
  int32_t Column = 6;
  int32_t Speed = 1;
  int32_t max = 0;
  int32_t _cacheSpeed = 1;
  int32_t _step = 0;
  float deta = 0.1f;  // seconds per step
  float _tcount = 0.0f;
  bool isPlayOnce = false;

  void SetSpeed(int32_t speed) { Speed = speed; }
  // Back to step 0, frozen there.
  void Stop();
  void PlayOnce();

  void Awake() override;
  void OnEnable() override { Reset(); }
  void Update() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Reset();
};
ENGINE_COMPONENT(SpriteAnimation3)

class SpriteStep : public SheetAnimationBase {
 public:
  int32_t Cells = 1;
  float Step = 0.0f;

  void SetStep(float st);

  void Awake() override { CreateSheetMaterial(); }
  void Start() override { Reset(); }
  void OnEnable() override { Reset(); }
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;

 private:
  void Reset();
};
ENGINE_COMPONENT(SpriteStep)

class UvTileSeq : public engine::Behaviour {
 public:
  int32_t index = 0;
  int32_t Col = 1;
  int32_t Row = 1;

  // Every renderer on active objects of the tree, each material whose shader name holds "Tile".
  void Start() override;
  void OnSerialize(engine::FieldWriter& out) const override;
  void OnDeserialize(const engine::FieldReader& in) override;
};
ENGINE_COMPONENT(UvTileSeq)

}  // namespace KivUI
