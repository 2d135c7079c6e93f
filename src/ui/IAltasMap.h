#pragma once
// IAltasMap: an atlas map, the table that names the sprites of one atlas bundle.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Texture.h"

namespace KivUI {

class IAltasMap {
 public:
  virtual ~IAltasMap() = default;
  virtual void Initlize() = 0;
  // The sprite at that index of the map, or null.
  virtual std::shared_ptr<engine::Sprite> GetSprite(int32_t index) = 0;
  // The sprite of that id, or null.
  virtual std::shared_ptr<engine::Sprite> GetSprite(const std::string& id) = 0;
  // The name of the atlas the map describes.
  virtual std::string GetAltasName() = 0;
};

}  // namespace KivUI
