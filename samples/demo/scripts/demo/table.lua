-- The demo's table scene: Main calls Start once the game has booted.
--
-- A full table through the piece creation queue: the table, two dice and 144 tiles, each a
-- record handed to ChessMgr with a created callback. The queue builds at most 108 pieces a
-- frame and each piece loads its model from the model bundles; once all have reported, the
-- table shows seat 1's marker and starts a 15-second countdown.
local M = {}

local DESK, DICE, TILE = 1, 2, 3
local DESK_ID = 9000
local TILES = 144
local TOTAL = 1 + 2 + TILES

local function Queue(id, kind, skin, created)
  local d = ChessData.New()
  d.ID = id
  d.Type = kind
  d.SkinId = skin
  ChessMgr.addChessFactory(d, created)
end

-- The desk's template carries a dissolve effect (DissolveAddScript, set by its fields) that
-- fades the desk's "_Amount" in from 1 over a second of game time: print it when the table is
-- in and half a second later.
function M.FollowDissolve(desk)
  local renderer = desk:Prefab():GetComponent("MeshRenderer")
  if renderer == nil then
    return
  end
  local mat = renderer.material
  local start = Demo.frames
  print(string.format("demo: table dissolve %.2f", mat:GetFloat("_Amount")))
  local function Follow()
    if Demo.frames - start >= 15 then
      print(string.format("demo: table dissolve %.2f after %d frames", mat:GetFloat("_Amount"), Demo.frames - start))
      UpdateBeat:Remove(Follow)
    end
  end
  UpdateBeat:Add(Follow)
end

function M.Start()
  -- Hosts without the piece classes (a bare script host) have no table to build.
  if ChessData == nil or ChessMgr == nil then
    return
  end
  local built = 0
  local first = Demo.frames
  local function Created(id)
    built = built + 1
    if built < TOTAL then
      return
    end
    local desk = ChessMgr.GetDesk()
    desk:SetIndicatorDir(1)
    desk:setCutDown(15)
    print("demo: table of " .. ChessMgr.Count() .. " pieces built within " .. (Demo.frames - first) ..
          " frames, table id " .. ChessMgr.DeskID .. ", countdown " .. desk:CutDownText())
    M.FollowDissolve(desk)
  end
  Queue(DESK_ID, DESK, 2, Created)
  for i = 1, 2 do
    Queue(DESK_ID + i, DICE, 7, Created)
  end
  for i = 1, TILES do
    Queue(i, TILE, 1, Created)
  end
  print("demo: table queued " .. TOTAL .. " pieces")
end

return M
