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

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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

// TexelIndex((t0 + ((p + 0.5f) - e0) * step) * size, size) for the pixels p = from, from + 1, ...,
// from + count - 1: the same float operations in the same order, four pixels at a time where
// all four are in range.
void TexelIndices(int32_t* out, int32_t from, int32_t count, float e0, float t0, float step, int32_t size) {
  const float fs = static_cast<float>(size);
  int32_t k = 0;
#if defined(__GNUC__)
  typedef float F4 __attribute__((vector_size(16)));
  typedef int32_t I4 __attribute__((vector_size(16)));
  const I4 lanes = {0, 1, 2, 3};
  const I4 last = {size - 1, size - 1, size - 1, size - 1};
  for (; k + 4 <= count; k += 4) {
    const I4 p = lanes + (from + k);
    const F4 x = (t0 + ((__builtin_convertvector(p, F4) + 0.5f) - e0) * step) * fs;
    const I4 in = (x > -1e9f) & (x < 1e9f);
    if ((in[0] & in[1] & in[2] & in[3]) == 0) {
      for (int32_t m = 0; m < 4; ++m) out[k + m] = TexelIndex(x[m], size);
      continue;
    }
    I4 i = __builtin_convertvector(x, I4);    // rounds towards zero
    i += __builtin_convertvector(i, F4) > x;  // -1 where that went up
    i &= ~(i < 0);
    const I4 over = i > last;
    i = (i & ~over) | (last & over);
    std::memcpy(out + k, &i, sizeof i);
  }
#endif
  for (; k < count; ++k) out[k] = TexelIndex((t0 + (((from + k) + 0.5f) - e0) * step) * fs, size);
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

// Columns that sample one texel column: where they start, how many, the texel's byte offset.
struct ColumnRun {
  int32_t start, len, col;
};
// The source rows made for the last texture, colour and columns drawn, kept for the next
// rectangle that samples the same (a list of equal buttons, a column of equal panels). Texels
// change only between frames or when a graphic rebuilds (a label writing new glyphs into its
// font's atlas), and both forget the rows.
struct RowCache {
  static constexpr size_t kMaxPixels = size_t{1} << 16;
  const uint8_t* px = nullptr;  // the texture's texels; null when nothing is kept
  int32_t w = 0, h = 0, n = 0;
  uint32_t key = 0;
  std::vector<ColumnRun> runs;
  uint64_t generation = 1;
  std::vector<uint64_t> stamp;  // per texel row: the generation its source row was made in
  std::vector<uint32_t> at;     // per texel row: where that row starts in `store`
  std::vector<uint32_t> store;
};
// Scratch of the rectangle being filled, kept between frames so that drawing allocates nothing
// once the widest rectangle has been seen.
struct FillScratch {
  std::vector<ColumnRun> runs;    // the rectangle's columns, texel by texel
  std::vector<uint32_t> pattern;  // the row's source pixels: colour and strength (alpha byte)
  std::vector<int32_t> texels;    // texel columns of a band's pixels, then texel rows
  RowCache rows;
  // Div255(k * s + 127) for each channel's factor k and texel value s, for the colour last used.
  uint32_t tableKey = 0;
  bool tableBuilt = false;
  uint32_t table[4][256];
};
FillScratch& Scratch() {
  static FillScratch s;
  return s;
}
void ForgetRows() {
  RowCache& rc = Scratch().rows;
  rc.px = nullptr;
  ++rc.generation;
  rc.store.clear();
}

#if defined(__GNUC__)
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint8_t U8x8 __attribute__((vector_size(8)));

// Two pattern pixels at `p` over the two at `d`, as BlendLanes does it.
inline void BlendTwo(uint8_t* d, const uint8_t* p) {
  const U16x8 alphaSource = {0, 0, 0, 255, 0, 0, 0, 255};
  const U16x8 full = {255, 255, 255, 255, 255, 255, 255, 255};
  const U16x8 half = {127, 127, 127, 127, 127, 127, 127, 127};
  const U16x8 one = {1, 1, 1, 1, 1, 1, 1, 1};
  const U16x8 eight = {8, 8, 8, 8, 8, 8, 8, 8};
  U8x8 sv, dv;
  std::memcpy(&sv, p, 8);
  std::memcpy(&dv, d, 8);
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
  std::memcpy(d, &out, 8);
}
#endif

// Pattern pixels from `i` to `n` (fewer than four) over `d`.
inline void BlendTail(uint8_t* d, const uint8_t* p, int32_t i, int32_t n) {
#if defined(__GNUC__)
  if (i + 2 <= n) {
    BlendTwo(d + i * 4, p + i * 4);
    i += 2;
  }
#endif
  for (; i < n; ++i) {
    uint32_t w;
    std::memcpy(&w, p + i * 4, 4);
    const uint32_t a = w >> 24;
    if (a == 0) continue;
    if (a == 255) {
      std::memcpy(d + i * 4, &w, 4);
      continue;
    }
    BlendLanes(d + i * 4, Spread(w) | (uint64_t{255} << 48), a);
  }
}

// Blends `n` pattern pixels (colour, strength in the alpha byte) from `p` over `d` with Blend's
// arithmetic: per channel x = s * a + d * (255 - a) + 127, out = (x + (x >> 8) + 1) >> 8, the
// alpha channel's source being 255. That is exact for a = 0 (d stays) and a = 255 (s is
// stored), so groups of four that are all transparent are skipped and all opaque copied.
constexpr uint64_t kAlphaBytes = 0xFF000000FF000000ull;
// Four pattern pixels that are all transparent (nothing to do) or all opaque (copied): true
// when they are done, false when they need blending.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
SkipOrCopyFour(uint8_t* d, const uint8_t* p) {
  uint64_t lo, hi;
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  if (((lo | hi) & kAlphaBytes) == 0) return true;
  if ((lo & hi & kAlphaBytes) != kAlphaBytes) return false;
  std::memcpy(d, p, 16);
  return true;
}
void BlendRow(uint8_t* d, const uint8_t* p, int32_t n) {
  int32_t i = 0;
#if defined(__GNUC__)
  for (; i + 4 <= n; i += 4) {
    if (SkipOrCopyFour(d + i * 4, p + i * 4)) continue;
    BlendTwo(d + i * 4, p + i * 4);
    BlendTwo(d + i * 4 + 8, p + i * 4 + 8);
  }
#endif
  BlendTail(d, p, i, n);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define MJ_BLEND_AVX2 1
// Four pattern pixels over `d` (x / 255 as (x * 0x8081) >> 23, exact for every x the blend
// gives).
__attribute__((target("avx2"))) inline void BlendFourAvx2(uint8_t* d, const uint8_t* p) {
  const __m256i alphaOf = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6,
                                           7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i keep = _mm256_setr_epi16(255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0);
  const __m256i alphaSource = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
  const __m256i s16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  const __m256i d16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
  const __m256i a16 = _mm256_shuffle_epi8(s16, alphaOf);
  const __m256i src = _mm256_or_si256(_mm256_and_si256(s16, keep), alphaSource);
  __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(src, a16),
                               _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a16)));
  x = _mm256_add_epi16(x, _mm256_set1_epi16(127));
  x = _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                   _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
}
// One or two pattern pixels over `d`, as BlendFourAvx2 does them.
__attribute__((target("avx2"))) inline void BlendFewAvx2(uint8_t* d, const uint8_t* p, int32_t count) {
  const __m128i alphaOf = _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m128i keep = _mm_setr_epi16(255, 255, 255, 0, 255, 255, 255, 0);
  const __m128i alphaSource = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
  __m128i s8, d8;
  if (count == 2) {
    s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    d8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
  } else {
    int32_t sw, dw;
    std::memcpy(&sw, p, 4);
    std::memcpy(&dw, d, 4);
    s8 = _mm_cvtsi32_si128(sw);
    d8 = _mm_cvtsi32_si128(dw);
  }
  const __m128i s16 = _mm_cvtepu8_epi16(s8);
  const __m128i d16 = _mm_cvtepu8_epi16(d8);
  const __m128i a16 = _mm_shuffle_epi8(s16, alphaOf);
  const __m128i src = _mm_or_si128(_mm_and_si128(s16, keep), alphaSource);
  __m128i x = _mm_add_epi16(_mm_mullo_epi16(src, a16), _mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a16)));
  x = _mm_add_epi16(x, _mm_set1_epi16(127));
  x = _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  const __m128i out = _mm_packus_epi16(x, x);
  if (count == 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
  } else {
    const int32_t w = _mm_cvtsi128_si32(out);
    std::memcpy(d, &w, 4);
  }
}
// BlendRow with four pixels in one step, for processors with AVX2 (chosen at run time).
__attribute__((target("avx2"))) void BlendRowAvx2(uint8_t* d, const uint8_t* p, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (SkipOrCopyFour(d + i * 4, p + i * 4)) continue;
    BlendFourAvx2(d + i * 4, p + i * 4);
  }
  if (i + 2 <= n) {
    BlendFewAvx2(d + i * 4, p + i * 4, 2);
    i += 2;
  }
  if (i < n) BlendFewAvx2(d + i * 4, p + i * 4, 1);
  // Back to the plain instruction set without the cost of a dirty upper register half.
  _mm256_zeroupper();
}
#endif

using BlendRowFn = void (*)(uint8_t*, const uint8_t*, int32_t);
BlendRowFn ChooseBlendRow() {
#if defined(MJ_BLEND_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return BlendRowAvx2;
#endif
  return BlendRow;
}

// `n` texels from `src` tinted by the factors k (r, g, b, strength): Div255(k * s + 127) per
// channel, what the scratch table holds. (x + 1 + (x >> 8)) >> 8 is x / 255 for every
// x <= 65152 this can give.
void ShadeRow(uint32_t* out, const uint8_t* src, int32_t n, const uint32_t k[4], const uint32_t (&table)[4][256]) {
  int32_t i = 0;
#if defined(__GNUC__)
  const U16x8 k16 = {static_cast<uint16_t>(k[0]), static_cast<uint16_t>(k[1]), static_cast<uint16_t>(k[2]),
                     static_cast<uint16_t>(k[3]), static_cast<uint16_t>(k[0]), static_cast<uint16_t>(k[1]),
                     static_cast<uint16_t>(k[2]), static_cast<uint16_t>(k[3])};
  const U16x8 half = {127, 127, 127, 127, 127, 127, 127, 127};
  const U16x8 one = {1, 1, 1, 1, 1, 1, 1, 1};
  const U16x8 eight = {8, 8, 8, 8, 8, 8, 8, 8};
  for (; i + 2 <= n; i += 2) {
    U8x8 sv;
    std::memcpy(&sv, src + i * 4, 8);
    U16x8 x = __builtin_convertvector(sv, U16x8) * k16 + half;
    x = (x + (x >> eight) + one) >> eight;
    U8x8 o = __builtin_convertvector(x, U8x8);
    std::memcpy(out + i, &o, 8);
  }
#endif
  for (; i < n; ++i) {
    const uint8_t* s = src + i * 4;
    out[i] = table[0][s[0]] | table[1][s[1]] | table[2][s[2]] | table[3][s[3]];
  }
}

// One axis of a rectangle: its edges as the quad gives them (first and third corner), their
// texture coordinates, and the pixels whose centres lie between the edges, [p0, p1).
struct Band {
  float lo, hi, tlo, thi;
  int32_t p0, p1;
};
// SaturateToInt(ceil(x)), without a call to ceil in range.
inline int32_t CeilIndex(float x) {
  if (x > -1e9f && x < 1e9f) {
    int32_t i = static_cast<int32_t>(x);  // rounds towards zero
    return static_cast<float>(i) < x ? i + 1 : i;
  }
  return Mathf::SaturateToInt(std::ceil(x));
}
Band MakeBand(float lo, float hi, float tlo, float thi) {
  const float a = std::min(lo, hi), b = std::max(lo, hi);
  return {lo, hi, tlo, thi, CeilIndex(a - 0.5f), CeilIndex(b - 0.5f)};
}

// Axis-aligned rectangles with linear texture coordinates that tile a grid: column bands side
// by side (sorted, each one's p1 the next one's p0), row bands likewise, one rectangle per
// cell. A single rectangle is a grid of one. The rectangles do not overlap, so drawing the
// grid line by line is the same as drawing them one after another. Texel columns are found
// once per grid (each band with its own mapping) and the texel row once per line; a line that
// samples the same texel row as the one before reuses its source pixels. The result is the
// same as shading each pixel on its own (Shade).
void FillGrid(const Target& t, const Band* cols, int32_t nc, const Band* rows, int32_t nr, const Tex& tex,
              const Color32& c, uint32_t alpha) {
  const int32_t px0 = std::max(0, cols[0].p0), px1 = std::min(t.w, cols[nc - 1].p1);
  const int32_t py0 = std::max(0, rows[0].p0), py1 = std::min(t.h, rows[nr - 1].p1);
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
  static const BlendRowFn blendRow = ChooseBlendRow();
  FillScratch& scratch = Scratch();
  if (scratch.runs.size() < static_cast<size_t>(n)) {
    scratch.runs.resize(static_cast<size_t>(n));
    scratch.pattern.resize(static_cast<size_t>(n) + 8);  // runs are written eight pixels at a time
  }
  if (scratch.texels.size() < static_cast<size_t>(std::max(n, py1 - py0))) {
    scratch.texels.resize(static_cast<size_t>(std::max(n, py1 - py0)));
  }
  int32_t* texels = scratch.texels.data();
  ColumnRun* runs = scratch.runs.data();
  int32_t runCount = 0;
  for (int32_t k = 0; k < nc; ++k) {
    const Band& b = cols[k];
    const int32_t x0 = std::max(px0, b.p0), x1 = std::min(px1, b.p1);
    if (x0 >= x1) continue;
    TexelIndices(texels, x0, x1 - x0, b.lo, b.tlo, (b.thi - b.tlo) / (b.hi - b.lo), tex.w);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t col = texels[x - x0] * 4;
      if (runCount > 0 && runs[runCount - 1].col == col) {
        ++runs[runCount - 1].len;
      } else {
        runs[runCount++] = {x - px0, 1, col};
      }
    }
  }
  // Columns that step through the texels one by one (glyphs, images at their own size) shade
  // a contiguous stretch of the texel row.
  bool identity = runCount == n;
  for (int32_t r = 1; identity && r < runCount; ++r) identity = runs[r].col == runs[0].col + 4 * r;
  uint32_t* pattern = scratch.pattern.data();
  // White at full strength passes the texels through unchanged.
  const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && ca == 255;
  const uint32_t k[4] = {c.r, c.g, c.b, ca};
  const uint32_t key = c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | (ca << 24);
  if (!plain && (!scratch.tableBuilt || scratch.tableKey != key)) {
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
  // Rows that are not a plain stretch of texels are kept for the next rectangle like this one.
  RowCache& rc = scratch.rows;
  bool keep = false;
  if (!identity && static_cast<size_t>(n) + 8 <= RowCache::kMaxPixels) {
    keep = rc.px == tex.px && rc.w == tex.w && rc.h == tex.h && rc.key == key && rc.n == n &&
           rc.runs.size() == static_cast<size_t>(runCount) &&
           std::equal(runs, runs + runCount, rc.runs.begin(), [](const ColumnRun& a, const ColumnRun& b) {
             return a.start == b.start && a.len == b.len && a.col == b.col;
           });
    if (!keep) {
      ++rc.generation;
      rc.store.clear();
      rc.px = tex.px;
      rc.w = tex.w;
      rc.h = tex.h;
      rc.key = key;
      rc.n = n;
      rc.runs.assign(runs, runs + runCount);
      if (rc.stamp.size() < static_cast<size_t>(tex.h)) {
        rc.stamp.resize(static_cast<size_t>(tex.h), 0);
        rc.at.resize(static_cast<size_t>(tex.h), 0);
      }
      if (rc.store.capacity() < RowCache::kMaxPixels) rc.store.reserve(RowCache::kMaxPixels);
      keep = true;
    }
  }
  int32_t lastRow = -1;
  const uint8_t* source = nullptr;  // the row's source pixels
  for (int32_t j = 0; j < nr; ++j) {
    const Band& b = rows[j];
    const int32_t y0 = std::max(py0, b.p0), y1 = std::min(py1, b.p1);
    if (y0 >= y1) continue;
    TexelIndices(texels, y0, y1 - y0, b.lo, b.tlo, (b.thi - b.tlo) / (b.hi - b.lo), tex.h);
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t ty = texels[y - y0];
      if (ty != lastRow) {
        lastRow = ty;
        const uint8_t* src = tex.px + static_cast<size_t>(ty) * tex.w * 4;
        if (identity && plain) {
          source = src + runs[0].col;
        } else if (identity) {
          ShadeRow(pattern, src + runs[0].col, n, k, table);
          source = reinterpret_cast<const uint8_t*>(pattern);
        } else if (keep && rc.stamp[ty] == rc.generation) {
          source = reinterpret_cast<const uint8_t*>(rc.store.data() + rc.at[ty]);
        } else {
          uint32_t* out = pattern;
          if (keep && rc.store.size() + n + 8 <= RowCache::kMaxPixels) {
            rc.at[ty] = static_cast<uint32_t>(rc.store.size());
            rc.stamp[ty] = rc.generation;
            rc.store.resize(rc.store.size() + n + 8);
            out = rc.store.data() + rc.at[ty];
          }
          for (int32_t r = 0; r < runCount; ++r) {
            uint32_t w;
            std::memcpy(&w, src + runs[r].col, 4);
            w = shade(w);
            // Eight at a time: what passes the run's end is the next run's (or padding) and
            // is written again there.
            const uint32_t eight[8] = {w, w, w, w, w, w, w, w};
            uint32_t* at = out + runs[r].start;
            std::memcpy(at, eight, sizeof eight);
            for (int32_t m = 8; m < runs[r].len; m += 8) std::memcpy(at + m, eight, sizeof eight);
          }
          source = reinterpret_cast<const uint8_t*>(out);
        }
      }
      blendRow(t.px + static_cast<size_t>(t.h - 1 - y) * t.w * 4 + px0 * 4, source, n);
    }
  }
}

void FillRect(const Target& t, const SV& lo, const SV& hi, const Tex& tex, const Color32& c, uint32_t alpha) {
  const Band col = MakeBand(lo.x, hi.x, lo.u, hi.u), row = MakeBand(lo.y, hi.y, lo.v, hi.v);
  FillGrid(t, &col, 1, &row, 1, tex, c, alpha);
}

// An axis-aligned quad of one colour: its first and third corners.
struct Piece {
  SV lo, hi;
};
constexpr int32_t kMaxPieces = 9;  // a sliced image's nine

// Draws the pieces as one grid when they tile one (see FillGrid); false when they do not.
bool FillPiecesAsGrid(const Target& t, const Piece* pieces, int32_t count, const Tex& tex, uint32_t alpha) {
  Band cols[kMaxPieces], rows[kMaxPieces];
  int32_t nc = 0, nr = 0;
  int32_t cellOf[kMaxPieces][2];
  for (int32_t i = 0; i < count; ++i) {
    const SV& lo = pieces[i].lo;
    const SV& hi = pieces[i].hi;
    int32_t ci = 0, ri = 0;
    while (ci < nc && !(cols[ci].lo == lo.x && cols[ci].hi == hi.x && cols[ci].tlo == lo.u && cols[ci].thi == hi.u))
      ++ci;
    if (ci == nc) cols[nc++] = MakeBand(lo.x, hi.x, lo.u, hi.u);
    while (ri < nr && !(rows[ri].lo == lo.y && rows[ri].hi == hi.y && rows[ri].tlo == lo.v && rows[ri].thi == hi.v))
      ++ri;
    if (ri == nr) rows[nr++] = MakeBand(lo.y, hi.y, lo.v, hi.v);
    cellOf[i][0] = ci;
    cellOf[i][1] = ri;
    // A grid of nc by nr cells has at least nc + nr - 1 of them.
    if (nc + nr - 1 > count) return false;
  }
  if (nc * nr != count) return false;
  uint32_t cells = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t bit = 1u << (cellOf[i][0] * nr + cellOf[i][1]);
    if ((cells & bit) != 0) return false;
    cells |= bit;
  }
  auto sortBands = [](Band* b, int32_t m) {
    for (int32_t i = 1; i < m; ++i) {
      for (int32_t j = i; j > 0 && (b[j].p0 != b[j - 1].p0 ? b[j].p0 < b[j - 1].p0 : b[j].p1 < b[j - 1].p1); --j) {
        std::swap(b[j], b[j - 1]);
      }
    }
  };
  sortBands(cols, nc);
  sortBands(rows, nr);
  for (int32_t i = 1; i < nc; ++i) {
    if (cols[i - 1].p1 != cols[i].p0) return false;
  }
  for (int32_t i = 1; i < nr; ++i) {
    if (rows[i - 1].p1 != rows[i].p0) return false;
  }
  FillGrid(t, cols, nc, rows, nr, tex, pieces[0].lo.c, alpha);
  return true;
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
  const uint64_t rebuilds = g->rebuildCount();
  g->UpdateGeometryNow();
  // A rebuild may have written texels (glyphs into a font's atlas).
  if (g->rebuildCount() != rebuilds) ForgetRows();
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
  // Consecutive axis-aligned quads of one colour gather here: a sliced image's pieces are drawn
  // as one grid, line by line; anything else one quad after another.
  Piece pieces[kMaxPieces];
  int32_t count = 0;
  auto flush = [&] {
    if (count < 2 || !FillPiecesAsGrid(t, pieces, count, tex, a)) {
      for (int32_t k = 0; k < count; ++k) FillRect(t, pieces[k].lo, pieces[k].hi, tex, pieces[k].lo.c, a);
    }
    count = 0;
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
        if (count == kMaxPieces || (count > 0 && !SameColor(pieces[0].lo.c, q0.c))) flush();
        pieces[count++] = {q0, q2};
      } else {
        flush();
        FillTriangle(t, q0, q1, q2, tex, a);
        FillTriangle(t, q2, q3, q0, tex, a);
      }
      i += 6;
      continue;
    }
    flush();
    FillTriangle(t, sv(idx[i]), sv(idx[i + 1]), sv(idx[i + 2]), tex, a);
    i += 3;
  }
  flush();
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
  // Texels may have changed since the last frame.
  ForgetRows();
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
