#pragma once
// The call ids with which the platform services report to the scripts (the first argument of
// every call through SDKLuaCall). Most of the other names stand in the core's table too.
#include <cstdint>

struct SDKLuaCallCmd {
  static constexpr int32_t ReqMoveMsg = 1;
  static constexpr int32_t ReqSnycMsg = 2;
  static constexpr int32_t ReqStopMsg = 3;
  static constexpr int32_t ReqOnAttack = 4;
  static constexpr int32_t ReqOnAttackComplete = 5;
  static constexpr int32_t ReqOnDeathComplete = 6;
  static constexpr int32_t onPlayerTouchPoint = 7;
  static constexpr int32_t onPlayerTouchPointExit = 8;
  static constexpr int32_t NavigateReached = 9;
  static constexpr int32_t OnLoadSceneComplete = 10;
  static constexpr int32_t ReqPing = 11;
  static constexpr int32_t MonsterPositionSyncMsg = 12;
  static constexpr int32_t onEntityEnterField = 13;
  static constexpr int32_t onEntityLeaveField = 14;
  static constexpr int32_t onMoveReached = 15;
  static constexpr int32_t OnEnterSceneArea = 16;
  static constexpr int32_t onReloadRoleComplete = 17;
  static constexpr int32_t onBtnClick = 18;
  static constexpr int32_t UpLoadErrorLogMsg = 19;
  static constexpr int32_t onEntityDestroyComplete = 20;
  static constexpr int32_t onLoadSceneProcess = 21;
  static constexpr int32_t onPartLoadComplete = 22;
  static constexpr int32_t onBreakAttack = 23;
  static constexpr int32_t onIdle = 24;
  // User-info JSON text (and the platform number for Facebook and Google+).
  static constexpr int32_t loginCallBack = 25;
  // Response state, platform, result table.
  static constexpr int32_t shareCallBack = 26;
  // Latitude text, longitude text.
  static constexpr int32_t locationCallBack = 27;
  static constexpr int32_t IndicatorCutdown = 29;
  // A capture was written (no further argument).
  static constexpr int32_t shareScreenCallBack = 30;
  static constexpr int32_t onAppRouseCallBack = 31;
  static constexpr int32_t onAppDormantCallBack = 32;
  // The URL the app was opened through.
  static constexpr int32_t AppUrlSkip = 33;
  // Response state, result table.
  static constexpr int32_t loginAuthBack = 36;
  // A 64-bit share result.
  static constexpr int32_t xianLiaoShareBack = 37;
  // Three texts.
  static constexpr int32_t xianLiaoLoginBack = 38;
  static constexpr int32_t onLocalization = 39;
  static constexpr int32_t onCallGVoiceMsg = 2001;
  static constexpr int32_t onCallRTVoiceMsg = 2333;
};
