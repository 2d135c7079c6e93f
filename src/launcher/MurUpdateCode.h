#pragma once
// Status codes of the version check and their user-facing texts: request codes are 10000 plus
// the request state, download codes 20000 plus the downloader's result code.
#include <cstdint>
#include <map>
#include <string>

namespace KivLauncher::Version::Utils {

class MurUpdateCode {
 public:
  static constexpr int32_t Initial = 10000;
  static constexpr int32_t Queued = 10001;
  static constexpr int32_t Processing = 10002;
  static constexpr int32_t Finished = 10003;
  static constexpr int32_t Error = 10004;
  static constexpr int32_t Aborted = 10005;
  static constexpr int32_t ConnectionTimedOut = 10006;
  static constexpr int32_t TimedOut = 10007;
  static constexpr int32_t LoadInitial = 20000;
  static constexpr int32_t eUnreachable = 20006;
  static constexpr int32_t eError = 20007;
  static constexpr int32_t eAborted = 20008;
  static constexpr int32_t eConnectionTimedOut = 20009;
  static constexpr int32_t eTimedOut = 20010;
  static constexpr int32_t eDontSupportResume = 20011;
  static constexpr int32_t eFileLengthError = 20012;
  static constexpr int32_t eCRCError = 20013;
  static constexpr int32_t eUncompressError = 20014;

  static const std::map<int32_t, std::string>& codeError();
  // The text of `code`, or its decimal text when it has none.
  static std::string GetHttpError(int32_t code);
  // GetHttpError(code + 20000).
  static std::string GetDownloadError(int32_t code) { return GetHttpError(code + LoadInitial); }
};

}  // namespace KivLauncher::Version::Utils
