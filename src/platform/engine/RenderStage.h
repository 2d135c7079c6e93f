#pragma once
// The render stage of the frame: every enabled camera on an active object, in order of depth,
// draws into its target texture or the screen surface (Camera.h says what a camera draws). The
// player's rendering step runs it once a frame; the headless UI renderer asks for it too before
// it lays the canvases over the screen, so whichever comes first renders and the other finds
// the frame done.
//
// The screen surface is a render texture of the screen's size. What the app shows is that
// surface with the UI canvases drawn over it; the UI renderer registers a screen source so that
// reading the screen (Texture2D::ReadPixels with no active render texture) sees the UI too.
#include <cstdint>
#include <functional>

#include "platform/engine/RenderTexture.h"

namespace engine {

class Camera;

class RenderStage {
 public:
  // Renders the cameras for the current frame; later calls in the same frame do nothing.
  static void RenderFrame();
  // Renders one camera now (Camera::Render).
  static void RenderCamera(Camera& camera);

  // The surface that cameras without a target draw into, sized to the screen.
  static RenderTexture* screenSurface();
  // Whether a camera drew into the screen surface in the last frame rendered.
  static bool screenDrawn();
  // Copies the screen surface into `topRowFirst` (w * h * 4 bytes, top row first). False, with
  // nothing written, when no camera drew the screen or the sizes differ.
  static bool CopyScreenTo(uint8_t* topRowFirst, int32_t w, int32_t h);

  // The screen as shown: pixels top row first. Answers false when it has no frame.
  using ScreenSource = std::function<bool(const uint8_t*& pixels, int32_t& w, int32_t& h)>;
  static void SetScreenSource(ScreenSource source);
  // Reads the screen as shown (the screen source, else the screen surface) at (x, y) from the
  // bottom left, w by h pixels, into `bottomRowFirst` (w * h * 4 bytes). Pixels outside the
  // screen read clear. False when there is no screen image at all.
  static bool ReadScreen(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* bottomRowFirst);

  // Cameras rendered since start (tests).
  static uint64_t camerasRendered();
  // Forgets the screen surface, the screen source stays; drops pooled temporaries.
  static void Reset();
  // Makes sure the player's rendering step runs the stage (cameras call it when made).
  static void EnsureFrameHook();
};

}  // namespace engine
