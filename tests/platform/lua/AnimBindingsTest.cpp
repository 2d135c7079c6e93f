// Animators, legacy animations, audio sources and the listener from scripts.
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/EngineLuaFixture.h"

namespace {

class AnimBindingsTest : public EngineLuaFixture {};

TEST_F(AnimBindingsTest, AnimatorParametersStatesAndPlay) {
  // The script loads this as "anim/door", without the resources folder or the file ending. The
  // only transition leads out of shut and needs open to be true, so one bool steers the state.
  WriteFile(resourcesPath(), "anim/door.controller", R"({
    "parameters":[{"name":"open","type":"bool"},{"name":"speed","type":"float"},{"name":"action","type":"int"},
                  {"name":"slam","type":"trigger"}],
    "defaultState":"shut",
    "states":[{"name":"shut","loop":true},{"name":"opening","length":0.5}],
    "transitions":[{"from":"shut","to":"opening","conditions":[{"parameter":"open","mode":"if"}]}]})");
  // The damped SetFloat moves speed from 0.5 towards 1.0, with 0.1 damping over a step of 0.05, so
  // it must end strictly between them. Update(0) makes a transition or a Play take effect without
  // time passing. After Play("shut"), open is cleared before the update, or the transition could
  // leave shut again.
  Run(R"lua(
    local go = GameObject.New("door")
    local a = go:AddComponent("Animator")
    a.runtimeAnimatorController = RuntimeAnimatorController.Load("anim/door")
    assert(a.layerCount == 1 and a.parameterCount == 4)
    a:SetBool("open", true)
    a:SetFloat("speed", 0.5)
    a:SetFloat(Animator.StringToHash("speed"), 1.0, 0.1, 0.05)
    a:SetInteger(Animator.StringToHash("action"), 3)
    a:SetTrigger("slam")
    a:ResetTrigger("slam")
    assert(a:GetBool("open") and a:GetInteger("action") == 3)
    assert(a:GetFloat("speed") > 0.5 and a:GetFloat("speed") < 1.0)
    a:Update(0)
    local s = a:GetCurrentAnimatorStateInfo(0)
    assert(s:IsName("opening") and s.fullPathHash == Animator.StringToHash("Base Layer.opening"))
    a:Play("shut", 0, 0)
    a:SetBool("open", false)
    a:Update(0)
    assert(a:GetCurrentAnimatorStateInfo(0).shortNameHash == Animator.StringToHash("shut"))
    a:Play(Animator.StringToHash("opening"))
    a.enabled = false
  )lua");
  auto* a = engine::GameObject::Find("door")->GetComponent<engine::Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->enabled());
  // The script's last Play had no update after it. Since open is false by now, the transition
  // cannot be what leads to opening.
  a->Update(0.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("opening"));
}

TEST_F(AnimBindingsTest, AudioSourcesAndTheListener) {
  // The play log is static and outlives a test, so it is cleared here and again at the end.
  engine::AudioSource::ClearPlayLog();
  // 500 samples at 1000 a second last 0.5 seconds, the length the script checks.
  auto clip = engine::AudioClip::Create("beep", 500, 1, 1000);
  auto* src = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
  src->clip(clip);
  Run(R"lua(
    local s = GameObject.Find("speaker"):GetComponent("AudioSource")
    assert(s.clip.name == "beep" and math.abs(s.clip.length - 0.5) < 1e-6)
    s.volume = 0.5
    s.loop = false
    s.spatialBlend = 0
    s.mute = false
    s:Play()
    assert(s.isPlaying)
    s:Pause()
    assert(not s.isPlaying)
    s:UnPause()
    s:PlayOneShot(s.clip)
    s:PlayOneShot(s.clip, 0.5)
    AudioListener.volume = 0.5
    assert(AudioListener.volume == 0.5 and not AudioListener.pause)
  )lua");
  // With loop off, 0.6 seconds runs past the end of the 0.5 second clip.
  engine::Player::Step(0.6);
  EXPECT_FALSE(src->isPlaying());
  // Five matches the script's Play, Pause, UnPause and two PlayOneShot calls.
  EXPECT_EQ(engine::AudioSource::PlayLog().size(), 5u);
  // Source volume 0.5 times the one-shot's scale 0.5 gives 0.25; the listener's volume is not part
  // of it.
  EXPECT_FLOAT_EQ(engine::AudioSource::PlayLog().back().volume, 0.25f);
  engine::AudioSource::ClearPlayLog();
}

TEST_F(AnimBindingsTest, LegacyAnimation) {
  // No clip was added, so both forms of Play return false. Assigning clip only stores the name and
  // starts nothing.
  Run(R"lua(
    local a = GameObject.New("legacy"):AddComponent("Animation")
    assert(not a.isPlaying and a:GetClipCount() == 0)
    assert(a:Play("none") == false and a:Play() == false)
    a:Stop()
    a.playAutomatically = false
    a.clip = "idle"
    assert(a.clip == "idle" and not a:IsPlaying("idle"))
  )lua");
}

}  // namespace
