#pragma once
// The social share SDK (WeChat, Moments, QQ, Facebook, Google+), simulated. It is a component
// (the app keeps it on its persistent SDK object) with three result handlers: authorisation,
// user information and share. Every request gets a request id and is answered once through its
// handler on the main thread, in a frame after the request: the simulated native side raises
// the result on the main thread or on a worker thread, and the component hands it to the main
// thread through NativeMessages. A result whose component is gone by then is dropped.
//
// Test control (ShareSDK::Control): the reply of each operation (state, data, held until
// FireHeld, raised on a worker thread, or a throw from the request itself), the user table the
// default reply carries, and the requests made so far.
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace sdk {

// A result table as the SDK hands it over: a JSON object whose members keep their order.
using Table = nlohmann::ordered_json;

enum class PlatformType : int32_t {
  Unknown = 0,
  Facebook = 10,
  GooglePlus = 14,
  WeChat = 22,
  WeChatMoments = 23,
  QQ = 24
};
enum class ResponseState : int32_t { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };
enum class ContentType : int32_t { Auto = 0, Text = 1, Image = 2, Webpage = 4 };

// What one share sends.
class ShareContent {
 public:
  void SetTitle(std::string v) { title = std::move(v); }
  void SetText(std::string v) { text = std::move(v); }
  void SetUrl(std::string v) { url = std::move(v); }
  void SetImageUrl(std::string v) { imageUrl = std::move(v); }
  void SetImagePath(std::string v) { imagePath = std::move(v); }
  void SetShareType(ContentType t) { type = t; }

  std::string title, text, url, imageUrl, imagePath;
  ContentType type = ContentType::Auto;
};

using EventHandler = std::function<void(int32_t reqID, ResponseState state, PlatformType platform, const Table& data)>;

enum class ShareOp { Authorize, GetUserInfo, Share };

class ShareSDK : public engine::Behaviour {
 public:
  // The share service's own configuration; set by the app before the first request.
  std::string appKey;
  std::string appSecret;

  EventHandler authHandler;
  EventHandler showUserHandler;
  EventHandler shareHandler;

  // Each answers the request id; std::runtime_error when the test made the operation throw.
  int32_t Authorize(PlatformType platform);
  int32_t GetUserInfo(PlatformType platform);
  int32_t ShareContent(PlatformType platform, const sdk::ShareContent& content);

  struct RequestRecord {
    ShareOp op;
    int32_t reqID;
    PlatformType platform;
    sdk::ShareContent content;  // shares only
    std::string appKey;         // the component's key when the request was made
  };

  struct Reply {
    ResponseState state = ResponseState::Success;
    // The data of the answer; a null table means the default (the user table for a user-info
    // success, {"stack", "msg"} for a failure, an empty object otherwise).
    Table data;
    bool held = false;            // kept until Control::FireHeld()
    bool onWorkerThread = false;  // raised on a worker thread
    bool throwOnRequest = false;  // the request throws std::runtime_error
  };

  class Control {
   public:
    static void SetReply(ShareOp op, Reply reply);
    static Reply GetReply(ShareOp op);
    // The user table a successful user-info answer carries.
    static void SetUserInfo(Table user);
    static Table UserInfo();
    static std::vector<RequestRecord> Requests();
    // Raises every held answer now (on this thread, or on a worker thread when the reply says so).
    static int32_t FireHeld();
    static void Reset();
  };

 private:
  int32_t Request(ShareOp op, PlatformType platform, const sdk::ShareContent* content);
};

}  // namespace sdk
