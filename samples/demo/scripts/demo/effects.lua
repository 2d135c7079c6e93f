-- The demo's effects: Main calls Start once the game has booted.
--
-- Once the table's tiles are in, three effects through EffectExtend, each a record of
-- EffectData:
-- - a skill effect from tile 1 to tile 2, placed at the target, with a forced vertical camera
--   shake and the "ding" sound; a show effect that ends itself after one second;
-- - a beam from the table's first die to tile 2, which grows out from the die and then
--   follows both; removed by the script once it has reached the tile;
-- - a pick-up that flies from a point beside tile 3 onto it and ends itself when it lands.
-- The begin and play-complete callbacks print with the frames since the start, and the
-- manager's count of running effects is printed as they come and go. The pieces used stand
-- apart on the table's plane first, and a small main camera (drawing into its own texture)
-- is there to be shaken.
local M = {}

local SKILL, BEAM, PICK = 501, 502, 503
local DIE = 9001

local function Data(uid, id, etype, bundle, bindtype, duration)
  local d = EffectData.New()
  d.uniqueID = uid
  d.id = id
  d.etype = etype
  d.bundle = bundle
  d.bindtype = bindtype
  d.duration = duration
  return d
end

function M.Start()
  if EffectData == nil or EffectExtend == nil or ChessMgr == nil then
    return
  end
  local reflection = require("reflection")
  local Mgr = reflection.find("EffectMgr")
  local Types = reflection.find("EffectType")
  local Binds = reflection.find("EffectBindType")
  local function Count()
    return Mgr.EffectCount()
  end
  local start = 0
  local function Frames()
    return Demo.frames - start
  end
  local function Ready(id)
    local p = ChessMgr.GetChess(id)
    return p ~= nil and p:Prefab() ~= nil
  end

  local function Skill()
    local d = Data(SKILL, 7001, Types.Simple, "fx_skill", Binds.TargetWorldSpace, 1)
    d.showType = 1
    d.shaker_type = 1
    d.shaker_force = 1
    d.shader_amplitude = 0.05
    d.audio = "ding"
    d.volume = 0.6
    EffectExtend.CreateSkillEffect(d, 1, 2, 0, 0, 0, function(id, obj)
      print("demo: effects skill " .. id .. " done after " .. Frames() .. " frames with " .. obj.name ..
            ", show count " .. EffectExtend.GetShowEffectCount())
    end, function(id)
      local cam = Camera.main
      local shake = cam ~= nil and cam.gameObject:GetComponent("CameraShakeWidget") or nil
      local shaking = shake ~= nil and shake.IsShaking
      print("demo: effects skill " .. id .. " begins, " .. Count() .. " running, show count " ..
            EffectExtend.GetShowEffectCount() .. ", camera shake " .. (shaking and "on" or "off"))
    end)
  end

  local function Beam()
    local d = Data(BEAM, 7002, Types.Line, "fx_beam", Binds.WorldSpace, 0)
    local last = -1
    EffectExtend.CreateSkillEffect(d, DIE, 2, 0, 0, 0, nil, function(id)
      print("demo: effects beam " .. id .. " begins from die " .. DIE .. " to tile 2")
      local function Follow()
        local beam = Mgr.GetEffect(BEAM)
        if beam == nil then
          UpdateBeat:Remove(Follow)
          return
        end
        local length = beam:EffectObject().transform.localScale.z
        if length == last then
          UpdateBeat:Remove(Follow)
          print(string.format("demo: effects beam reached the tile after %d frames, length %.2f", Frames(), length))
          EffectExtend.RemoveEffect(BEAM)
          print("demo: effects beam removed, " .. Count() .. " running")
        end
        last = length
      end
      UpdateBeat:Add(Follow)
    end)
  end

  local function PickUp()
    local d = Data(PICK, 7003, Types.pickUp, "fx_skill", Binds.WorldSpace, 2)
    local at = ChessMgr.GetChess(3):Position()
    EffectExtend.CreateSkillEffect(d, 0, 3, at.x + 2, at.y, at.z + 1, function(id, obj)
      print("demo: effects pick-up " .. id .. " landed on tile 3 after " .. Frames() .. " frames")
    end)
  end

  local function Place(id, x, z)
    ChessMgr.GetChess(id):SetPosition(Vector3.New(x, 0, z))
  end
  local function Wait()
    if not (Ready(1) and Ready(2) and Ready(3) and Ready(DIE)) then
      return
    end
    UpdateBeat:Remove(Wait)
    start = Demo.frames
    -- Well away from the other areas' walkers and routes.
    Place(1, 98, -103)
    Place(2, 102, -103)
    Place(3, 100, -105)
    Place(DIE, 102, -100)
    if Camera.main == nil then
      local go = GameObject.New("EffectsCamera")
      go.tag = "MainCamera"
      go.transform.position = Vector3.New(0, 8, -10)
      local cam = go:AddComponent("Camera")
      cam.targetTexture = RenderTexture.New(8, 8, 16)
    end
    Skill()
    Beam()
    PickUp()
    print("demo: effects started, " .. Count() .. " running")
    local function Later()
      if Frames() >= 60 then
        UpdateBeat:Remove(Later)
        print("demo: effects after 60 frames, " .. Count() .. " running, show count " ..
              EffectExtend.GetShowEffectCount())
      end
    end
    UpdateBeat:Add(Later)
  end
  UpdateBeat:Add(Wait)
end

return M
