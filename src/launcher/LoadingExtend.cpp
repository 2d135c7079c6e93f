/*
 * Passes the scripts' calls on to the game's loading screen agent, except for InitLuaStateRefresh,
 * which goes through the boot stage handler.
 */
#include "launcher/LoadingExtend.h"

#include "launcher/InitGameLoadingHandler.h"
#include "launcher/LoadingAgent.h"

bool LoadingExtend::IsActive() { return LoadingAgent::IsActive(); }

void LoadingExtend::ShowLoading(bool isActive) { LoadingAgent::ActiveLoading(isActive); }

void LoadingExtend::RefreshLoading(float p, const std::string& tips) { LoadingAgent::RefreshLoading(p, tips); }

void LoadingExtend::InitLuaStateRefresh(float p, const std::string& tips) {
  // Here p counts within one stage, while RefreshLoading takes it as the value of the whole bar.
  InitGameLoadingHandler::Progress(InitGameLoadingHandler::LoadingState::STATE_LUAFILE, p, tips);
}

void LoadingExtend::setLoadingTip(const std::string& tips) { LoadingAgent::setLoadingTips(tips); }

void LoadingExtend::setLoadingBackImg(const std::string& name) { LoadingAgent::setLoadingBackImage(name); }
