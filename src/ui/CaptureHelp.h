#pragma once
// Screen capture and image export for sharing. CaptureScreenHelp writes JPEG pictures under
// <persistent data>/shareImg/<folder>/<file>.jpg, where the share service picks them up: either
// the whole screen as shown, or what a camera sees in a rectangle. Preparing a capture folder
// that does not exist yet first empties "shareImg" except for the retained folder.
//
// Folder and file names come from the scripts: a name that is empty, holds a path separator or
// "..", is refused (the capture does nothing and answers null / false). A camera capture's
// rectangle is clamped to the camera's view of the screen size, so it reads only pixels that
// exist. SaveToPng is a development tool that writes transparent PNG renders of a camera.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"
#include "platform/engine/Rect.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Shader.h"
#include "platform/engine/Task.h"
#include "platform/engine/Texture.h"

namespace CaptureHelp {

class CaptureScreenHelp {
 public:
  // The script caller that gets call 30 after a camera capture (the share service sets it).
  using LuaCall = std::function<void(int32_t callId)>;

  static std::string getShareImageRoot();
  static void setCall(LuaCall call) { _luaCall = std::move(call); }
  static bool hasCall() { return static_cast<bool>(_luaCall); }

  // Whether a folder or file name from the scripts is acceptable.
  static bool IsSafeName(const std::string& name);
  // <root>shareImg/<folder>/<file>.jpg
  static std::string CapturePath(const std::string& folderName, const std::string& fileName);

  // A camera capture's largest side, in pixels.
  static constexpr int32_t kMaxCaptureSide = 8192;

  // Renders `camera` off-screen into a texture of the rectangle's size, reads the rectangle from
  // it, writes those pixels as JPEG and sends call 30; returns the captured texture (the caller
  // owns it). Null when a name is refused, a side of the rectangle is below 1 or above
  // kMaxCaptureSide pixels, or the file cannot be written.
  static std::shared_ptr<engine::Texture2D> Capture3(engine::Camera* camera, const engine::Rect& rect,
                                                     const std::string& folderName, const std::string& retainFolder,
                                                     const std::string& fileName);
  // A per-frame task that writes the whole screen as shown, over two frame ends; no script call.
  static engine::Task CaptureScreen(std::string folderName, std::string retainFolder, std::string fileName);

  // Empties `dirs` except for the sub-folder `retainFolder`.
  static void deleteDirs(const std::string& dirs, const std::string& retainFolder);
  // Deletes `dirs` with everything in it.
  static void deleteDirs(const std::string& dirs);

 private:
  static bool PrepareFolder(const std::string& folderName, const std::string& retainFolder);
  static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
  static inline LuaCall _luaCall;
};

class SaveToPng : public engine::Behaviour {
 public:
  static constexpr const char* kShaderName = "qirn/tool/Screenshot";

  engine::Handle<engine::Camera> c;
  int32_t width = 1024;
  int32_t height = 1024;
  std::shared_ptr<engine::Shader> outShader;

  // Saves a render texture as <contents>/<pngName>.png (always true, as callers expect; a
  // write failure is logged).
  static bool SaveRenderTextureToPNG(engine::RenderTexture* rt, const std::string& contents,
                                     const std::string& pngName);
  static bool SaveRenderTextureToPNG(const engine::Texture* inputTex, engine::Shader* outputShader,
                                     const std::string& contents, const std::string& pngName);
  // The folder shots go to: <data folder>/screenshot.
  static std::string ShotFolder();
  // A file name of the current time that every platform accepts: yyyyMMdd_HHmmss_<seconds>.
  static std::string ShotName();

  // What the "Shot" button does: renders the camera into a temporary and saves it.
  void Shot();

  void Start() override;
  void OnGUI() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;

 private:
  std::shared_ptr<engine::Material> outMaterial_;
};

}  // namespace CaptureHelp

namespace CaptureHelp {
ENGINE_COMPONENT(SaveToPng)
}
