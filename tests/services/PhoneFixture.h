#pragma once
// A headless player with the share-and-login plug-in on "SDKobj", registered with the SDK
// facade, every phone stand-in reset, and a Lua state whose registered call function records
// each call as one text: the arguments joined by "|", tables as {key=value,...} by sorted key.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/LuaCallMgr.h"
#include "platform/engine/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "platform/sdk/ChannelSDK.h"
#include "services/LuaBindings.h"
#include "services/SDKExtend.h"
#include "services/SDKLuaCall.h"
#include "services/ShareUtil.h"
#include "support/PlayerFixture.h"

// The platform services' caller that notes whether every call reached the scripts on the main
// thread, and how many calls there were, then passes each on.
class ThreadCheckingCall : public SDKLuaCall {
 public:
  void Invoke(std::span<const Any> values) override {
    onMain = onMain && engine::Debug::IsMainThread();
    ++calls;
    SDKLuaCall::Invoke(values);
  }
  bool onMain = true;
  int calls = 0;
};

class PhoneFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::AndroidJavaRegistry::Reset();
    sdk::ResetPhoneStandIns();
    SDKExtend::Reset();
    ShareUtil::Reset();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    lua::RegisterEngineBindings(b);
    RegisterServicesBindings(b);
    state->DoString(R"(
      calls = {}
      local function ser(v)
        if type(v) == "table" then
          local keys, byName = {}, {}
          for k in pairs(v) do keys[#keys + 1] = tostring(k); byName[tostring(k)] = k end
          table.sort(keys)
          local parts = {}
          for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. ser(v[byName[k]]) end
          return "{" .. table.concat(parts, ",") .. "}"
        end
        return tostring(v)
      end
      function OnCall(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[i] = ser((select(i, ...))) end
        calls[#calls + 1] = table.concat(parts, "|")
      end
    )");
    LuaCallMgr::RegisterHandle(state->Global("OnCall"));
    SDKExtend::RegisterPlugin(ShareUtil::Plugin());
    StepFrames(1);  // the plug-in starts and installs its result handlers
  }
  void TearDown() override {
    LuaCallMgr::Release();
    SDKExtend::Reset();
    ShareUtil::Reset();
    state.reset();
    PlayerFixture::TearDown();
    engine::AndroidJavaRegistry::Reset();
    sdk::ResetPhoneStandIns();
  }

  void Lua(const std::string& code) { ASSERT_NO_THROW(state->DoString(code)) << code; }
  std::vector<std::string> Calls() { return state->Get<std::vector<std::string>>("calls"); }
  void ClearCalls() { state->DoString("calls = {}"); }
  static void OnAndroid() { engine::Application::SetPlatform(engine::Platform::Android); }

  std::unique_ptr<lua::State> state;
};
