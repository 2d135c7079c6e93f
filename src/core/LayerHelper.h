#pragma once
// LayerHelper: the game's layer numbers, looked up by name in the engine's layer table when the
// class is first used, the layer pairs that never collide, and recursive layer setting.
//
// A name the project lacks reads as -1. Masks built from these numbers go through Mask(), which
// answers 0 for -1 instead of shifting by a negative count.
#include <cstdint>

#include "platform/engine/GameObject.h"

class LayerHelper {
 public:
  static const int32_t Default;
  static const int32_t TransparentFX;
  static const int32_t Role;
  static const int32_t MainRole;
  static const int32_t UI;
  static const int32_t Ground;
  static const int32_t GroundMask;
  static const int32_t BlockCameraMask;
  static const int32_t BlockWallMask;
  static const int32_t Teleporter;
  static const int32_t Drop;
  static const int32_t Title;
  static const int32_t Npc;
  static const int32_t Trap;
  static const int32_t CGRole;
  static const int32_t OcclusionMask;
  static const int32_t SceneEffectMask;
  static const int32_t AirWallMask;
  static const int32_t TransparentFXNpc;
  static const int32_t NoMainCamera;

  // Switches off physics collisions between the game's fixed list of 36 layer pairs.
  static void InitPhysicsManager();
  // Gives `go` and every descendant `layer`, depth first in child order. An object already on
  // "TransparentFX" or "Title" keeps its layer, but its children are still visited. Null or
  // destroyed: nothing. A layer outside 0..31 changes nothing (the engine logs it).
  static void SetLayerRecursively(engine::GameObject* go, int32_t layer);
  // The mask bit of one layer; 0 for -1 or any number outside 0..31.
  static int32_t Mask(int32_t layer);
};
