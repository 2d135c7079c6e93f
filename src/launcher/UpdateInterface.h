/*
 * Abstract contracts only: settings are pulled as plain return values, while progress, questions
 * and web fetches are pushed to the listener, with std::function callbacks carrying answers back.
 */
#pragma once
// The two interfaces between the launcher and the version check agent: the agent reads tags,
// paths, versions and addresses through IUpdateSetting and reports through IUpdateListener.
#include <functional>
#include <string>

namespace KivCommon::Update::Interface {

// The getters return text by value and have no way to report a failure, so an implementation whose
// source has no value must choose the text that stands for it.
class IUpdateSetting {
 public:
  virtual ~IUpdateSetting() = default;
  virtual std::string getAppTag() = 0;
  virtual std::string getChannelId() = 0;
  virtual std::string getDeviceID() = 0;
  virtual std::string getStoragePath() = 0;
  virtual std::string getCurVersionUrl() = 0;
  virtual std::string getCurClientVersion() = 0;
  virtual std::string getCurResVersion() = 0;
  virtual std::string getInsideVersionUr() = 0;
  virtual std::string getInsideClientVersion() = 0;
  virtual std::string getInsideResVersion() = 0;
  virtual std::string getInstallFile() = 0;
  virtual bool IsNeedUpdate() = 0;
};

class IUpdateListener {
 public:
  using Action = std::function<void()>;
  using WWWHandler = std::function<void(bool ok, int code, const std::string& text)>;
  virtual ~IUpdateListener() = default;
  virtual void onPatchedProgresss(float progress, const std::string& tips) = 0;
  virtual void onPatchedTips(const std::string& tips) = 0;
  // A std::function can be empty, and calling an empty one throws std::bad_function_call, so test
  // the handle before running it.
  virtual void onPatchedWarning(const std::string& tips, Action handle) = 0;
  virtual void onPatched(const std::string& clientVersion, const std::string& resVersion) = 0;
  virtual void onFinish(const std::string& clientVersion, const std::string& resVersion) = 0;
  virtual void installApk(const std::string& appFile) = 0;
  virtual void onClearAppCache() = 0;
  // The reply comes only through the handler. Its text is a reference, so copy it to keep it
  // beyond the call.
  virtual void getWWWData(const std::string& url, WWWHandler handler) = 0;
};

}  // namespace KivCommon::Update::Interface
