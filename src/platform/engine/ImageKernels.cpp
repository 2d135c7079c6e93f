#include "platform/engine/ImageKernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MJ_WIDE 1
#else
#define MJ_WIDE 0
#endif

#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"
#include "platform/engine/WorkerPool.h"

namespace engine {

namespace {

struct Registry {
  std::map<std::pair<std::string, int32_t>, ImageKernel, std::less<>> kernels;
  std::vector<std::shared_ptr<Shader>> shaders;  // kept alive so Shader::Find answers
  bool builtins = false;
};
Registry& R() {
  static Registry r;
  return r;
}

// Runs fn(y0, y1) over the rows, split into bands across the worker pool for large images (rows
// are independent, so the result does not depend on the split).
template <class F>
void ForRows(int32_t h, int32_t w, F&& fn) {
  const int64_t pixels = static_cast<int64_t>(w) * h;
  const int32_t lanes = pixels >= (1 << 18) ? WorkerPool::Lanes() : 1;
  if (lanes <= 1 || h < 2) {
    fn(0, h);
    return;
  }
  // A few bands per lane, so a lane slowed by other work does not hold the pass up.
  const int32_t bands = std::min(h, lanes * 4);
  const int32_t step = (h + bands - 1) / bands;
  const int32_t count = (h + step - 1) / step;
  WorkerPool::Run(count, [&](int32_t i) { fn(i * step, std::min(h, (i + 1) * step)); });
}

// One axis of a bilinear sample: the two clamped texel indices and the weight of the second
// (0..256). A kernel whose sample positions along an axis depend only on x (or only on y) works
// them out once per column (or row) instead of once per pixel.
struct Axis {
  int32_t i0 = 0, i1 = 0;
  uint32_t w = 0;
};

inline Axis AxisAt(float f, int32_t n) {
  const float fl = std::floor(f);
  const int32_t i = static_cast<int32_t>(fl);
  return {std::clamp(i, 0, n - 1), std::clamp(i + 1, 0, n - 1), static_cast<uint32_t>((f - fl) * 256.0f + 0.5f)};
}

// Bilinear sample from precomputed axes; out in 0..255 (rounded).
inline void BilAxes(const ImageView& im, const Axis& ax, const Axis& ay, uint32_t out[4]) {
  const uint8_t* r0 = im.px + static_cast<size_t>(ay.i0) * im.w * 4;
  const uint8_t* r1 = im.px + static_cast<size_t>(ay.i1) * im.w * 4;
  const uint8_t* a = r0 + ax.i0 * 4;
  const uint8_t* b = r0 + ax.i1 * 4;
  const uint8_t* c = r1 + ax.i0 * 4;
  const uint8_t* d = r1 + ax.i1 * 4;
  const uint32_t wx = ax.w, wy = ay.w;
  const uint32_t ix = 256 - wx, iy = 256 - wy;
  for (int k = 0; k < 4; ++k) {
    out[k] = ((a[k] * ix + b[k] * wx) * iy + (c[k] * ix + d[k] * wx) * wy + 32768) >> 16;
  }
}

// Whether every axis samples on texel centres (weight 0): such a sample is the texel itself.
inline bool OnGrid(const std::vector<Axis>& axes) {
  return std::all_of(axes.begin(), axes.end(), [](const Axis& a) { return a.w == 0; });
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Channel k of a pixel loaded with Load32 (byte k in memory; the targets are little-endian).
static_assert(std::endian::native == std::endian::little, "pixel words assume little-endian bytes");
inline uint32_t Ch(uint32_t v, int k) { return (v >> (8 * k)) & 0xFFu; }

// The four channels of a pixel as 32-bit lanes, and four floats (GCC and Clang vector
// extensions: one SSE register each). Integer lanes and the same float operations in the same
// order as one channel at a time, so the bytes do not depend on the lane width.
typedef uint32_t Px4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef float F4 __attribute__((vector_size(16)));
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

inline Px4 Unpack(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_cvtsi32_si128(static_cast<int>(Load32(p)));
  return reinterpret_cast<Px4>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
#else
  Bytes4 b;
  std::memcpy(&b, p, 4);
  return __builtin_convertvector(b, Px4);
#endif
}

// Stores lanes that hold 0..255.
inline void PackTo(uint8_t* d, Px4 v) {
#if defined(__SSE2__)
  const __m128i w = _mm_packs_epi32(reinterpret_cast<__m128i>(v), reinterpret_cast<__m128i>(v));
  Store32(d, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w))));
#else
  const Bytes4 b = __builtin_convertvector(v, Bytes4);
  std::memcpy(d, &b, 4);
#endif
}

// Clamp255 of each lane.
inline Px4 Clamp255v(F4 v) {
  v = v < 0.0f ? F4{} : v;
  v = v > 255.0f ? F4{} + 255.0f : v;
  return __builtin_convertvector(__builtin_convertvector(v + 0.5f, I4), Px4);
}

// The two source rows of a row axis and the weight of the second.
struct RowPair {
  const uint8_t* r0;
  const uint8_t* r1;
  uint32_t wy;
};

inline RowPair RowsOf(const ImageView& im, const Axis& ay) {
  return {im.px + static_cast<size_t>(ay.i0) * im.w * 4, im.px + static_cast<size_t>(ay.i1) * im.w * 4, ay.w};
}

// BilAxes on a row pair, all four channels at once.
inline Px4 BilRow(const RowPair& r, const Axis& ax) {
#if defined(__SSE2__)
  // a * ix + b * wx for the four channels of a pair of texels in one multiply-add (the bytes of
  // a and b interleaved as 16-bit lanes), then top * iy + bottom * wy as
  // top * 256 + (bottom - top) * wy: the same sums, fewer products.
  const __m128i zero = _mm_setzero_si128();
  const __m128i wts = _mm_set1_epi32(static_cast<int>((256 - ax.w) | (ax.w << 16)));
  auto row = [&](const uint8_t* p) {
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(Load32(p + ax.i0 * 4)));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(Load32(p + ax.i1 * 4)));
    return _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero), wts);
  };
  const I4 top = reinterpret_cast<I4>(row(r.r0));
  const I4 bot = reinterpret_cast<I4>(row(r.r1));
  return reinterpret_cast<Px4>((top * 256 + (bot - top) * static_cast<int32_t>(r.wy) + 32768) >> 16);
#else
  const uint32_t wx = ax.w, ix = 256 - ax.w;
  const Px4 top = Unpack(r.r0 + ax.i0 * 4) * ix + Unpack(r.r0 + ax.i1 * 4) * wx;
  const Px4 bot = Unpack(r.r1 + ax.i0 * 4) * ix + Unpack(r.r1 + ax.i1 * 4) * wx;
  return (top * (256 - r.wy) + bot * r.wy + 32768) >> 16;
#endif
}

// A row pair blended vertically first: blend[i * 4 + k] = r0 * (256 - wy) + r1 * wy for channel
// k of texel i (at most 65280). A sample of the pair at any column axis is then one horizontal
// step (BlendAt), and gives BilRow's value exactly: (a ix + b wx) iy + (c ix + d wx) wy equals
// ix (a iy + c wy) + wx (b iy + d wy) in integers. Rows whose samples share a row axis pay the
// vertical step once per texel instead of once per sample.
struct BlendRow {
  std::vector<Px4> v;
  void Make(const RowPair& r, int32_t w);
};

void BlendRow::Make(const RowPair& r, int32_t w) {
  v.resize(static_cast<size_t>(w));
  const uint32_t wy = r.wy, iy = 256 - r.wy;
  int32_t i = 0;
#if defined(__SSE2__)
  // Four texels (sixteen channels) at a time in 16-bit lanes: the products and their sum fit.
  const __m128i zero = _mm_setzero_si128();
  const __m128i vy = _mm_set1_epi16(static_cast<short>(wy)), viy = _mm_set1_epi16(static_cast<short>(iy));
  for (; i + 4 <= w; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.r0 + i * 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.r1 + i * 4));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), viy),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), vy));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), viy),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), vy));
    v[static_cast<size_t>(i)] = reinterpret_cast<Px4>(_mm_unpacklo_epi16(lo, zero));
    v[static_cast<size_t>(i) + 1] = reinterpret_cast<Px4>(_mm_unpackhi_epi16(lo, zero));
    v[static_cast<size_t>(i) + 2] = reinterpret_cast<Px4>(_mm_unpacklo_epi16(hi, zero));
    v[static_cast<size_t>(i) + 3] = reinterpret_cast<Px4>(_mm_unpackhi_epi16(hi, zero));
  }
#endif
  for (; i < w; ++i) v[static_cast<size_t>(i)] = Unpack(r.r0 + i * 4) * iy + Unpack(r.r1 + i * 4) * wy;
}

// The sample of one row at a column axis: (a (256 - wx) + b wx + 128) >> 8.
inline Px4 LerpAt(const uint8_t* row, const Axis& ax) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wts = _mm_set1_epi32(static_cast<int>((256 - ax.w) | (ax.w << 16)));
  const __m128i a = _mm_cvtsi32_si128(static_cast<int>(Load32(row + ax.i0 * 4)));
  const __m128i b = _mm_cvtsi32_si128(static_cast<int>(Load32(row + ax.i1 * 4)));
  const __m128i t = _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero), wts);
  return reinterpret_cast<Px4>(_mm_srli_epi32(_mm_add_epi32(t, _mm_set1_epi32(128)), 8));
#else
  return (Unpack(row + ax.i0 * 4) * (256 - ax.w) + Unpack(row + ax.i1 * 4) * ax.w + 128) >> 8;
#endif
}

// AxisAt of four positions at once: floor as truncation less one where that rounded up (exact
// for the positions of an image, far below 2^23), the weights by the same float steps.
inline void AxesAt4(F4 f, int32_t n, Axis* out) {
  const F4 limit = F4{} + 8388608.0f;
  const I4 big = (f >= limit) | (f <= -limit) | (f != f);
  if (big[0] | big[1] | big[2] | big[3]) {
    for (int k = 0; k < 4; ++k) out[k] = AxisAt(f[k], n);
    return;
  }
  const I4 t = __builtin_convertvector(f, I4);
  const F4 tf = __builtin_convertvector(t, F4);
  const I4 up = tf > f;  // -1 where truncation rounded up
  const I4 i = t + up;
  const F4 fl = tf + __builtin_convertvector(up, F4);
  const I4 wt = __builtin_convertvector((f - fl) * 256.0f + 0.5f, I4);
  const I4 hi = I4{} + (n - 1);
  I4 i0 = i < 0 ? I4{} : i;
  i0 = i0 > hi ? hi : i0;
  I4 i1 = i + 1 < 0 ? I4{} : i + 1;
  i1 = i1 > hi ? hi : i1;
  for (int k = 0; k < 4; ++k) out[k] = {i0[k], i1[k], static_cast<uint32_t>(wt[k])};
}

// The sample of a vertically blended row at a column axis.
inline Px4 BlendAt(const Px4* v, const Axis& ax) {
  const I4 v0 = reinterpret_cast<I4>(v[ax.i0]), v1 = reinterpret_cast<I4>(v[ax.i1]);
  return reinterpret_cast<Px4>((v0 * 256 + (v1 - v0) * static_cast<int32_t>(ax.w) + 32768) >> 16);
}

// Bilinear clamped sample at texel-space (fx, fy) (texel centres at integers), fixed point;
// out in 0..255 (rounded).
inline void Bil(const ImageView& im, float fx, float fy, uint32_t out[4]) {
  BilAxes(im, AxisAt(fx, im.w), AxisAt(fy, im.h), out);
}

// Sample at uv.
inline void BilUV(const ImageView& im, float u, float v, uint32_t out[4]) {
  Bil(im, u * im.w - 0.5f, v * im.h - 0.5f, out);
}

inline uint8_t Clamp255(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

bool SameSize(const KernelContext& c) { return c.src.w == c.dw && c.src.h == c.dh; }

// Calls px(x, y, u, v, out) for every destination pixel.
template <class F>
void EachPixel(const KernelContext& c, F&& px) {
  const float iw = 1.0f / c.dw, ih = 1.0f / c.dh;
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const float v = (y + 0.5f) * ih;
      uint8_t* row = c.dst + static_cast<size_t>(y) * c.dw * 4;
      for (int32_t x = 0; x < c.dw; ++x) px(x, y, (x + 0.5f) * iw, v, row + x * 4);
    }
  });
}

float F(const KernelContext& c, const char* name) { return c.material != nullptr ? c.material->GetFloat(name) : 0.0f; }

ImageView Tex(const KernelContext& c, const char* name) {
  return c.material != nullptr ? ViewOf(c.material->GetTexture(name)) : ImageView{};
}

// --- kernels ---

// The per-pixel loops of the same-size passes, also built for AVX2 and picked at run time where
// the CPU has it (integer arithmetic only, so every build writes the same bytes). Not under the
// sanitizers: the run-time pick is an ifunc resolver, which runs before their runtime starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define MJ_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define MJ_PIXEL_LOOP
#endif

// The hand-written AVX2 loops of the passes whose samples fall at scattered positions: eight
// pixels at a time, their texels gathered, with the same integer steps (and the same float steps
// for positions) as the portable loops, so the bytes never depend on the path. Picked at run time
// where the CPU has AVX2 and wide loops are allowed (ImageKernels::AllowWideLoops).
std::atomic<bool> g_allowWide{true};

[[maybe_unused]] bool Wide() {
#if MJ_WIDE
  static const bool cpu = __builtin_cpu_supports("avx2");
  return cpu && g_allowWide.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

#if MJ_WIDE
#define MJ_AVX2 __attribute__((target("avx2")))

// AxesAt4 of eight positions: column (or row) indices i0, i1 and weights; false where a position
// is out of the range those steps hold for (the caller then takes AxisAt lane by lane).
MJ_AVX2 inline bool Axes8(__m256 f, int32_t n, __m256i& i0, __m256i& i1, __m256i& w) {
  const __m256 mag = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), f);
  if (_mm256_movemask_ps(_mm256_cmp_ps(mag, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ)) != 0xFF) return false;
  const __m256i t = _mm256_cvttps_epi32(f);
  const __m256 tf = _mm256_cvtepi32_ps(t);
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(tf, f, _CMP_GT_OQ));
  const __m256i i = _mm256_add_epi32(t, up);
  const __m256 fl = _mm256_add_ps(tf, _mm256_cvtepi32_ps(up));
  w = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(f, fl), _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
  const __m256i zero = _mm256_setzero_si256(), hi = _mm256_set1_epi32(n - 1);
  i0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), hi);
  i1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), zero), hi);
  return true;
}

// Eight 0..256 weights (32-bit lanes) as the 16-bit lanes of the channels of pixels 0-3 (lo) and
// 4-7 (hi).
MJ_AVX2 inline void Spread16(__m256i w, __m256i& lo, __m256i& hi) {
  const __m256i w2 = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  lo = _mm256_permutevar8x32_epi32(w2, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  hi = _mm256_permutevar8x32_epi32(w2, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
}

// LerpAt of four pixels: (a (256 - w) + b w + 128) >> 8 per channel, as a * 256 + (b - a) w in
// 16-bit lanes (the sum is below 2^16, so wrapping products give it exactly).
MJ_AVX2 inline __m256i Lerp4(__m128i a4, __m128i b4, __m256i w) {
  const __m256i a = _mm256_cvtepu8_epi16(a4), b = _mm256_cvtepu8_epi16(b4);
  const __m256i v = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), 8);
}

// Packs the channels of pixels 0-3 and 4-7 (16-bit lanes, 0..255) into eight pixels at d.
MJ_AVX2 inline void Store8(uint8_t* d, __m256i lo, __m256i hi) {
  const __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), p);
}

// Whether the eight columns i0 are consecutive, each with its right neighbour as i1 (no clamp).
MJ_AVX2 inline bool Consecutive8(__m256i i0, __m256i i1) {
  const __m256i first = _mm256_permutevar8x32_epi32(i0, _mm256_setzero_si256());
  const __m256i want = _mm256_add_epi32(first, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i next = _mm256_add_epi32(i0, _mm256_set1_epi32(1));
  const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(i0, want), _mm256_cmpeq_epi32(i1, next));
  return _mm256_movemask_epi8(same) == -1;
}

// LerpAt of eight pixels of one row at gathered columns.
MJ_AVX2 inline void LerpRow8(const uint8_t* row, __m256i i0, __m256i i1, __m256i w, uint8_t* d) {
  __m256i a, b;
  if (Consecutive8(i0, i1)) {
    const uint8_t* p = row + static_cast<size_t>(_mm256_cvtsi256_si32(i0)) * 4;
    a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4));
  } else {
    const int* base = reinterpret_cast<const int*>(row);
    a = _mm256_i32gather_epi32(base, i0, 4);
    b = _mm256_i32gather_epi32(base, i1, 4);
  }
  __m256i wlo, whi;
  Spread16(w, wlo, whi);
  Store8(d, Lerp4(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b), wlo),
         Lerp4(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1), whi));
}

MJ_AVX2 inline __m256 Lanes8(int32_t x) {
  return _mm256_add_ps(_mm256_set1_ps(static_cast<float>(x)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
}
#endif

MJ_PIXEL_LOOP void GrayRun(const uint8_t* s, uint8_t* d, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = Load32(s + i * 4);
    const uint32_t g = (Ch(p, 0) * 19595u + Ch(p, 1) * 38470u + Ch(p, 2) * 7471u + 32768u) >> 16;
    Store32(d + i * 4, g * 0x010101u | (p & 0xFF000000u));
  }
}

MJ_PIXEL_LOOP void FadeRun(const uint8_t* s, uint8_t* d, size_t n, uint32_t r16) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = Load32(s + i * 4);
    const uint32_t r = (Ch(p, 0) * r16 + 32768u) >> 16, g = (Ch(p, 1) * r16 + 32768u) >> 16;
    const uint32_t b = (Ch(p, 2) * r16 + 32768u) >> 16;
    Store32(d + i * 4, r | g << 8 | b << 16 | (p & 0xFF000000u));
  }
}

// The column axes of samples of im at the destination's pixel centres (uv (x + 0.5) / dw), and
// the row axis at row y (uv (y + 0.5) / dh): what BilUV computes, a column or a row at a time.
std::vector<Axis> UvColumns(const ImageView& im, int32_t dw) {
  std::vector<Axis> xs(static_cast<size_t>(dw));
  if (im.empty()) return xs;
  const float iw = 1.0f / dw;
  for (int32_t x = 0; x < dw; ++x) xs[static_cast<size_t>(x)] = AxisAt((x + 0.5f) * iw * im.w - 0.5f, im.w);
  return xs;
}

inline Axis UvRow(const ImageView& im, int32_t y, int32_t dh) {
  const float ih = 1.0f / dh;
  return AxisAt((y + 0.5f) * ih * im.h - 0.5f, im.h);
}

// A destination row of the source's bilinear samples at the pixel centres (what BilUV gives).
struct Resampler {
  std::vector<Axis> xs;
  BlendRow blend;
  std::vector<uint8_t> row;
  Resampler(const ImageView& src, int32_t dw) : xs(UvColumns(src, dw)), row(static_cast<size_t>(dw) * 4) {}
  const uint8_t* Row(const ImageView& src, int32_t y, int32_t dh) {
    blend.Make(RowsOf(src, UvRow(src, y, dh)), src.w);
    for (size_t x = 0; x < xs.size(); ++x) PackTo(row.data() + x * 4, BlendAt(blend.v.data(), xs[x]));
    return row.data();
  }
};

// The one pixel mapping of the passes that map each source pixel on its own: run(s, d, n) over
// runs of source pixels, bands of rows where the sizes match and each row's bilinear samples
// otherwise.
template <class Run>
void EachRun(const KernelContext& c, Run&& run) {
  if (SameSize(c)) {
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      const size_t at = static_cast<size_t>(y0) * c.dw * 4;
      run(c.src.px + at, c.dst + at, static_cast<size_t>(y1 - y0) * c.dw);
    });
    return;
  }
  const Resampler shared(c.src, c.dw);
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    Resampler r = shared;
    for (int32_t y = y0; y < y1; ++y)
      run(r.Row(c.src, y, c.dh), c.dst + static_cast<size_t>(y) * c.dw * 4, static_cast<size_t>(c.dw));
  });
}

void Gray(const KernelContext& c) { EachRun(c, GrayRun); }

// How a row of tapped samples becomes pixels: each lane is the mean of the nt taps (Mean: float
// division, MeanSix: rounded integer), the mean less a threshold (Threshold), or a weighted sum
// of the taps (Weighted).
enum class TapSum : uint8_t { Mean, MeanSix, Threshold, Weighted };

// One destination row of a tapped pass: tap t of pixel x samples rows[t] at column axis
// xs[x * nt + t]; where `grid` holds every tap lies on a texel centre and reads it as it is.
// TapRow's loop for a tap count known when compiling, with the taps unrolled.
template <size_t N>
inline void FixedTapRow(const Px4* const* blends, const Axis* xs, int32_t w, TapSum sum, const float* par, uint8_t* d) {
  for (int32_t x = 0; x < w; ++x, xs += N, d += 4) {
    if (sum == TapSum::Weighted) {
      F4 facc{};
      for (size_t t = 0; t < N; ++t) facc += par[t] * __builtin_convertvector(BlendAt(blends[t], xs[t]), F4);
      PackTo(d, Clamp255v(facc));
    } else {
      Px4 isum{};
      for (size_t t = 0; t < N; ++t) isum += BlendAt(blends[t], xs[t]);
      PackTo(d, (isum + 3) / 6);
    }
  }
}

MJ_PIXEL_LOOP void TapRow(const RowPair* rows, const Px4* const* blends, const Axis* xs, size_t nt, int32_t w,
                          bool grid, TapSum sum, const float* par, uint8_t* d) {
  if (!grid && sum == TapSum::MeanSix && nt == 6) return FixedTapRow<6>(blends, xs, w, sum, par, d);
  if (!grid && sum == TapSum::Weighted && nt == 7) return FixedTapRow<7>(blends, xs, w, sum, par, d);
  for (int32_t x = 0; x < w; ++x, xs += nt, d += 4) {
    Px4 isum{};
    F4 facc{};
    for (size_t t = 0; t < nt; ++t) {
      const Px4 s = grid ? Unpack(rows[t].r0 + xs[t].i0 * 4) : BlendAt(blends[t], xs[t]);
      if (sum == TapSum::Weighted) {
        facc += par[t] * __builtin_convertvector(s, F4);
      } else {
        isum += s;
      }
    }
    switch (sum) {
      case TapSum::Mean: PackTo(d, Clamp255v(__builtin_convertvector(isum, F4) / par[0])); break;
      case TapSum::MeanSix: PackTo(d, (isum + 3) / 6); break;
      case TapSum::Threshold: {
        const F4 v = __builtin_convertvector(isum, F4) * 0.25f - par[0];
        PackTo(d, Clamp255v(v > 0.0f ? v : F4{}));
        break;
      }
      case TapSum::Weighted: PackTo(d, Clamp255v(facc)); break;
    }
  }
}

#if MJ_WIDE
// A row pair blended vertically as BlendRow does, less 32768 so that the values fit signed 16-bit
// lanes, with a clamped edge texel on each side: entry p holds texel clamp(p - 1, 0, n - 1), so
// the two texels of any column axis are the entries p and p + 1 (PaddedAt).
struct BlendRow16 {
  std::vector<int16_t> v;
  MJ_AVX2 void Make(const RowPair& r, int32_t n, int32_t p0, int32_t p1);
};

inline int16_t Blend16(const RowPair& r, int32_t j, int k) {
  const int32_t a = r.r0[j * 4 + k], c = r.r1[j * 4 + k];
  return static_cast<int16_t>(a * static_cast<int32_t>(256 - r.wy) + c * static_cast<int32_t>(r.wy) - 32768);
}

// Fills the entries p0..p1 (within 0..n + 1), eight texels at a time by one unsigned-by-signed
// byte multiply-add: (256 - wy) (a - 128) + wy (c - 128) is the blend less 32768 exactly. A
// weight of 0 or 256 (one bytes can not hold) blends the row that counts with itself at
// 128 and 128.
MJ_AVX2 void BlendRow16::Make(const RowPair& r, int32_t n, int32_t p0, int32_t p1) {
  v.resize(static_cast<size_t>(n + 2) * 4);
  const uint8_t* top = r.wy == 256 ? r.r1 : r.r0;
  const uint8_t* bottom = r.wy == 0 ? r.r0 : r.r1;
  const uint32_t wy = r.wy == 0 || r.wy == 256 ? 128 : r.wy, iy = r.wy == 0 || r.wy == 256 ? 128 : 256 - r.wy;
  const __m256i wts = _mm256_set1_epi16(static_cast<short>(iy | wy << 8)), flip = _mm256_set1_epi8(-128);
  int32_t p = p0;
  auto one = [&](int32_t q) {
    const int32_t j = std::clamp(q - 1, 0, n - 1);
    for (int k = 0; k < 4; ++k) v[static_cast<size_t>(q) * 4 + k] = Blend16(r, j, k);
  };
  for (; p <= p1 && p < 1; ++p) one(p);
  for (; p + 7 <= std::min(p1, n); p += 8) {
    // Texel pairs 0-1 4-5 2-3 6-7 as 64-bit words, so that the byte interleaves come out in order.
    const __m256i a = _mm256_permute4x64_epi64(
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + (p - 1) * 4)), flip), 0xD8);
    const __m256i c = _mm256_permute4x64_epi64(
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + (p - 1) * 4)), flip), 0xD8);
    int16_t* out = v.data() + static_cast<size_t>(p) * 4;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maddubs_epi16(wts, _mm256_unpacklo_epi8(a, c)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_maddubs_epi16(wts, _mm256_unpackhi_epi8(a, c)));
  }
  for (; p <= p1; ++p) one(p);
}

// The entry of BlendRow16 where a column axis's two texels start, and its madd weights
// (256 - w, w); a clamped axis (both texels the same) takes weight 0.
inline int32_t PaddedAt(const Axis& ax, int32_t n) {
  if (ax.i1 == ax.i0 + 1) return ax.i0 + 1;
  return ax.i0 == 0 ? 0 : n;
}
inline uint32_t PairWeights(const Axis& ax) {
  const uint32_t w = ax.i0 == ax.i1 ? 0 : ax.w;
  return (256 - w) | (w << 16);
}

// The column tables of the six-tap mean: for tap t, at[t][x] is PaddedAt in bytes and wt[t][x * 4 + k]
// the pair weights (four copies, one per channel); lo[t]..hi[t] the entries the tap reads. A tap
// whose every column weight is 0 or 256 (onGrid) reads one texel per column, at byte texel[t][x]
// of a source row, wherever its row axis is on a texel row too.
struct SixTapColumns {
  std::array<std::vector<int32_t>, 6> at, texel;
  std::array<std::vector<uint32_t>, 6> wt;
  std::array<int32_t, 6> lo{}, hi{};
  std::array<bool, 6> onGrid{};
  SixTapColumns(const std::vector<Axis>& xs, int32_t w, int32_t n) {
    for (size_t t = 0; t < 6; ++t) {
      at[t].resize(static_cast<size_t>(w));
      texel[t].resize(static_cast<size_t>(w));
      wt[t].resize(static_cast<size_t>(w) * 4);
      lo[t] = n + 1;
      hi[t] = 0;
      onGrid[t] = true;
      for (int32_t x = 0; x < w; ++x) {
        const Axis& ax = xs[static_cast<size_t>(x) * 6 + t];
        const int32_t p = PaddedAt(ax, n);
        at[t][static_cast<size_t>(x)] = p * 8;
        texel[t][static_cast<size_t>(x)] = (ax.w == 0 ? ax.i0 : ax.i1) * 4;
        onGrid[t] = onGrid[t] && (ax.w == 0 || ax.w == 256);
        for (int k = 0; k < 4; ++k) wt[t][static_cast<size_t>(x) * 4 + k] = PairWeights(ax);
        lo[t] = std::min(lo[t], p);
        hi[t] = std::max(hi[t], p + 1);
      }
    }
  }
};

// The texels of one on-grid tap for two pixels in one register (as SamplePair16 lays them).
MJ_AVX2 inline __m256i TexelPair(const uint8_t* row, const int32_t* at) {
  return _mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(Load32(row + at[0]))),
                                               static_cast<int>(Load32(row + at[1])), 1));
}

// One tap sample from a BlendRow16: BlendAt's value, channel k.
inline uint32_t Sample16(const int16_t* v, int32_t p, uint32_t wts, int k) {
  const int32_t w0 = static_cast<int32_t>(wts & 0xFFFFu), w1 = static_cast<int32_t>(wts >> 16);
  const int32_t m = v[p * 4 + k] * w0 + v[(p + 1) * 4 + k] * w1;
  return static_cast<uint32_t>(m + 8388608 + 32768) >> 16;
}

// The samples of one tap for two pixels (at[0], at[1]; weights wt[0..7]) in one register.
MJ_AVX2 inline __m256i SamplePair16(const int16_t* vt, const int32_t* at, const uint32_t* wt, __m256i pairs,
                                    __m256i k) {
  const char* base = reinterpret_cast<const char*>(vt);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at[0]));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at[1]));
  const __m256i pr = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), pairs);
  const __m256i m = _mm256_madd_epi16(pr, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wt)));
  return _mm256_srli_epi32(_mm256_add_epi32(m, k), 16);
}

// FixedTapRow<6> of the six-tap mean from BlendRow16s, eight pixels at a time: each pair of
// pixels in one register, (v0 - 32768) (256 - w) + (v1 - 32768) w by madd, the 2^23 and the
// rounding added back, >> 16; the sum of the six, (sum + 3) / 6 as (sum + 3) * 10923 >> 16
// (exact up to 6 * 255 + 3).
// Taps with a source row in texels[t] (on the grid) read that row's texels instead.
MJ_AVX2 void SixTapRowWide(const std::array<const int16_t*, 6>& v, const std::array<const uint8_t*, 6>& texels,
                           const SixTapColumns& cols, int32_t w, uint8_t* d) {
  const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11,
                                         4, 5, 12, 13, 6, 7, 14, 15);
  const __m256i k = _mm256_set1_epi32(8388608 + 32768);
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    // acc0..acc3 hold pixels 2q (low half) and 2q + 1.
    __m256i acc0 = _mm256_set1_epi32(3), acc1 = acc0, acc2 = acc0, acc3 = acc0;
    for (size_t t = 0; t < 6; ++t) {
      if (texels[t] != nullptr) {
        const int32_t* at = cols.texel[t].data() + x;
        acc0 = _mm256_add_epi32(acc0, TexelPair(texels[t], at));
        acc1 = _mm256_add_epi32(acc1, TexelPair(texels[t], at + 2));
        acc2 = _mm256_add_epi32(acc2, TexelPair(texels[t], at + 4));
        acc3 = _mm256_add_epi32(acc3, TexelPair(texels[t], at + 6));
        continue;
      }
      const int16_t* vt = v[t];
      const int32_t* at = cols.at[t].data() + x;
      const uint32_t* wt = cols.wt[t].data() + static_cast<size_t>(x) * 4;
      acc0 = _mm256_add_epi32(acc0, SamplePair16(vt, at, wt, pairs, k));
      acc1 = _mm256_add_epi32(acc1, SamplePair16(vt, at + 2, wt + 8, pairs, k));
      acc2 = _mm256_add_epi32(acc2, SamplePair16(vt, at + 4, wt + 16, pairs, k));
      acc3 = _mm256_add_epi32(acc3, SamplePair16(vt, at + 6, wt + 24, pairs, k));
    }
    const __m256i div = _mm256_set1_epi32(10923);
    acc0 = _mm256_srli_epi32(_mm256_mullo_epi32(acc0, div), 16);
    acc1 = _mm256_srli_epi32(_mm256_mullo_epi32(acc1, div), 16);
    acc2 = _mm256_srli_epi32(_mm256_mullo_epi32(acc2, div), 16);
    acc3 = _mm256_srli_epi32(_mm256_mullo_epi32(acc3, div), 16);
    // Packed, the pixels come out as 0 2 4 6 | 1 3 5 7.
    const __m256i p8 = _mm256_packus_epi16(_mm256_packus_epi32(acc0, acc1), _mm256_packus_epi32(acc2, acc3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 4),
                        _mm256_permutevar8x32_epi32(p8, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  }
  for (; x < w; ++x) {
    for (int ch = 0; ch < 4; ++ch) {
      uint32_t sum = 3;
      for (size_t t = 0; t < 6; ++t) {
        const size_t i = static_cast<size_t>(x);
        sum += texels[t] != nullptr ? texels[t][cols.texel[t][i] + ch]
                                    : Sample16(v[t], cols.at[t][i] / 8, cols.wt[t][i * 4], ch);
      }
      d[x * 4 + ch] = static_cast<uint8_t>(sum / 6);
    }
  }
}
#endif

// The one pixel mapping of the tapped passes: every destination pixel gets its nt taps, each a
// bilinear sample of the source whose column axis (xs[x * nt + t]) is worked out once per column
// and whose row axis rowAxes(y, ys) works out once per row, summed as `sum` says.
template <class RowAxes>
void EachTapped(const KernelContext& c, size_t nt, const std::vector<Axis>& xs, RowAxes&& rowAxes, TapSum sum,
                const float* par) {
  const bool gridX = OnGrid(xs);
#if MJ_WIDE
  std::unique_ptr<SixTapColumns> six;
  if (sum == TapSum::MeanSix && nt == 6 && Wide()) six = std::make_unique<SixTapColumns>(xs, c.dw, c.src.w);
#endif
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    std::vector<Axis> ys(nt);
    std::vector<RowPair> rows(nt);
    std::vector<BlendRow> blend(nt);
    std::vector<const Px4*> blends(nt);
#if MJ_WIDE
    std::array<BlendRow16, 6> blend16;
#endif
    for (int32_t y = y0; y < y1; ++y) {
      rowAxes(y, ys.data());
      const bool grid = gridX && OnGrid(ys);
#if MJ_WIDE
      if (six && !grid) {
        std::array<const int16_t*, 6> v{};
        std::array<const uint8_t*, 6> texels{};
        for (size_t t = 0; t < 6; ++t) {
          if (six->onGrid[t] && (ys[t].w == 0 || ys[t].w == 256)) {
            texels[t] = c.src.px + static_cast<size_t>(ys[t].w == 0 ? ys[t].i0 : ys[t].i1) * c.src.w * 4;
            continue;
          }
          size_t same = 0;
          while (same < t && !(texels[same] == nullptr && ys[same].i0 == ys[t].i0 && ys[same].i1 == ys[t].i1 &&
                               ys[same].w == ys[t].w && six->lo[same] <= six->lo[t] && six->hi[same] >= six->hi[t]))
            ++same;
          if (same == t) blend16[t].Make(RowsOf(c.src, ys[t]), c.src.w, six->lo[t], six->hi[t]);
          v[t] = blend16[same].v.data();
        }
        SixTapRowWide(v, texels, *six, c.dw, c.dst + static_cast<size_t>(y) * c.dw * 4);
        continue;
      }
#endif
      for (size_t t = 0; t < nt; ++t) {
        rows[t] = RowsOf(c.src, ys[t]);
        if (grid) continue;
        // Taps on the same source rows share their blend.
        size_t same = 0;
        while (same < t && !(ys[same].i0 == ys[t].i0 && ys[same].i1 == ys[t].i1 && ys[same].w == ys[t].w)) ++same;
        if (same == t) blend[t].Make(rows[t], c.src.w);
        blends[t] = blend[same].v.data();
      }
      TapRow(rows.data(), blends.data(), xs.data(), nt, c.dw, grid, sum, par,
             c.dst + static_cast<size_t>(y) * c.dw * 4);
    }
  });
}

// Taps at texel offsets offs[t] from each pixel centre.
void EachOffsetTap(const KernelContext& c, const std::vector<Vector2>& offs, TapSum sum, const float* par) {
  const size_t nt = offs.size();
  const float sx = static_cast<float>(c.src.w) / c.dw, sy = static_cast<float>(c.src.h) / c.dh;
  std::vector<Axis> xs(nt * static_cast<size_t>(c.dw));
  for (int32_t x = 0; x < c.dw; ++x) {
    // Texel-space position of the pixel centre in the source.
    const float fx = (x + 0.5f) * sx - 0.5f;
    for (size_t t = 0; t < nt; ++t) xs[static_cast<size_t>(x) * nt + t] = AxisAt(fx + offs[t].x, c.src.w);
  }
  EachTapped(
      c, nt, xs,
      [&](int32_t y, Axis* ys) {
        const float fy = (y + 0.5f) * sy - 0.5f;
        for (size_t t = 0; t < nt; ++t) ys[t] = AxisAt(fy + offs[t].y, c.src.h);
      },
      sum, par);
}

void MultiTap(const KernelContext& c) {
  static const std::vector<Vector2> kNone{Vector2(0.0f, 0.0f)};
  const std::vector<Vector2>& taps = c.taps != nullptr && !c.taps->empty() ? *c.taps : kNone;
  const float n = static_cast<float>(taps.size());
  EachOffsetTap(c, taps, TapSum::Mean, &n);
}

// The one pixel mapping of the passes that mix the source with samples of other images at the
// same uv: row(source row, blends, d) for every destination row. The source row holds the
// texels themselves when the sizes match and their bilinear samples otherwise; blends[i] is
// texs[i]'s row at the row's uv blended vertically (null for an empty image), to be sampled at
// the column axes of the table xs[i] (made once).
template <size_t N, class Row>
void EachWithSamples(const KernelContext& c, const std::array<ImageView, N>& texs, std::array<std::vector<Axis>, N>& xs,
                     Row&& row) {
  const bool same = SameSize(c);
  for (size_t i = 0; i < N; ++i) xs[i] = UvColumns(texs[i], c.dw);
  const Resampler shared(same ? ImageView{} : c.src, same ? 0 : c.dw);
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    std::array<BlendRow, N> blend;
    std::array<const Px4*, N> blends{};
    Resampler resample = shared;
    for (int32_t y = y0; y < y1; ++y) {
      for (size_t i = 0; i < N; ++i) {
        if (texs[i].empty()) continue;
        blend[i].Make(RowsOf(texs[i], UvRow(texs[i], y, c.dh)), texs[i].w);
        blends[i] = blend[i].v.data();
      }
      const uint8_t* srow = c.src.px + static_cast<size_t>(y) * c.dw * 4;
      if (!same) srow = resample.Row(c.src, y, c.dh);
      row(srow, blends, c.dst + static_cast<size_t>(y) * c.dw * 4);
    }
  });
}

// out = lerp(source, blurred, m) with m = the mask's red channel in 0..256 (256 without a mask).
MJ_PIXEL_LOOP void MixRow(const uint8_t* s, const Px4* blurred, const Axis* bx, const Px4* mask, const Axis* mx,
                          int32_t w, uint8_t* d) {
  for (int32_t x = 0; x < w; ++x) {
    uint32_t m = 256;
    if (mask != nullptr) {
      const uint32_t r = BlendAt(mask, mx[x])[0];
      m = r + (r >> 7);
    }
    PackTo(d + x * 4, (Unpack(s + x * 4) * (256 - m) + BlendAt(blurred, bx[x]) * m + 128) >> 8);
  }
}

void BlurFinal(const KernelContext& c) {
  const ImageView blurred = Tex(c, "_SrcTex");
  const ImageView mask = Tex(c, "_MaskTex");
  std::array<std::vector<Axis>, 2> xs;
  EachWithSamples<2>(c, {blurred, mask}, xs, [&](const uint8_t* s, const std::array<const Px4*, 2>& b, uint8_t* d) {
    if (b[0] == nullptr) {
      std::memcpy(d, s, static_cast<size_t>(c.dw) * 4);
    } else {
      MixRow(s, b[0], xs[0].data(), b[1], xs[1].data(), c.dw, d);
    }
  });
}

Vector4 Param(const KernelContext& c) {
  return c.material != nullptr ? c.material->GetVector("_Parameter") : Vector4(1.0f, 0.0f, 0.1f, 0.2f);
}

void BloomDown(const KernelContext& c) {
  const float threshold = Param(c).z * 255.0f;
  static const std::vector<Vector2> kTap{{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  EachOffsetTap(c, kTap, TapSum::Threshold, &threshold);
}

void BloomBlur(const KernelContext& c, bool vertical) {
  static constexpr float kW[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
  const float spread = Param(c).x;
  std::vector<Vector2> offs;
  for (int i = 0; i < 7; ++i) {
    const float o = (i - 3) * spread;
    offs.push_back(vertical ? Vector2(0.0f, o) : Vector2(o, 0.0f));
  }
  EachOffsetTap(c, offs, TapSum::Weighted, kW);
}

// out.rgb = source + intensity * bloom (intensity in 1/256), clamped; out.a = source alpha.
MJ_PIXEL_LOOP void BloomAddRow(const uint8_t* s, const Px4* bloom, const Axis* bx, int32_t w, int32_t intensity,
                               uint8_t* d) {
  const I4 rgb = {-1, -1, -1, 0};
  for (int32_t x = 0; x < w; ++x) {
    const I4 p = reinterpret_cast<I4>(Unpack(s + x * 4));
    I4 v = p + ((reinterpret_cast<I4>(BlendAt(bloom, bx[x])) * intensity + 128) >> 8);
    v = v < 0 ? I4{} : v;
    v = v > 255 ? I4{} + 255 : v;
    PackTo(d + x * 4, reinterpret_cast<Px4>((v & rgb) | (p & ~rgb)));
  }
}

void BloomFinal(const KernelContext& c) {
  const ImageView bloom = Tex(c, "_Bloom");
  const int32_t intensity = static_cast<int32_t>(std::lround(Param(c).w * 256.0f));
  std::array<std::vector<Axis>, 1> xs;
  EachWithSamples<1>(c, {bloom}, xs, [&](const uint8_t* s, const std::array<const Px4*, 1>& b, uint8_t* d) {
    if (b[0] == nullptr) {
      std::memcpy(d, s, static_cast<size_t>(c.dw) * 4);
    } else {
      BloomAddRow(s, b[0], xs[0].data(), c.dw, intensity, d);
    }
  });
}

void Radial(const KernelContext& c) {
  const float cx = F(c, "_CenterX"), cy = F(c, "_CenterY"), strength = F(c, "_Strength");
  // Tap k samples at centre + (uv - centre) * s_k: its column depends only on x and its row only
  // on y, so both axes come from tables.
  constexpr size_t kTaps = 6;
  float scale[kTaps];
  for (size_t k = 0; k < kTaps; ++k) scale[k] = 1.0f - 0.02f * strength * static_cast<int>(k);
  const float iw = 1.0f / c.dw, ih = 1.0f / c.dh;
  std::vector<Axis> xs(kTaps * static_cast<size_t>(c.dw));
  for (int32_t x = 0; x < c.dw; ++x) {
    const float du = (x + 0.5f) * iw - cx;
    for (size_t k = 0; k < kTaps; ++k)
      xs[static_cast<size_t>(x) * kTaps + k] = AxisAt((cx + du * scale[k]) * c.src.w - 0.5f, c.src.w);
  }
  EachTapped(
      c, kTaps, xs,
      [&](int32_t y, Axis* ys) {
        const float dv = (y + 0.5f) * ih - cy;
        for (size_t k = 0; k < kTaps; ++k) ys[k] = AxisAt((cy + dv * scale[k]) * c.src.h - 0.5f, c.src.h);
      },
      TapSum::MeanSix, nullptr);
}

// One row of the waves: the source rows of its row axis sampled along the shifted columns.
// The column axes of a row four at a time, then the samples: from the vertically blended row, or
// where the row axis has no weight (the rows of a same-size pass) straight from the one source
// row, as (a (256 - wx) + b wx + 128) >> 8, which is what the full sample gives there.
#if MJ_WIDE
// WavesRow of a row without vertical weight, eight pixels at a time; returns the pixels done.
MJ_AVX2 int32_t WavesFlatWide(const uint8_t* flat, int32_t srcW, float su, float off, int32_t w, uint8_t* d) {
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256 f =
        _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(Lanes8(x), _mm256_set1_ps(0.5f)), _mm256_set1_ps(su)),
                                    _mm256_set1_ps(0.5f)),
                      _mm256_set1_ps(off));
    __m256i i0, i1, wt;
    if (Axes8(f, srcW, i0, i1, wt)) {
      LerpRow8(flat, i0, i1, wt, d + x * 4);
    } else {
      for (int32_t j = x; j < x + 8; ++j) PackTo(d + j * 4, LerpAt(flat, AxisAt((j + 0.5f) * su - 0.5f + off, srcW)));
    }
  }
  return x;
}
#endif

MJ_PIXEL_LOOP void WavesRow(const Px4* blend, const uint8_t* flat, int32_t srcW, float su, float off, int32_t w,
                            Axis* xs, uint8_t* d) {
  int32_t x = 0;
#if MJ_WIDE
  if (flat != nullptr && Wide()) {
    x = WavesFlatWide(flat, srcW, su, off, w, d);
    for (; x < w; ++x) PackTo(d + x * 4, LerpAt(flat, AxisAt((x + 0.5f) * su - 0.5f + off, srcW)));
    return;
  }
#endif
  for (; x + 4 <= w; x += 4) {
    const F4 xf = {static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(x + 2),
                   static_cast<float>(x + 3)};
    AxesAt4((xf + 0.5f) * su - 0.5f + off, srcW, xs + x);
  }
  for (; x < w; ++x) xs[x] = AxisAt((x + 0.5f) * su - 0.5f + off, srcW);
  if (flat != nullptr) {
    for (int32_t i = 0; i < w; ++i) PackTo(d + i * 4, LerpAt(flat, xs[i]));
  } else {
    for (int32_t i = 0; i < w; ++i) PackTo(d + i * 4, BlendAt(blend, xs[i]));
  }
}

void Waves(const KernelContext& c) {
  const float speed = F(c, "_Speed"), amplitude = F(c, "_Amplitude");
  const float ih = 1.0f / c.dh;
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    BlendRow blend;
    std::vector<Axis> xs(static_cast<size_t>(c.dw));
    for (int32_t y = y0; y < y1; ++y) {
      const float v = (y + 0.5f) * ih;
      const float shift = amplitude * std::sin(12.566370614f * v + speed * c.time);
      const float fy = v * c.src.h - 0.5f;
      const float su = static_cast<float>(c.src.w) / c.dw;
      const float off = shift * c.src.w;
      const RowPair rows = RowsOf(c.src, AxisAt(fy, c.src.h));
      // A row weight of 0 or 256 samples one source row alone (the blend would be that row
      // times 256, whose samples are the row's own).
      const uint8_t* flat = rows.wy == 0 ? rows.r0 : (rows.wy == 256 ? rows.r1 : nullptr);
      if (flat == nullptr) blend.Make(rows, c.src.w);
      WavesRow(blend.v.data(), flat, c.src.w, su, off, c.dw, xs.data(), c.dst + static_cast<size_t>(y) * c.dw * 4);
    }
  });
}

struct Ring {
  float startX, startY, aspect, width, cur, distF, phase, total, iw;
};

// The displaced sample of the ring wave at uv, or false where the pixel stays as it is.
[[gnu::always_inline]] inline bool RingSample(const ImageView& src, const Ring& g, float u, float v, uint8_t* d) {
  const float dx = (g.startX - u) * g.aspect, dy = g.startY - v;
  const float r = std::sqrt(dx * dx + dy * dy);
  const float k = std::clamp(g.width - std::fabs(g.cur - r), 0.0f, 1.0f);
  if (k <= 0.0f || r <= 0.0f) return false;
  const float s = std::sin(r * g.distF + g.phase) * g.total * 0.01f * k / r;
  // normalize(d) uses the aspect-scaled d, as the offset is taken in uv units.
  PackTo(d,
         BilRow(RowsOf(src, AxisAt((v + dy * s) * src.h - 0.5f, src.h)), AxisAt((u + dx * s) * src.w - 0.5f, src.w)));
  return true;
}

// Scratch rows of RingRowWide: per pixel the offset factor; per block of eight pixels the lanes
// inside the ring (bit j for pixel j).
// What BilinearPairs8 needs of a block, worked out in a sweep of its own so that the texel loads
// of later blocks need not wait for the position steps of earlier ones.
struct PairPlan {
  alignas(32) int32_t i0[8];
  alignas(32) int32_t i1[8];
  alignas(32) int32_t hp[8];
  alignas(32) int32_t vp[8];
  alignas(32) int32_t keep[8];
};

struct RingScratch {
  std::vector<float> sn;
  std::vector<uint8_t> live;
  std::vector<PairPlan> plan;
};

// The offset factor of a same-size ring wave (sin * total * 0.01 * k / r; 0 where the pixel stays
// as it is) depends only on dx * dx + dy * dy, so it is worked out once per pair of a distinct
// squared column offset and a distinct squared row offset: columns and rows mirrored about the
// centre share their squares, and the same float steps on the same squares give the same factor
// as working it out per pixel. The rows are taken by their square, each square's factors worked
// out once for all its rows.
struct RingSquares {
  std::vector<int32_t> col;     // per column: the index of its distinct square
  std::vector<float> dx2, dy2;  // the distinct squares
  std::vector<int32_t> first;   // rows[first[i]..first[i + 1]) are the rows of row square i
  std::vector<int32_t> rows;
};
// The distinct values of sq (by their bits) into out, and for each entry the index of its value.
void DistinctSquares(const std::vector<float>& sq, std::vector<float>& out, std::vector<int32_t>& index) {
  std::vector<uint32_t> bits(sq.size());
  for (size_t i = 0; i < sq.size(); ++i) bits[i] = std::bit_cast<uint32_t>(sq[i]);
  std::vector<uint32_t> keys = bits;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  out.resize(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) out[i] = std::bit_cast<float>(keys[i]);
  index.resize(sq.size());
  for (size_t i = 0; i < sq.size(); ++i)
    index[i] = static_cast<int32_t>(std::lower_bound(keys.begin(), keys.end(), bits[i]) - keys.begin());
}

// The ring steps of the pixel loops below on one squared distance (the same float operations in
// the same order; no fused multiply-add in this function's target).
void RingFactor(const Ring& g, float sq, float& sc, uint8_t& live) {
  const float r = std::sqrt(sq);
  const float far = g.cur - r;
  float k = g.width - (far < 0.0f ? -far : far);
  k = k > 1.0f ? 1.0f : k;
  k = k < 0.0f ? 0.0f : k;
  live = k > 0.0f && r > 0.0f ? 1 : 0;
  sc = live != 0 ? std::sin(r * g.distF + g.phase) * g.total * 0.01f * k / r : 0.0f;
}

#if MJ_WIDE
// RingFactor on eight squares at a time; returns how many it did (a multiple of eight).
MJ_AVX2 size_t RingFactorsWide(const Ring& g, const float* dx2, size_t n, float dy2, float* sc, uint8_t* live) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  alignas(32) float arg[8], sn[8];
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 r = _mm256_sqrt_ps(_mm256_add_ps(_mm256_loadu_ps(dx2 + i), _mm256_set1_ps(dy2)));
    const __m256 far = _mm256_sub_ps(_mm256_set1_ps(g.cur), r);
    const __m256 neg = _mm256_sub_ps(zero, far);
    __m256 k = _mm256_sub_ps(_mm256_set1_ps(g.width), _mm256_blendv_ps(far, neg, _mm256_cmp_ps(far, zero, _CMP_LT_OQ)));
    k = _mm256_blendv_ps(k, one, _mm256_cmp_ps(k, one, _CMP_GT_OQ));
    k = _mm256_blendv_ps(k, zero, _mm256_cmp_ps(k, zero, _CMP_LT_OQ));
    const __m256 on = _mm256_and_ps(_mm256_cmp_ps(k, zero, _CMP_GT_OQ), _mm256_cmp_ps(r, zero, _CMP_GT_OQ));
    const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_ps(on));
    _mm256_store_ps(arg, _mm256_add_ps(_mm256_mul_ps(r, _mm256_set1_ps(g.distF)), _mm256_set1_ps(g.phase)));
    for (int j = 0; j < 8; ++j) {
      sn[j] = (bits >> j & 1u) != 0 ? std::sin(arg[j]) : 0.0f;
      live[i + static_cast<size_t>(j)] = static_cast<uint8_t>(bits >> j & 1u);
    }
    // Lanes that stay as they are take no offset (their quotient may not be a number).
    __m256 f = _mm256_mul_ps(_mm256_mul_ps(_mm256_load_ps(sn), _mm256_set1_ps(g.total)), _mm256_set1_ps(0.01f));
    f = _mm256_and_ps(_mm256_div_ps(_mm256_mul_ps(f, k), r), on);
    _mm256_storeu_ps(sc + i, f);
  }
  return i;
}
#endif

void MakeRingSquares(const Ring& g, int32_t w, int32_t h, float ih, RingSquares& t) {
  std::vector<float> sq(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) {
    const float u = (static_cast<float>(x) + 0.5f) * g.iw;
    const float dx = (g.startX - u) * g.aspect;
    sq[static_cast<size_t>(x)] = dx * dx;
  }
  DistinctSquares(sq, t.dx2, t.col);
  sq.resize(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    const float dy = g.startY - (static_cast<float>(y) + 0.5f) * ih;
    sq[static_cast<size_t>(y)] = dy * dy;
  }
  std::vector<int32_t> row;
  DistinctSquares(sq, t.dy2, row);
  t.first.assign(t.dy2.size() + 1, 0);
  for (int32_t r : row) ++t.first[static_cast<size_t>(r) + 1];
  for (size_t i = 1; i < t.first.size(); ++i) t.first[i] += t.first[i - 1];
  t.rows.resize(row.size());
  std::vector<int32_t> at(t.first.begin(), t.first.end() - 1);
  for (int32_t y = 0; y < h; ++y)
    t.rows[static_cast<size_t>(at[static_cast<size_t>(row[static_cast<size_t>(y)])]++)] = y;
}

// The factors and live flags of one row square over the distinct column squares (live holds three
// bytes more: RingRowWide reads four bytes at each entry).
void RingFactors(const Ring& g, const RingSquares& t, float dy2, std::vector<float>& sc, std::vector<uint8_t>& live) {
  const size_t nc = t.dx2.size();
  sc.resize(nc);
  live.resize(nc + 3);
  size_t i = 0;
#if MJ_WIDE
  if (Wide()) i = RingFactorsWide(g, t.dx2.data(), nc, dy2, sc.data(), live.data());
#endif
  for (; i < nc; ++i) RingFactor(g, t.dx2[i] + dy2, sc[i], live[i]);
}

#if MJ_WIDE
// Bilinear8 by pairs of texels: each row's two texels of a pixel in one 64-bit gather (a clamped
// column pair moves inside the row with the weight on the texel it keeps, which gives the same
// sums), both horizontal steps by madd, the vertical one by madd on the two 16-bit sums less
// 32768. Needs rows of at least two texels.
MJ_AVX2 inline __m256i Pairs4(__m256i g, __m256i mask, __m256i w) {
  return _mm256_madd_epi16(_mm256_shuffle_epi8(g, mask), w);
}

MJ_AVX2 inline __m256i Down4(__m256i top, __m256i bot, __m256i w) {
  const __m256i tb = _mm256_xor_si256(_mm256_or_si256(top, _mm256_slli_epi32(bot, 16)), _mm256_set1_epi32(0x80008000u));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(tb, w), _mm256_set1_epi32(8388608 + 32768)), 16);
}

MJ_AVX2 inline void Put8(int32_t* to, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(to), v); }
MJ_AVX2 inline __m256i Get8(const int32_t* from) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(from)); }

MJ_AVX2 inline void PlanPairs8(const ImageView& src, __m256i x0, __m256i x1, __m256i wx, __m256i y0, __m256i y1,
                               __m256i wy, __m256i keep, PairPlan& plan) {
  const __m256i clamped = _mm256_cmpeq_epi32(x0, x1);
  const __m256i right = _mm256_and_si256(clamped, _mm256_cmpgt_epi32(x0, _mm256_setzero_si256()));
  const __m256i start = _mm256_add_epi32(x0, right);  // right is -1 where the pair moves left
  wx = _mm256_blendv_epi8(wx, _mm256_and_si256(right, _mm256_set1_epi32(256)), clamped);
  const __m256i sw = _mm256_set1_epi32(src.w);
  Put8(plan.i0, _mm256_add_epi32(_mm256_mullo_epi32(y0, sw), start));
  Put8(plan.i1, _mm256_add_epi32(_mm256_mullo_epi32(y1, sw), start));
  Put8(plan.hp, _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wx), _mm256_slli_epi32(wx, 16)));
  Put8(plan.vp, _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wy), _mm256_slli_epi32(wy, 16)));
  Put8(plan.keep, keep);
}

MJ_AVX2 inline void BilinearPairs8(const ImageView& src, const PairPlan& plan, uint8_t* d, const uint8_t* srow) {
  const long long* base = reinterpret_cast<const long long*>(src.px);
  const __m256i i0 = Get8(plan.i0), i1 = Get8(plan.i1), hp = Get8(plan.hp), vp = Get8(plan.vp);
  const __m256i g00 = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(i0), 4);
  const __m256i g01 = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(i0, 1), 4);
  const __m256i g10 = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(i1), 4);
  const __m256i g11 = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(i1, 1), 4);
  // Pixel order in the 64-bit gathers: 0 1 | 2 3; the low texel pair of each lane gives 0 | 2.
  const __m256i lowPair = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                                           5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const __m256i highPair = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1,
                                            9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
  const __m256i o0 = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), o1 = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
  const __m256i o2 = _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6), o3 = _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7);
  const __m256i h0 = _mm256_permutevar8x32_epi32(hp, o0), h1 = _mm256_permutevar8x32_epi32(hp, o1);
  const __m256i h2 = _mm256_permutevar8x32_epi32(hp, o2), h3 = _mm256_permutevar8x32_epi32(hp, o3);
  const __m256i r0 = Down4(Pairs4(g00, lowPair, h0), Pairs4(g10, lowPair, h0), _mm256_permutevar8x32_epi32(vp, o0));
  const __m256i r1 = Down4(Pairs4(g00, highPair, h1), Pairs4(g10, highPair, h1), _mm256_permutevar8x32_epi32(vp, o1));
  const __m256i r2 = Down4(Pairs4(g01, lowPair, h2), Pairs4(g11, lowPair, h2), _mm256_permutevar8x32_epi32(vp, o2));
  const __m256i r3 = Down4(Pairs4(g01, highPair, h3), Pairs4(g11, highPair, h3), _mm256_permutevar8x32_epi32(vp, o3));
  __m256i out =
      _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_packus_epi32(r0, r1), _mm256_packus_epi32(r2, r3)), 0xD8);
  out = _mm256_blendv_epi8(out, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow)), Get8(plan.keep));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
}

// BilRow of eight pixels at gathered texels (rows y0, y1 with weights wy; columns x0, x1 with
// weights wx): the horizontal steps in 16-bit lanes as Lerp4 does them (before the rounding), the
// vertical one as top * (256 - wy) + bottom * wy by madd on values less 32768.
MJ_AVX2 inline __m256i Vertical4(__m256i top, __m256i bot, __m256i wlo, __m256i whi) {
  const __m256i bias = _mm256_set1_epi16(-32768), k = _mm256_set1_epi32(8388608 + 32768);
  top = _mm256_xor_si256(top, bias);
  bot = _mm256_xor_si256(bot, bias);
  const __m256i lo =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(top, bot), wlo), k), 16);
  const __m256i hi =
      _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(top, bot), whi), k), 16);
  return _mm256_packus_epi32(lo, hi);
}

MJ_AVX2 inline __m256i Horizontal4(__m128i a4, __m128i b4, __m256i w) {
  const __m256i a = _mm256_cvtepu8_epi16(a4), b = _mm256_cvtepu8_epi16(b4);
  return _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w));
}

MJ_AVX2 inline void Bilinear8(const ImageView& src, __m256i x0, __m256i x1, __m256i wx, __m256i y0, __m256i y1,
                              __m256i wy, uint8_t* d, __m256i keep, const uint8_t* srow) {
  const int* base = reinterpret_cast<const int*>(src.px);
  const __m256i sw = _mm256_set1_epi32(src.w);
  const __m256i r0 = _mm256_mullo_epi32(y0, sw), r1 = _mm256_mullo_epi32(y1, sw);
  const __m256i a = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 4);
  const __m256i b = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 4);
  const __m256i c = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 4);
  const __m256i e = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 4);
  __m256i wlo, whi;
  Spread16(wx, wlo, whi);
  // Vertical weight pairs (256 - wy, wy) per pixel, laid out as unpacklo (pixels 0, 2 | 4, 6) and
  // unpackhi (1, 3 | 5, 7) of the pixels' channel lanes take them.
  const __m256i pr = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), wy), _mm256_slli_epi32(wy, 16));
  const __m256i p0 = _mm256_permutevar8x32_epi32(pr, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
  const __m256i p1 = _mm256_permutevar8x32_epi32(pr, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
  const __m256i p2 = _mm256_permutevar8x32_epi32(pr, _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6));
  const __m256i p3 = _mm256_permutevar8x32_epi32(pr, _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7));
  const __m256i lo = Vertical4(Horizontal4(_mm256_castsi256_si128(a), _mm256_castsi256_si128(b), wlo),
                               Horizontal4(_mm256_castsi256_si128(c), _mm256_castsi256_si128(e), wlo), p0, p1);
  const __m256i hi =
      Vertical4(Horizontal4(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(b, 1), whi),
                Horizontal4(_mm256_extracti128_si256(c, 1), _mm256_extracti128_si256(e, 1), whi), p2, p3);
  __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
  out = _mm256_blendv_epi8(out, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow)), keep);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
}

// RingRow's steps for the row's blocks of eight pixels, in three sweeps (the factors and live
// lanes from the table, the positions and their sample plans, the displaced samples); returns the
// pixels done.
MJ_AVX2 int32_t RingRowWide(const ImageView& src, const Ring& g, float v, const float* scRow, const uint8_t* liveRow,
                            const int32_t* col, const uint8_t* srow, int32_t w, uint8_t* d, RingScratch& s) {
  const float dy = g.startY - v;
  const int32_t blocks = w / 8;
  const size_t n = static_cast<size_t>(blocks) * 8;
  s.sn.resize(n);
  s.live.resize(static_cast<size_t>(blocks));
  s.plan.resize(static_cast<size_t>(blocks));
  for (int32_t b = 0; b < blocks; ++b) {
    uint32_t bits = 0;
    for (int32_t j = 0; j < 8; ++j) {
      const size_t i = static_cast<size_t>(b) * 8 + static_cast<size_t>(j);
      const int32_t c = col[i];
      s.sn[i] = scRow[c];
      bits |= static_cast<uint32_t>(liveRow[c]) << j;
    }
    s.live[static_cast<size_t>(b)] = static_cast<uint8_t>(bits);
  }
  const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  int32_t b = 0;
  for (; b < blocks; ++b) {
    const int32_t x = b * 8;
    const uint32_t bits = s.live[static_cast<size_t>(b)];
    if (bits == 0) {
      std::memcpy(d + x * 4, srow + x * 4, 32);
      continue;
    }
    const __m256 u = _mm256_mul_ps(_mm256_add_ps(Lanes8(x), _mm256_set1_ps(0.5f)), _mm256_set1_ps(g.iw));
    const __m256 dx = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(g.startX), u), _mm256_set1_ps(g.aspect));
    const __m256i liveI =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), laneBit), laneBit);
    const __m256 sc = _mm256_loadu_ps(s.sn.data() + x);
    const __m256 fx =
        _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(u, _mm256_mul_ps(dx, sc)), _mm256_set1_ps(static_cast<float>(src.w))),
                      _mm256_set1_ps(0.5f));
    const __m256 fy =
        _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_set1_ps(v), _mm256_mul_ps(_mm256_set1_ps(dy), sc)),
                                    _mm256_set1_ps(static_cast<float>(src.h))),
                      _mm256_set1_ps(0.5f));
    __m256i x0, x1, wx, y0, y1, wy;
    if (!Axes8(fx, src.w, x0, x1, wx) || !Axes8(fy, src.h, y0, y1, wy)) break;
    const __m256i keep = _mm256_xor_si256(liveI, _mm256_set1_epi32(-1));
    if (src.w >= 2) {
      PlanPairs8(src, x0, x1, wx, y0, y1, wy, keep, s.plan[static_cast<size_t>(b)]);
    } else {
      Bilinear8(src, x0, x1, wx, y0, y1, wy, d + x * 4, keep, srow + x * 4);
    }
  }
  if (src.w >= 2) {
    for (int32_t q = 0; q < b; ++q) {
      if (s.live[static_cast<size_t>(q)] != 0)
        BilinearPairs8(src, s.plan[static_cast<size_t>(q)], d + q * 32, srow + q * 32);
    }
  }
  return b * 8;
}
#endif

// One row of a same-size ring wave: four pixels at a time, their offset factors from the table
// (scRow and liveRow indexed by col), the rest as RingSample does them.
MJ_PIXEL_LOOP void RingRow(const ImageView& src, const Ring& g, float v, const float* scRow, const uint8_t* liveRow,
                           const int32_t* col, const uint8_t* srow, int32_t w, uint8_t* d,
                           [[maybe_unused]] RingScratch& scratch) {
  int32_t x = 0;
#if MJ_WIDE
  if (Wide()) x = RingRowWide(src, g, v, scRow, liveRow, col, srow, w, d, scratch);
#endif
#if defined(__SSE2__)
  const float dy = g.startY - v;
  for (; x + 4 <= w; x += 4) {
    const F4 xf = {static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(x + 2),
                   static_cast<float>(x + 3)};
    const F4 u = (xf + 0.5f) * g.iw;
    const F4 dx = (g.startX - u) * g.aspect;
    const int32_t c0 = col[x], c1 = col[x + 1], c2 = col[x + 2], c3 = col[x + 3];
    const I4 live = {-static_cast<int32_t>(liveRow[c0]), -static_cast<int32_t>(liveRow[c1]),
                     -static_cast<int32_t>(liveRow[c2]), -static_cast<int32_t>(liveRow[c3])};
    if (!(live[0] | live[1] | live[2] | live[3])) {
      std::memcpy(d + x * 4, srow + x * 4, 16);
      continue;
    }
    const F4 sc = {scRow[c0], scRow[c1], scRow[c2], scRow[c3]};
    Axis ax[4], ay[4];
    AxesAt4((u + dx * sc) * static_cast<float>(src.w) - 0.5f, src.w, ax);
    AxesAt4((v + dy * sc) * static_cast<float>(src.h) - 0.5f, src.h, ay);
    for (int j = 0; j < 4; ++j) {
      uint8_t* o = d + (x + j) * 4;
      if (live[j]) {
        PackTo(o, BilRow(RowsOf(src, ay[j]), ax[j]));
      } else {
        std::memcpy(o, srow + (x + j) * 4, 4);
      }
    }
  }
#endif
  for (; x < w; ++x)
    if (!RingSample(src, g, (x + 0.5f) * g.iw, v, d + x * 4)) std::memcpy(d + x * 4, srow + x * 4, 4);
}

void RingWave(const KernelContext& c) {
  const Vector4 start = c.material != nullptr ? c.material->GetVector("_startPos") : Vector4(0.5f, 0.5f, 0, 0);
  Ring g;
  g.startX = start.x;
  g.startY = start.y;
  g.distF = F(c, "_distanceFactor");
  const float timeF = F(c, "_timeFactor");
  g.total = F(c, "_totalFactor");
  g.width = F(c, "_waveWidth");
  g.cur = F(c, "_curWaveDis");
  g.aspect = static_cast<float>(c.dw) / c.dh;
  g.phase = c.time * timeF;
  g.iw = 1.0f / c.dw;
  if (SameSize(c)) {
    const float ih = 1.0f / c.dh;
    RingSquares t;
    MakeRingSquares(g, c.dw, c.dh, ih, t);
    const int32_t squares = static_cast<int32_t>(t.dy2.size());
    ForRows(squares, static_cast<int32_t>(static_cast<int64_t>(c.dw) * c.dh / std::max(squares, 1)),
            [&](int32_t r0, int32_t r1) {
              RingScratch scratch;
              std::vector<float> sc;
              std::vector<uint8_t> live;
              for (int32_t r = r0; r < r1; ++r) {
                RingFactors(g, t, t.dy2[static_cast<size_t>(r)], sc, live);
                for (int32_t i = t.first[static_cast<size_t>(r)]; i < t.first[static_cast<size_t>(r) + 1]; ++i) {
                  const int32_t y = t.rows[static_cast<size_t>(i)];
                  const size_t at = static_cast<size_t>(y) * c.dw * 4;
                  RingRow(c.src, g, (y + 0.5f) * ih, sc.data(), live.data(), t.col.data(), c.src.px + at, c.dw,
                          c.dst + at, scratch);
                }
              }
            });
    return;
  }
  EachPixel(c, [&](int32_t, int32_t, float u, float v, uint8_t* d) {
    if (RingSample(c.src, g, u, v, d)) return;
    uint32_t s[4];
    BilUV(c.src, u, v, s);
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(s[i]);
  });
}

void Fade(const KernelContext& c) {
  const float range = std::clamp(F(c, "_Range"), 0.0f, 1.0f);
  const uint32_t r16 = static_cast<uint32_t>(std::lround(range * 65536.0f));
  EachRun(c, [r16](const uint8_t* s, uint8_t* d, size_t n) { FadeRun(s, d, n, r16); });
}

void ShadowTint(const KernelContext& c) {
  const Color col = c.material != nullptr ? c.material->GetColor("_Color") : Color::white();
  const uint8_t t[4] = {Clamp255(col.r * 255.0f), Clamp255(col.g * 255.0f), Clamp255(col.b * 255.0f),
                        Clamp255(col.a * 255.0f)};
  const uint32_t tint = Load32(t);
  EachRun(c, [tint](const uint8_t* s, uint8_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = Load32(s + i * 4);
      Store32(d + i * 4, (p & 0x00FFFFFFu) == 0x00FFFFFFu ? p : tint);
    }
  });
}

}  // namespace

ImageView ViewOf(const Texture* texture) {
  if (texture == nullptr || texture->destroyed()) return {};
  if (auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
    if (!rt->IsCreated()) return {};
    return {rt->pixels().data(), rt->width(), rt->height()};
  }
  if (auto* t2 = dynamic_cast<const Texture2D*>(texture)) {
    if (t2->rawData().size() < static_cast<size_t>(t2->width()) * t2->height() * 4) return {};
    return {t2->rawData().data(), t2->width(), t2->height()};
  }
  return {};
}

void ImageKernels::Sample(const ImageView& img, float u, float v, float rgba[4]) {
  uint32_t s[4];
  BilUV(img, u, v, s);
  for (int k = 0; k < 4; ++k) rgba[k] = static_cast<float>(s[k]);
}

void ImageKernels::Copy(const KernelContext& c) {
  if (SameSize(c) && c.src.px == c.dst) return;
  EachRun(c, [](const uint8_t* s, uint8_t* d, size_t n) { std::memcpy(d, s, n * 4); });
}

void ImageKernels::AllowWideLoops(bool allow) { g_allowWide.store(allow, std::memory_order_relaxed); }

void ImageKernels::Register(const std::string& shader, int32_t pass, ImageKernel kernel) {
  Registry& r = R();
  r.kernels[{shader, pass}] = std::move(kernel);
  auto known = std::find_if(r.shaders.begin(), r.shaders.end(),
                            [&](const std::shared_ptr<Shader>& s) { return s->name() == shader; });
  if (known == r.shaders.end() && !Shader::Find(shader)) r.shaders.push_back(Shader::Create(shader));
}

const ImageKernel* ImageKernels::Find(std::string_view shader, int32_t pass) {
  RegisterBuiltins();
  if (pass < 0) pass = 0;
  auto& k = R().kernels;
  auto it = k.find(std::make_pair(std::string(shader), pass));
  return it == k.end() ? nullptr : &it->second;
}

void ImageKernels::RegisterBuiltins() {
  Registry& r = R();
  if (r.builtins) return;
  r.builtins = true;
  Register("Hidden/ImageEffects/Gray", 0, Gray);
  Register("Hidden/ImageEffects/Simpleblur", 0, MultiTap);
  Register("Hidden/ImageEffects/BlurFinal", 0, BlurFinal);
  Register("Hidden/ImageEffects/FastBloom", 0, BloomFinal);
  Register("Hidden/ImageEffects/FastBloom", 1, BloomDown);
  Register("Hidden/ImageEffects/FastBloom", 2, [](const KernelContext& c) { BloomBlur(c, true); });
  Register("Hidden/ImageEffects/FastBloom", 3, [](const KernelContext& c) { BloomBlur(c, false); });
  Register("Hidden/ImageEffects/FastBloom", 4, [](const KernelContext& c) { BloomBlur(c, true); });
  Register("Hidden/ImageEffects/FastBloom", 5, [](const KernelContext& c) { BloomBlur(c, false); });
  Register("Hidden/ImageEffects/RadialBlur", 0, Radial);
  Register("Hidden/ImageEffects/Waves", 0, Waves);
  Register("Hidden/ImageEffects/Waves2", 0, RingWave);
  Register("qirn/camera/simplefade", 0, Fade);
  Register("Shadow/ShadowMat", 0, ShadowTint);
  Register("qirn/tool/Screenshot", 0, [](const KernelContext& c) { Copy(c); });
  // The projector material of the shadow: parameters only, nothing is projected.
  if (!Shader::Find("Shadow/Shadow_0")) r.shaders.push_back(Shader::Create("Shadow/Shadow_0"));
}

}  // namespace engine
