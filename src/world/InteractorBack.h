#pragma once
// InteractorBack: a UI graphic with nothing of its own beyond the base graphic: it draws its
// rectangle in its colour and takes pointer hits (a backdrop that catches touches).
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Graphic.h"

class InteractorBack : public engine::ui::Graphic {};

ENGINE_COMPONENT(InteractorBack)
