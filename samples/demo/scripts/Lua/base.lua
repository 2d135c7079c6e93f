-- The binding layer's base script, run before anything else in a new state.
-- It turns the frame ticks the host forwards (the globals Update, LateUpdate and FixedUpdate)
-- into events that scripts add handlers to:
--   UpdateBeat:Add(fn, self)  LateUpdateBeat:Add(fn)  FixedUpdateBeat:Add(fn)  beat:Remove(fn, self)
-- Handlers get the tick's arguments after `self` (when one was given). A handler added or
-- removed during a tick takes effect from the next tick.

local Beat = {}
Beat.__index = Beat

local function NewBeat(name)
  return setmetatable({name = name, handlers = {}}, Beat)
end

function Beat:Add(fn, owner)
  assert(type(fn) == "function", self.name .. ":Add needs a function")
  local list = {}
  for i, h in ipairs(self.handlers) do list[i] = h end
  list[#list + 1] = {fn = fn, owner = owner}
  self.handlers = list
end

function Beat:Remove(fn, owner)
  local list = {}
  for _, h in ipairs(self.handlers) do
    if not (h.fn == fn and h.owner == owner) then list[#list + 1] = h end
  end
  self.handlers = list
end

function Beat:Count() return #self.handlers end

function Beat:Fire(...)
  for _, h in ipairs(self.handlers) do
    local ok, err
    if h.owner ~= nil then
      ok, err = xpcall(h.fn, debug.traceback, h.owner, ...)
    else
      ok, err = xpcall(h.fn, debug.traceback, ...)
    end
    if not ok then print(self.name .. " handler failed: " .. tostring(err)) end
  end
end

UpdateBeat = NewBeat("UpdateBeat")
LateUpdateBeat = NewBeat("LateUpdateBeat")
FixedUpdateBeat = NewBeat("FixedUpdateBeat")

-- Time, Input, Screen and the other engine classes are registered by the host and read live.

function Update(deltaTime, unscaledDeltaTime)
  UpdateBeat:Fire(deltaTime, unscaledDeltaTime)
end

function LateUpdate()
  LateUpdateBeat:Fire()
end

function FixedUpdate(fixedDeltaTime)
  FixedUpdateBeat:Fire(fixedDeltaTime)
end
