/*
 * Replaces a piece's model record by table lookup, with one fallback; `skinId` stays untouched, so
 * the two can differ.
 */
#include "board/ChessData.h"

#include <string>

#include "assets/ConfMgr.h"
#include "platform/engine/Debug.h"

void ChessData::ChangModel(int32_t modelId) {
  _Model = KivUtils::ConfMgr::Get<KivBundle::ModelInfo>(modelId);
  if (_Model) return;
  engine::Debug::LogError("模型配置(ModelInfo)不存在,ID" + std::to_string(modelId));
  _Model = KivUtils::ConfMgr::Get<KivBundle::ModelInfo>(kFallbackModel);
}
