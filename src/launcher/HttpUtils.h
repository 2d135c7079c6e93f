#pragma once
// The game's request functions, reached by the scripts: GET, POST without a body, POST of a
// raw text, and POST of a JSON object's members as form fields. No time-outs of their own
// (the client's defaults apply) and no "null" rule; otherwise as KivCommon::HTTP::WebTools.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/WebTools.h"

namespace KivNet {

using HttpResult = std::function<void(bool success, int32_t code, const std::string& text)>;

class HttpUtils {
 public:
  static void HttpReq(const std::string& url, HttpResult resultCall);
  static void HttpPosReq(const std::string& url, HttpResult resultCall);
  static void HttpPosReq(const std::string& url, const std::string& paramJson, HttpResult resultCall);
  // One form field per member of the JSON object paramJson, in the object's order, valued with
  // the member's text form ("" for a nested object or array). A text that is not a JSON object
  // sends no fields.
  static void HttpPosReqToPHP(const std::string& url, const std::string& paramJson, HttpResult resultCall);
  static std::string Unicode2String(std::string_view source) { return KivDownload::Unicode2String(source); }
};

}  // namespace KivNet
