#pragma once
// Bundle readers: one bundle path in, one loaded bundle (or a reason) out. The patched copy
// under the resource root wins over the copy packaged with the app. The read runs as a
// per-frame task on the task host and answers through one callback, exactly once.
//
// BaseABLoad serves every platform but Android; AndroidABLoad serves Android. The engine's web
// request and in-memory bundle build are stood in for by reading the file (or, on Android, the
// packaged asset through the application class) and AssetBundle::LoadFromMemory.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Task.h"

namespace KivBundle {

// (bundle, reason): a null bundle means the read failed and `reason` says why; on success
// `reason` is a status text.
using SyncLoadCallBack = std::function<void(std::shared_ptr<engine::AssetBundle> bundle, const std::string& reason)>;

class ILoad {
 public:
  virtual ~ILoad() = default;
  virtual std::shared_ptr<engine::AssetBundle> getAssetBundle(const std::string& absFileName, const std::string& url,
                                                              SyncLoadCallBack callBack) = 0;
};

class BaseABLoad : public ILoad, public std::enable_shared_from_this<BaseABLoad> {
 public:
  // With a callback: picks the source, starts the read task and returns null; the callback is
  // called exactly once, later (or in this frame for a request that fails at once). Without
  // one: reads now and returns the bundle or null.
  std::shared_ptr<engine::AssetBundle> getAssetBundle(const std::string& absFileName, const std::string& url,
                                                      SyncLoadCallBack callBack) override;
  virtual void syncLoader(const std::string& url);
  virtual engine::Task doLoad(std::string url);

  // The source that getAssetBundle picks (the "file://" form per platform).
  static std::string ChooseSource(const std::string& absFileName, const std::string& url);

 protected:
  // Fetches a source as the engine's web request would: a plain or "file://" path, or an
  // Android packaged-assets location. Nothing, with the error text, when there is no such file.
  static std::optional<std::vector<uint8_t>> Fetch(const std::string& source, std::string& error);
  void Answer(std::shared_ptr<engine::AssetBundle> bundle, const std::string& reason);

  SyncLoadCallBack _callBack;
};

class AndroidABLoad : public BaseABLoad {
 public:
  std::shared_ptr<engine::AssetBundle> getAssetBundle(const std::string& absFileName, const std::string& url,
                                                      SyncLoadCallBack callBack) override;
  // The app's native reader of packaged files (here: the simulated application class).
  static int32_t getFileSize(const std::string& fileName);
  static bool getNativeStreamFromAssets(const std::string& fileName, std::vector<uint8_t>& buffer);
};

// The reader of the running platform.
std::unique_ptr<ILoad> MakeReader();

}  // namespace KivBundle
