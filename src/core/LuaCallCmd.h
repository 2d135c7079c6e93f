/*
 * Fixes the integer that tells the script function which report it is receiving, with the report's
 * own values after it. The numbers are a contract between both sides: renumbering one makes any
 * script that compares against the literal value miss the call, with no compile error.
 */
#pragma once
// The call ids the system sends to the scripts' registered function (the id goes first).
#include <cstdint>

class LuaCallCmd {
 public:
  static constexpr int32_t OnLoadSceneComplete = 10;
  static constexpr int32_t ReqPing = 11;
  static constexpr int32_t OnEnterSceneArea = 16;
  static constexpr int32_t onReloadRoleComplete = 17;
  static constexpr int32_t onBtnClick = 18;
  static constexpr int32_t UpLoadErrorLogMsg = 19;
  static constexpr int32_t onEntityDestroyComplete = 20;
  static constexpr int32_t onLoadSceneProcess = 21;
  static constexpr int32_t onPartLoadComplete = 22;
  static constexpr int32_t onBreakAttack = 23;
  static constexpr int32_t onIdle = 24;
  static constexpr int32_t loginCallBack = 25;
  static constexpr int32_t shareCallBack = 26;
  static constexpr int32_t locationCallBack = 27;
  static constexpr int32_t IndicatorCutdown = 29;
  static constexpr int32_t shareScreenCallBack = 30;
  static constexpr int32_t onAppRouseCallBack = 31;
  static constexpr int32_t onAppDormantCallBack = 32;
  static constexpr int32_t AppUrlSkip = 33;
  static constexpr int32_t onOutLine = 34;
  static constexpr int32_t netChange = 35;
  static constexpr int32_t onLocalization = 39;
  // The values are not contiguous, so a new id must be checked against the whole list.
  static constexpr int32_t onCallGVoiceMsg = 2001;
  static constexpr int32_t onCallRTVoiceMsg = 2333;
};
