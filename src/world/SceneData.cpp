/*
 * Keeps the single model in a function-local static, whose construction C++ makes thread-safe.
 */
#include "world/SceneData.h"

namespace Scene {

SceneDataModel& SceneDataModel::Instance() {
  static SceneDataModel model;
  return model;
}

}  // namespace Scene
