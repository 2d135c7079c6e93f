#pragma once
// Full-screen passes and the immediate-mode quad.
//
// Graphics::Blit draws a source texture into a destination render texture (null: the screen
// surface) through a material's shader pass: the pass's image kernel (ImageKernels.h) computes
// the destination, with the source as "_MainTex"; a material without a kernel, or no material,
// copies (scaled bilinearly when the sizes differ). BlitMultiTap hands the kernel tap offsets in
// source texels. A destination that is not created yet is created. The source and the
// destination may be the same texture.
//
// GL keeps the parameters of immediate-mode drawing (matrix stack mode, the pass selected with
// SetPass, the quad's vertices and texture coordinates) for code and tests to read. A quad that
// covers the unit square under LoadOrtho runs the selected material pass's kernel over the active
// render texture, in place: that is what such a quad does to the target. Nothing else is drawn.
#include <cstdint>
#include <vector>

#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

namespace engine {

class Material;
class RenderTexture;
class Texture;

class Graphics {
 public:
  static void Blit(const Texture* source, RenderTexture* dest);
  static void Blit(const Texture* source, RenderTexture* dest, const Material* mat, int32_t pass = -1);
  static void BlitMultiTap(const Texture* source, RenderTexture* dest, const Material* mat,
                           const std::vector<Vector2>& offsets);
  // Blits run since start (tests).
  static uint64_t blitCount();
};

class GL {
 public:
  static constexpr int32_t QUADS = 7;
  static constexpr int32_t TRIANGLES = 4;

  static void PushMatrix();
  static void PopMatrix();
  static void LoadOrtho();
  static void Begin(int32_t mode);
  static void TexCoord2(float x, float y);
  static void Vertex3(float x, float y, float z);
  static void End();

  // Records the material pass the next quads use (Material.SetPass); true when the pass exists.
  static bool SetPass(const Material* mat, int32_t pass);

  // What the last End() drew: its vertices and texture coordinates, whether it was under an
  // orthographic projection, and how many quads have been drawn since start.
  static const std::vector<Vector3>& lastVertices();
  static const std::vector<Vector2>& lastTexCoords();
  static bool lastOrtho();
  static int32_t matrixDepth();
  static uint64_t quadsDrawn();
};

}  // namespace engine
