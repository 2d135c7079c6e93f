#pragma once
// The downloader's facade and per-frame pump: a component on the object "_HttpLoader" that
// delivers the unzip worker's results each frame and stops the worker when it is destroyed.
// KivCommon::HTTP::HttpLoader serves the launcher, KivNet::HttpLoader the game; each drives
// its own manager. The launcher's object is an ordinary scene object (loading another scene
// ends it, and with it the checks and unpacks in hand, which then report eAborted); the
// game's is kept across scene loads, since the game downloads in every scene.
//
// A loader disposed and created again in the same frame hands its worker over: the old
// object's destruction at the end of the frame leaves the new one's worker running.
#include <cstdint>
#include <string>

#include "launcher/HttpLoadMgr.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace KivDownload {

template <class Self, class Mgr>
class HttpLoaderT : public engine::Behaviour {
 public:
  // Creates the loader object and sets the manager's folder and base URL, once: while a live
  // loader object exists, later calls change nothing.
  static void Initialize(const std::string& storagePath, const std::string& baseURL) {
    if (_instance) return;
    auto* go = engine::GameObject::Create("_HttpLoader");
    if constexpr (Self::kKeptAcrossSceneLoads) engine::Object::DontDestroyOnLoad(go);
    _instance = go->AddComponent<Self>();
    Mgr::Instance().Initialize(storagePath, baseURL);
  }
  static void DownloadLarge(const std::string& url, const std::string& resourceName, const std::string& customID,
                            OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                            const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC) {
    Mgr::Instance().DownloadLarge(url, resourceName, customID, std::move(finish), std::move(progress),
                                  std::move(saveSize), unzipPath, fileLen, fileCRC);
  }
  static void DownloadSmall(const std::string& url, const std::string& resourceName, const std::string& customID,
                            OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                            const std::string& unzipPath, int64_t fileLen, const std::string& fileCRC) {
    Mgr::Instance().DownloadSmall(url, resourceName, customID, std::move(finish), std::move(progress),
                                  std::move(saveSize), unzipPath, fileLen, fileCRC);
  }
  static void DownloadWithUrl(const std::string& url, const std::string& resourceName, const std::string& customID,
                              OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                              bool needResume, const std::string& unzipPath, int64_t fileLen,
                              const std::string& fileCRC) {
    Mgr::Instance().DownloadWithUrl(url, resourceName, customID, std::move(finish), std::move(progress),
                                    std::move(saveSize), needResume, unzipPath, fileLen, fileCRC);
  }
  static void DownloadPackage(const std::string& url, const std::string& resourceName, const std::string& customID,
                              OnFinishCallback finish, OnProgressCallback progress, OnSaveFileCallback saveSize,
                              int64_t fileLen, const std::string& fileCRC) {
    Mgr::Instance().DownloadPackage(url, resourceName, customID, std::move(finish), std::move(progress),
                                    std::move(saveSize), fileLen, fileCRC);
  }
  static void UnpackPackage(const std::string& zipFile, const std::string& folder, const std::string& customID,
                            OnFinishCallback finish, OnProgressCallback progress) {
    Mgr::Instance().UnpackPackage(zipFile, folder, customID, std::move(finish), std::move(progress));
  }
  // Stops the worker at once (a quit does not wait for the end of the frame, when the object
  // goes) and destroys the loader object.
  static void Dispose() {
    if (auto* self = _instance.get()) {
      Mgr::Instance().OnQuit();
      engine::Object::Destroy(self->gameObject());
    }
    _instance.reset();
  }
  static Self* Instance() { return _instance.get(); }

  void Update() override {
    if (_instance.get() == this) Mgr::Instance().OnUpdate();
  }
  void OnDestroy() override {
    // Only the current loader, or the last one when none replaced it, owns the worker.
    if (_instance.get() == this) {
      _instance.reset();
    } else if (_instance) {
      return;
    }
    Mgr::Instance().OnQuit();
  }

 private:
  static inline engine::Handle<Self> _instance;
};

}  // namespace KivDownload

namespace KivCommon::HTTP {
class HttpLoader final : public KivDownload::HttpLoaderT<HttpLoader, HttpLoadMgr> {
 public:
  static constexpr bool kKeptAcrossSceneLoads = false;
};
}  // namespace KivCommon::HTTP

namespace KivNet {
class HttpLoader final : public KivDownload::HttpLoaderT<HttpLoader, HttpLoadMgr> {
 public:
  static constexpr bool kKeptAcrossSceneLoads = true;
};
}  // namespace KivNet
