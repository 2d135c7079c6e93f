#pragma once
// The groups of engine classes that RegisterEngineBindings registers from source files of their
// own (EngineObjectBindings.cpp, EngineRuntimeBindings.cpp), so that the binding tables compile
// in parallel. Called after the value classes (vectors, quaternions), in this order.
#include "platform/lua/Binder.h"

namespace lua::detail {

void RegisterEngineObjects(Binder& b);  // objects, game objects, components, transforms, behaviours
void RegisterEngineRuntime(Binder& b);  // time, application, screen, system info, the log
void RegisterEngineInput(Binder& b);    // input, touches, key codes
void RegisterEngineLayers(Binder& b);   // layer masks and the layer collision matrix

}  // namespace lua::detail
