/*
 * Rewrites link and picture markup into text the base label can lay out, then maps the placed
 * glyphs back to rectangles. Parse caches its result by source text and records links and pictures
 * as item indices, which have to agree with the generator's numbering. Building the mesh runs
 * Measure, which turns those indices into boxes and marks the pictures dirty. LateUpdate then
 * brings the child images in line, while clicks are tested against the link boxes.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine::ui {

namespace {

// One provider shared by all labels, created on first use; an empty one means the Resources
// lookup.
RichText::SpriteProvider& Provider() {
  static RichText::SpriteProvider provider;
  return provider;
}

// Characters the generator lays out for `display`: its codepoints without tags and "\r".
int32_t CountItems(const std::string& display) {
  std::string plain = StripRichText(display);
  int32_t n = 0;
  for (unsigned char c : plain) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a multi-byte character
    // once.
    if ((c & 0xC0) != 0x80 && c != '\r') ++n;
  }
  return n;
}

// Writes the three-byte form only, which is right for 0x800 to 0xFFFF: 0xE000 becomes EE 80 80.
void AppendUtf8(std::string& out, uint32_t cp) {
  out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
  out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

// The value of `key` in a tag body of "key=value" pairs separated by spaces; a value may be
// quoted. "" when absent.
std::string Attr(const std::string& body, const std::string& key) {
  size_t i = 0;
  while (i < body.size()) {
    while (i < body.size() && body[i] == ' ') ++i;
    size_t eq = body.find('=', i);
    if (eq == std::string::npos) return {};
    std::string k = body.substr(i, eq - i);
    size_t v = eq + 1;
    std::string value;
    if (v < body.size() && (body[v] == '"' || body[v] == '\'')) {
      size_t close = body.find(body[v], v + 1);
      // An unclosed quote takes the rest of the body; i then passes the end and stops the loop.
      if (close == std::string::npos) close = body.size();
      value = body.substr(v + 1, close - v - 1);
      i = close + 1;
    } else {
      size_t end = body.find(' ', v);
      if (end == std::string::npos) end = body.size();
      value = body.substr(v, end - v);
      i = end;
    }
    if (k == key) return value;
  }
  return {};
}

}  // namespace

// The parse cache, boxes and click listeners are not copied, so the copy parses afresh.
RichText::RichText(const RichText& other) : Text(other), quadMaterial_(other.quadMaterial_) {}

void RichText::SetSpriteProvider(SpriteProvider provider) { Provider() = std::move(provider); }

void RichText::inlineQuadMaterial(std::shared_ptr<Material> m) {
  if (SetIfChanged(quadMaterial_, std::move(m))) picturesDirty_ = true;
}

void RichText::Parse() const {
  // The flag tells a label never parsed from one whose text is empty.
  if (parsed_ && parsedFrom_ == text()) return;
  parsedFrom_ = text();
  parsed_ = true;
  display_.clear();
  advances_.clear();
  links_.clear();
  quads_.clear();
  const std::string& s = parsedFrom_;
  bool inLink = false;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      size_t end = s.find('>', i);
      if (end != std::string::npos) {
        std::string body = s.substr(i + 1, end - i - 1);
        if (!inLink && body.rfind("a ", 0) == 0) {
          Link l;
          l.name = Attr(body.substr(2), "href");
          // A link starts at the count of characters shown so far: "Hi <a href=x>you</a>" gives
          // first = 3 and, at the closing tag, last = 6.
          l.first = l.last = CountItems(display_);
          links_.push_back(std::move(l));
          inLink = true;
          i = end + 1;
          continue;
        }
        if (inLink && body == "/a") {
          links_.back().last = CountItems(display_);
          inLink = false;
          i = end + 1;
          continue;
        }
        if (body.rfind("quad ", 0) == 0 || body == "quad") {
          Quad q;
          q.name = Attr(body.size() > 4 ? body.substr(5) : std::string(), "name");
          std::string size = Attr(body.size() > 4 ? body.substr(5) : std::string(), "size");
          std::string width = Attr(body.size() > 4 ? body.substr(5) : std::string(), "width");
          long n = size.empty() ? fontSize() : std::strtol(size.c_str(), nullptr, 10);
          // A size that is not a number reads as 0 and becomes 1 here.
          q.size = static_cast<int32_t>(std::clamp(n, 1L, 512L));
          q.width = width.empty() ? 1.0f : std::strtof(width.c_str(), nullptr);
          // Written as a negation so that NaN is caught along with negative ratios.
          if (!(q.width >= 0)) q.width = 0;
          display_ += "<size=" + std::to_string(q.size) + ">";
          // Counted after the size tag, which adds no item, and before the placeholder, so this is
          // the placeholder's own index.
          q.item = CountItems(display_);
          // Each picture gets its own private-use codepoint, starting at U+E000, with its advance
          // stored at the same index: size 32 and width 1.5 reserve 48.
          AppendUtf8(display_, 0xE000 + static_cast<uint32_t>(quads_.size()));
          display_ += "</size>";
          advances_.push_back(static_cast<float>(q.size) * q.width);
          quads_.push_back(std::move(q));
          i = end + 1;
          continue;
        }
      }
    }
    // Other tags, and a "<" without a ">", pass through byte by byte for the base label to handle.
    display_.push_back(s[i++]);
  }
  if (inLink) links_.back().last = CountItems(display_);
}

const std::string& RichText::GeneratorText() const {
  Parse();
  return display_;
}

void RichText::ExtendSettings(TextGenerationSettings& s) const {
  Parse();
  // Forced on because pictures put size tags into the display text.
  s.richText = true;
  // The settings hold a pointer to this member, so they depend on the label and see later parses.
  s.inlineAdvances = &advances_;
}

void RichText::OnPopulateMesh(VertexHelper& vh) {
  Text::OnPopulateMesh(vh);
  // Measure reads the generator's glyphs, so it runs after the base class has built the mesh.
  Measure();
}

void RichText::Measure() {
  Parse();
  const TextGenerator& g = cachedTextGenerator();
  const auto& lines = g.lines();
  for (Link& l : links_) {
    l.boxes.clear();
    int32_t line = -1;
    for (const GlyphPlacement& p : g.glyphs()) {
      if (p.item < l.first || p.item >= l.last) continue;
      const TextLine& tl = lines[static_cast<size_t>(p.line)];
      // A change of line opens a new box; further glyphs on that line only widen it to the right.
      if (p.line != line) {
        l.boxes.emplace_back(p.x, tl.top - tl.height, p.advance, tl.height);
        line = p.line;
      } else {
        Rect& b = l.boxes.back();
        float x1 = std::max(b.xMax(), p.x + p.advance);
        b.width = x1 - b.x;
      }
    }
  }
  for (Quad& q : quads_) {
    // A picture whose placeholder was not laid out keeps this empty box.
    q.box = Rect();
    for (const GlyphPlacement& p : g.glyphs()) {
      if (p.item != q.item) continue;
      // The box reaches a fifth of its size below the baseline: size 40 at baseline 100 spans 92
      // to 132.
      q.box = Rect(p.x, p.baseline - static_cast<float>(q.size) * 0.2f, p.advance, static_cast<float>(q.size));
      break;
    }
  }
  picturesDirty_ = true;
}

const std::vector<RichText::Link>& RichText::links() const {
  Parse();
  return links_;
}
const std::vector<RichText::Quad>& RichText::quads() const {
  Parse();
  return quads_;
}

std::string RichText::LinkAt(const Vector2& localPoint) {
  Parse();
  // A click may come after a text change but before LateUpdate; the boxes have to be rebuilt
  // first.
  if (verticesDirty()) UpdateGeometryNow();
  for (const Link& l : links_) {
    for (const Rect& b : l.boxes) {
      if (b.Contains(localPoint)) return l.name;
    }
  }
  return {};
}

void RichText::OnPointerClick(PointerEventData& e) {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), e.position, e.pressEventCamera, local))
    return;
  std::string name = LinkAt(local);
  // A link without a name raises no event.
  if (!name.empty()) onHrefClick.Invoke(name);
}

void RichText::LateUpdate() {
  // Geometry comes first because it may mark the pictures dirty, and they then follow in the same
  // frame.
  if (verticesDirty()) UpdateGeometryNow();
  if (picturesDirty_) SyncPictures();
}

void RichText::SyncPictures() {
  picturesDirty_ = false;
  Transform* self = transform();
  RectTransform* rt = rectTransform();
  if (self == nullptr || rt == nullptr) return;
  // Runs on past the last picture to switch off leftover children, and ends at the first missing
  // name. Going from three pictures to one hides quad1 and quad2, then stops at quad3.
  for (size_t i = 0;; ++i) {
    std::string name = "quad" + std::to_string(i);
    Transform* child = nullptr;
    for (int32_t c = 0; c < self->childCount(); ++c) {
      if (self->GetChild(c)->gameObject()->name() == name) child = self->GetChild(c);
    }
    if (i >= quads_.size()) {
      if (child == nullptr) break;
      child->gameObject()->SetActive(false);
      continue;
    }
    const Quad& q = quads_[i];
    if (child == nullptr) {
      auto* go = GameObject::Create(name);
      go->layer(gameObject()->layer());
      auto* crt = go->AddComponent<RectTransform>();
      crt->SetParent(self, false);
      // Pictures do not take pointer hits, which leaves clicks on them to the label.
      go->AddComponent<Image>()->raycastTarget(false);
      child = crt;
    }
    child->gameObject()->SetActive(true);
    auto* crt = dynamic_cast<RectTransform*>(child);
    auto* img = child->gameObject()->GetComponent<Image>();
    if (crt == nullptr || img == nullptr) continue;
    // Boxes are measured from the label's pivot. With both anchors there, the reference point is
    // the local origin, so the box centre serves directly as the anchored position.
    crt->anchorMin(rt->pivot());
    crt->anchorMax(rt->pivot());
    crt->pivot(Vector2(0.5f, 0.5f));
    crt->anchoredPosition(q.box.center());
    crt->sizeDelta(Vector2(q.box.width, q.box.height));
    std::shared_ptr<Sprite> sprite = Provider() ? Provider()(q.name) : Resources::Load<Sprite>(q.name);
    img->sprite(std::move(sprite));
    img->material(quadMaterial_);
  }
}

}  // namespace engine::ui
