-- The demo's role effects: Main calls Start once the game has booted.
--
-- Once the table is in, the tile the table area taps gets a RoleEffectWidget (reached by name
-- through the reflection module): a short red hit flash, and behind it in the queue a fade-out
-- that leaves the tile opaque again once it has run out. Four boxes merge into one mesh drawn by
-- one renderer.
local M = {}

local TILE = 18

local function F(v)
  return string.format("%.2f", v)
end

-- The boxes stand together behind the table camera, away from the other areas' scenes; the
-- merge destroys them (the default) and leaves one mesh.
local function MergeBoxes()
  local root = GameObject.New("TableBoxes")
  root.transform.position = Vector3.New(0, 0, -200)
  for i = 0, 3 do
    local box = GameObject.CreatePrimitive(PrimitiveType.Cube)
    box.transform:SetParent(root.transform, false)
    box.transform.localPosition = Vector3.New((i % 2) * 1.2, 0, (i // 2) * 1.2)
  end
  local merge = root:AddComponent("MergeMeshsWidget")
  merge:Merge(true)
  print("demo: roleeffects boxes merged into " .. merge.mMesh.vertexCount .. " vertices, " .. root.name ..
        ", parts destroyed " .. tostring(merge.AfterMerging == PostMerge.DestroyGameObjects))
end

local function PlayOn(tile)
  local find = require("reflection").find
  local Args, Type = find("RoleEffectArgs"), find("RoleEffectType")
  local mat = tile:GetComponentInChildren("MeshRenderer").material
  local w = tile:AddComponent("RoleEffectWidget")
  w:Initilize()
  w:AddEffect(Type.Hit, Args.create({0.2, Color32.New(255, 64, 64, 255), 1}))
  w:AddEffect(Type.FadeOut, Args.create({0.5}))
  local c = mat:GetColor("_HitColor")
  print("demo: roleeffects tile " .. TILE .. " hit colour " .. F(c.r) .. " " .. F(c.g) .. " " .. F(c.b) ..
        ", fade-out waiting " .. tostring(#w._stackEffect == 1))
  local start = Demo.frames
  local fading = false
  local function Follow()
    local current = w.CurrentEffect
    if not fading and current ~= nil and current.Rtype == Type.FadeOut then
      fading = true
      c = mat:GetColor("_HitColor")
      print("demo: roleeffects fade-out after " .. (Demo.frames - start) .. " frames, hit colour back to " ..
            F(c.r) .. ", queue " .. mat.renderQueue)
    elseif fading and current == nil then
      print("demo: roleeffects fade-out done after " .. (Demo.frames - start) .. " frames, alpha " ..
            F(mat:GetFloat("_Alpha")))
      UpdateBeat:Remove(Follow)
    end
  end
  UpdateBeat:Add(Follow)
end

function M.Start()
  if ChessMgr == nil or ChessExtend == nil then
    return
  end
  MergeBoxes()
  -- The tile's model arrives through the creation queue and the model pools.
  local start = Demo.frames
  local function Wait()
    local tile = ChessMgr.GetChess(TILE)
    local model = tile ~= nil and tile:Prefab() or nil
    if model == nil then
      if Demo.frames - start > 60 then
        print("demo: roleeffects without tile " .. TILE)
        UpdateBeat:Remove(Wait)
      end
      return
    end
    UpdateBeat:Remove(Wait)
    PlayOn(model)
  end
  UpdateBeat:Add(Wait)
end

return M
