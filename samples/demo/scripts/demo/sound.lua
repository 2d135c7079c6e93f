-- The demo's sound scene: Main calls Start once the game has booted.
--
-- Plays the one-shot "ding" (a sound name of the model configuration table whose bundle holds
-- the clip) through the app's global player and prints its play id and, once the clip's length
-- has passed on the game clock, its completion. Then it starts it once more and stops it by id,
-- which completes it at once. No sound device is opened: the engine keeps time and a play log.
local M = {}

function M.Start()
  if AudioExtend == nil then
    return
  end
  AudioExtend.PreLoadAudio("ding")
  local first = Demo.frames
  local uid
  uid = AudioExtend.PlayAudio("ding", 0.8, false, function()
    print("demo: sound " .. uid .. " done after " .. (Demo.frames - first) .. " frames")
    local again
    again = AudioExtend.PlayAudio("ding", 0.5, false, function()
      print("demo: sound " .. again .. " stopped by id")
    end)
    AudioExtend.StopAudioById(again)
  end)
  print("demo: sound " .. uid .. " playing")
end

return M
