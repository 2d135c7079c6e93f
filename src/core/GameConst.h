#pragma once
// Names of the two objects the launcher and the game share.
class GameConst {
 public:
  // The persistent app object: the launcher's, and AppMain's host after the hand-over.
  static constexpr const char* GameObj_Name = "_App";
  // The loading screen object that the launcher shows and the game adopts.
  static constexpr const char* LoadingUI_Name = "_kivLoadingUI";
};
