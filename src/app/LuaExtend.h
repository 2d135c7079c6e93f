#pragma once
// LuaExtend: the scripts' general door into the system. Static members only: app configuration
// values, logging, timers, the server clock, scenes and screen, user configuration, app events,
// files and JSON, key and touch listeners, and small number, position and text operations.
// Almost every member forwards to one service; the text and position operations are its own.
//
// Script values arrive through the binding: "values..." parameters take any number of trailing
// arguments (lua::Rest). Events dispatched here are queued: the event component delivers them in
// its next pass, never during Dispatch.
// GetTime(t) takes a Lua time value: seconds since 1970-01-01 00:00 UTC, as os.time gives.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/KivEvent.h"
#include "core/TimerMgr.h"
#include "foundation/KivJson.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/lua/Call.h"
#include "world/InputMgr.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

class LuaExtend {
 public:
  using CompleteHandler = KivTimer::CompleteHandler;
  using EveryHandler = KivTimer::EveryHandler;
  using FixFrameHandle = KivTimer::FixFrameHandle;

  // ---- configuration values ----
  static std::string DevelopTag();
  static bool IsDevelop();
  static std::string LoginUrl();
  static std::string ServerRoot();
  static std::string SigninUrl();
  static std::string UpLogUrl();
  static std::string NoticeUrl();
  static std::string VerifyUrl();
  static std::string ChannelCommonUrl();
  static std::string Version();
  static std::string resVersion();
  static std::string BuildFrom();
  static std::string ServerUrl();
  static std::string LocalServerLst();
  static std::string Language();
  static std::string ConfigPath();

  // ---- logging and text output ----
  static void Log(const lua::Rest& values);
  static void LogWarnning(const lua::Rest& values);
  static void LogError(const lua::Rest& values);
  // Each value's text in order ("null" for nil, True/False, whole numbers without a fraction)
  // joined by "  ,  ".
  static std::string Obj2String(const lua::Rest& values);
  static void WirteFile(const std::string& absPath, const std::string& context);

  // ---- timers (-1 and nothing registered when the required handler is missing) ----
  static int32_t SetDeadLine(double deadLine, const CompleteHandler& cHandle, const EveryHandler& eHandle = nullptr);
  static int32_t SetCountDown(double sec, const CompleteHandler& cHandle, const EveryHandler& eHandle = nullptr);
  static int32_t SetCountDownbyStep(double sec, double step, const CompleteHandler& cHandle,
                                    const EveryHandler& eHandle = nullptr);
  static int32_t SetEveryMillSecond(const EveryHandler& eHandle, int32_t t = 1);
  static int32_t SetEverySecond(const EveryHandler& eHandle, int32_t t = 1);
  static int32_t SetEveryMinute(const EveryHandler& eHandle, int32_t t = 1);
  static int32_t SetFixTimer(const FixFrameHandle& handle);
  static void Remove(int32_t id);
  static void RemoveFixTimer(const FixFrameHandle& handle);
  static double GetNowTime();
  // The timer clock reading, in milliseconds, of a Lua time value (seconds since the epoch),
  // taken in the device's time zone.
  static double GetTime(double t);
  static double GetServerTime() { return 0.0; }

  // ---- server clock ----
  static void SetInitServerTime(int64_t time);
  static int64_t GetTime();

  // ---- scenes and screen ----
  static void LoadSceneByName(const std::string& name);
  static void LoadSceneAni(std::function<void()> onComplete);
  static void SetQuality(int32_t q);

  // ---- user configuration ----
  static std::string GetUserConfigByKey(const std::string& key);
  static void SetUserConfig(const std::string& key, const std::string& value);
  static void SaveUserConfig();
  static void RefreshAll();
  static void Refresh(const std::string& mid);
  static void SaveUserSocialityConfig(const std::string& mid);
  static void SetUserSocialityConfig(const std::string& mid, const std::string& key, const std::string& value);
  static std::string GetUserSocialityConfig(const std::string& mid, const std::string& key);

  // ---- app events ----
  static void AddListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler);
  static void RemoveListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler);
  static void RemoveAllListener(const std::string& eventName);
  static void Remove(const std::string& eventName) { RemoveAllListener(eventName); }
  // Queues the event with the values as its argument array for the event component's next pass.
  static void Dispatch(const std::string& eventName, const lua::Rest& values);
  static void Dispatch(const std::string& eventName, KivEvent::EventDataPtr args);

  // ---- localisation, formats, files and JSON ----
  static void TextLocalize(const std::string& key, engine::Transform* transform);
  static std::string GetFormat(const std::string& key, const lua::Rest& values);
  static std::string LoadAppCfgFile(const std::string& absfile);
  static std::string LoadFile(const std::string& file);
  // A JPEG copy of the built-in image "share/<absfile>" under the resource folder; "" when the
  // image is missing or the name holds a path separator or "..".
  static std::string LoadShareFile(const std::string& absfile);
  static KivJson::JsonData ParseStrToJson(const std::string& str);

  // ---- keys and touches ----
  static void AddKeyUpListener(const KivInput::OnKeyHandle& h) { InputMgr::AddKeyUpListener(h); }
  static void RemoveKeyUpListener(const KivInput::OnKeyHandle& h) { InputMgr::RemoveKeyUpListener(h); }
  static void AddKeyHoldListener(const KivInput::OnKeyHoldHandle& h) { InputMgr::AddKeyHoldListener(h); }
  static void RemoveKeyHoldListener(const KivInput::OnKeyHoldHandle& h) { InputMgr::RemoveKeyHoldListener(h); }
  static void AddKeyDownListener(const KivInput::OnKeyHandle& h) { InputMgr::AddKeyDownListener(h); }
  static void RemoveKeyDownListener(const KivInput::OnKeyHandle& h) { InputMgr::RemoveKeyDownListener(h); }
  static void AddClickListener(const KivInput::OnTouchHandle& h) { InputMgr::AddClickListener(h); }
  static void RemoveClickListener(const KivInput::OnTouchHandle& h) { InputMgr::RemoveClickListener(h); }
  static void AddTouchBeginListener(const KivInput::OnTouchHandle& h) { InputMgr::AddTouchBeginListener(h); }
  static void RemoveTouchBeginListener(const KivInput::OnTouchHandle& h) { InputMgr::RemoveTouchBeginListener(h); }
  static void AddTouchMoveHandle(const KivInput::OnTouchHandle& h) { InputMgr::AddTouchMoveListener(h); }
  static void RemoveTouchMoveListener(const KivInput::OnTouchHandle& h) { InputMgr::RemoveTouchMoveListener(h); }
  static void AddTouchEndListener(const KivInput::OnTouchHandle& h) { InputMgr::AddTouchEndListener(h); }
  static void RemoveTouchEndListener(const KivInput::OnTouchHandle& h) { InputMgr::RemoveTouchEndListener(h); }
  static bool IsClickUI() { return InputMgr::IsClickUI(); }
  static void ActiveInput(bool isActive) { InputMgr::ActiveInput(isActive); }

  // ---- numbers and ids ----
  static int32_t ByteToLeft(int32_t num, int32_t moveStep);
  static int32_t ByteToRight(int32_t num, int32_t moveStep);
  static int32_t ByteOrByte(int32_t lnum, int32_t rnum) { return lnum | rnum; }
  static int32_t GetUniqueID();
  static std::string GetString(int64_t num) { return std::to_string(num); }

  // ---- positions and UI geometry ----
  static engine::Vector3 GetRandomPos(const engine::Vector3& pos, float length);
  static engine::Vector3 GetRandomPosByAngle(const engine::Vector3& pos, const engine::Vector3& forward, float angle,
                                             float length);
  static engine::Vector3 GetPatrolPoint(const engine::Vector3& pos, float minRange, float maxRange);
  static bool Vector3Equal(const engine::Vector3& a, const engine::Vector3& b);
  static engine::Vector3 GetSamplePoint2(const engine::Vector3& orgPosition, const engine::Vector3& dir, float len);
  // Throws when there is no UI camera or no canvas scaler on its parent.
  static engine::Vector2 getSceneSize();
  static engine::Component* getUICamera();
  static std::string getUIHit(const engine::Vector2& va, const engine::Vector2& vb);
  // The normalised direction of three uniform numbers in [0, 1]; a draw of three zeros (or one
  // that is not finite) gives the middle of that octant, (1, 1, 1) normalised.
  static engine::Vector3 PositiveDirection(float x, float y, float z);

  // ---- text operations ----
  // `addedChar` is one character (the first of the text; none when empty).
  static bool ValidateStr(const std::string& text, const std::string& addedChar, int32_t limitCount);
  static int32_t GetStrLen(const std::string& str);
  static bool CheckStrIsLegal(const std::string& str);
  // Throws std::invalid_argument for an empty key.
  static std::string StrReplace(const std::string& str, const std::string& key, const std::string& newKey);
  static std::string ReplaceHtmlTag(const std::string& html);
  static std::string PropStrReplace(const std::string& str, const std::string& key, const std::string& newKey,
                                    const std::string& propStrReplace);
  static bool StrContain(const std::string& str, const std::string& key);
  static std::string StrFullReplace(const std::string& str, const std::string& newKey, int32_t limint);

  // ---- app ----
  static void QuitGame();
  static void SkipUrl(const std::string& url);
};

namespace lua {
class Binder;
}
// Registers LuaExtend with every member.
void RegisterLuaExtendBindings(lua::Binder& b);
