/*
 * Makes the static functions of LoadingExtend callable from scripts under their C++ names.
 */
#include "launcher/LuaBindings.h"

#include <string>

#include "launcher/LoadingExtend.h"

void RegisterLauncherBindings(lua::Binder& b) {
  // Function pointers carry no default arguments, so the empty tip is given again here.
  b.cls<LoadingExtend>("LoadingExtend")
      .fn("IsActive", &LoadingExtend::IsActive)
      .fn("ShowLoading", &LoadingExtend::ShowLoading)
      .fn("RefreshLoading", &LoadingExtend::RefreshLoading, std::string())
      .fn("InitLuaStateRefresh", &LoadingExtend::InitLuaStateRefresh, std::string())
      .fn("setLoadingTip", &LoadingExtend::setLoadingTip)
      .fn("setLoadingBackImg", &LoadingExtend::setLoadingBackImg);
}
