#pragma once
// The call ids with which the platform services report to the scripts (the first argument of
// every call through SDKLuaCall). The names that the core's table has too take their numbers
// from it, so the two sides always send the same id for the same name.
//
// Arguments after the id, for the ids the services send:
//   loginCallBack      user-info JSON text (and the platform number for Facebook and Google+)
//   shareCallBack      response state, platform, result table
//   locationCallBack   latitude text, longitude text
//   shareScreenCallBack  a capture was written (no further argument)
//   AppUrlSkip         the URL the app was opened through
//   loginAuthBack      response state, result table
//   xianLiaoShareBack  a 64-bit share result
//   xianLiaoLoginBack  three texts
#include <cstdint>

#include "core/LuaCallCmd.h"

struct SDKLuaCallCmd : private LuaCallCmd {
  static constexpr int32_t ReqMoveMsg = 1;
  static constexpr int32_t ReqSnycMsg = 2;
  static constexpr int32_t ReqStopMsg = 3;
  static constexpr int32_t ReqOnAttack = 4;
  static constexpr int32_t ReqOnAttackComplete = 5;
  static constexpr int32_t ReqOnDeathComplete = 6;
  static constexpr int32_t onPlayerTouchPoint = 7;
  static constexpr int32_t onPlayerTouchPointExit = 8;
  static constexpr int32_t NavigateReached = 9;
  static constexpr int32_t MonsterPositionSyncMsg = 12;
  static constexpr int32_t onEntityEnterField = 13;
  static constexpr int32_t onEntityLeaveField = 14;
  static constexpr int32_t onMoveReached = 15;
  static constexpr int32_t loginAuthBack = 36;
  static constexpr int32_t xianLiaoShareBack = 37;
  static constexpr int32_t xianLiaoLoginBack = 38;

  // Shared with the core's table (its 34 onOutLine and 35 netChange are not in this one).
  using LuaCallCmd::AppUrlSkip;
  using LuaCallCmd::IndicatorCutdown;
  using LuaCallCmd::locationCallBack;
  using LuaCallCmd::loginCallBack;
  using LuaCallCmd::onAppDormantCallBack;
  using LuaCallCmd::onAppRouseCallBack;
  using LuaCallCmd::onBreakAttack;
  using LuaCallCmd::onBtnClick;
  using LuaCallCmd::onCallGVoiceMsg;
  using LuaCallCmd::onCallRTVoiceMsg;
  using LuaCallCmd::OnEnterSceneArea;
  using LuaCallCmd::onEntityDestroyComplete;
  using LuaCallCmd::onIdle;
  using LuaCallCmd::OnLoadSceneComplete;
  using LuaCallCmd::onLoadSceneProcess;
  using LuaCallCmd::onLocalization;
  using LuaCallCmd::onPartLoadComplete;
  using LuaCallCmd::onReloadRoleComplete;
  using LuaCallCmd::ReqPing;
  using LuaCallCmd::shareCallBack;
  using LuaCallCmd::shareScreenCallBack;
  using LuaCallCmd::UpLoadErrorLogMsg;
};
