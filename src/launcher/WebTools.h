#pragma once
// The launcher's request functions: one GET or POST each, with the caller's time-out, and the
// reply text (trimmed, \uXXXX escapes turned into characters) handed to exactly one call of
// the result callback on the main thread. A reply of exactly "null" counts as a failure.
//
// Result codes are 100000 plus the state the request ended in: 100003 finished (success only
// for a 200-299 or 304 status; any other status gives false and ""), 100004 error, 100005
// aborted, 100006 connect time-out, 100007 time-out.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/WebRequest.h"

namespace KivDownload {

// Trims white space at both ends and turns every \uXXXX escape into its character. Escapes that
// would stop a JSON text from reading are kept as written: those of '"', '\' and control
// characters, and lone surrogates; an escaped backslash is never taken for the start of an
// escape.
std::string Unicode2String(std::string_view source);

// The (success, code, text) a finished or failed request reports.
struct ReplyResult {
  bool success;
  int32_t code;
  std::string text;
};
ReplyResult ReadReply(const engine::WebRequest& request, bool nullIsFailure);

}  // namespace KivDownload

namespace KivCommon::HTTP {

using HttpResult = std::function<void(bool success, int32_t code, const std::string& text)>;

class WebTools {
 public:
  // The largest reply text the launcher's requests keep: version replies and update lists are
  // small, so a longer reply is refused as it arrives (logged, and reported as a failed
  // request, 100004) instead of being held in memory whole.
  static constexpr int64_t DEFAULT_MAX_REPLY_BYTES = 4LL * 1024 * 1024;
  static int64_t MaxReplyBytes() { return maxReplyBytes_; }
  // 0 or less: no bound.
  static void SetMaxReplyBytes(int64_t bytes);

  static void HttpReq(const std::string& url, HttpResult resultCall, double timeOut);
  // POST without a body.
  static void HttpPosReq(const std::string& url, HttpResult resultCall, double timeOut);
  // POST of the UTF-8 bytes of paramJson as they are.
  static void HttpPosReq(const std::string& url, const std::string& paramJson, HttpResult resultCall, double timeOut);
  static std::string Unicode2String(std::string_view source) { return KivDownload::Unicode2String(source); }

 private:
  static inline int64_t maxReplyBytes_ = DEFAULT_MAX_REPLY_BYTES;
};

}  // namespace KivCommon::HTTP
