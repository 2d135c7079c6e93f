#pragma once
// Frame lists for the sprite-list animations: one frame (`SpriteAssetInfor`), a stored list of
// frames over one texture (`UISpriteAsset`), and the records of a sprite-sheet packer's JSON
// frame list (`AMSliceFrames` and its parts), which mirror that format and are not read here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector2.h"

namespace KivUI {

struct SpriteAssetInfor {
  int32_t ID = 0;
  std::string name;
  engine::Vector2 pivot;
  engine::Rect rect;
  std::shared_ptr<engine::Sprite> sprite;

  // A frame showing `sprite`, named, placed and pivoted as the sprite is.
  static SpriteAssetInfor Of(std::shared_ptr<engine::Sprite> sprite, int32_t id = 0);
};

// A stored frame list: the frames in order over their source texture.
class UISpriteAsset : public engine::Object {
 public:
  std::shared_ptr<engine::Texture2D> texSource;
  std::vector<SpriteAssetInfor> listSpriteAssetInfor;
};

struct AMFrame {
  float x = 0, y = 0, w = 0, h = 0;
};
struct AMSourceSize {
  float w = 0, h = 0;
};
struct AMSlice {
  std::string filename;
  AMFrame frame;
  bool rotated = false;
  bool trimmed = false;
  AMFrame spriteSourceSize;
  AMSourceSize sourceSize;
};
struct AMMeta {
  std::string app;
  std::string version;
  std::string image;
  std::string format;
  AMSourceSize size;
  float scale = 0;
  std::string smartupdate;
};
struct AMSliceFrames {
  std::vector<AMSlice> frames;
  AMMeta meta;
};

}  // namespace KivUI
