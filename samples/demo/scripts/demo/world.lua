-- The demo's world area: a scene's side files, a walking player and a route.
--
-- Two seconds in (after the table and dice areas have their models), the air walls of the scene
-- "demoworld" rise out of the ground (data/airwall/demoworld.txt, each dressed with the die model)
-- and its trigger area is built (data/scenearea/demoworld.txt). A player (tagged "MainPlayer", a
-- character controller on the MainRole layer) walks along z across the ground: into the area,
-- which sends call 16 with the area's tag, and into a fog volume, which blends the fog colour
-- toward its own. A piece walks a route of three waypoints with its mover and then jumps.
-- Everything stands at x 60, away from the other areas.
local M = {}

local X = 60

local function At(x, y, z)
  return Vector3.New(X + x, y, z)
end

local function F(v)
  return string.format("%.2f", v)
end

-- The ground: the probe's mask layer over the ground the walkers stand on.
local function Ground()
  for _, layer in ipairs({LayerHelper.GroundMask, LayerHelper.Ground}) do
    local g = GameObject.New("worldGround")
    g.layer = layer
    g.transform.position = At(0, -0.5, 5)
    g:AddComponent("BoxCollider").size = Vector3.New(30, 1, 30)
  end
end

local function Walker(name, at)
  local go = GameObject.New(name)
  go.layer = LayerHelper.MainRole
  go.transform.position = at
  local cc = go:AddComponent("CharacterController")
  cc.center = Vector3.New(0, 1, 0)
  cc.skinWidth = 0.02
  return go, cc
end

local function FogVolume()
  local go = GameObject.New("worldFog")
  go.layer = LayerHelper.TransparentFX
  go.transform.position = At(0, 1, 9)
  local box = go:AddComponent("BoxCollider")
  box.isTrigger = true
  box.size = Vector3.New(4, 3, 2)
  local env = go:AddComponent("EnvironmectChange")
  env.timer = 0.5
  env.fogMode = FogMode.Linear
  env.fogColor = Color.New(0.8, 0.3, 0.2, 1)
  env.fogdensity = 0.05
  env.fogstart = 5
  env.fogend = 60
  env.ambientColor = Color.New(0.4, 0.4, 0.5, 1)
  return env
end

local function Walls(reflection)
  local walls = reflection.find("SceneAirWallHelp")
  walls.Parse("demoworld")
  walls.showItemByIndex(1)
  walls.showItemByIndex(2)
  local wall = GameObject.Find("AirWallRoot").transform:Find("AirWallItem1")
  print("demo: world walls rising, wall 1 at y " .. F(wall.position.y))
  coroutine.start(function()
    coroutine.wait(1.6)
    local model = wall:Find("wallStone")
    print("demo: world wall 1 risen to y " .. F(wall.position.y) .. (model ~= nil and " dressed" or " bare"))
  end)
end

local function Player()
  local player, cc = Walker("worldPlayer", At(0, 0.02, 0))
  player.tag = "MainPlayer"
  local env = FogVolume()
  local seen, blending, start = 0, false, Demo.frames
  UpdateBeat:Add(function()
    if player.transform.position.z < 11 then
      cc:Move(Vector3.New(0, -0.2, 0.15))
    end
    for i = seen + 1, #Demo.calls do
      local call = Demo.calls[i]
      if call.id == 16 then
        print("demo: world area " .. tostring(call.args[1]) .. " entered after " .. (Demo.frames - start) ..
              " frames at z " .. F(player.transform.position.z))
      end
    end
    seen = #Demo.calls
    if env.active then
      blending = true
    elseif blending then
      blending = false
      local c = RenderSettings.fogColor
      print("demo: world fog colour " .. F(c.r) .. " " .. F(c.g) .. " " .. F(c.b) .. " after " ..
            env.updateCount .. " frames, grounded " .. tostring(cc.isGrounded))
    end
  end)
end

local function Piece()
  local piece = Walker("worldPiece", At(-4, 0.02, 0))
  local mover = piece:AddComponent("MoveWidget")
  local agent = piece:AddComponent("LuaMoveAgent")
  local start = Demo.frames
  agent.onMoveReached = function(ok)
    if not ok then
      return
    end
    local p = piece.transform.position
    print("demo: world piece reached its route's end (" .. F(p.x) .. ", " .. F(p.z) .. ") after " ..
          (Demo.frames - start) .. " frames")
    start = Demo.frames
    mover:Jump(1.5, 0.6)
  end
  agent.onJumpReached = function()
    print("demo: world piece jumped, down after " .. (Demo.frames - start) .. " frames")
  end
  mover:SetAgent(agent)
  mover:MoveTo({At(-4, 0, 3), At(-2, 0, 3), At(-2, 0, 6)}, 3, true)
end

function M.Start()
  if LayerHelper == nil or RenderSettings == nil then
    return
  end
  RenderSettings.fog = true
  local reflection = require("reflection")
  coroutine.start(function()
    coroutine.wait(2)
    Ground()
    Walls(reflection)
    reflection.find("SceneAreaHelper").Parse("demoworld")
    Player()
    Piece()
  end)
end

return M
