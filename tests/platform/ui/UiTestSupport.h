#pragma once
// Small builders for UI tests: a root canvas on the default 720 x 1280 screen and rect children.
#include <memory>

#include "platform/engine/GameObject.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace uitest {

inline engine::Canvas* MakeCanvas(const char* name = "Canvas") {
  auto* go = engine::GameObject::Create(name);
  go->AddComponent<engine::RectTransform>();
  return go->AddComponent<engine::Canvas>();
}

// A child with a rect transform of the given size, centred on its parent.
inline engine::RectTransform* MakeRect(engine::Transform* parent, const char* name, float w = 100, float h = 100) {
  auto* go = engine::GameObject::Create(name);
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->sizeDelta(engine::Vector2(w, h));
  rt->SetParent(parent, false);
  return rt;
}

// A texture of one colour (or a 2 x 2 checker of two colours when `other` is given).
inline std::shared_ptr<engine::Texture2D> SolidTexture(int w, int h, engine::Color32 c) {
  auto t = std::make_shared<engine::Texture2D>(w, h, "solid");
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = c.a;
  }
  t->SetRawData(std::move(px), w, h);
  return t;
}

}  // namespace uitest
