#include "core/LuaBindings.h"

#include <any>

#include "core/LuaCallCmd.h"
#include "core/LuaCallMgr.h"
#include "core/LuaDataCache.h"
#include "foundation/ByteArray.h"

void RegisterCoreBindings(lua::Binder& b) {
  using KivCommon::Utils::ByteArray;
  b.cls<ByteArray>("KivCommon.Utils.ByteArray")
      .ctor<>()
      .bytes([](void* p) -> std::string_view {
        const auto& v = static_cast<ByteArray*>(p)->View();
        return {reinterpret_cast<const char*>(v.data()), v.size()};
      })
      .prop("Position", [](const ByteArray& a) { return a.Position(); }, [](ByteArray& a, int32_t p) { a.Position(p); })
      .prop("Length", [](const ByteArray& a) { return static_cast<int32_t>(a.View().size()); })
      .method("ToBytes", [](const ByteArray& a) { return a.View(); });

  b.cls<LuaCallMgr>("LuaCallMgr")
      .fn("RegisterHandle", &LuaCallMgr::RegisterHandle)
      .fn("Release", &LuaCallMgr::Release)
      .fn("LoadPBBytes", &LuaCallMgr::LoadPBBytes)
      .fn("IsExitPBFile", &LuaCallMgr::IsExitPBFile)
      .sprop("luaHandle", [] { return LuaCallMgr::luaHandle; },
             [](lua::Ref handle) { LuaCallMgr::luaHandle = std::move(handle); });

  // Scripts store Lua values; C++ code may store anything, which scripts read as nil.
  b.cls<LuaDataCache>("LuaDataCache")
      .fn("Instance", [] { return &LuaDataCache::Instance(); })
      .method("AddDataToDic", [](LuaDataCache& c, const std::string& name, lua::Any data, bool replace) {
        c.AddDataToDic(name, std::any(std::move(data)), replace);
      })
      .method("GetDataWithDataName", [](LuaDataCache& c, const std::string& name) {
        std::any v = c.GetDataWithDataName(name);
        const lua::Any* a = std::any_cast<lua::Any>(&v);
        return a != nullptr ? *a : lua::Any();
      })
      .method("RemoveDataFromDic", [](LuaDataCache& c, const std::string& name) { c.RemoveDataFromDic(name); })
      .method("ClearAllDic", [](LuaDataCache& c) { c.ClearAllDic(); });

  b.cls<LuaCallCmd>("LuaCallCmd")
      .constant("OnLoadSceneComplete", LuaCallCmd::OnLoadSceneComplete)
      .constant("ReqPing", LuaCallCmd::ReqPing)
      .constant("OnEnterSceneArea", LuaCallCmd::OnEnterSceneArea)
      .constant("onReloadRoleComplete", LuaCallCmd::onReloadRoleComplete)
      .constant("onBtnClick", LuaCallCmd::onBtnClick)
      .constant("UpLoadErrorLogMsg", LuaCallCmd::UpLoadErrorLogMsg)
      .constant("onEntityDestroyComplete", LuaCallCmd::onEntityDestroyComplete)
      .constant("onLoadSceneProcess", LuaCallCmd::onLoadSceneProcess)
      .constant("onPartLoadComplete", LuaCallCmd::onPartLoadComplete)
      .constant("onBreakAttack", LuaCallCmd::onBreakAttack)
      .constant("onIdle", LuaCallCmd::onIdle)
      .constant("loginCallBack", LuaCallCmd::loginCallBack)
      .constant("shareCallBack", LuaCallCmd::shareCallBack)
      .constant("locationCallBack", LuaCallCmd::locationCallBack)
      .constant("IndicatorCutdown", LuaCallCmd::IndicatorCutdown)
      .constant("shareScreenCallBack", LuaCallCmd::shareScreenCallBack)
      .constant("onAppRouseCallBack", LuaCallCmd::onAppRouseCallBack)
      .constant("onAppDormantCallBack", LuaCallCmd::onAppDormantCallBack)
      .constant("AppUrlSkip", LuaCallCmd::AppUrlSkip)
      .constant("onOutLine", LuaCallCmd::onOutLine)
      .constant("netChange", LuaCallCmd::netChange)
      .constant("onLocalization", LuaCallCmd::onLocalization)
      .constant("onCallGVoiceMsg", LuaCallCmd::onCallGVoiceMsg)
      .constant("onCallRTVoiceMsg", LuaCallCmd::onCallRTVoiceMsg);
}
