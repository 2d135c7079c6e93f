#pragma once
// ModelConfig: the model-path table. Maps a model id (lower case; callers lower-case an id
// before the lookup) to the bundle path of the model's object template, which is the resource
// id the pools load. Keyed by Id.
#include <string>

#include "assets/ConfBase.h"
#include "foundation/Reflect.h"

namespace KivBundle {

class ModelConfig : public KivUtils::ConfBase {
 public:
  std::string Id;
  std::string ResPath;

  std::string UniqueID() const override { return Id; }
};

MJ_RECORD(ModelConfig, Id, ResPath)

}  // namespace KivBundle
