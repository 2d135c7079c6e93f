-- The demo's launcher area as resource version 1.0.1 delivers it: the launcher downloaded,
-- verified and unpacked this file over the shipped one before the game started.
local M = {}

M.patched = true

function M.Start()
  print("demo: launcher patched to resource version 1.0.1")
end

return M
