#pragma once
// RichText: a text label that also reads link and inline-picture markup.
//
//   <a href=NAME>shown text</a>           a link; NAME may be quoted ("..." or '...')
//   <quad name=SPRITE size=PIXELS width=RATIO>
//                                          an inline picture, PIXELS high (1..512, default the
//                                          label's font size) and PIXELS × RATIO wide (default 1)
//
// besides the text label's own tags (<b>, <i>, <size=N>, <color=...>). Links may hold other
// tags, never another link; an unclosed link runs to the end of the text. The label keeps each
// link's rectangles (one per line it covers, in local space) and each picture's rectangle; a
// pointer click inside a link's rectangle raises onHrefClick with the link's name. Pictures are
// drawn by child images ("quad0", "quad1", ...) with the label's one inline-quad material and
// the sprite the sprite provider answers for the name (Resources by default).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Rect.h"
#include "platform/ui/Events.h"
#include "platform/ui/Text.h"

namespace engine::ui {

class RichText : public Text, public IPointerClickHandler {
 public:
  struct Link {
    std::string name;
    int32_t first = 0;  // characters [first, last) of the text without tags
    int32_t last = 0;
    std::vector<Rect> boxes;
  };
  struct Quad {
    std::string name;
    int32_t size = 0;
    float width = 1;
    int32_t item = 0;
    Rect box;
  };
  using SpriteProvider = std::function<std::shared_ptr<Sprite>(const std::string& name)>;

  RichText() = default;
  RichText(const RichText& other);

  // Raised with the link's name when a click lands in one of its rectangles.
  UnityEvent<std::string> onHrefClick;

  // The links and pictures of the current text, with their rectangles as last laid out.
  const std::vector<Link>& links() const;
  const std::vector<Quad>& quads() const;
  // The name of the link at a local point, or "".
  std::string LinkAt(const Vector2& localPoint);

  // The material of the inline pictures (one for the label); null for the default.
  const std::shared_ptr<Material>& inlineQuadMaterial() const { return quadMaterial_; }
  void inlineQuadMaterial(std::shared_ptr<Material> m);

  // How pictures find their sprites; null restores the Resources lookup.
  static void SetSpriteProvider(SpriteProvider provider);

  void OnPointerClick(PointerEventData& e) override;
  void LateUpdate() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  const std::string& GeneratorText() const override;
  void ExtendSettings(TextGenerationSettings& s) const override;

 private:
  void Parse() const;
  void Measure();
  void SyncPictures();

  mutable std::string parsedFrom_;
  mutable bool parsed_ = false;
  mutable std::string display_;
  mutable std::vector<float> advances_;
  mutable std::vector<Link> links_;
  mutable std::vector<Quad> quads_;
  std::shared_ptr<Material> quadMaterial_;
  bool picturesDirty_ = true;
};
ENGINE_COMPONENT(RichText)

}  // namespace engine::ui
