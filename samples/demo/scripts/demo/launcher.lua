-- The demo's launcher area: Main calls Start once the game has booted. This is the script as
-- the app ships it; the demo's patch set (samples/demo/patches) replaces it in resource
-- version 1.0.1, so a patched start prints the other line.
local M = {}

M.patched = false

function M.Start()
  print("demo: launcher resources as shipped")
end

return M
