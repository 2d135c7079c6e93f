/*
 * Turns a status code into a text for the user through one lookup table; the download variant adds
 * 20000 first and then uses the same lookup.
 */
#include "launcher/MurUpdateCode.h"

namespace KivLauncher::Version::Utils {

const std::map<int32_t, std::string>& MurUpdateCode::codeError() {
  static const std::map<int32_t, std::string> texts = {
      {Error, "当前网络不稳定哦>_<"},
      {Aborted, "当前网络不稳定啊>_<"},
      {ConnectionTimedOut, "当前网络很不稳定吖>_<"},
      {TimedOut, "当前网络超级不稳定>_<"},
      {eUnreachable, "当前网络不稳定哦 ?_?"},
      {eError, "当前网络不稳定哦 ?_?!"},
      {eAborted, "当前网络不稳定哦 ?_?!!"},
      {eConnectionTimedOut, "当前网络很不稳定吖 ?_?"},
      {eTimedOut, "当前网络超级不稳定 ?_?"},
      {eDontSupportResume, "资源服务器不支持断点续传 ?_?"},
      {eFileLengthError, "网络不稳定，没有下载到完整文件 ?_?"},
      {eCRCError, "网络不稳定,下载的文件不对 ?_?"},
      {eUncompressError, "解压资源文件失败 ?_?"},
  };
  return texts;
}

std::string MurUpdateCode::GetHttpError(int32_t code) {
  const auto& m = codeError();
  const auto it = m.find(code);
  // Download result 13 becomes 20013 and gets its text; 3 becomes 20003, has no entry and comes
  // back as "20003".
  return it != m.end() ? it->second : std::to_string(code);
}

}  // namespace KivLauncher::Version::Utils
