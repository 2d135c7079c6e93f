#pragma once
// FlareLayer: the marker a camera object carries when its camera draws lens flares. Nothing is
// drawn headless; the component only records that the camera asked for them.
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"

namespace engine {

class FlareLayer : public Behaviour {};

ENGINE_COMPONENT(FlareLayer)

}  // namespace engine
