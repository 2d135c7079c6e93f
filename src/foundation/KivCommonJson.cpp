/*
 * Passes a read failure's message to the engine's error log.
 */
#include "foundation/KivCommonJson.h"

#include "platform/engine/Debug.h"

namespace KivCommon::Json {

void LogReadError(const std::exception& e) { engine::Debug::LogError(e.what()); }

}  // namespace KivCommon::Json
