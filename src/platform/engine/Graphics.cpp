/*
 * Runs image passes on pixel buffers in memory and imitates immediate-mode quad drawing on top of
 * them. Every blit goes through Run, which picks a kernel by shader name and pass and writes into
 * the destination. The GL calls share one static state: vertices collect between Begin and End,
 * and End turns a full-screen quad into a blit of the active render texture onto itself. SetPass
 * must come before End, and LoadOrtho before Begin.
 */
#include "platform/engine/Graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/ImageKernels.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderStage.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Time.h"

namespace engine {

namespace {
uint64_t& Blits() {
  static uint64_t n = 0;
  return n;
}

void Run(const Texture* source, RenderTexture* dest, const Material* mat, int32_t pass,
         const std::vector<Vector2>* taps) {
  // A null destination means the screen surface.
  if (dest == nullptr) dest = RenderStage::screenSurface();
  if (dest->destroyed()) return;
  dest->EnsureCreated();
  if (!dest->IsCreated()) return;
  ImageView src = ViewOf(source);
  KernelContext ctx;
  ctx.dw = dest->width();
  ctx.dh = dest->height();
  ctx.material = mat;
  ctx.taps = taps;
  ctx.time = Time::time();
  // Without a material, or with a shader and pass that have no kernel, this stays null and the
  // pass becomes a plain copy.
  const ImageKernel* kernel = mat != nullptr ? ImageKernels::Find(mat->shaderName(), pass) : nullptr;
  // A pass that reads and writes the same pixels works from a copy of them.
  PixelBuffer copy;
  // The copy is declared at function level because src.px points into it until the kernel has
  // finished.
  if (!src.empty() && src.px == dest->pixels().data()) {
    copy.assign(dest->pixels().begin(), dest->pixels().end());
    src.px = copy.data();
  }
  // This case still counts as a blit, unlike the early returns for a destroyed or uncreated
  // destination.
  if (src.empty()) {
    // Nothing to read: the destination is left as it is (as a pass over an empty source would).
    ++Blits();
    return;
  }
  ctx.src = src;
  ctx.dst = dest->pixels().data();
  if (kernel != nullptr) {
    (*kernel)(ctx);
  } else {
    ImageKernels::Copy(ctx);
  }
  dest->MarkWritten();
  ++Blits();
}

struct GLState {
  int32_t depth = 0;
  bool ortho = false;
  bool orthoAtBegin = false;
  int32_t mode = 0;
  // Not owned: the material given to SetPass must stay alive until the End that uses it.
  const Material* mat = nullptr;
  int32_t pass = 0;
  std::vector<Vector3> verts, lastVerts;
  std::vector<Vector2> uvs, lastUvs;
  std::vector<bool> orthoStack;
  Vector2 pendingUv;
  uint64_t quads = 0;
};
GLState& G() {
  static GLState g;
  return g;
}
}  // namespace

void Graphics::Blit(const Texture* source, RenderTexture* dest) { Run(source, dest, nullptr, 0, nullptr); }

void Graphics::Blit(const Texture* source, RenderTexture* dest, const Material* mat, int32_t pass) {
  Run(source, dest, mat, pass, nullptr);
}

void Graphics::BlitMultiTap(const Texture* source, RenderTexture* dest, const Material* mat,
                            const std::vector<Vector2>& offsets) {
  Run(source, dest, mat, 0, &offsets);
}

uint64_t Graphics::blitCount() { return Blits(); }

void GL::PushMatrix() {
  GLState& g = G();
  // Only the ortho flag is saved, as no real matrix is kept. An unmatched PopMatrix is ignored, so
  // depth cannot fall below zero.
  g.orthoStack.push_back(g.ortho);
  ++g.depth;
}

void GL::PopMatrix() {
  GLState& g = G();
  if (g.orthoStack.empty()) return;
  g.ortho = g.orthoStack.back();
  g.orthoStack.pop_back();
  --g.depth;
}

void GL::LoadOrtho() { G().ortho = true; }

void GL::Begin(int32_t mode) {
  GLState& g = G();
  g.mode = mode;
  g.verts.clear();
  g.uvs.clear();
  g.orthoAtBegin = g.ortho;
}

// The coordinate stays in force for each following vertex until the next call; Begin does not
// reset it.
void GL::TexCoord2(float x, float y) { G().pendingUv = Vector2(x, y); }

void GL::Vertex3(float x, float y, float z) {
  GLState& g = G();
  g.verts.emplace_back(x, y, z);
  g.uvs.push_back(g.pendingUv);
}

void GL::End() {
  GLState& g = G();
  // Kept for lastVertices and lastTexCoords, since the working lists are cleared below.
  g.lastVerts = g.verts;
  g.lastUvs = g.uvs;
  if (g.mode == QUADS && g.verts.size() >= 4) {
    // Leftover vertices are ignored: 10 vertices make 2 quads.
    const size_t quads = g.verts.size() / 4;
    g.quads += quads;
    for (size_t q = 0; q < quads; ++q) {
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (size_t k = 0; k < 4; ++k) {
        const Vector3& v = g.verts[q * 4 + k];
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
      }
      // Full means the quad's bounds span 0 to 1 on both axes within 0.0001; one running from x
      // 0.5 to 1 fails. Depth is not considered.
      const bool full =
          std::fabs(x0) < 1e-4f && std::fabs(y0) < 1e-4f && std::fabs(x1 - 1) < 1e-4f && std::fabs(y1 - 1) < 1e-4f;
      RenderTexture* target = RenderTexture::active();
      // A null target has to be ruled out here, because Blit would take it for the screen. Without
      // a kernel the blit would only copy the target onto itself, so it is skipped.
      if (g.orthoAtBegin && full && g.mat != nullptr && target != nullptr && target->IsCreated() &&
          ImageKernels::Find(g.mat->shaderName(), g.pass) != nullptr) {
        Graphics::Blit(target, target, g.mat, g.pass);
      }
    }
  }
  g.verts.clear();
  g.uvs.clear();
}

bool GL::SetPass(const Material* mat, int32_t pass) {
  GLState& g = G();
  g.mat = mat;
  g.pass = pass;
  return mat != nullptr;
}

const std::vector<Vector3>& GL::lastVertices() { return G().lastVerts; }
const std::vector<Vector2>& GL::lastTexCoords() { return G().lastUvs; }
// Reflects the latest Begin, so it can already change before the matching End.
bool GL::lastOrtho() { return G().orthoAtBegin; }
int32_t GL::matrixDepth() { return G().depth; }
uint64_t GL::quadsDrawn() { return G().quads; }

}  // namespace engine
