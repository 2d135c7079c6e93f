#include "platform/ui/ScreenRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/engine/Mathf.h"
#include "platform/engine/RenderStage.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasUpdateRegistry.h"
#include "platform/ui/Graphic.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace engine::ui {

namespace {

struct State {
  bool enabled = false;
  int32_t hook = 0;
  Color32 clear{0, 0, 0, 255};
  std::vector<uint8_t> pixels;
  int32_t w = 0, h = 0;
  uint64_t frames = 0;
  std::vector<Canvas*> order;
};
State& S() {
  static State s;
  return s;
}

struct Target {
  uint8_t* px;
  int32_t w, h;
};

struct Tex {
  const uint8_t* px = nullptr;
  int32_t w = 0, h = 0;
};

// x / 255 for 0 <= x <= 66298, without a division (every numerator here is at most 65152).
constexpr uint32_t Div255(uint32_t x) { return (x * 0x8081u) >> 23; }

// Blending works on four 16-bit lanes of one 64-bit word (r, g, b, a): every lane of
// s * a + d * (255 - a) + 127 stays below 65536, and x / 255 = (x + 1 + (x >> 8)) >> 8 holds
// exactly there, so a pixel blends without branches or divisions. The alpha lane blends with
// 255 as its source, which is a + (d * (255 - a) + 127) / 255.
constexpr uint64_t kLaneLow = 0x00FF00FF00FF00FFull;

inline uint64_t Spread(uint32_t w) {
  return (w & 0xFFu) | (static_cast<uint64_t>(w & 0xFF00u) << 8) | (static_cast<uint64_t>(w & 0xFF0000u) << 16) |
         (static_cast<uint64_t>(w & 0xFF000000u) << 24);
}
inline uint32_t Gather(uint64_t x) {
  return static_cast<uint32_t>((x & 0xFFu) | ((x >> 8) & 0xFF00u) | ((x >> 16) & 0xFF0000u) |
                               ((x >> 24) & 0xFF000000u));
}
// Lanes of the source (alpha lane 255) over the pixel at `d`, with strength a in 0..255.
inline void BlendLanes(uint8_t* d, uint64_t src, uint32_t a) {
  uint32_t dw;
  std::memcpy(&dw, d, 4);
  uint64_t x = src * a + Spread(dw) * (255 - a) + 0x007F007F007F007Full;
  x = ((x + ((x >> 8) & kLaneLow) + 0x0001000100010001ull) >> 8) & kLaneLow;
  uint32_t out = Gather(x);
  std::memcpy(d, &out, 4);
}
inline uint64_t Lanes(uint32_t r, uint32_t g, uint32_t b) {
  return r | (static_cast<uint64_t>(g) << 16) | (static_cast<uint64_t>(b) << 32) | (uint64_t{255} << 48);
}

inline void Blend(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 0) return;
  if (a == 255) {
    const uint8_t px[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    std::memcpy(d, px, 4);
    return;
  }
  BlendLanes(d, Lanes(r, g, b), a);
}

inline void Shade(uint8_t* d, const Tex& t, float u, float v, const Color32& c, uint32_t alpha) {
  uint32_t r = c.r, g = c.g, b = c.b, a = Div255(c.a * alpha);
  if (t.px != nullptr) {
    int32_t tx = std::clamp(Mathf::SaturateToInt(std::floor(u * t.w)), 0, t.w - 1);
    int32_t ty = std::clamp(Mathf::SaturateToInt(std::floor(v * t.h)), 0, t.h - 1);
    const uint8_t* s = t.px + (static_cast<size_t>(ty) * t.w + tx) * 4;
    r = Div255(r * s[0] + 127);
    g = Div255(g * s[1] + 127);
    b = Div255(b * s[2] + 127);
    a = Div255(a * s[3] + 127);
  }
  Blend(d, r, g, b, a);
}

// The texel index of coordinate x (texture coordinate times size), clamped to [0, size): what
// clamp(SaturateToInt(floor(x)), 0, size - 1) gives, without a call to floor in range.
inline int32_t TexelIndex(float x, int32_t size) {
  int32_t i;
  if (x > -1e9f && x < 1e9f) {
    i = static_cast<int32_t>(x);  // rounds towards zero
    if (static_cast<float>(i) > x) --i;
  } else {
    i = Mathf::SaturateToInt(std::floor(x));
  }
  return std::clamp(i, 0, size - 1);
}

// Screen-space vertex: x right, y up from the lower-left corner.
struct SV {
  float x, y, u, v;
  Color32 c;
};

// One colour over a span of pixels (a in 1..255), with Blend's arithmetic.
void FillSpan(uint8_t* d, int32_t n, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 255) {
    const uint8_t px[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    uint32_t word;
    std::memcpy(&word, px, 4);
    for (int32_t i = 0; i < n; ++i) std::memcpy(d + i * 4, &word, 4);
    return;
  }
  const uint64_t src = Lanes(r, g, b);
  for (int32_t i = 0; i < n; ++i, d += 4) BlendLanes(d, src, a);
}

// Scratch of the rectangle being filled, kept between frames so that drawing allocates nothing
// once the widest rectangle has been seen.
struct RowSpan {
  int32_t start, len;
  bool copy;  // every pixel opaque: copied; else blended
};
// Columns that sample one texel column: where they start, how many, the texel's byte offset.
struct ColumnRun {
  int32_t start, len, col;
};
struct FillScratch {
  std::vector<ColumnRun> runs;    // the rectangle's columns, texel by texel
  std::vector<uint32_t> pattern;  // the row's source pixels: colour and strength (alpha byte)
  std::vector<RowSpan> spans;     // what the row does, transparent stretches left out
  // Div255(k * s + 127) for each channel's factor k and texel value s, for the colour last used.
  uint32_t tableKey = 0;
  bool tableBuilt = false;
  uint32_t table[4][256];
};
FillScratch& Scratch() {
  static FillScratch s;
  return s;
}

// Blends pattern pixels (colour, strength in the alpha byte) over `d` with Blend's arithmetic:
// per channel x = s * a + d * (255 - a) + 127, out = (x + (x >> 8) + 1) >> 8, the alpha
// channel's source being 255. Exact for a = 0 and a = 255 too, so a span may mix them.
void BlendPattern(uint8_t* d, const uint32_t* p, int32_t n) {
  int32_t i = 0;
#if defined(__GNUC__)
  typedef uint16_t U16x8 __attribute__((vector_size(16)));
  typedef uint8_t U8x8 __attribute__((vector_size(8)));
  const U16x8 alphaSource = {0, 0, 0, 255, 0, 0, 0, 255};
  const U16x8 full = {255, 255, 255, 255, 255, 255, 255, 255};
  const U16x8 half = {127, 127, 127, 127, 127, 127, 127, 127};
  const U16x8 one = {1, 1, 1, 1, 1, 1, 1, 1};
  const U16x8 eight = {8, 8, 8, 8, 8, 8, 8, 8};
  auto two = [&](int32_t at) {
    U8x8 sv, dv;
    std::memcpy(&sv, p + at, 8);
    std::memcpy(&dv, d + at * 4, 8);
    U16x8 s16 = __builtin_convertvector(sv, U16x8);
    U16x8 d16 = __builtin_convertvector(dv, U16x8);
#if defined(__clang__)
    U16x8 a16 = __builtin_shufflevector(s16, s16, 3, 3, 3, 3, 7, 7, 7, 7);
#else
    U16x8 a16 = __builtin_shuffle(s16, U16x8{3, 3, 3, 3, 7, 7, 7, 7});
#endif
    s16 = (s16 & U16x8{255, 255, 255, 0, 255, 255, 255, 0}) | alphaSource;
    U16x8 x = s16 * a16 + d16 * (full - a16) + half;
    x = (x + (x >> eight) + one) >> eight;
    U8x8 out = __builtin_convertvector(x, U8x8);
    std::memcpy(d + at * 4, &out, 8);
  };
  for (; i + 4 <= n; i += 4) {
    two(i);
    two(i + 2);
  }
  if (i + 2 <= n) {
    two(i);
    i += 2;
  }
#endif
  for (; i < n; ++i) {
    const uint32_t w = p[i];
    BlendLanes(d + i * 4, Spread(w) | (uint64_t{255} << 48), w >> 24);
  }
}

// An axis-aligned rectangle with linear texture coordinates: pixels whose centres lie inside.
// Texel columns are found once per rectangle and the texel row once per line; a line that
// samples the same texel row as the one above reuses its source pixels and spans. Opaque
// stretches are copied, transparent ones skipped, the rest blended; the result is the same as
// shading each pixel on its own (Shade).
void FillRect(const Target& t, const SV& lo, const SV& hi, const Tex& tex, const Color32& c, uint32_t alpha) {
  float x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
  float y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
  int32_t px0 = std::max(0, Mathf::SaturateToInt(std::ceil(x0 - 0.5f)));
  int32_t px1 = std::min(t.w, Mathf::SaturateToInt(std::ceil(x1 - 0.5f)));
  int32_t py0 = std::max(0, Mathf::SaturateToInt(std::ceil(y0 - 0.5f)));
  int32_t py1 = std::min(t.h, Mathf::SaturateToInt(std::ceil(y1 - 0.5f)));
  if (px0 >= px1 || py0 >= py1) return;
  const int32_t n = px1 - px0;
  const uint32_t ca = Div255(c.a * alpha);
  if (tex.px == nullptr) {
    if (ca == 0) return;
    for (int32_t y = py0; y < py1; ++y) {
      uint8_t* row = t.px + static_cast<size_t>(t.h - 1 - y) * t.w * 4;
      FillSpan(row + px0 * 4, n, c.r, c.g, c.b, ca);
    }
    return;
  }
  float du = (hi.u - lo.u) / (hi.x - lo.x), dv = (hi.v - lo.v) / (hi.y - lo.y);
  FillScratch& scratch = Scratch();
  if (scratch.pattern.size() < static_cast<size_t>(n)) {
    scratch.runs.resize(static_cast<size_t>(n));
    scratch.pattern.resize(static_cast<size_t>(n));
    scratch.spans.resize(static_cast<size_t>(n) + 1);
  }
  ColumnRun* runs = scratch.runs.data();
  int32_t runCount = 0;
  for (int32_t x = px0; x < px1; ++x) {
    float u = lo.u + ((x + 0.5f) - lo.x) * du;
    const int32_t col = TexelIndex(u * tex.w, tex.w) * 4;
    if (runCount > 0 && runs[runCount - 1].col == col) {
      ++runs[runCount - 1].len;
    } else {
      runs[runCount++] = {x - px0, 1, col};
    }
  }
  uint32_t* pattern = scratch.pattern.data();
  RowSpan* spans = scratch.spans.data();
  int32_t spanCount = 0;
  // White at full strength passes the texels through unchanged.
  const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && ca == 255;
  const uint32_t key = c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | (ca << 24);
  if (!plain && (!scratch.tableBuilt || scratch.tableKey != key)) {
    const uint32_t k[4] = {c.r, c.g, c.b, ca};
    for (int ch = 0; ch < 4; ++ch) {
      for (uint32_t v = 0; v < 256; ++v) scratch.table[ch][v] = Div255(k[ch] * v + 127u) << (8 * ch);
    }
    scratch.tableKey = key;
    scratch.tableBuilt = true;
  }
  const auto& table = scratch.table;
  // A white texel (glyph atlases are white with coverage in alpha) tints to the colour itself.
  const uint32_t tintOfWhite = table[0][255] | table[1][255] | table[2][255];
  auto shade = [&](uint32_t w) {
    if (plain) return w;
    if ((w | 0xFF000000u) == 0xFFFFFFFFu) return tintOfWhite | table[3][w >> 24];
    return table[0][w & 0xFF] | table[1][(w >> 8) & 0xFF] | table[2][(w >> 16) & 0xFF] | table[3][w >> 24];
  };
  int32_t lastRow = -1;
  for (int32_t y = py0; y < py1; ++y) {
    float v = lo.v + ((y + 0.5f) - lo.y) * dv;
    int32_t ty = TexelIndex(v * tex.h, tex.h);
    if (ty != lastRow) {
      lastRow = ty;
      // The row's source pixels, then its spans: stretches of 4 or more opaque pixels are
      // copied, of 4 or more transparent ones skipped, everything between blended (blending is
      // exact for both ends).
      const uint8_t* src = tex.px + static_cast<size_t>(ty) * tex.w * 4;
      constexpr int32_t kRun = 4;
      spanCount = 0;
      int32_t open = 0;      // start of the blended stretch not yet closed
      int32_t runFrom = 0;   // start of the current stretch of one kind (opaque or transparent)
      uint32_t runKind = 1;  // 0 transparent, 255 opaque, 1 neither
      for (int32_t r = 0; r < runCount; ++r) {
        uint32_t w;
        std::memcpy(&w, src + runs[r].col, 4);
        w = shade(w);
        uint32_t* out = pattern + runs[r].start;
        out[0] = w;
        for (int32_t k = 1; k < runs[r].len; ++k) out[k] = w;
        uint32_t a = w >> 24;
        uint32_t kind = a == 0 || a == 255 ? a : 1;
        if (kind != runKind) {
          // The stretch of the previous kind ends here.
          if (runKind != 1 && runs[r].start - runFrom >= kRun) {
            if (runFrom > open) spans[spanCount++] = {open, runFrom - open, false};
            if (runKind == 255) spans[spanCount++] = {runFrom, runs[r].start - runFrom, true};
            open = runs[r].start;
          }
          runKind = kind;
          runFrom = runs[r].start;
        }
      }
      if (runKind != 1 && n - runFrom >= kRun) {
        if (runFrom > open) spans[spanCount++] = {open, runFrom - open, false};
        if (runKind == 255) spans[spanCount++] = {runFrom, n - runFrom, true};
        open = n;
      }
      if (n > open) spans[spanCount++] = {open, n - open, false};
    }
    uint8_t* d = t.px + static_cast<size_t>(t.h - 1 - y) * t.w * 4 + px0 * 4;
    for (int32_t k = 0; k < spanCount; ++k) {
      const RowSpan& sp = spans[k];
      if (sp.copy && sp.len <= 8) {
        for (int32_t m = 0; m < sp.len; ++m) std::memcpy(d + (sp.start + m) * 4, pattern + sp.start + m, 4);
      } else if (sp.copy) {
        std::memcpy(d + sp.start * 4, pattern + sp.start, static_cast<size_t>(sp.len) * 4);
      } else {
        BlendPattern(d + sp.start * 4, pattern + sp.start, sp.len);
      }
    }
  }
}

void FillTriangle(const Target& t, const SV& a, const SV& b, const SV& c, const Tex& tex, uint32_t alpha) {
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-8f) return;
  int32_t px0 = std::max(0, Mathf::SaturateToInt(std::floor(std::min({a.x, b.x, c.x}))));
  int32_t px1 = std::min(t.w - 1, Mathf::SaturateToInt(std::ceil(std::max({a.x, b.x, c.x}))));
  int32_t py0 = std::max(0, Mathf::SaturateToInt(std::floor(std::min({a.y, b.y, c.y}))));
  int32_t py1 = std::min(t.h - 1, Mathf::SaturateToInt(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int32_t y = py0; y <= py1; ++y) {
    uint8_t* row = t.px + static_cast<size_t>(t.h - 1 - y) * t.w * 4;
    float cy = y + 0.5f;
    for (int32_t x = px0; x <= px1; ++x) {
      float cx = x + 0.5f;
      float w0 = ((b.x - cx) * (c.y - cy) - (b.y - cy) * (c.x - cx)) / area;
      float w1 = ((c.x - cx) * (a.y - cy) - (c.y - cy) * (a.x - cx)) / area;
      float w2 = 1.0f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      float u = a.u * w0 + b.u * w1 + c.u * w2;
      float v = a.v * w0 + b.v * w1 + c.v * w2;
      Color32 col(static_cast<uint8_t>(a.c.r * w0 + b.c.r * w1 + c.c.r * w2 + 0.5f),
                  static_cast<uint8_t>(a.c.g * w0 + b.c.g * w1 + c.c.g * w2 + 0.5f),
                  static_cast<uint8_t>(a.c.b * w0 + b.c.b * w1 + c.c.b * w2 + 0.5f),
                  static_cast<uint8_t>(a.c.a * w0 + b.c.a * w1 + c.c.a * w2 + 0.5f));
      Shade(row + x * 4, tex, u, v, col, alpha);
    }
  }
}

bool SameColor(const Color32& a, const Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

void DrawGraphic(const Target& t, Graphic* g, float alpha) {
  g->UpdateGeometryNow();
  const VertexHelper& mesh = g->mesh();
  const auto& verts = mesh.vertices();
  const auto& idx = mesh.indices();
  if (idx.empty()) return;
  Tex tex;
  if (Texture2D* tx = g->mainTexture(); tx != nullptr && tx->width() > 0 && tx->height() > 0) {
    tex.px = tx->rawData().data();
    tex.w = tx->width();
    tex.h = tx->height();
  }
  const Color& tint = g->tint();
  uint32_t a = static_cast<uint32_t>(std::clamp(alpha * tint.a, 0.0f, 1.0f) * 255.0f + 0.5f);
  bool tinted = tint.r != 1.0f || tint.g != 1.0f || tint.b != 1.0f;
  Color32 t32(Color(tint.r, tint.g, tint.b, 1.0f));
  const Matrix4x4& m = g->transform()->localToWorldMatrix();
  auto sv = [&](int32_t i) {
    const UIVertex& v = verts[i];
    Vector3 p = m.MultiplyPoint3x4(v.position);
    Color32 c = v.color;
    if (tinted) {
      c.r = static_cast<uint8_t>((c.r * t32.r + 127) / 255);
      c.g = static_cast<uint8_t>((c.g * t32.g + 127) / 255);
      c.b = static_cast<uint8_t>((c.b * t32.b + 127) / 255);
    }
    return SV{p.x, p.y, v.uv0.x, v.uv0.y, c};
  };
  size_t n = idx.size();
  size_t i = 0;
  while (i + 2 < n) {
    // Quads as AddUIVertexQuad writes them: (s, s+1, s+2), (s+2, s+3, s).
    if (i + 5 < n && idx[i + 1] == idx[i] + 1 && idx[i + 2] == idx[i] + 2 && idx[i + 3] == idx[i] + 2 &&
        idx[i + 4] == idx[i] + 3 && idx[i + 5] == idx[i]) {
      SV q0 = sv(idx[i]), q1 = sv(idx[i] + 1), q2 = sv(idx[i] + 2), q3 = sv(idx[i] + 3);
      bool aligned = q0.x == q1.x && q2.x == q3.x && q0.y == q3.y && q1.y == q2.y && q0.u == q1.u && q2.u == q3.u &&
                     q0.v == q3.v && q1.v == q2.v && SameColor(q0.c, q1.c) && SameColor(q0.c, q2.c) &&
                     SameColor(q0.c, q3.c);
      if (aligned) {
        FillRect(t, q0, q2, tex, q0.c, a);
      } else {
        FillTriangle(t, q0, q1, q2, tex, a);
        FillTriangle(t, q2, q3, q0, tex, a);
      }
      i += 6;
      continue;
    }
    FillTriangle(t, sv(idx[i]), sv(idx[i + 1]), sv(idx[i + 2]), tex, a);
    i += 3;
  }
}

void DrawTree(const Target& t, const Transform* node, const Canvas* canvas, float alpha) {
  GameObject* go = node->gameObject();
  if (!go->activeInHierarchy()) return;
  go->ForEachComponent<CanvasGroup>([&alpha](CanvasGroup* cg) {
    if (cg->isActiveAndEnabled()) alpha = cg->ignoreParentGroups() ? cg->alpha() : alpha * cg->alpha();
    return true;
  });
  go->ForEachComponent<Graphic>([&](Graphic* g) {
    if (g->isActiveAndEnabled()) DrawGraphic(t, g, alpha);
    return true;
  });
  for (int32_t i = 0, n = node->childCount(); i < n; ++i) {
    const Transform* child = node->GetChild(i);
    if (child == nullptr) continue;
    // A nested canvas that sorts on its own is drawn in its own turn.
    const bool own = !child->gameObject()->ForEachComponent<Canvas>(
        [canvas](Canvas* c) { return !(c != canvas && c->isActiveAndEnabled() && c->overrideSorting()); });
    if (!own) DrawTree(t, child, canvas, alpha);
  }
}

float GroupAlphaAbove(const Transform* t) {
  const Transform* p = t->parent();
  return p != nullptr ? CanvasGroup::AlphaOf(p->gameObject()) : 1.0f;
}

}  // namespace

void ScreenRenderer::enabled(bool on) {
  State& s = S();
  s.enabled = on;
  if (on && s.hook == 0)
    s.hook = CanvasUpdateRegistry::AddPostUpdate([] {
      if (S().enabled) Render();
    });
  if (on) CanvasUpdateRegistry::EnsureFrameHook();
  // Reading the screen (captures) sees the frame as shown, canvases included.
  RenderStage::SetScreenSource([](const uint8_t*& px, int32_t& w, int32_t& h) {
    const State& st = S();
    if (!st.enabled || st.frames == 0 || st.pixels.empty()) return false;
    px = st.pixels.data();
    w = st.w;
    h = st.h;
    return true;
  });
}
bool ScreenRenderer::enabled() { return S().enabled; }
void ScreenRenderer::clearColor(const Color& c) { S().clear = Color32(c); }
Color ScreenRenderer::clearColor() { return S().clear; }

void ScreenRenderer::Render() {
  State& s = S();
  int32_t w = std::max(0, Screen::width()), h = std::max(0, Screen::height());
  size_t bytes = static_cast<size_t>(w) * h * 4;
  if (s.pixels.size() != bytes) s.pixels.assign(bytes, 0);
  s.w = w;
  s.h = h;
  // The cameras draw first; without one drawing the screen the frame starts from the clear colour.
  RenderStage::RenderFrame();
  if (!RenderStage::CopyScreenTo(s.pixels.data(), w, h)) {
    uint32_t clear;
    std::memcpy(&clear, &s.clear, 4);
    // One row word by word, then the rest row by row.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (size_t i = 0; i < rowBytes && i < bytes; i += 4) std::memcpy(&s.pixels[i], &clear, 4);
    for (size_t at = rowBytes; rowBytes > 0 && at < bytes; at += rowBytes) {
      std::memcpy(&s.pixels[at], s.pixels.data(), rowBytes);
    }
  }
  s.order.clear();
  for (Canvas* c : Canvas::allCanvases()) {
    if (IsAlive(c) && c->isActiveAndEnabled() && c->drawsOnItsOwn() && c->renderMode() != RenderMode::WorldSpace) {
      s.order.push_back(c);
    }
  }
  std::stable_sort(s.order.begin(), s.order.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingLayerID() != b->sortingLayerID()) return a->sortingLayerID() < b->sortingLayerID();
    return a->sortingOrder() < b->sortingOrder();
  });
  Target t{s.pixels.data(), w, h};
  for (Canvas* c : s.order) DrawTree(t, c->transform(), c, GroupAlphaAbove(c->transform()));
  ++s.frames;
}

const std::vector<uint8_t>& ScreenRenderer::pixels() { return S().pixels; }
int32_t ScreenRenderer::width() { return S().w; }
int32_t ScreenRenderer::height() { return S().h; }
uint64_t ScreenRenderer::framesDrawn() { return S().frames; }

uint32_t ScreenRenderer::PixelAt(int32_t x, int32_t y) {
  State& s = S();
  if (x < 0 || y < 0 || x >= s.w || y >= s.h) return 0;
  const uint8_t* p = &s.pixels[(static_cast<size_t>(y) * s.w + x) * 4];
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::vector<uint8_t> ScreenRenderer::EncodePNG() {
  State& s = S();
  std::vector<uint8_t> out;
  if (s.w == 0 || s.h == 0) return out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, s.w, s.h, 4, s.pixels.data(), s.w * 4);
  return out;
}

bool ScreenRenderer::SavePNG(const std::string& path, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (S().w == 0 || S().h == 0) return fail("no frame has been drawn");
  std::vector<uint8_t> png = EncodePNG();
  if (png.empty()) return fail("the frame could not be encoded");
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write " + tmp);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) return fail("cannot write " + tmp);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return fail("cannot rename to " + path);
  }
  return true;
}

}  // namespace engine::ui
