#pragma once
// The groups of UI classes that RegisterUIBindings registers, one source file each
// (UIBindings.cpp, UICanvasBindings.cpp, UIGraphicBindings.cpp, UIControlBindings.cpp,
// UILayoutBindings.cpp), so that the binding tables compile in parallel. Called in this order:
// a class's base is registered before it.
#include "platform/lua/Binder.h"

namespace lua::detail {

void RegisterUIValues(Binder& b);         // rects, offsets, colour blocks, text and canvas enums
void RegisterUIAssets(Binder& b);         // textures, sprites, fonts and their glyph metrics
void RegisterUIRectTransform(Binder& b);  // rect transforms with their axes and edges
void RegisterUICanvases(Binder& b);       // UI behaviours, canvases, groups, scalers, raycasters
void RegisterUIGraphics(Binder& b);       // graphics, images, raw images, text labels
void RegisterUIControls(Binder& b);       // selectables, event lists, buttons, toggles, sliders, inputs
void RegisterUILayout(Binder& b);         // layout groups, elements, fitters, utility, rebuilder
void RegisterUIPhysics2D(Binder& b);      // 2D colliders and area queries

}  // namespace lua::detail
