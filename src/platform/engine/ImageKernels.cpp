#include "platform/engine/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/engine/Material.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Texture.h"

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

// Runs fn(y0, y1) over the rows, split across a few threads for large images (rows are
// independent, so the result does not depend on the split).
template <class F>
void ForRows(int32_t h, int32_t w, F&& fn) {
  const int64_t pixels = static_cast<int64_t>(w) * h;
  unsigned hc = std::thread::hardware_concurrency();
  int32_t n = pixels >= (1 << 18) ? static_cast<int32_t>(std::min(4u, hc == 0 ? 1u : hc)) : 1;
  n = std::min(n, h);
  if (n <= 1) {
    fn(0, h);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(n - 1));
  const int32_t step = (h + n - 1) / n;
  for (int32_t i = 1; i < n; ++i) {
    const int32_t y0 = i * step, y1 = std::min(h, y0 + step);
    if (y0 < y1) pool.emplace_back([&fn, y0, y1] { fn(y0, y1); });
  }
  fn(0, std::min(h, step));
  for (auto& t : pool) t.join();
}

inline const uint8_t* Texel(const ImageView& im, int32_t x, int32_t y) {
  x = std::clamp(x, 0, im.w - 1);
  y = std::clamp(y, 0, im.h - 1);
  return im.px + (static_cast<size_t>(y) * im.w + x) * 4;
}

// Bilinear clamped sample at texel-space (fx, fy) (texel centres at integers), fixed point;
// out in 0..255 (rounded).
inline void Bil(const ImageView& im, float fx, float fy, uint32_t out[4]) {
  const float flx = std::floor(fx), fly = std::floor(fy);
  const int32_t x0 = static_cast<int32_t>(flx), y0 = static_cast<int32_t>(fly);
  const uint32_t wx = static_cast<uint32_t>((fx - flx) * 256.0f + 0.5f);
  const uint32_t wy = static_cast<uint32_t>((fy - fly) * 256.0f + 0.5f);
  const int32_t cx0 = std::clamp(x0, 0, im.w - 1), cx1 = std::clamp(x0 + 1, 0, im.w - 1);
  const int32_t cy0 = std::clamp(y0, 0, im.h - 1), cy1 = std::clamp(y0 + 1, 0, im.h - 1);
  const uint8_t* r0 = im.px + static_cast<size_t>(cy0) * im.w * 4;
  const uint8_t* r1 = im.px + static_cast<size_t>(cy1) * im.w * 4;
  const uint8_t* a = r0 + cx0 * 4;
  const uint8_t* b = r0 + cx1 * 4;
  const uint8_t* c = r1 + cx0 * 4;
  const uint8_t* d = r1 + cx1 * 4;
  const uint32_t ix = 256 - wx, iy = 256 - wy;
  for (int k = 0; k < 4; ++k) {
    out[k] = ((a[k] * ix + b[k] * wx) * iy + (c[k] * ix + d[k] * wx) * wy + 32768) >> 16;
  }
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
      for (size_t i = 0; i < n; ++i) grey(s + i * 4, d + i * 4);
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

void MultiTap(const KernelContext& c) {
  static const std::vector<Vector2> kNone{Vector2(0.0f, 0.0f)};
  const std::vector<Vector2>& taps = c.taps != nullptr && !c.taps->empty() ? *c.taps : kNone;
  const float n = static_cast<float>(taps.size());
  const float sx = static_cast<float>(c.src.w) / c.dw, sy = static_cast<float>(c.src.h) / c.dh;
  EachPixel(c, [&](int32_t x, int32_t y, float, float, uint8_t* d) {
    // Texel-space position of the pixel centre in the source.
    const float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
    uint32_t sum[4] = {0, 0, 0, 0};
    for (const Vector2& t : taps) {
      uint32_t s[4];
      Bil(c.src, fx + t.x, fy + t.y, s);
      for (int k = 0; k < 4; ++k) sum[k] += s[k];
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(static_cast<float>(sum[k]) / n);
  });
}

void BlurFinal(const KernelContext& c) {
  const ImageView blurred = Tex(c, "_SrcTex");
  const ImageView mask = Tex(c, "_MaskTex");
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
  const float sx = static_cast<float>(c.src.w) / c.dw, sy = static_cast<float>(c.src.h) / c.dh;
  EachPixel(c, [&](int32_t x, int32_t y, float, float, uint8_t* d) {
    const float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
    uint32_t sum[4] = {0, 0, 0, 0};
    static constexpr float kTap[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& t : kTap) {
      uint32_t s[4];
      Bil(c.src, fx + t[0], fy + t[1], s);
      for (int k = 0; k < 4; ++k) sum[k] += s[k];
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(std::max(0.0f, sum[k] * 0.25f - threshold));
  });
}

void BloomBlur(const KernelContext& c, bool vertical) {
  static constexpr float kW[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
  const float spread = Param(c).x;
  const float sx = static_cast<float>(c.src.w) / c.dw, sy = static_cast<float>(c.src.h) / c.dh;
  EachPixel(c, [&](int32_t x, int32_t y, float, float, uint8_t* d) {
    const float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
    float acc[4] = {0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
      const float o = (i - 3) * spread;
      uint32_t s[4];
      Bil(c.src, vertical ? fx : fx + o, vertical ? fy + o : fy, s);
      for (int k = 0; k < 4; ++k) acc[k] += kW[i] * static_cast<float>(s[k]);
    }
    for (int k = 0; k < 4; ++k) d[k] = Clamp255(acc[k]);
  });
}

void BloomFinal(const KernelContext& c) {
  const ImageView bloom = Tex(c, "_Bloom");
  const int32_t intensity = static_cast<int32_t>(std::lround(Param(c).w * 256.0f));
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
    for (int k = 0; k < 3; ++k) d[k] = Clamp255i(static_cast<int32_t>(s[k]) + ((static_cast<int32_t>(b[k]) * intensity + 128) >> 8));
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
      for (size_t i = 0; i < n; ++i) fade(s + i * 4, d + i * 4);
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
