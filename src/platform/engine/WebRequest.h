#pragma once
// The engine's HTTP client: requests run inside libcurl's multi interface, which the player
// pumps once per frame on the main thread. Every event of a request (reply headers, streamed
// body fragments, progress, completion) is delivered from that pump, so callers never see
// another thread.
//
// A request ends in exactly one final state (Finished, Error, Aborted, ConnectionTimedOut,
// TimedOut) and its finish callback runs once when it gets there. A request is also an
// AsyncOperation: a task can `co_await` it, and it counts as done once its finish callback ran. A Finished request has
// a response with a status; the other final states may have a partial response (the headers that arrived before the
// failure) or none.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/AsyncOperation.h"

namespace engine {

// The numeric values are part of the system's result codes (100000 + state).
enum class WebRequestState : int32_t {
  Initial = 0,
  Queued = 1,
  Processing = 2,
  Finished = 3,
  Error = 4,
  Aborted = 5,
  ConnectionTimedOut = 6,
  TimedOut = 7,
};

const char* WebRequestStateName(WebRequestState s);
bool IsFinalState(WebRequestState s);

enum class WebMethod { Get, Head, Post, Put, Delete };

class WebResponse {
 public:
  int32_t statusCode() const { return status_; }
  const std::string& statusMessage() const { return statusMessage_; }
  // 200 to 299, or 304 (not modified).
  bool isSuccess() const { return (status_ >= 200 && status_ <= 299) || status_ == 304; }

  // Header names compare without regard to case; values are kept as sent.
  std::vector<std::string> GetHeaderValues(std::string_view name) const;
  // The first value of the header, or "" when absent.
  std::string GetFirstHeaderValue(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // True when the header is present with this value (compared without regard to case).
  bool HasHeaderWithValue(std::string_view name, std::string_view value) const;
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  // The body of a request that does not stream; empty for a streaming request.
  const std::string& data() const { return data_; }
  std::string dataAsText() const { return data_; }

 private:
  friend class WebRequest;
  friend struct WebRequestImpl;
  int32_t status_ = 0;
  std::string statusMessage_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string data_;
};

struct WebRequestImpl;

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  using FinishedCallback = std::function<void(WebRequest& request)>;
  // One fragment of a streamed body, at most streamFragmentSize() bytes (the last may be
  // shorter). Fragments are only delivered once the response's status and headers are known.
  using FragmentCallback = std::function<void(WebRequest& request, std::string_view fragment)>;
  // Body bytes received by this request so far and the reply's announced length (0 when the
  // reply gave none).
  using ProgressCallback = std::function<void(WebRequest& request, int64_t downloaded, int64_t length)>;
  using HeadersCallback = std::function<void(WebRequest& request, const WebResponse& response)>;
  // A streamed body in the pieces gathered between two pumps: every byte received so far and
  // not yet handed over, at least streamFragmentSize() bytes (the last piece may be shorter).
  // The callback may take the bytes by swapping the string with one of its own, whose room the
  // request then fills with what comes next; whatever the string holds afterwards is dropped.
  using BodyCallback = std::function<void(WebRequest& request, std::string& bytes)>;

  static std::shared_ptr<WebRequest> Create(std::string url, WebMethod method = WebMethod::Get,
                                            FinishedCallback onFinished = {});
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  WebMethod method() const { return method_; }

  // Request headers; setting a header again replaces its value.
  void SetHeader(std::string name, std::string value);
  void RemoveHeader(std::string_view name);
  bool HasHeader(std::string_view name) const;
  std::string GetHeader(std::string_view name) const;

  // A raw body, sent as given.
  void SetRawData(std::string body);
  const std::string& rawData() const { return rawData_; }
  // Form fields, sent URL-encoded (application/x-www-form-urlencoded) in the order added.
  void AddField(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

  // Time-outs in seconds; 0 or less means no limit. Defaults come from the manager's settings.
  double connectTimeout() const { return connectTimeout_; }
  void SetConnectTimeout(double seconds) { connectTimeout_ = seconds; }
  double timeout() const { return timeout_; }
  void SetTimeout(double seconds) { timeout_ = seconds; }

  // The client keeps no response cache; the flag asks the servers and proxies on the way not
  // to answer from theirs either.
  bool disableCache() const { return disableCache_; }
  void SetDisableCache(bool on) { disableCache_ = on; }

  // Streaming hands the body over in fragments instead of keeping it in the response.
  bool useStreaming() const { return useStreaming_; }
  void SetUseStreaming(bool on) { useStreaming_ = on; }
  int32_t streamFragmentSize() const { return fragmentSize_; }
  void SetStreamFragmentSize(int32_t bytes) { fragmentSize_ = bytes > 0 ? bytes : 4096; }

  // The most body bytes a request that does not stream keeps (0: no bound). A reply that
  // announces or brings more ends the transfer at once in Error, with bodyTooLarge() true and
  // none of the body kept.
  int64_t maxBodySize() const { return maxBodySize_; }
  void SetMaxBodySize(int64_t bytes) { maxBodySize_ = bytes > 0 ? bytes : 0; }
  bool bodyTooLarge() const { return bodyTooLarge_; }

  void SetOnFinished(FinishedCallback cb) { onFinished_ = std::move(cb); }
  void SetOnFragment(FragmentCallback cb) { onFragment_ = std::move(cb); }
  // Set, it receives the streamed body in place of the fragment callback.
  void SetOnBody(BodyCallback cb) { onBody_ = std::move(cb); }
  void SetOnProgress(ProgressCallback cb) { onProgress_ = std::move(cb); }
  void SetOnHeaders(HeadersCallback cb) { onHeaders_ = std::move(cb); }

  // Starts the request. False when it was already sent or the URL is empty (the request
  // then ends in Error at the next pump with that reason).
  bool Send();
  // Stops the request; it ends in Aborted (its finish callback runs at the next pump).
  void Abort();

  WebRequestState state() const { return state_; }
  // The response once its headers arrived, else nullptr.
  const WebResponse* response() const { return response_.get(); }
  // The failure's description for Error and time-out states; "" otherwise.
  const std::string& exception() const { return exception_; }
  int64_t downloaded() const { return downloaded_; }
  int64_t downloadLength() const { return downloadLength_; }

  // Lets callers tie their own data to the request (kept alive while the request lives).
  void SetUserData(std::shared_ptr<void> data) { userData_ = std::move(data); }
  const std::shared_ptr<void>& userData() const { return userData_; }

 private:
  friend struct WebRequestImpl;
  friend class WebRequestManager;
  WebRequest(std::string url, WebMethod method, FinishedCallback onFinished);

  std::string url_;
  WebMethod method_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string rawData_;
  bool hasRawData_ = false;
  std::vector<std::pair<std::string, std::string>> fields_;
  double connectTimeout_;
  double timeout_;
  bool disableCache_ = false;
  bool useStreaming_ = false;
  int32_t fragmentSize_ = 4096;
  int64_t maxBodySize_ = 0;
  bool bodyTooLarge_ = false;
  FinishedCallback onFinished_;
  FragmentCallback onFragment_;
  BodyCallback onBody_;
  ProgressCallback onProgress_;
  HeadersCallback onHeaders_;
  WebRequestState state_ = WebRequestState::Initial;
  std::unique_ptr<WebResponse> response_;
  std::string exception_;
  int64_t downloaded_ = 0;
  int64_t downloadLength_ = 0;
  std::shared_ptr<void> userData_;
  std::unique_ptr<WebRequestImpl> impl_;
};

// Process-wide state of the client: the curl multi handle, the running requests and the
// settings. Main thread only.
class WebRequestManager {
 public:
  // Advances every running request and delivers its events. The player calls it each frame.
  static void Pump();
  // Waits at most maxMs milliseconds for network activity of a running request or for news
  // posted by work on another thread (Wakeup); returns at once when no request runs and no
  // such work is under way. Lets a tool or a test loop pump without spinning.
  static void Wait(int32_t maxMs);
  // Requests sent and not yet delivered as finished.
  static size_t ActiveCount();
  // Aborts every running request; their callbacks run at the next pump.
  static void AbortAll();

  // Default time-outs of new requests, in seconds (20 to connect, 60 for the whole request).
  static double defaultConnectTimeout();
  static void SetDefaultConnectTimeout(double seconds);
  static double defaultTimeout();
  static void SetDefaultTimeout(double seconds);

  // The certificate authorities to trust (a PEM file) in place of the system's store; ""
  // uses the system's store. Peer and host verification stay on whatever is set here.
  static void SetCaFile(std::string path);
  static const std::string& caFile();

  // Drops every request without calling back and restores the defaults (between tests).
  static void Reset();
};

}  // namespace engine
