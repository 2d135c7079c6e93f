#pragma once
// MahDesk: the mahjong table (piece type 1). A piece entity (its own audio widget, an effect
// actor) without the tile steps, it shows one of four seat markers, turns its centre display
// ("container") by an angle, runs a countdown on its 3D text ("container/cutDownText") and
// reports the end to the scripts (call id 29), shows a play-detail sprite
// ("container/playDetail"), moves its strip along a short path and recolours its wall and
// strip. The table goes on layer Ground and gets neither a collider from its model record nor
// a corner mark.
//
// The children are found once, when the model arrives, before the created callback runs, so a
// countdown or a seat marker asked for from inside that callback holds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/ChessEntity.h"
#include "platform/engine/Color.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/TextMesh.h"
#include "platform/engine/Transform.h"

class MahDesk : public ChessEntity {
 public:
  static constexpr int32_t kDirCount = 4;

  std::shared_ptr<ChessData> Data() override;

  // Marker i (0 to 3) shows when pos is i + 1; any other value hides all four.
  void SetIndicatorDir(int32_t pos);
  // Local Euler angles (90, angle, 0) on "container"; nothing without a model or that child.
  void SetIndicatorTextDir(float angle);
  void setActiveDownText(bool active);
  // (Re)starts the countdown from `second`, shown with two digits; at the end "00" and call id 29.
  void setCutDown(int32_t second);
  // Moves the strip along its three-point local path over 1 s; nothing without a model.
  void UpStrip();
  // Loads the sprite and shows it on the play-detail renderer; empty text does nothing.
  void setPlayDetail(const std::string& imageUrl);
  // "_MainColor" on every material of the renderers named "MJ_Table_Desktop_Wall" or "strip".
  void ChangeDeskColor(engine::Color32 color);

  void onModelSpawned(engine::GameObject* o) override;
  void setLayer() override;
  void initilized() override;
  void Dispose() override;

  engine::TextMesh* cutDownTextMesh() const { return cutDownText.get(); }
  engine::SpriteRenderer* playDetailRenderer() const { return playDetail.get(); }
  const std::vector<engine::Handle<engine::Transform>>& Dirs() const { return dirs; }
  int32_t TimeId() const { return timeId; }

  // The strip path's offsets from the strip's world position (given as local positions).
  static constexpr float kStripX = -0.002817035f;
  static constexpr float kStripZ = -0.0318259f;

 private:
  void initDirs();
  void CancelCountdown();

  engine::Handle<engine::TextMesh> cutDownText;
  engine::Handle<engine::SpriteRenderer> playDetail;
  int32_t timeId = 0;
  std::vector<engine::Handle<engine::Transform>> dirs;
  int32_t counter_ = 0;
};
