#pragma once
// Image shows a sprite (or plain colour without one): simple (stretched), sliced (nine-slice
// borders kept at their size), tiled (the sprite repeated at its size) or filled (a part of the
// rectangle by fillAmount, horizontally, vertically or radially). RawImage shows a rectangle of
// a texture.
#include <memory>

#include "platform/engine/Texture.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace engine::ui {

class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

  Sprite* sprite() const { return sprite_.get(); }
  const std::shared_ptr<Sprite>& sharedSprite() const { return sprite_; }
  void sprite(std::shared_ptr<Sprite> s);
  Sprite* overrideSprite() const { return overrideSprite_ ? overrideSprite_.get() : sprite_.get(); }
  const std::shared_ptr<Sprite>& sharedOverrideSprite() const { return overrideSprite_ ? overrideSprite_ : sprite_; }
  void overrideSprite(std::shared_ptr<Sprite> s);
  Type type() const { return type_; }
  void type(Type t);
  bool preserveAspect() const { return preserveAspect_; }
  void preserveAspect(bool v);
  bool fillCenter() const { return fillCenter_; }
  void fillCenter(bool v);
  FillMethod fillMethod() const { return fillMethod_; }
  void fillMethod(FillMethod m);
  float fillAmount() const { return fillAmount_; }
  void fillAmount(float v);
  bool fillClockwise() const { return fillClockwise_; }
  void fillClockwise(bool v);
  int32_t fillOrigin() const { return fillOrigin_; }
  void fillOrigin(int32_t v);
  float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
  void pixelsPerUnitMultiplier(float v);
  // Sprite pixels per canvas unit: the sprite's pixels per unit over the canvas's reference.
  float pixelsPerUnit() const;
  bool hasBorder() const;

  // Sizes the rectangle to the sprite's size in canvas units (anchors joined).
  void SetNativeSize();

  Texture2D* mainTexture() const override;

  // ILayoutElement
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<Image>& Fields();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  void Simple(VertexHelper& vh, const Rect& r);
  void Sliced(VertexHelper& vh, const Rect& r);
  void Tiled(VertexHelper& vh, const Rect& r);
  void Filled(VertexHelper& vh, const Rect& r);

  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> overrideSprite_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  FillMethod fillMethod_ = FillMethod::Radial360;
  float fillAmount_ = 1.0f;
  bool fillClockwise_ = true;
  int32_t fillOrigin_ = 0;
  float pixelsPerUnitMultiplier_ = 1.0f;
};
ENGINE_COMPONENT(Image)

class RawImage : public Graphic {
 public:
  Texture2D* texture() const { return texture_.get(); }
  const std::shared_ptr<Texture2D>& sharedTexture() const { return texture_; }
  void texture(std::shared_ptr<Texture2D> t);
  const Rect& uvRect() const { return uvRect_; }
  void uvRect(const Rect& r);
  void SetNativeSize();
  Texture2D* mainTexture() const override { return texture_.get(); }

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;
  static const FieldTable<RawImage>& Fields();

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect uvRect_{0, 0, 1, 1};
};
ENGINE_COMPONENT(RawImage)

}  // namespace engine::ui
