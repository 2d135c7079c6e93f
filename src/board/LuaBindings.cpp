#include "board/LuaBindings.h"

#include <cstdint>
#include <vector>

#include "board/ChessBindings.h"
#include "board/ChessExtendBindings.h"
#include "board/MahTingC.h"
#include "board/TweenBindings.h"

void RegisterBoardBindings(lua::Binder& b) {
  // The ting calculator is no global: scripts reach it by name through the reflection module,
  //   local MahTingC = require("reflection").find("MahTingC")
  //   local wins = MahTingC.ting({1, 2, 3, ...}, 0)
  // A hand is a list of client codes; the array and list forms of the calculator are one
  // function here, since both arrive as a Lua table.
  b.reflect<MahTingC>("MahTingC")
      .ctor<>()
      .fn("ting", [](const std::vector<int32_t>& arr, int32_t laiNum) { return MahTingC::ting(arr, laiNum); })
      .fn("xTing", [](const std::vector<int32_t>& arr, int32_t laiNum) { return MahTingC::xTing(arr, laiNum); })
      .fn("test", &MahTingC::test);

  // Piece records (ChessData) and their model records.
  RegisterChessBindings(b);
  // The tween handles that the tween facade and scripts' own tweens give out.
  RegisterTweenBindings(b);
  // The piece facade.
  RegisterChessExtendBindings(b);
}
