-- The demo's boot-screen area: Main calls Start once the game has booted.
--
-- Names a background picture for the boot screen and prints the sprite its background image
-- shows. The demo has no atlas table, so the name shows the default sprite of the built-in
-- resources. The screen is shown for the call and hidden again, as Main left it.
local M = {}

function M.Start()
  if LoadingExtend == nil then
    return
  end
  LoadingExtend.ShowLoading(true)
  LoadingExtend.setLoadingBackImg("hall_bg")
  local screen = GameObject.Find("_kivLoadingUI")
  local back = screen ~= nil and screen.transform:Find("Loading/BackImage") or nil
  local image = back ~= nil and back.gameObject:GetComponent("Image") or nil
  local sprite = image ~= nil and image.sprite or nil
  print("demo: boot background " .. (sprite ~= nil and sprite.name or "none"))
  LoadingExtend.ShowLoading(false)
end

return M
