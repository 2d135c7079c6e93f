#include "launcher/WebTools.h"

#include <cmath>
#include <cstdio>

#include "foundation/KivJson.h"
#include "foundation/Utf8Codec.h"
#include "launcher/HttpUtils.h"
#include "platform/engine/Debug.h"

namespace KivDownload {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unit of "\uXXXX" at s[i] (s[i] is the backslash), or -1.
int32_t EscapeAt(std::string_view s, size_t i) {
  // The length test comes first, so an index at or past the end is allowed; Unicode2String relies
  // on that when it looks for a second escape.
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  // Each digit shifts the value by 16: for "00e9" it runs 0, 0, 14, 233.
  int32_t v = 0;
  for (size_t k = 2; k < 6; ++k) {
    const int h = HexValue(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string TimeSpanText(double seconds) {
  if (seconds < 0) seconds = 0;
  const auto whole = static_cast<int64_t>(std::floor(seconds));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                static_cast<long long>((whole / 60) % 60), static_cast<long long>(whole % 60));
  std::string s = buf;
  // The fraction is counted in units of 100 nanoseconds and printed only when it is not zero:
  // 90.25 gives "00:01:30.2500000", while 90 gives "00:01:30".
  const auto ticks = static_cast<int64_t>(std::llround((seconds - static_cast<double>(whole)) * 1e7));
  if (ticks > 0) {
    std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(ticks));
    s += buf;
  }
  return s;
}

// A null body sends none, but an empty string is still set as raw data. A timeOut or maxReplyBytes
// of 0 or less leaves the request's own setting in place.
template <class Result>
void Send(engine::WebMethod method, const std::string& url, const std::string* body, Result resultCall, double timeOut,
          bool nullIsFailure, int64_t maxReplyBytes = 0) {
  auto req = engine::WebRequest::Create(url, method);
  if (body) req->SetRawData(*body);
  if (timeOut > 0) req->SetTimeout(timeOut);
  if (maxReplyBytes > 0) req->SetMaxBodySize(maxReplyBytes);
  req->SetOnFinished([resultCall, nullIsFailure](engine::WebRequest& r) {
    // This only adds the reason to the log; the callback still gets its answer from ReadReply
    // below.
    if (r.bodyTooLarge()) {
      engine::Debug::LogError("The reply of " + r.url() + " was refused: it runs past the limit of " +
                              std::to_string(r.maxBodySize()) + " bytes");
    }
    ReplyResult res = ReadReply(r, nullIsFailure);
    if (resultCall) resultCall(res.success, res.code, res.text);
  });
  req->Send();
}

}  // namespace

// Trims outer white space, then decodes in one pass. The result is meant to remain readable as
// JSON, so an escape whose plain character would break the text is left as it stands.
std::string Unicode2String(std::string_view source) {
  size_t b = 0, e = source.size();
  while (b < e && IsSpace(source[b])) ++b;
  while (e > b && IsSpace(source[e - 1])) --e;
  const std::string_view s = source.substr(b, e - b);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    const int32_t u = EscapeAt(s, i);
    // In a doubled backslash followed by u0041, copying both backslashes together leaves u0041 as
    // ordinary text. A lone backslash at the end is copied, and the index then passes the end and
    // stops the loop.
    if (u < 0) {
      // Another escape: copy it whole, so an escaped backslash cannot start an escape.
      out += s[i];
      if (i + 1 < s.size()) out += s[i + 1];
      i += 2;
      continue;
    }
    // Characters above U+FFFF arrive as two escapes, 12 characters in all. D83D and DE00 give
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high half without its low half falls through and
    // stays escaped.
    if (u >= 0xD800 && u <= 0xDBFF) {
      const int32_t low = EscapeAt(s, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        Utf8Codec::AppendUtf8(
            out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
        i += 12;
        continue;
      }
    }
    // A decoded quote would end a JSON string early, a backslash would start a new escape, raw
    // control characters are not allowed inside strings, and a lone surrogate has no valid UTF-8
    // form.
    const bool keep = u < 0x20 || u == '"' || u == '\\' || (u >= 0xD800 && u <= 0xDFFF);
    if (keep) {
      out.append(s.substr(i, 6));
    } else {
      Utf8Codec::AppendUtf8(out, static_cast<uint32_t>(u));
    }
    i += 6;
  }
  return out;
}

// The code is 100000 plus the request state, not the HTTP status. A finished request with an
// unsuccessful response therefore carries the same code as a good one, and only the success flag
// tells them apart.
ReplyResult ReadReply(const engine::WebRequest& request, bool nullIsFailure) {
  const int32_t code = 100000 + static_cast<int32_t>(request.state());
  if (request.state() != engine::WebRequestState::Finished) return {false, code, ""};
  const engine::WebResponse* resp = request.response();
  if (!resp || !resp->isSuccess()) return {false, code, ""};
  std::string text = Unicode2String(resp->data());
  // Compared after trimming, so "null" followed by a line end counts too. The text is still passed
  // on with the failure.
  const bool success = !(nullIsFailure && text == "null");
  return {success, code, std::move(text)};
}

}  // namespace KivDownload

namespace KivCommon::HTTP {

void WebTools::HttpReq(const std::string& url, HttpResult resultCall, double timeOut) {
  KivDownload::Send(engine::WebMethod::Get, url, nullptr, std::move(resultCall), timeOut, true, maxReplyBytes_);
}

void WebTools::HttpPosReq(const std::string& url, HttpResult resultCall, double timeOut) {
  KivDownload::Send(engine::WebMethod::Post, url, nullptr, std::move(resultCall), timeOut, true, maxReplyBytes_);
}

void WebTools::HttpPosReq(const std::string& url, const std::string& paramJson, HttpResult resultCall, double timeOut) {
  engine::Debug::Log("HttpPosReq req.Timeout=" + KivDownload::TimeSpanText(timeOut) + "  req.ConnectTimeout=" +
                     KivDownload::TimeSpanText(engine::WebRequestManager::defaultConnectTimeout()));
  KivDownload::Send(engine::WebMethod::Post, url, &paramJson, std::move(resultCall), timeOut, true, maxReplyBytes_);
}

// Stores 0 for no limit. Send receives the value when a request is made, so a change affects later
// requests only.
void WebTools::SetMaxReplyBytes(int64_t bytes) { maxReplyBytes_ = bytes > 0 ? bytes : 0; }

}  // namespace KivCommon::HTTP

namespace KivNet {

void HttpUtils::HttpReq(const std::string& url, HttpResult resultCall) {
  KivDownload::Send(engine::WebMethod::Get, url, nullptr, std::move(resultCall), 0, false);
}

void HttpUtils::HttpPosReq(const std::string& url, HttpResult resultCall) {
  KivDownload::Send(engine::WebMethod::Post, url, nullptr, std::move(resultCall), 0, false);
}

void HttpUtils::HttpPosReq(const std::string& url, const std::string& paramJson, HttpResult resultCall) {
  KivDownload::Send(engine::WebMethod::Post, url, &paramJson, std::move(resultCall), 0, false);
}

// Sends the top-level members of the JSON object as separate form fields instead of a raw body. If
// GetKeys yields nothing, the request goes out without fields.
void HttpUtils::HttpPosReqToPHP(const std::string& url, const std::string& paramJson, HttpResult resultCall) {
  auto req = engine::WebRequest::Create(url, engine::WebMethod::Post);
  KivJson::JsonData data = KivJson::Json::ToObject(paramJson);
  if (auto keys = data.GetKeys()) {
    for (const auto& k : *keys) {
      KivJson::JsonData v = data.Get(k);
      const auto kind = v.GetKind();
      // Nested objects, arrays and empty values have no plain field text, so they are sent as ""
      // and their field names still appear in the form.
      const bool container =
          kind == KivJson::Kind::Object || kind == KivJson::Kind::Array || kind == KivJson::Kind::Empty;
      req->AddField(k, container ? std::string() : v.ToString());
    }
  }
  req->SetOnFinished([resultCall](engine::WebRequest& r) {
    KivDownload::ReplyResult res = KivDownload::ReadReply(r, false);
    if (resultCall) resultCall(res.success, res.code, res.text);
  });
  req->Send();
}

}  // namespace KivNet
