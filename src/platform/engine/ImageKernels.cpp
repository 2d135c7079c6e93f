#include "platform/engine/ImageKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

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

inline const uint8_t* Texel(const ImageView& im, int32_t x, int32_t y) {
  x = std::clamp(x, 0, im.w - 1);
  y = std::clamp(y, 0, im.h - 1);
  return im.px + (static_cast<size_t>(y) * im.w + x) * 4;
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
inline uint8_t Clamp255i(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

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

void Gray(const KernelContext& c) {
  auto grey = [](const uint8_t* s, uint8_t* d) {
    const uint32_t g = (s[0] * 19595u + s[1] * 38470u + s[2] * 7471u + 32768u) >> 16;
    d[0] = d[1] = d[2] = static_cast<uint8_t>(g);
    d[3] = s[3];
  };
  if (SameSize(c)) {
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      const size_t n = static_cast<size_t>(y1 - y0) * c.dw;
      const uint8_t* s = c.src.px + static_cast<size_t>(y0) * c.dw * 4;
      uint8_t* d = c.dst + static_cast<size_t>(y0) * c.dw * 4;
      GrayRun(s, d, n);
    });
    return;
  }
  EachPixel(c, [&](int32_t, int32_t, float u, float v, uint8_t* d) {
    uint32_t s[4];
    BilUV(c.src, u, v, s);
    const uint8_t b[4] = {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2]),
                          static_cast<uint8_t>(s[3])};
    grey(b, d);
  });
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

// Calls px(sample, d) for every destination pixel, where sample(t, out) is the bilinear sample of
// the source at the pixel centre plus the texel offset offs[t]. The column part of each tap's
// sample is worked out once per column and the row part once per row; where every tap of a row
// falls on texel centres the texels are read as they are.
template <class Px>
void EachTapped(const KernelContext& c, const std::vector<Vector2>& offs, Px&& px) {
  const size_t nt = offs.size();
  const float sx = static_cast<float>(c.src.w) / c.dw, sy = static_cast<float>(c.src.h) / c.dh;
  std::vector<Axis> xs(nt * static_cast<size_t>(c.dw));
  for (int32_t x = 0; x < c.dw; ++x) {
    // Texel-space position of the pixel centre in the source.
    const float fx = (x + 0.5f) * sx - 0.5f;
    for (size_t t = 0; t < nt; ++t) xs[static_cast<size_t>(x) * nt + t] = AxisAt(fx + offs[t].x, c.src.w);
  }
  const bool gridX = OnGrid(xs);
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    std::vector<Axis> ys(nt);
    std::vector<const uint8_t*> rows(nt);
    for (int32_t y = y0; y < y1; ++y) {
      const float fy = (y + 0.5f) * sy - 0.5f;
      for (size_t t = 0; t < nt; ++t) ys[t] = AxisAt(fy + offs[t].y, c.src.h);
      uint8_t* row = c.dst + static_cast<size_t>(y) * c.dw * 4;
      if (gridX && OnGrid(ys)) {
        for (size_t t = 0; t < nt; ++t) rows[t] = c.src.px + static_cast<size_t>(ys[t].i0) * c.src.w * 4;
        for (int32_t x = 0; x < c.dw; ++x) {
          const Axis* ax = &xs[static_cast<size_t>(x) * nt];
          px(
              [&](size_t t, uint32_t out[4]) {
                const uint32_t p = Load32(rows[t] + ax[t].i0 * 4);
                for (int k = 0; k < 4; ++k) out[k] = Ch(p, k);
              },
              row + x * 4);
        }
      } else {
        for (int32_t x = 0; x < c.dw; ++x) {
          const Axis* ax = &xs[static_cast<size_t>(x) * nt];
          px([&](size_t t, uint32_t out[4]) { BilAxes(c.src, ax[t], ys[t], out); }, row + x * 4);
        }
      }
    }
  });
}

void MultiTap(const KernelContext& c) {
  static const std::vector<Vector2> kNone{Vector2(0.0f, 0.0f)};
  const std::vector<Vector2>& taps = c.taps != nullptr && !c.taps->empty() ? *c.taps : kNone;
  const float n = static_cast<float>(taps.size());
  EachTapped(c, taps, [&](auto&& sample, uint8_t* d) {
    uint32_t sum[4] = {0, 0, 0, 0};
    for (size_t t = 0; t < taps.size(); ++t) {
      uint32_t s[4];
      sample(t, s);
      for (int k = 0; k < 4; ++k) sum[k] += s[k];
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(static_cast<float>(sum[k]) / n);
  });
}

void BlurFinal(const KernelContext& c) {
  const ImageView blurred = Tex(c, "_SrcTex");
  const ImageView mask = Tex(c, "_MaskTex");
  if (SameSize(c) && !blurred.empty()) {
    const std::vector<Axis> bx = UvColumns(blurred, c.dw), mx = UvColumns(mask, c.dw);
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        const Axis by = UvRow(blurred, y, c.dh);
        const Axis my = mask.empty() ? Axis{} : UvRow(mask, y, c.dh);
        const uint8_t* srow = c.src.px + static_cast<size_t>(y) * c.dw * 4;
        uint8_t* row = c.dst + static_cast<size_t>(y) * c.dw * 4;
        for (int32_t x = 0; x < c.dw; ++x) {
          const uint32_t p = Load32(srow + x * 4);
          uint32_t b[4];
          BilAxes(blurred, bx[static_cast<size_t>(x)], by, b);
          uint32_t m = 256;
          if (!mask.empty()) {
            uint32_t mm[4];
            BilAxes(mask, mx[static_cast<size_t>(x)], my, mm);
            m = mm[0] + (mm[0] >> 7);  // 0..255 to 0..256
          }
          uint32_t out = 0;
          for (int k = 0; k < 4; ++k) out |= ((Ch(p, k) * (256 - m) + b[k] * m + 128) >> 8) << (8 * k);
          Store32(row + x * 4, out);
        }
      }
    });
    return;
  }
  EachPixel(c, [&](int32_t x, int32_t y, float u, float v, uint8_t* d) {
    uint32_t s[4];
    if (SameSize(c)) {
      const uint8_t* t = c.src.px + (static_cast<size_t>(y) * c.dw + x) * 4;
      for (int k = 0; k < 4; ++k) s[k] = t[k];
    } else {
      BilUV(c.src, u, v, s);
    }
    if (blurred.empty()) {
      for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(s[k]);
      return;
    }
    uint32_t b[4];
    BilUV(blurred, u, v, b);
    uint32_t m = 256;
    if (!mask.empty()) {
      uint32_t mm[4];
      BilUV(mask, u, v, mm);
      m = mm[0] + (mm[0] >> 7);  // 0..255 to 0..256
    }
    for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>((s[k] * (256 - m) + b[k] * m + 128) >> 8);
  });
}

Vector4 Param(const KernelContext& c) {
  return c.material != nullptr ? c.material->GetVector("_Parameter") : Vector4(1.0f, 0.0f, 0.1f, 0.2f);
}

void BloomDown(const KernelContext& c) {
  const float threshold = Param(c).z * 255.0f;
  static const std::vector<Vector2> kTap{{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  EachTapped(c, kTap, [&](auto&& sample, uint8_t* d) {
    uint32_t sum[4] = {0, 0, 0, 0};
    for (size_t t = 0; t < 4; ++t) {
      uint32_t s[4];
      sample(t, s);
      for (int k = 0; k < 4; ++k) sum[k] += s[k];
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(std::max(0.0f, sum[k] * 0.25f - threshold));
  });
}

void BloomBlur(const KernelContext& c, bool vertical) {
  static constexpr float kW[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
  const float spread = Param(c).x;
  std::vector<Vector2> offs;
  for (int i = 0; i < 7; ++i) {
    const float o = (i - 3) * spread;
    offs.push_back(vertical ? Vector2(0.0f, o) : Vector2(o, 0.0f));
  }
  EachTapped(c, offs, [&](auto&& sample, uint8_t* d) {
    float acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
      uint32_t s[4];
      sample(static_cast<size_t>(i), s);
      for (int k = 0; k < 4; ++k) acc[k] += kW[i] * static_cast<float>(s[k]);
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(acc[k]);
  });
}

void BloomFinal(const KernelContext& c) {
  const ImageView bloom = Tex(c, "_Bloom");
  const int32_t intensity = static_cast<int32_t>(std::lround(Param(c).w * 256.0f));
  if (SameSize(c) && !bloom.empty()) {
    const std::vector<Axis> bx = UvColumns(bloom, c.dw);
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      for (int32_t y = y0; y < y1; ++y) {
        const Axis by = UvRow(bloom, y, c.dh);
        const uint8_t* srow = c.src.px + static_cast<size_t>(y) * c.dw * 4;
        uint8_t* row = c.dst + static_cast<size_t>(y) * c.dw * 4;
        for (int32_t x = 0; x < c.dw; ++x) {
          const uint32_t p = Load32(srow + x * 4);
          uint32_t b[4];
          BilAxes(bloom, bx[static_cast<size_t>(x)], by, b);
          uint32_t out = p & 0xFF000000u;
          for (int k = 0; k < 3; ++k) {
            const int32_t v = static_cast<int32_t>(Ch(p, k)) + ((static_cast<int32_t>(b[k]) * intensity + 128) >> 8);
            out |= static_cast<uint32_t>(Clamp255i(v)) << (8 * k);
          }
          Store32(row + x * 4, out);
        }
      }
    });
    return;
  }
  EachPixel(c, [&](int32_t x, int32_t y, float u, float v, uint8_t* d) {
    uint32_t s[4];
    if (SameSize(c)) {
      const uint8_t* t = c.src.px + (static_cast<size_t>(y) * c.dw + x) * 4;
      for (int k = 0; k < 4; ++k) s[k] = t[k];
    } else {
      BilUV(c.src, u, v, s);
    }
    uint32_t b[4] = {0, 0, 0, 0};
    if (!bloom.empty()) BilUV(bloom, u, v, b);
    for (int k = 0; k < 3; ++k)
      d[k] = Clamp255i(static_cast<int32_t>(s[k]) + ((static_cast<int32_t>(b[k]) * intensity + 128) >> 8));
    d[3] = static_cast<uint8_t>(s[3]);
  });
}

void Radial(const KernelContext& c) {
  const float cx = F(c, "_CenterX"), cy = F(c, "_CenterY"), strength = F(c, "_Strength");
  EachPixel(c, [&](int32_t, int32_t, float u, float v, uint8_t* d) {
    const float du = u - cx, dv = v - cy;
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
      const float s = 1.0f - 0.02f * strength * k;
      uint32_t t[4];
      BilUV(c.src, cx + du * s, cy + dv * s, t);
      for (int i = 0; i < 4; ++i) sum[i] += t[i];
    }
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>((sum[i] + 3) / 6);
  });
}

void Waves(const KernelContext& c) {
  const float speed = F(c, "_Speed"), amplitude = F(c, "_Amplitude");
  const float ih = 1.0f / c.dh;
  ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const float v = (y + 0.5f) * ih;
      const float shift = amplitude * std::sin(12.566370614f * v + speed * c.time);
      const float fy = v * c.src.h - 0.5f;
      uint8_t* row = c.dst + static_cast<size_t>(y) * c.dw * 4;
      const float su = static_cast<float>(c.src.w) / c.dw;
      const float off = shift * c.src.w;
      for (int32_t x = 0; x < c.dw; ++x) {
        uint32_t s[4];
        Bil(c.src, (x + 0.5f) * su - 0.5f + off, fy, s);
        for (int k = 0; k < 4; ++k) row[x * 4 + k] = static_cast<uint8_t>(s[k]);
      }
    }
  });
}

void RingWave(const KernelContext& c) {
  const Vector4 start = c.material != nullptr ? c.material->GetVector("_startPos") : Vector4(0.5f, 0.5f, 0, 0);
  const float distF = F(c, "_distanceFactor"), timeF = F(c, "_timeFactor"), total = F(c, "_totalFactor");
  const float width = F(c, "_waveWidth"), cur = F(c, "_curWaveDis");
  const float aspect = static_cast<float>(c.dw) / c.dh;
  const float phase = c.time * timeF;
  EachPixel(c, [&](int32_t x, int32_t y, float u, float v, uint8_t* d) {
    const float dx = (start.x - u) * aspect, dy = start.y - v;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float k = std::clamp(width - std::fabs(cur - r), 0.0f, 1.0f);
    if (k <= 0.0f || r <= 0.0f) {
      if (SameSize(c)) {
        std::memcpy(d, c.src.px + (static_cast<size_t>(y) * c.dw + x) * 4, 4);
      } else {
        uint32_t s[4];
        BilUV(c.src, u, v, s);
        for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(s[i]);
      }
      return;
    }
    const float s = std::sin(r * distF + phase) * total * 0.01f * k / r;
    // normalize(d) uses the aspect-scaled d, as the offset is taken in uv units.
    uint32_t t[4];
    BilUV(c.src, u + dx * s, v + dy * s, t);
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(t[i]);
  });
}

void Fade(const KernelContext& c) {
  const float range = std::clamp(F(c, "_Range"), 0.0f, 1.0f);
  const uint32_t r16 = static_cast<uint32_t>(std::lround(range * 65536.0f));
  auto fade = [r16](const uint8_t* s, uint8_t* d) {
    d[0] = static_cast<uint8_t>((s[0] * r16 + 32768u) >> 16);
    d[1] = static_cast<uint8_t>((s[1] * r16 + 32768u) >> 16);
    d[2] = static_cast<uint8_t>((s[2] * r16 + 32768u) >> 16);
    d[3] = s[3];
  };
  if (SameSize(c)) {
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      const size_t n = static_cast<size_t>(y1 - y0) * c.dw;
      const uint8_t* s = c.src.px + static_cast<size_t>(y0) * c.dw * 4;
      uint8_t* d = c.dst + static_cast<size_t>(y0) * c.dw * 4;
      FadeRun(s, d, n, r16);
    });
    return;
  }
  EachPixel(c, [&](int32_t, int32_t, float u, float v, uint8_t* d) {
    uint32_t s[4];
    BilUV(c.src, u, v, s);
    const uint8_t b[4] = {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2]),
                          static_cast<uint8_t>(s[3])};
    fade(b, d);
  });
}

void ShadowTint(const KernelContext& c) {
  const Color col = c.material != nullptr ? c.material->GetColor("_Color") : Color::white();
  const uint8_t t[4] = {Clamp255(col.r * 255.0f), Clamp255(col.g * 255.0f), Clamp255(col.b * 255.0f),
                        Clamp255(col.a * 255.0f)};
  if (SameSize(c)) {
    const uint32_t tint = Load32(t);
    ForRows(c.dh, c.dw, [&](int32_t y0, int32_t y1) {
      const size_t n = static_cast<size_t>(y1 - y0) * c.dw;
      const uint8_t* s = c.src.px + static_cast<size_t>(y0) * c.dw * 4;
      uint8_t* d = c.dst + static_cast<size_t>(y0) * c.dw * 4;
      for (size_t i = 0; i < n; ++i) {
        const uint32_t p = Load32(s + i * 4);
        Store32(d + i * 4, (p & 0x00FFFFFFu) == 0x00FFFFFFu ? p : tint);
      }
    });
    return;
  }
  EachPixel(c, [&](int32_t x, int32_t y, float u, float v, uint8_t* d) {
    uint8_t s[4];
    if (SameSize(c)) {
      std::memcpy(s, c.src.px + (static_cast<size_t>(y) * c.dw + x) * 4, 4);
    } else {
      uint32_t b[4];
      BilUV(c.src, u, v, b);
      for (int i = 0; i < 4; ++i) s[i] = static_cast<uint8_t>(b[i]);
    }
    const bool white = s[0] == 255 && s[1] == 255 && s[2] == 255;
    std::memcpy(d, white ? s : t, 4);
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
  if (SameSize(c)) {
    if (c.src.px != c.dst) std::memcpy(c.dst, c.src.px, static_cast<size_t>(c.dw) * c.dh * 4);
    return;
  }
  EachPixel(c, [&](int32_t, int32_t, float u, float v, uint8_t* d) {
    uint32_t s[4];
    BilUV(c.src, u, v, s);
    for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(s[k]);
  });
}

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
