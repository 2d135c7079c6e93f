#pragma once
// MurHttpUtils: plain blocking HTTP requests with a one-second time-out, made on the calling
// thread with libcurl's easy interface. The log uploader posts with HttpPosReq from its own
// background thread, which is why this does not go through the engine's main-thread client.
//
// Every request: no automatic redirects, a fixed User-Agent, a 1000 ms time-out for the whole
// exchange, no "Expect: 100-continue". An address that begins with "https" (in any case) is
// sent with HTTP/1.0, and its server certificate must pass the standard validation.
#include <map>
#include <stop_token>
#include <string>
#include <string_view>

namespace KivUtils {

class MurHttpUtils {
 public:
  static constexpr const char* DefaultUserAgent =
      "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322; .NET CLR 2.0.50727)";
  static constexpr long kTimeoutMs = 1000;

  struct Result {
    bool ok = false;       // a reply with a status below 400 arrived whole
    bool stopped = false;  // the stop token ended the request
    long status = 0;
    std::string body;   // the reply as UTF-8 text
    std::string error;  // what went wrong, when not ok
  };

  // POST with the content type "application/x-www-form-urlencoded". A non-empty `args` is the
  // body (its UTF-8 bytes; only UTF-8 is supported as `requestEncoding`); an empty one sends
  // no body. `cookies`, when given, is sent as the Cookie header ("a=1; b=2"). Returns the
  // reply text, or "" after any failure (no connection, time-out, a status of 400 or more).
  static std::string HttpPosReq(const std::string& url, const std::string& args,
                                std::string_view requestEncoding = "utf-8", const std::string* cookies = nullptr);
  // GET; on a failure writes "Exception: <where> , <message>" to the standard output and
  // returns "".
  static std::string HttpReq(const std::string& url, const std::string* cookies = nullptr);
  // GET with the query GetParam(parameters) appended as "url?query" when it is not empty;
  // "" after any failure, silently.
  static std::string HttpReq(const std::string& url, const std::map<std::string, std::string>& parameters,
                             const std::string* cookies = nullptr);
  // "k1=v1&k2=v2" in key order, unescaped; "" for an empty map.
  static std::string GetParam(const std::map<std::string, std::string>& parameters);

  // The POST of HttpPosReq with the full outcome; `stop` ends it early (within a fraction of a
  // second) when requested.
  static Result Post(const std::string& url, std::string_view body, const std::string* cookies = nullptr,
                     std::stop_token stop = {});
  static Result Get(const std::string& url, const std::string* cookies = nullptr, std::stop_token stop = {});

  // True for an address whose scheme is https, compared without regard to case.
  static bool IsSecure(std::string_view url);
  // A reply body as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16 one (either order)
  // converts the rest; without a mark the bytes are taken as UTF-8.
  static std::string DecodeReply(std::string_view bytes);
};

}  // namespace KivUtils
