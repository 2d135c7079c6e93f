/*
 * Registers the mesh helpers, the mesh merger with its enum, and the colour changers under the
 * names scripts use. Most entries point straight at C++ members; lambdas stand in where a default
 * argument, a read-only value or a callback conversion is needed. Everything hangs on the binder
 * passed in, and the function keeps no state.
 */
#include "world/MeshBindings.h"

#include <memory>

#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Shader.h"
#include "platform/lua/Stack.h"
#include "world/ChangeColor.h"
#include "world/InteractorBack.h"
#include "world/MergeMeshsWidget.h"
#include "world/MeshHelper.h"

void RegisterMeshBindings(lua::Binder& b) {
  using Shader = std::shared_ptr<engine::Shader>;
  // A C++ default argument is not part of a function's type, so the empty shader is supplied here
  // again. MeshHelper answers an empty shader with a "Diffuse" material.
  b.cls<MeshHelper>("MeshHelper")
      .fn(
          "DrawSector", [](int32_t angle, float radius, Shader s) { return MeshHelper::DrawSector(angle, radius, s); },
          Shader())
      .fn(
          "DrawRect", [](float w, float h, Shader s) { return MeshHelper::DrawRect(w, h, s); }, Shader())
      .fn("DrawSectorMesh", &MeshHelper::DrawSectorMesh)
      .fn("DrawRectMesh", &MeshHelper::DrawRectMesh)
      .fn("GetYAxisMatrix", &MeshHelper::GetYAxisMatrix);
  b.cls<ChangeMainShaderHelper>("ChangeMainShaderHelper")
      .fn("changeToMain", &ChangeMainShaderHelper::changeToMain)
      .fn("changeToNormal", &ChangeMainShaderHelper::changeToNormal);

  b.enm<PostMerge>("PostMerge")
      .value("DisableRenderers", PostMerge::DisableRenderers)
      .value("DestroyRenderers", PostMerge::DestroyRenderers)
      .value("DisableGameObjects", PostMerge::DisableGameObjects)
      .value("DestroyGameObjects", PostMerge::DestroyGameObjects);
  // mMesh is given as a getter alone, since the merged mesh is built and owned by the widget.
  b.cls<MergeMeshsWidget, engine::Behaviour>("MergeMeshsWidget")
      .prop("material", &MergeMeshsWidget::material)
      .prop("AfterMerging", &MergeMeshsWidget::AfterMerging)
      .prop("mMesh", [](const MergeMeshsWidget& w) { return w.mergedMesh(); })
      .method("Merge", [](MergeMeshsWidget& w, bool immediate) { w.Merge(immediate); })
      .method("Clear", [](MergeMeshsWidget& w) { w.Clear(); })
      .method("Release", [](MergeMeshsWidget& w) { w.Release(); });

  using Done = lua::Function<void()>;
  // Turns a script function into the native callback type; one that is not set becomes an empty
  // action.
  auto wrap = [](Done f) -> ChangeColor::Action {
    if (!f.valid()) return nullptr;
    // Holds its own copy of f, because the parameter is gone by the time the action runs.
    return [f] {
      if (f.valid()) f();
    };
  };
  // wrap is captured by value: the bound method is called after this function has returned, when a
  // reference to the local would dangle.
  b.cls<ChangeColor, engine::Behaviour>("ChangeColor")
      .prop("_startColor", &ChangeColor::_startColor)
      .prop("changing", [](const ChangeColor& c) { return c.changing(); })
      .method("Execute", [wrap](ChangeColor& c, const engine::Color& color, float dur, Done f) {
        c.Execute(color, dur, wrap(std::move(f)));
      });
  b.cls<ChangeFog, ChangeColor>("ChangeFog");
  b.cls<ChangeObjColor, ChangeColor>("ChangeObjColor");
  b.cls<InteractorBack, engine::ui::Graphic>("InteractorBack");
}
