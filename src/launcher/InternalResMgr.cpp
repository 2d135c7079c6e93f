#include "launcher/InternalResMgr.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/KivLoadingAgent.h"
#include "core/SettingFiles.h"
#include "foundation/FileUtils.h"
#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace {

using engine::Application;
using engine::Platform;
using Files = KivCommon::Utils::FileUtils;

constexpr std::string_view kFilePrefix = "file://";
constexpr std::string_view kJarPrefix = "jar:file://";
constexpr std::string_view kAssetsMark = "!/assets/";

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Deletes a file, ignoring a file that is not there or cannot be removed.
void RemoveQuietly(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

}  // namespace

InternalResMgr* InternalResMgr::Instance() {
  if (_instance) return _instance;
  _instance = engine::GameObject::Create(kObjectName)->AddComponent<InternalResMgr>();
  return _instance;
}

std::string InternalResMgr::AssetAddress(const std::string& name) {
  const Platform p = Application::platform();
  std::string base;
  if (p == Platform::Android) {
    base = std::string(kJarPrefix) + Application::dataPath() + "!/assets";
  } else if (p == Platform::IPhone || p == Platform::Editor || p == Platform::WindowsPlayer) {
    base = std::string(kFilePrefix) + Application::streamingAssetsPath();
  } else {
    base = Application::streamingAssetsPath();
  }
  return SettingFiles::JoinPath(base, name);
}

std::optional<std::vector<uint8_t>> InternalResMgr::ReadAddress(const std::string& address, std::string& error) {
  if (StartsWith(address, kJarPrefix)) {
    const size_t mark = address.find(kAssetsMark);
    if (mark == std::string::npos) {
      error = "not an address inside the app package: " + address;
      return std::nullopt;
    }
    const std::string rel = address.substr(mark + kAssetsMark.size());
    try {
      engine::AndroidJavaClass app(engine::AndroidJavaRegistry::kApplicationClass);
      auto bytes = app.CallStatic<std::optional<engine::JavaBytes>>("getNativeStreamFromAssets", rel);
      if (bytes) return std::move(*bytes);
      error = "Failed to open " + address + ": file not found";
    } catch (const std::exception& e) {
      error = "Failed to open " + address + ": " + e.what();
    }
    return std::nullopt;
  }
  const std::string path = StartsWith(address, kFilePrefix) ? address.substr(kFilePrefix.size()) : address;
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in) {
    error = "Failed to open " + address + ": file not found";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "Failed to read " + address;
    return std::nullopt;
  }
  return bytes;
}

void InternalResMgr::Check(const std::string& checkFile, const std::string& storagePath, const std::string& internalRes,
                           FinishHandler finishHandler) {
  if (_mBusy) {
    engine::Debug::LogError("the internal resources are already being installed");
    if (finishHandler) finishHandler(false);
    return;
  }
  _mBusy = true;
  _mState = LState::None;
  _mIsComplete = false;
  _mCheckFile = checkFile;
  _mStoragePath = storagePath;
  _mInternalRes = internalRes;
  _mFinishHandler = std::move(finishHandler);
  _mSavePath = SettingFiles::JoinPath(storagePath, internalRes);

  if (Application::platform() == Platform::Editor || Files::IsFileExists(checkFile)) {
    CallBack(true);
    return;
  }
  _www = StartCoroutine(ReadInternalZip(AssetAddress(internalRes)));
}

engine::Task InternalResMgr::ReadInternalZip(std::string address) {
  // The read completes in a later frame, as a web request does.
  co_await engine::NextFrame{};
  _www = engine::Coroutine();  // done waiting: the report below must not stop this task
  // A packed file is copied out by the worker in chunks (a quit stops it between chunks);
  // only the app package's own assets come through the application class as bytes.
  if (!StartsWith(address, kJarPrefix)) {
    const std::string path = StartsWith(address, kFilePrefix) ? address.substr(kFilePrefix.size()) : address;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      engine::Debug::LogError("Failed to open " + address + ": file not found");
      CallBack(false);
      co_return;
    }
    _mState = LState::Load;
    thread = std::make_unique<KivUtils::UnzipWorker>();
    thread->copyChunkBytes = copyChunkBytes;
    thread->StartFromFile(path, _mSavePath, _mStoragePath);
    co_return;
  }
  std::string error;
  std::optional<std::vector<uint8_t>> bytes = ReadAddress(address, error);
  if (!bytes) {
    engine::Debug::LogError(error);
    CallBack(false);
    co_return;
  }
  StartUnpack(std::move(*bytes));
}

void InternalResMgr::StartUnpack(std::vector<uint8_t> bytes) {
  _mState = LState::Load;
  thread = std::make_unique<KivUtils::UnzipWorker>();
  thread->copyChunkBytes = copyChunkBytes;
  thread->StartFromBytes(std::move(bytes), _mSavePath, _mStoragePath);
}

void InternalResMgr::Update() {
  if (_mState == LState::Load && thread && thread->IsDone()) {
    _mIsComplete = thread->Result();
    if (const std::string why = thread->copyError(); !why.empty()) engine::Debug::LogError(why);
    _mState = LState::Finish;
  }
  if (_mState == LState::Load) {
    KivLauncher::KivLoadingAgent::Progress(KivLauncher::KivLoadingAgent::STATE_MurFS,
                                           KivUtils::UncompressUtils::rate.load(), kTips);
  } else if (_mState == LState::Finish) {
    if (!_mIsComplete) {
      // Entries unpacked before the failure stay, but not the archive the next start checks
      // for: with it in place the next start would take the half-done install for a finished one.
      RemoveQuietly(_mCheckFile);
    }
    CallBack(_mIsComplete);
  }
}

void InternalResMgr::CallBack(bool isComplete) {
  RemoveQuietly(_mSavePath);
  Dispose();
  _mState = LState::None;
  _mBusy = false;
  FinishHandler handler = std::move(_mFinishHandler);
  _mFinishHandler = nullptr;
  // Cleared before the handler runs, so a handler that starts another install gets a new one.
  if (_instance == this) _instance = nullptr;
  if (handler) {
    try {
      handler(isComplete);
    } catch (const std::exception& e) {
      engine::Debug::LogException(e);
    }
  }
  if (gameObject()) engine::Object::Destroy(gameObject());
}

void InternalResMgr::Dispose() {
  try {
    if (_www) StopCoroutine(_www);
  } catch (...) {
  }
  _www = engine::Coroutine();
  // A running unpacker is stopped: it ends at its next chunk and writes nothing after it.
  if (thread) thread->Cancel();
  thread.reset();
}

void InternalResMgr::OnDestroy() {
  if (_instance == this) _instance = nullptr;
  if (_mBusy) {
    // Destroyed before its report (the app is quitting): no report, no unpacker left behind
    // and no copied zip left on disk. The unpacker is stopped at its next chunk; an unpack
    // that was stopped or failed takes the checked archive away as a reported failure does,
    // so the next start installs again.
    const bool unpacking = thread != nullptr;
    if (thread) {
      thread->Cancel();
      thread->Join();
    }
    if (unpacking && !thread->Result()) RemoveQuietly(_mCheckFile);
    Dispose();
    RemoveQuietly(_mSavePath);
    _mBusy = false;
  }
}
