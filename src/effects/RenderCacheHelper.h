#pragma once
// RenderCacheHelper: a snapshot of a model's material lists and its restore.
//
// The table pieces take the snapshot when their model has arrived and restore it before the
// model goes back to its pool, so that the next piece that takes the instance finds the
// materials it was loaded with. The snapshot holds copies of the materials as they were taken:
// setters that later change the renderer's own (per-renderer) materials do not reach it, and
// each restore hands the renderer fresh copies, so the snapshot stays as taken.
//
// Eligible renderers: those on active objects in the tree, except renderers on the
// "TransparentFX" or "Title" layers and the renderers of particle systems.
#include <memory>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Transform.h"

class RenderCacheHelper {
 public:
  struct Entry {
    engine::Handle<engine::Renderer> renderer;
    std::vector<std::shared_ptr<engine::Material>> materials;  // copies, in slot order
  };
  // One entry per eligible renderer, in tree order (depth first, children in order).
  using Cache = std::vector<Entry>;

  // The snapshot of every eligible renderer under `transform` (the transform's own object
  // included). Reading a renderer's materials gives it its per-renderer copies first, as the
  // pieces then change those. Empty for a null transform.
  static Cache getCache(engine::Transform* transform);
  // Gives every renderer of the snapshot that still exists copies of its listed materials.
  static void revertRender(const Cache& materials);

  // The entry of `renderer`, or null.
  static const Entry* Find(const Cache& cache, const engine::Renderer* renderer);
  // Whether the renderer is one a snapshot takes (active object, layer, not a particle renderer).
  static bool Eligible(const engine::Renderer* renderer);
};
