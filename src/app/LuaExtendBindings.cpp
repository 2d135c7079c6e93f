// The scripts' view of LuaExtend: every member under its own name. "values..." parameters take
// any number of arguments; Remove and GetTime each cover two members (by argument type and
// count).
#include <optional>
#include <string>

#include "app/LuaExtend.h"
#include "core/DelegateLua.h"
#include "platform/lua/Binder.h"

// Publishes LuaExtend's static members to scripts through one chained call on the binder.
// Read-only configuration goes in with sprop, so a script reads it like a field, while everything
// else goes in with fn as a callable. Almost all entries are plain member pointers whose argument
// conversion is left to the binder, and ParseStrToJson alone is wrapped to turn an empty result
// into a missing value. Names here are strings that scripts depend on, so renaming a C++ member
// does not rename it for them, and a new member stays invisible to scripts until it gets its own
// entry.
void RegisterLuaExtendBindings(lua::Binder& b) {
  using L = LuaExtend;
  // A member pointer carries no default arguments, so the extra values after some entries repeat
  // those declared in LuaExtend: an empty EveryHandler, or an interval of 1. Change both places
  // together. The static_casts pick one overload where a bare member pointer would be ambiguous:
  // Remove is registered for a timer id and for an event name, GetTime for a time value and for no
  // argument. Of the two Dispatch overloads only the one taking loose values is registered; the
  // one taking a ready EventDataPtr is for C++ callers.
  b.cls<LuaExtend>("LuaExtend")
      .ctor<>()
      // configuration values
      .sprop("DevelopTag", &L::DevelopTag)
      .sprop("IsDevelop", &L::IsDevelop)
      .sprop("LoginUrl", &L::LoginUrl)
      .sprop("ServerRoot", &L::ServerRoot)
      .sprop("SigninUrl", &L::SigninUrl)
      .sprop("UpLogUrl", &L::UpLogUrl)
      .sprop("NoticeUrl", &L::NoticeUrl)
      .sprop("VerifyUrl", &L::VerifyUrl)
      .sprop("ChannelCommonUrl", &L::ChannelCommonUrl)
      .sprop("Version", &L::Version)
      .sprop("resVersion", &L::resVersion)
      .sprop("BuildFrom", &L::BuildFrom)
      .sprop("ServerUrl", &L::ServerUrl)
      .sprop("LocalServerLst", &L::LocalServerLst)
      .sprop("Language", &L::Language)
      .sprop("ConfigPath", &L::ConfigPath)
      // logging and text output
      .fn("Log", &L::Log)
      .fn("LogWarnning", &L::LogWarnning)
      .fn("LogError", &L::LogError)
      .fn("Obj2String", &L::Obj2String)
      .fn("WirteFile", &L::WirteFile)
      // timers
      .fn("SetDeadLine", &L::SetDeadLine, L::EveryHandler())
      .fn("SetCountDown", &L::SetCountDown, L::EveryHandler())
      .fn("SetCountDownbyStep", &L::SetCountDownbyStep, L::EveryHandler())
      .fn("SetEveryMillSecond", &L::SetEveryMillSecond, int32_t{1})
      .fn("SetEverySecond", &L::SetEverySecond, int32_t{1})
      .fn("SetEveryMinute", &L::SetEveryMinute, int32_t{1})
      .fn("SetFixTimer", &L::SetFixTimer)
      .fn("Remove", static_cast<void (*)(int32_t)>(&L::Remove))
      .fn("Remove", static_cast<void (*)(const std::string&)>(&L::Remove))
      .fn("RemoveFixTimer", &L::RemoveFixTimer)
      .fn("GetNowTime", &L::GetNowTime)
      .fn("GetTime", static_cast<double (*)(double)>(&L::GetTime))
      .fn("GetTime", static_cast<int64_t (*)()>(&L::GetTime))
      .fn("GetServerTime", &L::GetServerTime)
      .fn("SetInitServerTime", &L::SetInitServerTime)
      // scenes and screen
      .fn("LoadSceneByName", &L::LoadSceneByName)
      .fn("LoadSceneAni", &L::LoadSceneAni)
      .fn("SetQuality", &L::SetQuality)
      // user configuration
      .fn("GetUserConfigByKey", &L::GetUserConfigByKey)
      .fn("SetUserConfig", &L::SetUserConfig)
      .fn("SaveUserConfig", &L::SaveUserConfig)
      .fn("RefreshAll", &L::RefreshAll)
      .fn("Refresh", &L::Refresh)
      .fn("SaveUserSocialityConfig", &L::SaveUserSocialityConfig)
      .fn("SetUserSocialityConfig", &L::SetUserSocialityConfig)
      .fn("GetUserSocialityConfig", &L::GetUserSocialityConfig)
      // app events
      .fn("AddListener", &L::AddListener)
      .fn("RemoveListener", &L::RemoveListener)
      .fn("RemoveAllListener", &L::RemoveAllListener)
      .fn("Dispatch", static_cast<void (*)(const std::string&, const lua::Rest&)>(&L::Dispatch))
      // localisation, formats, files and JSON
      .fn("TextLocalize", &L::TextLocalize)
      .fn("GetFormat", &L::GetFormat)
      .fn("LoadAppCfgFile", &L::LoadAppCfgFile)
      .fn("LoadFile", &L::LoadFile)
      .fn("LoadShareFile", &L::LoadShareFile)
      .fn("ParseStrToJson",
          [](const std::string& s) -> std::optional<KivJson::JsonData> {
            // The parse result is held in a local because it is needed twice, once for the test
            // and once as the returned value. The lambda spells out its return type since its two
            // returns, nullopt and a JsonData, would otherwise deduce different types and not
            // compile.
            KivJson::JsonData d = L::ParseStrToJson(s);
            // A JsonData that tests false becomes an empty optional, so the binding can tell "no
            // document" from a parsed one. Without this step the script would receive an object
            // wrapping nothing.
            if (!d) return std::nullopt;
            return d;
          })
      // keys and touches
      .fn("AddKeyUpListener", &L::AddKeyUpListener)
      .fn("RemoveKeyUpListener", &L::RemoveKeyUpListener)
      .fn("AddKeyHoldListener", &L::AddKeyHoldListener)
      .fn("RemoveKeyHoldListener", &L::RemoveKeyHoldListener)
      .fn("AddKeyDownListener", &L::AddKeyDownListener)
      .fn("RemoveKeyDownListener", &L::RemoveKeyDownListener)
      .fn("AddClickListener", &L::AddClickListener)
      .fn("RemoveClickListener", &L::RemoveClickListener)
      .fn("AddTouchBeginListener", &L::AddTouchBeginListener)
      .fn("RemoveTouchBeginListener", &L::RemoveTouchBeginListener)
      .fn("AddTouchMoveHandle", &L::AddTouchMoveHandle)
      .fn("RemoveTouchMoveListener", &L::RemoveTouchMoveListener)
      .fn("AddTouchEndListener", &L::AddTouchEndListener)
      .fn("RemoveTouchEndListener", &L::RemoveTouchEndListener)
      .fn("IsClickUI", &L::IsClickUI)
      .fn("ActiveInput", &L::ActiveInput)
      // numbers and ids
      .fn("ByteToLeft", &L::ByteToLeft)
      .fn("ByteToRight", &L::ByteToRight)
      .fn("ByteOrByte", &L::ByteOrByte)
      .fn("GetUniqueID", &L::GetUniqueID)
      .fn("GetString", &L::GetString)
      // positions and UI geometry
      .fn("GetRandomPos", &L::GetRandomPos)
      .fn("GetRandomPosByAngle", &L::GetRandomPosByAngle)
      .fn("GetPatrolPoint", &L::GetPatrolPoint)
      .fn("Vector3Equal", &L::Vector3Equal)
      .fn("GetSamplePoint2", &L::GetSamplePoint2)
      .fn("getSceneSize", &L::getSceneSize)
      .fn("getUICamera", &L::getUICamera)
      .fn("getUIHit", &L::getUIHit)
      // text operations
      .fn("ValidateStr", &L::ValidateStr)
      .fn("GetStrLen", &L::GetStrLen)
      .fn("CheckStrIsLegal", &L::CheckStrIsLegal)
      .fn("StrReplace", &L::StrReplace)
      .fn("ReplaceHtmlTag", &L::ReplaceHtmlTag)
      .fn("PropStrReplace", &L::PropStrReplace)
      .fn("StrContain", &L::StrContain)
      .fn("StrFullReplace", &L::StrFullReplace)
      // app
      .fn("QuitGame", &L::QuitGame)
      .fn("SkipUrl", &L::SkipUrl);
}
