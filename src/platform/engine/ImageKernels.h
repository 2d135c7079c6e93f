#pragma once
// Image-effect kernels: what a shader pass computes, as CPU code over RGBA8 images (bottom row
// first). Graphics::Blit with a material runs the kernel registered under the material's shader
// name and the pass number; a shader without a kernel copies. Registering a kernel also makes a
// shader of that name, so Shader::Find answers for it (and materials made from it carry the
// defaults the kernel expects).
//
// Sampling is bilinear with clamped edges, at uv coordinates 0..1 over the source; a destination
// pixel (x, y) samples at uv ((x + 0.5) / width, (y + 0.5) / height), so a pass over an image of
// the same size reads each texel exactly. Channel values are 0..1 in the formulas below and
// rounded to the nearest byte; t is the game time in seconds (Time.time) when the pass runs.
//
// The kernels registered at start:
//
// "Hidden/ImageEffects/Gray" pass 0 (grey):
//   out.rgb = 0.299 r + 0.587 g + 0.114 b of the sample; out.a = its alpha.
// "Hidden/ImageEffects/Simpleblur" pass 0 (4-tap blur, BlitMultiTap):
//   out = the mean of the samples at uv + tap_i * source texel size, for the taps given
//   (the plain sample without taps).
// "Hidden/ImageEffects/BlurFinal" pass 0 (masked final mix):
//   m = red channel of "_MaskTex" at uv (1 without a mask); out = lerp(source, "_SrcTex" at uv, m):
//   where the mask is white the blurred image shows, where it is black the sharp one.
// "Hidden/ImageEffects/FastBloom", with "_Parameter" = (spread, 0, threshold, intensity):
//   pass 1 (downsample): the mean of four samples at uv + (+-1, +-1) source texels, less the
//     threshold, not below 0 (rgb; alpha likewise);
//   passes 2 and 4 (vertical blur), 3 and 5 (horizontal blur): a 7-tap Gaussian, weights
//     0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205 at -3..3 times spread texels (the Sgx
//     pair computes the same as the standard pair);
//   pass 0 (final): out.rgb = source + intensity * "_Bloom" at uv; out.a = source alpha.
// "Hidden/ImageEffects/RadialBlur", "_CenterX", "_CenterY", "_Strength":
//   d = uv - centre; out = the mean of 6 samples at centre + d * (1 - 0.02 * strength * k),
//   k = 0..5 (the plain sample at the centre, longer streaks further out).
// "Hidden/ImageEffects/Waves", "_Speed", "_Amplitude":
//   out = the sample at (u + amplitude * sin(4 pi v + speed * t), v): rows swing sideways.
// "Hidden/ImageEffects/Waves2" (expanding ring), "_startPos" (xy: centre in uv), "_distanceFactor",
//   "_timeFactor", "_totalFactor", "_waveWidth", "_curWaveDis":
//   d = centre - uv with d.x scaled by width / height; r = |d|;
//   s = sin(r * distanceFactor + t * timeFactor) * totalFactor * 0.01;
//   k = clamp(waveWidth - |curWaveDis - r|, 0, 1); out = the sample at uv + normalize(d) * s * k
//   (unchanged where k is 0 or at the centre itself).
// "qirn/camera/simplefade" pass 0, "_Range": out.rgb = source * range (0 black, 1 the image);
//   out.a = source alpha.
// "Shadow/ShadowMat" pass 0 (shadow tint), "_Color": every pixel that is not pure white becomes
//   the colour (the shadow casters drawn on the white background take the shadow's grey).
// "qirn/tool/Screenshot" pass 0 (screenshot copy): out = the sample, alpha included.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Vector2.h"

namespace engine {

class Material;
class Texture;

// A read-only RGBA8 image, bottom row first.
struct ImageView {
  const uint8_t* px = nullptr;
  int32_t w = 0;
  int32_t h = 0;
  bool empty() const { return px == nullptr || w <= 0 || h <= 0; }
};

// The pixels of a Texture2D or a created RenderTexture; empty otherwise.
ImageView ViewOf(const Texture* texture);

struct KernelContext {
  ImageView src;
  uint8_t* dst = nullptr;  // w * h * 4 bytes, bottom row first
  int32_t dw = 0;
  int32_t dh = 0;
  const Material* material = nullptr;
  const std::vector<Vector2>* taps = nullptr;  // texel offsets of a multi-tap blit
  float time = 0.0f;
};

using ImageKernel = std::function<void(const KernelContext&)>;

class ImageKernels {
 public:
  // Registers (or replaces) the kernel of a shader pass and makes sure the shader exists.
  static void Register(const std::string& shader, int32_t pass, ImageKernel kernel);
  // The kernel of a shader pass; null when none is registered. Pass -1 means pass 0.
  static const ImageKernel* Find(std::string_view shader, int32_t pass);
  // Registers the kernels listed above (done once, on first use of the registry).
  static void RegisterBuiltins();

  // Bilinear clamped sample at (u, v) into rgba (0..255 floats).
  static void Sample(const ImageView& img, float u, float v, float rgba[4]);
  // Copies src into dst, scaling bilinearly when the sizes differ.
  static void Copy(const KernelContext& ctx);

  // Whether the passes may take their hand-written AVX2 loops where the CPU has AVX2 (allowed by
  // default). Both paths write the same bytes; tests turn the wide loops off to compare them.
  static void AllowWideLoops(bool allow);
};

}  // namespace engine
