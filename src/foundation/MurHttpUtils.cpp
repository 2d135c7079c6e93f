/*
 * Makes one blocking HTTP exchange per call with libcurl and turns the raw reply into UTF-8 text.
 * Get and Post both lead to Perform, which sets up a fresh handle, runs it, frees it and sorts the
 * outcome into a Result. HttpPosReq and the two HttpReq forms reduce that Result to the body or an
 * empty string, so a caller that must tell a failure from an empty reply needs Get or Post.
 */
#include "foundation/MurHttpUtils.h"

#include <curl/curl.h>

#include <cstdio>

#include "foundation/Utf8Codec.h"
#include "platform/engine/CurlGlobal.h"

namespace KivUtils {
namespace {

// libcurl may deliver one reply in many pieces, so each is appended; returning a count other than
// the one given would abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform
// reports as stopped. A default-made token never asks for that.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::stop_token*>(user);
  return stop->stop_requested() ? 1 : 0;
}

// The body is filled only on success. After a failure `error` holds the reason, and `status` keeps
// the reply's code, or 0 if none arrived.
MurHttpUtils::Result Perform(const std::string& url, bool post, std::string_view body, const std::string* cookies,
                             std::stop_token stop) {
  MurHttpUtils::Result result;
  engine::EnsureCurlGlobalInit();
  CURL* h = curl_easy_init();
  if (h == nullptr) {
    result.error = "cannot create a request";
    return result;
  }
  std::string raw;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  // A header name with nothing after the colon tells libcurl to leave that header out.
  headers = curl_slist_append(headers, "Expect:");
  if (post) headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A 302 therefore comes back as it is and, being below 400, counts as ok with its own body.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, MurHttpUtils::kTimeoutMs);
  // Keeps libcurl from using signals for time-outs, which matters when requests run on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, MurHttpUtils::DefaultUserAgent);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   static_cast<long>(MurHttpUtils::IsSecure(url) ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &raw);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // Progress calls are off by default; without this the stop token would not be looked at.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop);
  if (cookies != nullptr && !cookies->empty()) curl_easy_setopt(h, CURLOPT_COOKIE, cookies->c_str());
  if (post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so the bytes must live until curl_easy_perform returns. The
    // size is passed separately because a string_view need not end in a zero byte.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  CURLcode rc = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  // The handle still refers to the header list, so it goes first and the list after it.
  curl_easy_cleanup(h);
  curl_slist_free_all(headers);

  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    result.stopped = true;
    result.error = "stopped";
  } else if (rc != CURLE_OK) {
    result.error = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  } else if (result.status >= 400) {
    result.error = "status " + std::to_string(result.status);
  } else {
    result.ok = true;
    result.body = MurHttpUtils::DecodeReply(raw);
  }
  return result;
}

}  // namespace

bool MurHttpUtils::IsSecure(std::string_view url) {
  constexpr std::string_view kHttps = "https";
  if (url.size() < kHttps.size()) return false;
  for (size_t i = 0; i < kHttps.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kHttps[i]) return false;
  }
  return true;
}

// The mark itself is cut off before conversion: FF FE 41 00 passes 41 00 on as little-endian
// UTF-16 and gives "A".
std::string MurHttpUtils::DecodeReply(std::string_view bytes) {
  if (Utf8Codec::HasBom(bytes)) return std::string(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return Utf8Codec::FromUtf16(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return Utf8Codec::FromUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

MurHttpUtils::Result MurHttpUtils::Post(const std::string& url, std::string_view body, const std::string* cookies,
                                        std::stop_token stop) {
  return Perform(url, true, body, cookies, std::move(stop));
}

MurHttpUtils::Result MurHttpUtils::Get(const std::string& url, const std::string* cookies, std::stop_token stop) {
  return Perform(url, false, {}, cookies, std::move(stop));
}

std::string MurHttpUtils::HttpPosReq(const std::string& url, const std::string& args, std::string_view requestEncoding,
                                     const std::string* cookies) {
  // Any other encoding name, even a mixed-case "Utf-8", returns "" without sending anything.
  if (!requestEncoding.empty() && requestEncoding != "utf-8" && requestEncoding != "UTF-8" &&
      requestEncoding != "utf8" && requestEncoding != "UTF8") {
    return "";
  }
  Result r = Post(url, args, cookies);
  return r.ok ? r.body : std::string();
}

std::string MurHttpUtils::HttpReq(const std::string& url, const std::string* cookies) {
  Result r = Get(url, cookies);
  if (r.ok) return r.body;
  std::printf("Exception: HttpReq %s , %s\n", url.c_str(), r.error.c_str());
  std::fflush(stdout);
  return "";
}

std::string MurHttpUtils::HttpReq(const std::string& url, const std::map<std::string, std::string>& parameters,
                                  const std::string* cookies) {
  std::string query = GetParam(parameters);
  Result r = Get(query.empty() ? url : url + "?" + query, cookies);
  return r.ok ? r.body : std::string();
}

std::string MurHttpUtils::GetParam(const std::map<std::string, std::string>& parameters) {
  std::string out;
  for (const auto& [k, v] : parameters) {
    // Each pair adds at least "=", so an empty `out` can only mean the first pair, even when a key
    // and its value are empty.
    if (!out.empty()) out += '&';
    out += k;
    out += '=';
    out += v;
  }
  return out;
}

}  // namespace KivUtils
