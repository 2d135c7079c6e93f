-- The demo's table scene: Main calls Start once the game has booted.
local M = {}

function M.Start()
end

return M
