#pragma once
// First-run install of the internal resources. When the script archive is missing from the
// writable root folder (first start, or after the launcher cleared the app cache), the zip of
// scripts and resources packed among the app's assets is copied out of the app package into
// the root folder in chunks and unpacked there, both on a background thread, while boot stage
// 0 shows its progress on the loading screen, and deleted; the caller learns success or failure
// once. A quit stops the copy or the unpack at its next chunk (the next start installs again).
//
// One install runs at a time, on the object "_InternalRes" (made by Instance, not kept across
// scene loads, destroyed after the report).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/UncompressUtils.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Task.h"

class InternalResMgr : public engine::Behaviour {
 public:
  enum class LState { None = 0, Load = 1, Finish = 2 };
  using FinishHandler = std::function<void(bool)>;

  static constexpr const char* kObjectName = "_InternalRes";
  static constexpr const char* kTips = "Loading...";

  // The running install, or a new one on a new object "_InternalRes".
  static InternalResMgr* Instance();
  // The running install, or null.
  static InternalResMgr* Current() { return _instance; }

  // Starts the install. `finishHandler` runs exactly once: true when `checkFile` already exists
  // (at once, in this call) or the zip `internalRes` was unpacked into `storagePath`; false
  // otherwise. In the editor the install succeeds at once. A second Check while one is running
  // is refused: its own handler gets false at once and the running install goes on.
  void Check(const std::string& checkFile, const std::string& storagePath, const std::string& internalRes,
             FinishHandler finishHandler);

  // The address of a packed asset for the running platform: on Android
  // "jar:file://" + data path + "!/assets/" + name; on iOS, in the editor and in the Windows
  // player "file://" + the streaming-assets path + "/" + name; elsewhere the streaming-assets
  // path + "/" + name.
  static std::string AssetAddress(const std::string& name);
  // Reads a packed asset by the address AssetAddress gives (the Android form through the app's
  // application class). Nothing, with `error` set, when it cannot be read.
  static std::optional<std::vector<uint8_t>> ReadAddress(const std::string& address, std::string& error);

  LState state() const { return _mState; }
  // Whether the background unpack is still running (tools that step frames on the virtual
  // clock wait for it, so that a run takes the same frames every time).
  bool unpacking() const { return thread != nullptr && !thread->IsDone(); }
  const std::string& savePath() const { return _mSavePath; }
  // Bytes the worker has copied out of the app package so far.
  uint64_t bytesCopied() const { return thread != nullptr ? thread->bytesCopied() : 0; }
  // The copy's chunk size (tests take small chunks to see a quit stop the copy).
  size_t copyChunkBytes = KivUtils::UnzipWorker::kDefaultCopyChunk;

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Task ReadInternalZip(std::string address);
  void StartUnpack(std::vector<uint8_t> bytes);
  void CallBack(bool isComplete);
  void Dispose();

  static inline InternalResMgr* _instance = nullptr;

  FinishHandler _mFinishHandler;
  LState _mState = LState::None;
  bool _mIsComplete = false;
  bool _mBusy = false;  // from Check until the report
  std::string _mCheckFile;
  std::string _mStoragePath;
  std::string _mInternalRes;
  std::string _mSavePath;
  std::unique_ptr<KivUtils::UnzipWorker> thread;
  engine::Coroutine _www;
};
