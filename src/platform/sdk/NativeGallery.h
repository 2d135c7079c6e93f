#pragma once
// The image gallery picker, simulated. GetImageFromGallery asks the user for one picture and
// answers the permission; with permission the callback gets the picked path (null when the
// user cancels) on the main thread in a later frame. LoadImageAtPath decodes a picked file.
//
// Control: the permission answer, what the user picks (a path, or a cancel), whether the pick
// is raised on a worker thread, and the requests made so far.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"

namespace sdk {

enum class Permission : int32_t { Denied = 0, Granted = 1, ShouldAsk = 2 };

class NativeGallery {
 public:
  using MediaPickCallback = std::function<void(const std::optional<std::string>& path)>;

  // Denied: the callback is never called.
  static Permission GetImageFromGallery(MediaPickCallback callback, const std::string& title = std::string(),
                                        const std::string& mime = "image/*", int32_t maxSize = -1);
  // The picture at `path` (PNG or JPEG), scaled down so that neither side exceeds maxSize
  // (maxSize <= 0: no limit); null when the file is missing or no picture.
  static std::shared_ptr<engine::Texture2D> LoadImageAtPath(const std::string& path, int32_t maxSize = -1,
                                                            bool markTextureNonReadable = true,
                                                            bool generateMipmaps = true);

  struct PickRequest {
    std::string title;
    std::string mime;
    int32_t maxSize = -1;
  };
  struct LoadRequest {
    std::string path;
    int32_t maxSize = -1;
    bool markTextureNonReadable = true;
    bool generateMipmaps = true;
  };

  class Control {
   public:
    static void SetPermission(Permission p);
    // The user's pick: a path, or nullopt for a cancel. Default: a cancel.
    static void SetPick(std::optional<std::string> path);
    static void SetPickOnWorkerThread(bool on);
    static std::vector<PickRequest> Picks();
    static std::vector<LoadRequest> Loads();
    static void Reset();
  };
};

}  // namespace sdk
