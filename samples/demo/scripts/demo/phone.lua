-- The demo's phone scene: Main calls Start once the game has booted. It logs in with WeChat
-- and shares a text and a web page through the phone's share SDK (simulated on the desktop,
-- answering each request in a later frame), then prints what came back to the scripts.
local M = {}

-- Call ids of the platform services.
local LoginAuth, Login, Share = 36, 25, 26

local function Seen(id)
  local found = {}
  for _, c in ipairs(Demo.calls) do
    if c.id == id then found[#found + 1] = c.args end
  end
  return found
end

function M.Start()
  if SDKExtend == nil then return end  -- a host without the platform services
  SDKExtend.WechatLogin(22)
  coroutine.start(function()
    coroutine.wait(0.5)
    local auth, login = Seen(LoginAuth), Seen(Login)
    print("demo: phone login authorised " .. #auth .. ", state " .. tostring(auth[1] and auth[1][1]) ..
          ", user info " .. (login[1] and login[1][1]:find('"nickname"') and "received" or "missing"))
    SDKExtend.WeChatTextShare(22, "Mahjong", "Room 8812 is waiting")
    SDKExtend.WeChatWebShare(23, "Mahjong", "Join room 8812", "https://example.com/room/8812",
                             "https://example.com/icon.png")
    coroutine.wait(0.5)
    for _, args in ipairs(Seen(Share)) do
      print("demo: phone share on " .. args[2] .. ", state " .. args[1])
    end
    print("demo: phone network " .. SDKExtend.GetNetWorkStatus() .. ", platform " ..
          SDKExtend.GetMobilePlatformTag())
  end)
end

return M
