-- The demo's phone scene: Main calls Start once the game has booted. It logs in with WeChat
-- and shares a text and a web page through the phone's share SDK (simulated on the desktop,
-- answering each request in a later frame), then prints what came back to the scripts. Beside
-- that it asks the location SDK for a fix, records a voice message, uploads it and plays it
-- back, and joins a voice room and lists who is on the microphone.
local M = {}

-- Call ids of the platform services.
local LoginAuth, Login, Share, Location, VoiceMessage, VoiceRoom = 36, 25, 26, 27, 2001, 2333

local function Seen(id)
  local found = {}
  for _, c in ipairs(Demo.calls) do
    if c.id == id then found[#found + 1] = c.args end
  end
  return found
end

local function Locate()
  local obj = GameObject.Find("SDKobj")
  local amap = obj and obj:GetComponent("AMapLocation")
  if amap == nil then return end
  amap:StartLocation()
  coroutine.wait(0.2)
  local fix = Seen(Location)[1]
  print("demo: phone location " .. (fix and (fix[1] .. ", " .. fix[2]) or "missing") ..
        ", in " .. amap.locationInfo.District)
end

local function RecordAndPlay()
  YVoiceExtend.login("Demo Player", 1001)
  YVoiceExtend.recordStart()
  coroutine.wait(0.5)
  local uploaded
  YVoiceExtend.endRecord(function(url, duration) uploaded = {url = url, duration = duration} end)
  coroutine.wait(0.2)
  if uploaded == nil then
    print("demo: phone voice message not uploaded")
    return
  end
  print("demo: phone voice message of " .. uploaded.duration .. " ms uploaded")
  YVoiceExtend.play(uploaded.url, 3)
  coroutine.wait(1.2)
  local plays = {}
  for _, args in ipairs(Seen(VoiceMessage)) do
    plays[#plays + 1] = args[1] .. " at " .. args[2]
  end
  print("demo: phone voice message played: " .. table.concat(plays, ", "))
end

local function TalkInARoom()
  YVCloudVoiceExtendr.init()
  coroutine.wait(0.1)
  YVCloudVoiceExtendr.JoinRoom("1001", "8812")
  coroutine.wait(0.1)
  YVCloudVoiceExtendr.ChatMic(true)
  coroutine.wait(0.1)
  YVCloudVoiceExtendr.MicQueryList()
  coroutine.wait(0.1)
  local lines = {}
  for _, args in ipairs(Seen(VoiceRoom)) do
    local second = args[2]
    if type(second) == "table" then
      local users = {}
      for i = 0, #second do users[#users + 1] = second[i] end
      second = "{" .. table.concat(users, ",") .. "}"
    end
    lines[#lines + 1] = args[1] .. " " .. tostring(second)
  end
  print("demo: phone voice room " .. table.concat(lines, ", "))
end

function M.Start()
  if SDKExtend == nil then return end  -- a host without the platform services
  coroutine.start(Locate)
  if YVoiceExtend ~= nil then coroutine.start(RecordAndPlay) end
  if YVCloudVoiceExtendr ~= nil then coroutine.start(TalkInARoom) end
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
