-- The demo's dice scene: Main calls Start once the game has booted.
--
-- One die through the piece creation queue (model record 8: a die whose animator controller
-- rolls on the "action" parameter and fires its clip events at the start and the end of the
-- roll). Once the die is in, it rolls a 4; a frame handler follows the animator from "roll" to
-- "show" and prints the frame the die landed on. Everything runs on frame time.
local M = {}

local DICE = 2
local DICE_ID = 9100
local ROLL = 4

local function StateOf(anim)
  local s = anim:GetCurrentAnimatorStateInfo(0)
  if s:IsName("roll") then
    return "roll"
  elseif s:IsName("show") then
    return "show"
  end
  return "idle"
end

function M.Start()
  if ChessData == nil or ChessMgr == nil then
    return
  end
  local d = ChessData.New()
  d.ID = DICE_ID
  d.Type = DICE
  d.SkinId = 8
  ChessMgr.addChessFactory(d, function(id)
    local dice = ChessMgr.GetChess(id)
    local anim = dice:Prefab():GetComponent("Animator")
    if anim == nil then
      print("demo: dice without an animator")
      return
    end
    local started = Demo.frames
    local last = StateOf(anim)
    dice:PlayAnimation(ROLL)
    print("demo: dice " .. id .. " rolls " .. ROLL .. " from " .. last)
    local function Follow()
      local now = StateOf(anim)
      if now ~= last then
        print("demo: dice " .. now .. " after " .. (Demo.frames - started) .. " frames")
        last = now
        if now == "show" then
          dice:PlayAnimation(0)
          UpdateBeat:Remove(Follow)
        end
      end
    end
    UpdateBeat:Add(Follow)
  end)
end

return M
