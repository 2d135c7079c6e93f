/*
 * Runs HTTP requests on one shared curl multi handle, driven by repeated calls to Pump. Send
 * configures a transfer and puts the request on the active list; during Pump curl fills the
 * request's WebRequestImpl through static callbacks, and Deliver then passes the headers, body,
 * progress and final result to the request's own callbacks. Wait sleeps between pumps until there
 * is network activity or a Wakeup post. The active list, the multi handle and the default settings
 * are process-wide and have no lock here, so their users must stay on one thread.
 */
#include "platform/engine/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/engine/CurlGlobal.h"
#include "platform/engine/Wakeup.h"
#include "platform/engine/World.h"

namespace engine {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must go
    // through unsigned char first.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Process-wide defaults, times in seconds. The WebRequest constructor copies the two timeouts,
// while Send reads caFile, so a later change of a timeout leaves existing requests alone but a new
// CA file reaches each request not yet sent.
struct Settings {
  double connectTimeout = 20.0;
  double timeout = 60.0;
  std::string caFile;
};

Settings& settings() {
  static Settings s;
  return s;
}

// Bytes a streaming request may hold undelivered before its transfer is paused until the
// next pump; keeps memory flat however fast the peer sends.
constexpr size_t kMinPauseLimit = 1 << 20;

}  // namespace

// The transfer side of one sent request. Curl keeps raw pointers to this object, to errbuf and to
// the data of body, so it must stay in place until Detach has cleaned up the easy handle.
struct WebRequestImpl {
  WebRequest* owner = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;      // what is sent
  std::string pending;   // streamed body bytes not yet delivered
  std::string handing;   // pending's spare buffer: the bytes being handed over swap into it
  WebResponse building;  // the response whose headers are arriving
  bool headersComplete = false;
  bool headersDelivered = false;
  bool paused = false;
  bool done = false;  // curl reported the transfer's end (or setup failed)
  bool inMulti = false;
  bool connected = false;  // a connection was set up (or reused) and the request went out on it
  CURLcode result = CURLE_OK;
  std::string setupError;
  // Starts at -1, a count that cannot occur, so the first delivery after the headers reports
  // progress even with 0 bytes.
  int64_t reportedDownloaded = -1;
  // Forms a cycle, as the request owns this object. Deliver breaks it at the end of the request
  // and Reset breaks it for dropped ones; without that the request would never be freed.
  std::shared_ptr<WebRequest> keepAlive;  // held while the request runs
  char errbuf[CURL_ERROR_SIZE] = {0};

  static bool Deliver(const std::shared_ptr<WebRequest>& req);

  // At least two fragments must fit, or a large fragment size could pause the transfer before one
  // whole fragment had gathered. With fragments of 4 MiB the limit is 8 MiB; up to 512 KiB it
  // stays at 1 MiB.
  size_t pauseLimit() const { return std::max(kMinPauseLimit, static_cast<size_t>(owner->fragmentSize_) * 2); }

  // Called by curl once for each header line, which is not null-terminated, so the length must be
  // kept with it. Returning anything but len would make curl fail the transfer.
  static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* self = static_cast<WebRequestImpl*>(user);
    const size_t len = size * n;
    std::string_view line(data, len);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line: a redirect or an interim reply came before; start afresh.
      self->building = WebResponse();
      self->headersComplete = false;
      auto sp = line.find(' ');
      // Example: "HTTP/1.1 404 Not Found" gives the code 404 and the message "Not Found". A line
      // without a reason phrase leaves the message empty.
      if (sp != std::string_view::npos) {
        std::string_view rest = line.substr(sp + 1);
        int32_t code = 0;
        size_t i = 0;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) {
          code = code * 10 + (rest[i] - '0');
          ++i;
        }
        self->building.status_ = code;
        self->building.statusMessage_ = std::string(Trim(rest.substr(i)));
      }
      return len;
    }
    std::string_view t = Trim(line);
    // The blank line ends one header block, but only the last block may reach the callbacks. For a
    // 302 with a Location header followed by a 200, the first blank line leaves headersComplete
    // false and the second sets it. A 304, or a redirect status without Location, is itself the
    // final reply.
    if (t.empty()) {
      const int32_t st = self->building.status_;
      const bool interim = st >= 100 && st < 200;
      const bool followed = st >= 300 && st < 400 && st != 304 && self->building.HasHeader("location");
      if (!interim && !followed) self->headersComplete = true;
      return len;
    }
    auto colon = t.find(':');
    if (colon != std::string_view::npos) {
      self->building.headers_.emplace_back(std::string(Trim(t.substr(0, colon))),
                                           std::string(Trim(t.substr(colon + 1))));
    }
    return len;
  }

  // Runs once a connection is ready for the request, a new one or one kept alive from an
  // earlier transfer (which has no connect time of its own).
  static int OnPrereq(void* user, char*, char*, int, int) {
    static_cast<WebRequestImpl*>(user)->connected = true;
    return CURL_PREREQFUNC_OK;
  }

  // Takes body bytes from curl, either into pending for Deliver to hand out or into building until
  // the transfer ends. The byte count rises only for bytes accepted here, so a paused chunk is not
  // counted twice.
  static size_t OnWrite(char* data, size_t size, size_t n, void* user) {
    auto* self = static_cast<WebRequestImpl*>(user);
    const size_t len = size * n;
    if (!self->headersComplete) self->headersComplete = true;  // a reply without a header end
    WebRequest* req = self->owner;
    if (req->useStreaming_) {
      // Curl keeps the refused chunk and offers it again once Deliver resumes the transfer. The
      // test comes before the append, so pending can pass the limit by one chunk, which is why the
      // reserve below adds len.
      if (self->pending.size() >= self->pauseLimit()) {
        self->paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
      // Room for all the bytes held before a pause, so that appending never moves them.
      if (self->pending.capacity() < self->pauseLimit() + len) self->pending.reserve(self->pauseLimit() + len);
      self->pending.append(data, len);
    } else {
      if (req->maxBodySize_ > 0) {
        curl_off_t announced = -1;
        curl_easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        const auto limit = static_cast<size_t>(req->maxBodySize_);
        // The announced length stops an oversized reply at its first chunk; the running sum
        // catches replies that announce none. With a limit of 1000, 900 bytes held and 200
        // arriving make 1100 and end the transfer, while exactly 1000 is accepted.
        if ((announced > 0 && static_cast<int64_t>(announced) > req->maxBodySize_) ||
            self->building.data_.size() + len > limit) {
          req->bodyTooLarge_ = true;
          std::string().swap(self->building.data_);
          return 0;  // curl ends the transfer with a write error
        }
      }
      self->building.data_.append(data, len);
    }
    req->downloaded_ += static_cast<int64_t>(len);
    return len;
  }
};

namespace {

// The multi handle and the requests not yet ended. A request stays in active after a failed setup
// or an abort, until Deliver has reported its end.
struct ManagerState {
  CURLM* multi = nullptr;
  std::vector<std::shared_ptr<WebRequest>> active;
  ManagerState() {
    EnsureCurlGlobalInit();
    multi = curl_multi_init();
  }
};

ManagerState& mgr() {
  static ManagerState s;
  return s;
}

// Releases the curl side of a request and can be called repeatedly, since what it frees is set to
// null. The easy handle must leave the multi handle before its cleanup, and the header list goes
// last because curl uses it without copying.
void Detach(WebRequestImpl& impl) {
  if (impl.easy) {
    if (impl.inMulti) curl_multi_remove_handle(mgr().multi, impl.easy);
    curl_easy_cleanup(impl.easy);
    impl.easy = nullptr;
    impl.inMulti = false;
  }
  if (impl.headerList) {
    curl_slist_free_all(impl.headerList);
    impl.headerList = nullptr;
  }
}

bool IsHttpsUrl(const std::string& url) {
  return url.size() >= 8 && EqualsNoCase(std::string_view(url).substr(0, 8), "https://");
}

}  // namespace

const char* WebRequestStateName(WebRequestState s) {
  switch (s) {
    case WebRequestState::Initial: return "Initial";
    case WebRequestState::Queued: return "Queued";
    case WebRequestState::Processing: return "Processing";
    case WebRequestState::Finished: return "Finished";
    case WebRequestState::Error: return "Error";
    case WebRequestState::Aborted: return "Aborted";
    case WebRequestState::ConnectionTimedOut: return "ConnectionTimedOut";
    case WebRequestState::TimedOut: return "TimedOut";
  }
  return "?";
}

bool IsFinalState(WebRequestState s) {
  // Depends on the numbering of the enum: Finished and all values above it are final. A new state
  // for a running request must be numbered below Finished.
  return static_cast<int32_t>(s) >= static_cast<int32_t>(WebRequestState::Finished);
}

// ---- WebResponse ----

std::vector<std::string> WebResponse::GetHeaderValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : headers_) {
    if (EqualsNoCase(k, name)) out.push_back(v);
  }
  return out;
}

// A missing header and one with an empty value both give an empty string; HasHeader tells them
// apart.
std::string WebResponse::GetFirstHeaderValue(std::string_view name) const {
  for (const auto& [k, v] : headers_) {
    if (EqualsNoCase(k, name)) return v;
  }
  return {};
}

bool WebResponse::HasHeader(std::string_view name) const {
  for (const auto& h : headers_) {
    if (EqualsNoCase(h.first, name)) return true;
  }
  return false;
}

// Compares the whole value, not the items of a list: "keep-alive, Upgrade" does not match
// "Upgrade". Headers that occur several times are tested one by one.
bool WebResponse::HasHeaderWithValue(std::string_view name, std::string_view value) const {
  for (const auto& [k, v] : headers_) {
    if (EqualsNoCase(k, name) && EqualsNoCase(v, value)) return true;
  }
  return false;
}

// ---- WebRequest ----

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, WebMethod method, FinishedCallback onFinished) {
  // The request must be owned by a shared_ptr from the start, because Send calls shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), method, std::move(onFinished)));
}

WebRequest::WebRequest(std::string url, WebMethod method, FinishedCallback onFinished)
    : url_(std::move(url)),
      method_(method),
      connectTimeout_(settings().connectTimeout),
      timeout_(settings().timeout),
      onFinished_(std::move(onFinished)) {}

WebRequest::~WebRequest() {
  if (impl_) Detach(*impl_);
}

// Replaces the value of the first header with this name, ignoring case and keeping the earlier
// spelling of the name; otherwise appends. Send builds curl's list from these entries, so later
// changes do not affect a transfer already set up.
void WebRequest::SetHeader(std::string name, std::string value) {
  for (auto& h : headers_) {
    if (EqualsNoCase(h.first, name)) {
      h.second = std::move(value);
      return;
    }
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::RemoveHeader(std::string_view name) {
  headers_.erase(
      std::remove_if(headers_.begin(), headers_.end(), [&](const auto& h) { return EqualsNoCase(h.first, name); }),
      headers_.end());
}

bool WebRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers_.begin(), headers_.end(), [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

std::string WebRequest::GetHeader(std::string_view name) const {
  for (const auto& h : headers_) {
    if (EqualsNoCase(h.first, name)) return h.second;
  }
  return {};
}

void WebRequest::SetRawData(std::string body) {
  rawData_ = std::move(body);
  hasRawData_ = true;
}

void WebRequest::AddField(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

// Works once per request: a second call returns false and changes nothing. False from a failed
// setup is different, because the request is already on the active list with done set, so the next
// Pump moves it to Error and calls onFinished.
bool WebRequest::Send() {
  if (state_ != WebRequestState::Initial) return false;
  auto& st = mgr();
  impl_ = std::make_unique<WebRequestImpl>();
  WebRequestImpl& im = *impl_;
  im.owner = this;
  im.keepAlive = shared_from_this();
  state_ = WebRequestState::Queued;
  // Listed before anything can fail, so that setup errors are reported by Deliver like those of a
  // transfer and never from inside Send.
  st.active.push_back(im.keepAlive);

  if (url_.empty()) {
    im.done = true;
    im.setupError = "empty URL";
    return false;
  }
  CURL* h = curl_easy_init();
  if (!h) {
    im.done = true;
    im.setupError = "could not create a transfer";
    return false;
  }
  im.easy = h;
  curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
  // Lets Pump get from a finished easy handle back to this object.
  curl_easy_setopt(h, CURLOPT_PRIVATE, &im);
  // Keeps curl from using signals for its timeouts, which do not mix with threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, im.errbuf);
  // Together with the next option this keeps both the first URL and redirect targets to HTTP and
  // HTTPS; curl fails the transfer for other schemes.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings().caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings().caFile.c_str());
  // Seconds become milliseconds, 20.0 giving 20000. With zero or less the option is not set, which
  // leaves curl's own connect limit in force; for the total time below, curl then has no limit.
  if (connectTimeout_ > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_ * 1000.0));
  if (timeout_ > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ * 1000.0));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &WebRequestImpl::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &im);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WebRequestImpl::OnWrite);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &im);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &WebRequestImpl::OnPrereq);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &im);

  bool hasBody = false;
  // Raw data takes precedence, and any form fields are then ignored.
  if (hasRawData_) {
    im.body = rawData_;
    hasBody = true;
  } else if (!fields_.empty()) {
    std::string form;
    for (const auto& [k, v] : fields_) {
      if (!form.empty()) form += '&';
      // Escaping keeps separators inside the data apart from those of the form: the fields a = "1
      // 2" and b = "x&y" become "a=1%202&b=x%26y". The returned strings belong to curl and must go
      // back through curl_free.
      char* ek = curl_easy_escape(h, k.data(), static_cast<int>(k.size()));
      char* ev = curl_easy_escape(h, v.data(), static_cast<int>(v.size()));
      form += ek ? ek : "";
      form += '=';
      form += ev ? ev : "";
      curl_free(ek);
      curl_free(ev);
    }
    im.body = std::move(form);
    hasBody = true;
    // Must come before the header list is built below, or the added header would not be sent.
    if (!HasHeader("Content-Type")) SetHeader("Content-Type", "application/x-www-form-urlencoded");
  }
  switch (method_) {
    case WebMethod::Get: curl_easy_setopt(h, CURLOPT_HTTPGET, 1L); break;
    case WebMethod::Head: curl_easy_setopt(h, CURLOPT_NOBODY, 1L); break;
    case WebMethod::Post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      // A POST without data still needs an explicit body of length 0, otherwise curl would ask its
      // read callback for one, which reads standard input by default.
      hasBody = true;
      break;
    case WebMethod::Put: curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case WebMethod::Delete: curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
  }
  if (hasBody) {
    // Given explicitly because the body may contain zero bytes, where curl would otherwise stop
    // counting. Curl does not copy the data, so it is sent from im.body rather than from a local
    // string.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(im.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, im.body.data());
  }

  curl_slist* list = nullptr;
  for (const auto& [k, v] : headers_) list = curl_slist_append(list, (k + ": " + v).c_str());
  if (disableCache_ && !HasHeader("Cache-Control")) list = curl_slist_append(list, "Cache-Control: no-cache");
  // A name with no value removes curl's own Expect header, which could otherwise hold back a
  // larger body while curl waits for a "100 Continue" reply.
  list = curl_slist_append(list, "Expect:");
  im.headerList = list;
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

  if (curl_multi_add_handle(st.multi, h) != CURLM_OK) {
    im.done = true;
    im.setupError = "could not queue the transfer";
    return false;
  }
  im.inMulti = true;
  return true;
}

// Stops the transfer at once but does not call onFinished. The request stays on the active list
// with done set, and a Deliver pass reports the end. A request that was not sent or has already
// ended is left as it is.
void WebRequest::Abort() {
  if (!impl_ || IsFinalState(state_)) return;
  Detach(*impl_);
  impl_->pending.clear();
  impl_->done = true;
  state_ = WebRequestState::Aborted;
}

// ---- WebRequestManager ----

// Hands the request's news to its callbacks. Returns false once the request has ended
// (delivered as finished, or dropped by a callback).
bool WebRequestImpl::Deliver(const std::shared_ptr<WebRequest>& req) {
  // Serves below as a mark of identity: a callback may end the request and replace or drop its
  // impl, so after each hook im may be used only if the request still holds this same object.
  WebRequestImpl* im = req->impl_.get();
  if (!im) return false;
  if (req->state_ == WebRequestState::Queued) req->state_ = WebRequestState::Processing;

  const bool aborted = req->state_ == WebRequestState::Aborted;
  if (!aborted && im->headersComplete && !im->headersDelivered) {
    im->headersDelivered = true;
    // Headers are copied as soon as they are complete, so onHeaders can run before the body has
    // arrived. The body of a request without streaming is moved in later, at the end.
    req->response_ = std::make_unique<WebResponse>();
    req->response_->status_ = im->building.status_;
    req->response_->statusMessage_ = im->building.statusMessage_;
    req->response_->headers_ = im->building.headers_;
    if (im->easy) {
      curl_off_t cl = -1;
      curl_easy_getinfo(im->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
      req->downloadLength_ = cl > 0 ? static_cast<int64_t>(cl) : 0;
    }
    if (req->onHeaders_) CallHook([&] { req->onHeaders_(*req, *req->response_); });
    // An abort in the hook ends this pass; as done is now set, the next one reports the end.
    if (req->impl_.get() != im || req->state_ == WebRequestState::Aborted) return req->impl_.get() == im;
  }

  if (!aborted && im->headersDelivered) {
    if (req->useStreaming_) {
      const size_t frag = static_cast<size_t>(req->fragmentSize_);
      if (req->onBody_) {
        // Waits for at least one fragment's worth of bytes so that small network reads do not each
        // cause a call. At the end of the transfer whatever is left goes out, even if it is less.
        if (im->pending.size() >= frag || (im->done && !im->pending.empty())) {
          // The bytes go over whole; the string that comes back lends its room to the next ones.
          std::string bytes = std::move(im->handing);
          bytes.swap(im->pending);
          im->pending.clear();
          CallHook([&] { req->onBody_(*req, bytes); });
          if (req->impl_.get() != im) return false;
          bytes.clear();
          im->handing = std::move(bytes);
        }
      } else if (im->pending.size() >= frag || (im->done && !im->pending.empty())) {
        // The fragments are handed out of a buffer of their own, so a callback that aborts the
        // request (which clears `pending`) leaves the one it reads intact; the two buffers swap
        // and keep their room, so no fragment is copied out and, once both have their room,
        // nothing is allocated.
        std::string batch = std::move(im->handing);
        batch.swap(im->pending);
        im->pending.clear();
        size_t offset = 0;
        bool stopped = false;
        // With fragments of 4096 and 10000 bytes held, two full fragments go out and 1808 bytes
        // remain. They return to pending while the transfer runs, or go out as a last short
        // fragment once it is done.
        while (batch.size() - offset >= frag || (im->done && offset < batch.size())) {
          const size_t n = std::min(frag, batch.size() - offset);
          const std::string_view fragment(batch.data() + offset, n);
          offset += n;
          if (req->onFragment_) CallHook([&] { req->onFragment_(*req, fragment); });
          if (req->impl_.get() != im) return false;
          if (req->state_ == WebRequestState::Aborted) {
            stopped = true;
            break;
          }
        }
        // What is left (less than a fragment) goes back in front of any bytes that came since.
        if (!stopped && offset < batch.size()) im->pending.insert(0, batch, offset, std::string::npos);
        batch.clear();
        im->handing = std::move(batch);
      }
    } else if (im->done) {
      // Only moved at the end, so until then the response shows an empty body. A transfer that
      // fails midway still leaves the bytes received so far here.
      req->response_->data_ = std::move(im->building.data_);
      im->building.data_.clear();
    }
    if (req->downloaded_ != im->reportedDownloaded && req->state_ != WebRequestState::Aborted) {
      im->reportedDownloaded = req->downloaded_;
      // A length of 0 stands for unknown or empty, where no fraction can be formed; onProgress
      // still runs with the raw counts. Example: 512 of 2048 bytes gives 0.25.
      if (req->downloadLength_ > 0) {
        req->SetProgress(
            static_cast<float>(static_cast<double>(req->downloaded_) / static_cast<double>(req->downloadLength_)));
      }
      if (req->onProgress_) CallHook([&] { req->onProgress_(*req, req->downloaded_, req->downloadLength_); });
      if (req->impl_.get() != im) return false;
    }
    if (im->paused && im->easy && im->pending.size() < im->pauseLimit()) {
      // Cleared before the call because curl may pass the held chunk to OnWrite from inside
      // curl_easy_pause, and OnWrite may set the flag again.
      im->paused = false;
      curl_easy_pause(im->easy, CURLPAUSE_CONT);
    }
  }

  if (!im->done) return true;

  // The end: work out the final state, release the transfer, call back.
  if (req->state_ != WebRequestState::Aborted) {
    // The order of the cases matters: a failed setup never gave a curl result, so result is still
    // CURLE_OK there, and an oversized body appears to curl as a mere write error.
    if (!im->setupError.empty()) {
      req->state_ = WebRequestState::Error;
      req->exception_ = im->setupError;
    } else if (req->bodyTooLarge_) {
      req->state_ = WebRequestState::Error;
      req->exception_ = "Reply body exceeds the limit of " + std::to_string(req->maxBodySize_) + " bytes";
    } else if (im->result == CURLE_OK) {
      req->state_ = WebRequestState::Finished;
      if (!req->response_) {  // a reply without headers (HTTP/0.9 style); treat as empty
        req->response_ = std::make_unique<WebResponse>();
        req->response_->status_ = im->building.status_;
      }
    } else if (im->result == CURLE_OPERATION_TIMEDOUT) {
      // Curl has one code for both limits, so the phase must be worked out. For HTTPS the time of
      // the finished TLS handshake is read, otherwise that of the TCP connection; zero means that
      // phase was not completed.
      curl_off_t t = 0;
      if (IsHttpsUrl(req->url_)) {
        curl_easy_getinfo(im->easy, CURLINFO_APPCONNECT_TIME_T, &t);
      } else {
        curl_easy_getinfo(im->easy, CURLINFO_CONNECT_TIME_T, &t);
      }
      const bool connected = im->connected || t > 0;
      const bool connectLimitFirst =
          req->connectTimeout_ > 0 && (req->timeout_ <= 0 || req->connectTimeout_ <= req->timeout_);
      // With limits of 20 s to connect and 60 s in total, a request that never connects becomes
      // ConnectionTimedOut. With 60 s and 20 s the total limit strikes first, so the same silence
      // becomes TimedOut.
      req->state_ = (!connected && connectLimitFirst) ? WebRequestState::ConnectionTimedOut : WebRequestState::TimedOut;
      req->exception_ =
          std::string(curl_easy_strerror(im->result)) + (im->errbuf[0] ? std::string(": ") + im->errbuf : "");
    } else {
      req->state_ = WebRequestState::Error;
      req->exception_ =
          std::string(curl_easy_strerror(im->result)) + (im->errbuf[0] ? std::string(": ") + im->errbuf : "");
    }
  }
  auto keep = req;  // the active list and the impl let go below
  // Must follow the getinfo calls above, which need the easy handle, and precedes the callback, so
  // that no transfer is attached any more when onFinished runs.
  Detach(*im);
  auto& act = mgr().active;
  act.erase(std::remove(act.begin(), act.end(), req), act.end());
  im->keepAlive.reset();
  auto cb = req->onFinished_;
  // The destructor calls Complete after the callback, also when an exception leaves this scope. It
  // is declared after keep and so destroyed before it, which means the request is still alive at
  // that point.
  struct CompleteOnExit {
    WebRequest* r;
    ~CompleteOnExit() { r->Complete(); }
  } complete{req.get()};
  // A script error in a result callback is logged like any hook's; the frame goes on.
  if (cb) CallHook([&] { cb(*req); });
  return false;
}

// First lets curl move data, then marks the finished transfers, and only then runs callbacks.
// Hooks therefore run outside curl_multi_perform, where they may send or abort requests.
void WebRequestManager::Pump() {
  auto& st = mgr();
  if (st.active.empty()) return;
  int running = 0;
  curl_multi_perform(st.multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(st.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequestImpl* im = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&im));
    if (im) {
      // Only marked here; Deliver removes the handle later, since removing it would invalidate
      // msg. The result must be copied for the same reason.
      im->done = true;
      im->result = msg->data.result;
    }
  }
  // A callback may start or end requests: work on a snapshot.
  auto snapshot = st.active;
  for (const auto& req : snapshot) {
    // An earlier callback in this round may have taken the request off the list, for instance
    // through Reset. Requests sent by a callback are not in the snapshot and get their turn at the
    // next Pump.
    if (std::find(st.active.begin(), st.active.end(), req) == st.active.end()) continue;
    WebRequestImpl::Deliver(req);
  }
}

// Sleeps for at most maxMs milliseconds and delivers nothing itself; callers need Pump for that.
// Zero or a negative time returns at once.
void WebRequestManager::Wait(int32_t maxMs) {
  auto& st = mgr();
  if (maxMs <= 0) return;
  if (st.active.empty()) {
    // Nothing on the network: wait only for work on other threads that will post news.
    if (Wakeup::workPending()) Wakeup::WaitForPost(maxMs);
    return;
  }
  for (const auto& r : st.active) {
    // Neither case produces socket activity: a finished or failed request has no more traffic, and
    // a paused one is resumed only by Deliver. Sleeping here would delay them by up to the full
    // time.
    if (r->impl_ && (r->impl_->done || r->impl_->paused)) return;  // news waiting for the pump
  }
  int numfds = 0;
  const int wake = Wakeup::fd();
  if (wake < 0) {
    curl_multi_poll(st.multi, nullptr, 0, maxMs, &numfds);
    return;
  }
  // Adds the wakeup descriptor to curl's own sockets, so that a post from another thread ends the
  // sleep as network data does.
  curl_waitfd extra{wake, CURL_WAIT_POLLIN, 0};
  curl_multi_poll(st.multi, &extra, 1, maxMs, &numfds);
  // The descriptor stays readable until drained, so skipping this would make the following waits
  // return immediately.
  if (extra.revents & CURL_WAIT_POLLIN) Wakeup::Drain();
}

size_t WebRequestManager::ActiveCount() { return mgr().active.size(); }

// The requests remain counted by ActiveCount until a Pump has reported their ends.
void WebRequestManager::AbortAll() {
  auto snapshot = mgr().active;
  for (const auto& r : snapshot) r->Abort();
}

double WebRequestManager::defaultConnectTimeout() { return settings().connectTimeout; }
void WebRequestManager::SetDefaultConnectTimeout(double seconds) { settings().connectTimeout = seconds; }
double WebRequestManager::defaultTimeout() { return settings().timeout; }
void WebRequestManager::SetDefaultTimeout(double seconds) { settings().timeout = seconds; }
void WebRequestManager::SetCaFile(std::string path) { settings().caFile = std::move(path); }
const std::string& WebRequestManager::caFile() { return settings().caFile; }

// Drops all active requests without calling their callbacks or changing their states, then
// restores the default settings. The local snapshot keeps the requests alive while their links are
// cut.
void WebRequestManager::Reset() {
  auto& st = mgr();
  auto snapshot = std::move(st.active);
  st.active.clear();
  for (const auto& r : snapshot) {
    if (r->impl_) {
      // Each easy handle must be out of the multi handle before that one is cleaned up below.
      Detach(*r->impl_);
      r->impl_->keepAlive.reset();
    }
  }
  // A new multi handle also closes the connections kept alive for reuse.
  curl_multi_cleanup(st.multi);
  st.multi = curl_multi_init();
  settings() = Settings();
}

}  // namespace engine
