#pragma once
// ChessData: the record of one table piece (the table, the dice, a tile or a sound piece) that
// the scripts fill in and hand over. The piece registry keeps it under its id, and the piece
// components read it from there each time they need it, so the registered record is the one
// that counts. The system interprets `id`, `type`, `skinId` and `ownerPos`; `color` and
// `_value` are carried for the scripts only.
#include <cstdint>
#include <memory>

#include "assets/ModelInfo.h"
#include "foundation/Reflect.h"

class ChessData {
 public:
  // Piece types; any other value is a tile.
  static constexpr int32_t kTypeDesk = 1;
  static constexpr int32_t kTypeDice = 2;
  static constexpr int32_t kTypeAudio = 5;

  ChessData() = default;
  ChessData(const ChessData&) = default;
  ChessData& operator=(const ChessData&) = default;
  virtual ~ChessData() = default;

  int32_t id = 0;        // the piece id; the registry key and the piece object's name
  int32_t type = 0;      // the piece type (kType*)
  int32_t index = 0;     // not used
  int32_t skinId = 0;    // id of the piece's ModelInfo record
  int32_t ownerPos = 0;  // the seat that owns the piece
  int32_t color = 0;
  int32_t _value = 0;
  std::shared_ptr<KivBundle::ModelInfo> _Model;  // the model record, set by ChangModel; may be absent

  int32_t ID() const { return id; }
  void ID(int32_t value) { id = value; }
  int32_t Type() const { return type; }
  void Type(int32_t value) { type = value; }
  int32_t SkinId() const { return skinId; }
  void SkinId(int32_t value) { skinId = value; }
  int32_t OwnerPos() const { return ownerPos; }
  void OwnerPos(int32_t value) { ownerPos = value; }
  int32_t Color() const { return color; }
  void Color(int32_t value) { color = value; }
  int32_t Value() const { return _value; }
  void Value(int32_t value) { _value = value; }
  const std::shared_ptr<KivBundle::ModelInfo>& Model() const { return _Model; }

  // Takes the ModelInfo record of `modelId` from the configuration tables. Without one, logs
  // an error and falls back on the record of kFallbackModel (absent when that is missing too).
  void ChangModel(int32_t modelId);

  static constexpr int32_t kFallbackModel = 2;
};

MJ_RECORD(ChessData, id, type, index, skinId, ownerPos, color, _value, _Model)
