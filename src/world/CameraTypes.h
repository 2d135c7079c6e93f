#pragma once
// The player camera's enumerations: its modes, how its focal point follows the target, and what
// the fingers on the scene mean this frame.
#include <cstdint>

// Only Free and Fixed have modes; Trun is a name without one.
enum class CameraHandlerType : int32_t { Free = 1, Fixed = 2, Trun = 3 };
enum class FollowType : int32_t { Smooth = 1, Fixed = 2 };
enum class TouchType : int32_t { None = 0, Drag = 1, Zoom = 2 };
