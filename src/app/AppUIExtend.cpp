/*
 * Gives scripts component lookup, branch fading, layout sizing and chat text handling through
 * static functions that keep no state here beyond a key table built on first use. Component
 * lookups pick a finder from that table. Functions that count or cut text units turn UTF-8 into
 * UTF-16, work there and convert back, while the markup checks run patterns on the UTF-8 itself.
 * FormatText and insertReturnFlag both hand their text to insertTextReturnFlag, which does the
 * line breaking.
 */
#include "app/AppUIExtend.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/UIExtend.h"
#include "core/GameTagLayers.h"
#include "core/LayerHelper.h"
#include "foundation/StringHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "world/GameUtil.h"
#include "world/PlayerCameraWidget.h"

namespace {

using engine::Component;
using engine::GameObject;
using KivUtils::StringHelper;

// ---- component keys

using Finder = std::function<Component*(GameObject*)>;

template <class T>
Component* Typed(GameObject* go) {
  return go->GetComponent<T>();
}
// Kinds that other libraries provide, found by their type name.
Finder Named(const char* typeName) {
  // The lambda keeps the bare pointer, so the name must outlive the finder; the string literals in
  // the table do.
  return [typeName](GameObject* go) { return go->GetComponent(typeName); };
}

// One row ties a script key to its finder. Both component lookups read the same rows, so a change
// here affects both.
struct Key {
  const char* name;
  Finder find;
  bool childrenSearch;  // GetComponentInChildren looks below the object
};

const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"HorizontalLayoutGroup", &Typed<engine::ui::HorizontalLayoutGroup>, true},
      {"VerticalLayoutGroup", &Typed<engine::ui::VerticalLayoutGroup>, false},
      {"GridLayoutGroup", &Typed<engine::ui::GridLayoutGroup>, true},
      {"ContentSizeFitter", &Typed<engine::ui::ContentSizeFitter>, true},
      {"Button", &Typed<engine::ui::Button>, true},
      {"Toggle", &Typed<engine::ui::Toggle>, true},
      {"Text", &Typed<engine::ui::Text>, true},
      {"InputField", &Typed<engine::ui::InputField>, true},
      {"Image", &Typed<engine::ui::Image>, true},
      {"ScrollRect", Named("ScrollRect"), true},
      {"Canvas", &Typed<engine::Canvas>, true},
      {"Camera", Named("Camera"), false},
      {"RectTransform", &Typed<engine::RectTransform>, true},
      {"Transform", &Typed<engine::Transform>, true},
  };
  return keys;
}

// Matching is exact and case-sensitive. Null means an unknown key, which the callers answer with
// the transform instead of a failure.
const Key* FindKey(const std::string& type) {
  for (const Key& k : Keys()) {
    if (type == k.name) return &k;
  }
  return nullptr;
}

// The sprite animation widget, added when missing (by its registered name).
Component* SpriteAnimation(GameObject* go) {
  if (Component* c = go->GetComponent("KivSpriteAmination")) return c;
  if (engine::ComponentRegistry::Find("KivSpriteAmination") == nullptr) return nullptr;  // not in this build
  return go->AddComponent("KivSpriteAmination");
}

// The first match on the object, then its active descendants depth first.
Component* DepthFirst(GameObject* go, const Finder& find) {
  // An inactive object ends the search for its whole branch, so nothing below it is found.
  if (!go->activeInHierarchy()) return nullptr;
  if (Component* c = find(go)) return c;
  engine::Transform* t = go->transform();
  for (int32_t i = 0, n = t->childCount(); i < n; ++i) {
    if (Component* c = DepthFirst(t->GetChild(i)->gameObject(), find)) return c;
  }
  return nullptr;
}

// ---- 16-bit text units

std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      n = 4;
    } else {
      cp = 0xFFFD;
      n = 1;
    }
    if (n > 1) {
      // A sequence cut off by the end of the text takes all remaining bytes and gives one U+FFFD.
      if (i + n > s.size()) {
        cp = 0xFFFD;
        n = s.size() - i;
      } else {
        for (size_t k = 1; k < n; ++k) {
          unsigned char cc = static_cast<unsigned char>(s[i + k]);
          if ((cc >> 6) != 2) {
            cp = 0xFFFD;
            // Only the bytes before the bad one are consumed, so that byte is decoded afresh as a
            // possible start of the next character.
            n = k;
            break;
          }
          cp = (cp << 6) | (cc & 0x3F);
        }
      }
    }
    i += n;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // Code points past 16 bits become two units. U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give 0xD83D and lower ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Writes one code point as one to four bytes by its size. U+4E2D takes the three-byte branch and
// becomes E4 B8 AD.
void AppendCp(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Joins a surrogate pair back into one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
      // 0x200 = 0x1F600. The extra step of i skips the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // half a pair cannot be written on its own
    }
    AppendCp(out, cp);
  }
  return out;
}

bool IsHan(char16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }

// A face code ("[" two Chinese characters "]") at `i`.
bool FaceAt(const std::u16string& s, size_t i) {
  // The length test comes first, so the reads up to i + 3 stay inside the text.
  return i + 3 < s.size() && s[i] == u'[' && IsHan(s[i + 1]) && IsHan(s[i + 2]) && s[i + 3] == u']';
}

// Returns 0 to 15 for a digit in either case, and -1 for anything else, which HexToColor turns
// into an exception.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void AppUIExtend::Release() { UIExtend::Release(); }

// A known key whose component is missing gives null, while an unknown key gives the transform, so
// a misspelt key does not show up as null.
Component* AppUIExtend::GetComponent(GameObject* go, const std::string& type) {
  if (!engine::IsAlive(go)) return nullptr;
  if (type == "BoxCollider2D") return go->GetComponent("BoxCollider2D");
  if (type == "SpriteAnimation3") return SpriteAnimation(go);
  if (const Key* k = FindKey(type)) return k->find(go);
  return go->transform();
}

// Rows with childrenSearch off look at the object alone. The sprite animation key also stays on
// the object itself and may add the widget there.
Component* AppUIExtend::GetComponentInChildren(GameObject* go, const std::string& type) {
  if (!engine::IsAlive(go)) return nullptr;
  if (type == "SpriteAnimation3") return SpriteAnimation(go);
  const Key* k = FindKey(type);
  if (k == nullptr) return go->activeInHierarchy() ? go->transform() : nullptr;
  if (!k->childrenSearch) return go->activeInHierarchy() ? k->find(go) : nullptr;
  return DepthFirst(go, k->find);
}

// Reads only the first graphic of the branch, so differing alphas below it do not show. A result
// of 0 can also mean there is no graphic at all.
float AppUIExtend::GetTransAlpha(engine::Transform* transform) {
  if (!engine::IsAlive(transform)) return 0.0f;
  auto graphics = transform->gameObject()->GetComponentsInChildren<engine::ui::Graphic>(true);
  return graphics.empty() ? 0.0f : graphics.front()->color().a;
}

// Overwrites the alpha of each graphic found and keeps its colour. Differences in alpha within the
// branch are lost, so a later fade back cannot restore them.
void AppUIExtend::setTransAlpha(engine::Transform* transform, float alpha) {
  if (!engine::IsAlive(transform)) return;
  for (engine::ui::Graphic* g : transform->gameObject()->GetComponentsInChildren<engine::ui::Graphic>(true)) {
    engine::Color c = g->color();
    c.a = alpha;
    g->color(c);
  }
}

// A dead or null parent is allowed: the copy is still made and returned, just not attached.
GameObject* AppUIExtend::AddChild(GameObject* parent, GameObject* prefab) {
  if (!engine::IsAlive(prefab)) throw std::invalid_argument("AppUIExtend.AddChild: no template to copy");
  GameObject* copy = engine::Object::Instantiate(prefab);
  if (!copy->activeSelf()) copy->SetActive(true);
  if (engine::IsAlive(parent)) SetChild(parent, copy);
  return copy;
}

GameObject* AppUIExtend::SetChild(GameObject* parent, GameObject* child) { return GameUtil::SetChild(parent, child); }

void AppUIExtend::SetMainCameraEnable(bool b) {
  if (PlayerCameraWidget* camera = PlayerCameraWidget::Instance()) camera->SetEnable(b);
}

void AppUIExtend::SetGridHeight(engine::ui::GridLayoutGroup* grid, int32_t addH) {
  if (!engine::IsAlive(grid)) return;
  const int32_t c = grid->constraintCount();
  // Guards the division below, which a count of 0 would break.
  if (c < 1) throw std::invalid_argument("AppUIExtend.SetGridHeight: the grid's constraint count must be at least 1");
  const int32_t n = grid->transform()->childCount();
  const int32_t rows = (n + c - 1) / c;  // whole rows: a part-filled row is a row
  const float h = grid->cellSize().y;
  const float s = grid->spacing().y;
  // With 7 children, 3 per row, cells 100 high and spacing 10, rows is (7 + 2) / 3 = 3 and the
  // height 300 + 20 = 320. Without children the height is 0, not minus one spacing, so addH alone
  // remains.
  const float height = rows > 0 ? h * static_cast<float>(rows) + s * static_cast<float>(rows - 1) : 0.0f;
  if (auto* rt = grid->rectTransform()) {
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height + static_cast<float>(addH));
  }
}

// A rectangle of 960 by 540 on a screen of 1920 by 1080 gives (0.5, 0.5, 1). The z of 1 leaves
// depth unchanged when a position is multiplied by it.
engine::Vector3 AppUIExtend::getScenePrefix() {
  GameObject* ui = GameObject::FindWithTag(GameTagLayers::MainUITag);
  auto* rt = ui != nullptr ? dynamic_cast<engine::RectTransform*>(ui->transform()) : nullptr;
  if (rt == nullptr) throw std::invalid_argument("AppUIExtend.getScenePrefix: no UI rectangle tagged MainUI");
  const int32_t w = engine::Screen::width(), h = engine::Screen::height();
  if (w <= 0 || h <= 0) throw std::invalid_argument("AppUIExtend.getScenePrefix: the screen size is not set");
  const engine::Vector2 size = rt->sizeDelta();
  return {size.x / static_cast<float>(w), size.y / static_cast<float>(h), 1.0f};
}

engine::Vector3 AppUIExtend::getFixPosition(const engine::Vector3& pos, const engine::Vector3& fix) {
  return V3Multiplication(pos, fix);
}

engine::Vector3 AppUIExtend::getFixPosotionAuto(const engine::Vector3& pos) {
  // Asks GameUtil for the prefix, whose empty optional means unknown, instead of calling
  // getScenePrefix of this class, which throws in that case.
  std::optional<engine::Vector3> prefix = GameUtil::getScenePrefix();
  return prefix ? V3Multiplication(pos, *prefix) : pos;
}

engine::Vector3 AppUIExtend::V3Multiplication(const engine::Vector3& a, const engine::Vector3& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

void AppUIExtend::CleanChildGo(GameObject* parent) {
  if (!engine::IsAlive(parent)) return;
  engine::Transform* t = parent->transform();
  // Walking from the last child down keeps the remaining indices valid even if a child leaves the
  // parent during the loop.
  for (int32_t i = t->childCount() - 1; i >= 0; --i) {
    GameObject* child = t->GetChild(i)->gameObject();
    // Hides the child at once, so it is not seen while Destroy is still pending.
    child->SetActive(false);
    engine::Object::Destroy(child);
  }
}

// Writes two upper-case digits per channel and drops alpha: (255, 128, 0) becomes "FF8000".
std::string AppUIExtend::ColorToHex(const engine::Color32& color) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t v : {color.r, color.g, color.b}) {
    out += hex[v >> 4];
    out += hex[v & 15];
  }
  return out;
}

// Takes digits in either case, ignores characters after the sixth and sets alpha to 1. "FF8000"
// gives about (1, 0.502, 0, 1). A leading "#" is not skipped and makes the call throw.
engine::Color AppUIExtend::HexToColor(const std::string& hex) {
  if (hex.size() < 6) throw std::invalid_argument("AppUIExtend.HexToColor: \"" + hex + "\" has fewer than six digits");
  float ch[3];
  for (int i = 0; i < 3; ++i) {
    int hi = HexDigit(hex[static_cast<size_t>(2 * i)]), lo = HexDigit(hex[static_cast<size_t>(2 * i + 1)]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("AppUIExtend.HexToColor: \"" + hex + "\" is not hexadecimal");
    ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return {ch[0], ch[1], ch[2], 1.0f};
}

engine::Transform* AppUIExtend::findChildsByName(engine::Transform* src, const std::string& name) {
  if (!engine::IsAlive(src)) return nullptr;
  return GameUtil::findChildsByName(src, name);
}

engine::ui::Text* AppUIExtend::getChildText(engine::Transform* transform) {
  if (!engine::IsAlive(transform)) return nullptr;
  return transform->gameObject()->GetComponentInChildren<engine::ui::Text>(false);
}

void AppUIExtend::ChangeLayer(GameObject* obj, const std::string& layerName) {
  if (!engine::IsAlive(obj)) return;
  LayerHelper::SetLayerRecursively(obj, engine::LayerMask::NameToLayer(layerName));
}

// ---------------------------------------------------------------- text

std::string AppUIExtend::PropsReplace(const std::string& str, const std::vector<std::optional<std::string>>& values) {
  if (str.empty()) return str;
  auto matches = StringHelper::Matches(str, R"(\{\w+\})", StringHelper::kCaseless);
  if (matches.empty()) return str;
  std::string work = str;
  for (size_t k = 0; k < matches.size() && k < values.size(); ++k) {
    if (!values[k]) continue;
    // The match positions belong to str, so the placeholder is cut from there; work may already
    // have changed length.
    const std::string placeholder = str.substr(matches[k].start, matches[k].end - matches[k].start);
    work = StringHelper::Replace(work, placeholder, *values[k]);
  }
  return work;
}

// Counts opening face tags in the rich-text markup, in any letter case. The bracketed face codes
// that FaceAt recognises are not counted.
int32_t AppUIExtend::hasFaceCount(const std::string& str) {
  if (str.empty()) return 0;
  return static_cast<int32_t>(StringHelper::Matches(str, R"(<quad class="face_)", StringHelper::kCaseless).size());
}

bool AppUIExtend::IsHasFace(const std::string& str) {
  return !str.empty() && StringHelper::IsMatch(str, R"(<quad class="face_)", StringHelper::kCaseless);
}

bool AppUIExtend::IsHasUILink(const std::string& str) {
  if (str.empty()) return false;
  // Each word needs at least one word character after it, so "JoinTeam12" counts as a link and a
  // bare "JoinTeam" does not.
  for (const char* p : {R"(JoinTeam\w+)", R"(AddFriend\w+)", R"(JoinCrossRoom\w+)"}) {
    if (StringHelper::IsMatch(str, p, StringHelper::kCaseless)) return true;
  }
  return false;
}

bool AppUIExtend::IsHasVoice(const std::string& str) {
  return !str.empty() && StringHelper::IsMatch(str, R"(<quad class="voice)", StringHelper::kCaseless);
}

bool AppUIExtend::isRedPacket(const std::string& str) {
  return !str.empty() && StringHelper::IsMatch(str, R"(RedPacketId\w+)", StringHelper::kCaseless);
}

bool AppUIExtend::IsFullFace(const std::string& /*str*/) { return false; }

// Counts braces that hold only Chinese characters, line breaks or middle dots, so "{sword}" is not
// counted. The limit itself already counts as full, and a limit of 0 or less is met even by an
// empty text.
bool AppUIExtend::IsFullPorps(const std::string& str, int32_t limit) {
  const size_t n = str.empty() ? 0
                               : StringHelper::Matches(str, "\\{([\\x{4e00}-\\x{9fa5}]|[\\n]|[\xC2\xB7])+\\}",
                                                       StringHelper::kCaseless)
                                     .size();
  return static_cast<int64_t>(n) >= limit;
}

bool AppUIExtend::IsHasNewline(const std::string& str) { return str.find('\n') != std::string::npos; }

// A character beyond 16 bits, such as most emoji, counts as 2.
int32_t AppUIExtend::getStrLen(const std::string& str) { return static_cast<int32_t>(ToUtf16(str).size()); }

std::string AppUIExtend::getSubstring(const std::string& str, int32_t startIndex, int32_t length) {
  if (str.empty()) return std::string();
  std::u16string u = ToUtf16(str);
  // The sign checks run before the casts, and the sum is taken in size_t so two large values do
  // not overflow int32_t. Start at the end with length 0 is valid. An empty text has already
  // returned, whatever the range.
  if (startIndex < 0 || length < 0 || static_cast<size_t>(startIndex) + static_cast<size_t>(length) > u.size()) {
    throw std::out_of_range("AppUIExtend.getSubstring: " + std::to_string(startIndex) + " + " + std::to_string(length) +
                            " is outside a text of " + std::to_string(u.size()) + " units");
  }
  // A cut through the middle of a surrogate pair leaves half of it, which ToUtf8 writes as U+FFFD.
  return ToUtf8(std::u16string_view(u).substr(static_cast<size_t>(startIndex), static_cast<size_t>(length)));
}

// Returns the first voice mark only, with its prefix: "hi Voice_12 ok" gives "Voice_12".
std::string AppUIExtend::getVoiceStr(const std::string& str) {
  if (str.empty()) return std::string();
  auto m = StringHelper::Matches(str, R"(Voice_\w+)", StringHelper::kCaseless);
  return m.empty() ? std::string() : str.substr(m[0].start, m[0].end - m[0].start);
}

std::string AppUIExtend::insertTextReturnFlag(engine::ui::Text* text, int32_t faceSize, int32_t lineWidth,
                                              const std::string& str) {
  if (!engine::IsAlive(text) || str.empty()) return std::string();
  // A label without a font of its own is measured with the default font.
  engine::Font* font = text->font() != nullptr ? text->font() : engine::Font::Default().get();
  const int32_t size = text->fontSize();
  const std::u16string u = ToUtf16(str);
  // The lines are views into u, so u must stay alive and unchanged until they are joined. In the
  // loop, s marks the start of the current line, p the next unit and w the width so far.
  std::vector<std::u16string_view> lines;
  float w = 0;
  size_t p = 0, s = 0;
  while (p < u.size()) {
    // A face code is one unit of width faceSize standing for its four text units; any other
    // unit is as wide as its glyph (0 when the font has none).
    const bool face = FaceAt(u, p);
    float cw;
    size_t units;
    if (face) {
      cw = static_cast<float>(faceSize);
      units = 4;
    } else {
      const uint32_t cp = u[p];
      cw = (font != nullptr && font->HasCharacter(cp)) ? font->GetGlyph(cp, size).advance : 0.0f;
      units = 1;
    }
    // A line exactly lineWidth wide still fits. With width 100, faces 40 and glyphs 30, two
    // letters and a face reach 100 and stay together; a third letter would make 130, so it opens
    // the next line with w at 30.
    if (w + cw > static_cast<float>(lineWidth)) {
      lines.push_back(std::u16string_view(u).substr(s, p - s));
      s = p;
      w = cw;
    } else {
      w += cw;
    }
    p += units;
  }
  // The loop stores a line only when the next one begins, so the last line is added here.
  lines.push_back(std::u16string_view(u).substr(s, p - s));
  std::u16string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += u'\n';
    joined += lines[i];
  }
  return ToUtf8(joined);
}

// Measures with the input's own text label; if that label is gone, the result is empty.
std::string AppUIExtend::insertReturnFlag(engine::ui::InputField* input, int32_t faceSize, int32_t lineWidth) {
  if (!engine::IsAlive(input)) return std::string();
  return insertTextReturnFlag(input->textComponent(), faceSize, lineWidth, input->text());
}

// Wraps each part between "<br>" marks on its own, so the width count restarts there. Each part
// ends with a line break, the last one too: "a<br><br>b" gives "a", an empty line and "b", then a
// closing break.
std::string AppUIExtend::FormatText(engine::ui::Text* text, int32_t faceSize, int32_t lineWidth,
                                    const std::string& str) {
  if (!engine::IsAlive(text) || str.empty()) return std::string();
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t br = str.find("<br>", start);
    std::string part = str.substr(start, br == std::string::npos ? std::string::npos : br - start);
    out += insertTextReturnFlag(text, faceSize, lineWidth, part);
    out += '\n';
    if (br == std::string::npos) break;
    // Steps over the four characters of "<br>". A mark at the very end leaves an empty last part,
    // which adds one more line break.
    start = br + 4;
  }
  return out;
}
