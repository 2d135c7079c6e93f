#pragma once
// The scripts' facade of the game loading screen (registered with the Lua binding layer).
#include <string>

class LoadingExtend {
 public:
  static bool IsActive();
  static void ShowLoading(bool isActive);
  // Sets the bar to `p` with the tip (an empty tip is "").
  static void RefreshLoading(float p, const std::string& tips = std::string());
  // Reports boot stage 4 (the scripts' own files) with progress `p` within it: the bar shows
  // 0.8 + 0.2 x p.
  static void InitLuaStateRefresh(float p, const std::string& tips = std::string());
  static void setLoadingTip(const std::string& tips);
  static void setLoadingBackImg(const std::string& name);
};
