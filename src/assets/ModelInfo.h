#pragma once
// ModelInfo: the numeric model table, looked up by a piece's skin id. Names the model id of a
// ModelConfig record and carries the model's scale and sizes. Keyed by the decimal text of ID.
// Columns that nothing in the client reads are kept so that the record holds the whole row.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/ConfBase.h"
#include "foundation/Reflect.h"

namespace KivBundle {

class ModelInfo : public KivUtils::ConfBase {
 public:
  int32_t ID = 0;
  std::string Model;  // model id of the ModelConfig record
  float Scale = 0;    // uniform scale of the loaded model, applied when above 0
  float colliderType = 0;
  float volume = 0;  // collider box size
  float height = 0;  // collider box size, height of billboard labels
  float width = 0;   // collider box size
  float hitHeight = 0;
  float hitOffsize = 0;
  float effectScale = 0;  // scale of effects on the piece
  float selectScale = 0;  // scale of the selection effect; 0 means effectScale
  int32_t modelEffects = 0;
  std::string effectsColor1;
  std::string effectsColor2;
  std::vector<float> ModelPos;
  float moveSpeed = 0;
  float maxMoveSpeed = 0;
  float patrolRange = 0;
  float kickBackDis = 0;
  float idleMoveTime = 0;
  float speedDisRate = 0;
  float patrolGapTimeMin = 0;
  float patrolGapTimeMax = 0;
  float attackRange = 0;
  int32_t effectId = 0;

  std::string UniqueID() const override { return std::to_string(ID); }
};

MJ_RECORD(ModelInfo, ID, Model, Scale, colliderType, volume, height, width, hitHeight, hitOffsize, effectScale,
          selectScale, modelEffects, effectsColor1, effectsColor2, ModelPos, moveSpeed, maxMoveSpeed, patrolRange,
          kickBackDis, idleMoveTime, speedDisRate, patrolGapTimeMin, patrolGapTimeMax, attackRange, effectId)

}  // namespace KivBundle
