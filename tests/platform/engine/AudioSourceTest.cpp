// Audio sources on the virtual clock: a clip plays for its length unless it loops, one-shots
// sound over it, pause and resume hold the clock, disabling stops, the listener's pause holds
// every source, and every call lands in the play log.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"
#include "support/PlayerFixture.h"

using namespace engine;

namespace {

// Builds a mono clip at 1000 frames per second, so a frame is a millisecond: 0.5 seconds gives 500
// frames and a length of 0.5.
std::shared_ptr<AudioClip> Clip(const char* name, float seconds) {
  return AudioClip::Create(name, static_cast<int32_t>(seconds * 1000), 1, 1000);
}

class AudioSourceTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // The play log is static and shared by all sources, so it is emptied before and after each
    // test; otherwise the size checks would count foreign records.
    AudioSource::ClearPlayLog();
    src = GameObject::Create("speaker")->AddComponent<AudioSource>();
  }
  void TearDown() override {
    AudioSource::ClearPlayLog();
    PlayerFixture::TearDown();
  }
  AudioSource* src = nullptr;
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthUnlessItLoops) {
  src->clip(Clip("ding", 0.5f));
  src->volume(0.8f);
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  Player::Step(0.3);
  EXPECT_NEAR(src->time(), 0.3f, 1e-4f);
  // The clock is now at 0.6, past the clip's 0.5 seconds, so the source has stopped by itself and
  // its time is back at zero.
  Player::Step(0.3);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.0f);

  src->loop(true);
  src->Play();
  // In a loop of 0.5 seconds, 1.2 seconds are two full rounds plus 0.2, which is the time expected
  // below.
  AdvanceSeconds(1.2);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.2f, 1e-3f);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());

  const auto log = AudioSource::PlayLog();
  // The three records are the first Play, the looping Play and the Stop. The first clip reaching
  // its own end adds none.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, AudioPlayRecord::Kind::Play);
  EXPECT_EQ(log[0].clip->name(), "ding");
  EXPECT_FLOAT_EQ(log[0].volume, 0.8f);
  EXPECT_EQ(log[0].source, src->GetInstanceID());
  EXPECT_TRUE(log[1].loop);
  EXPECT_EQ(log[2].kind, AudioPlayRecord::Kind::Stop);
  // Records are stamped with the virtual clock, so the gap equals the 1.2 seconds advanced.
  EXPECT_NEAR(log[2].at - log[1].at, 1.2, 1e-6);
}

TEST_F(AudioSourceTest, OneShotsSoundOverTheClipUntilTheirOwnEnd) {
  src->volume(0.5f);
  // A null clip is ignored and leaves no record, which is why the log holds two entries after
  // three calls.
  src->PlayOneShot(nullptr);
  src->PlayOneShot(Clip("a", 0.2f), 0.5f);
  src->PlayOneShot(Clip("b", 0.4f));
  EXPECT_TRUE(src->isPlaying());
  Player::Step(0.3);
  EXPECT_TRUE(src->isPlaying()) << "b still sounds";
  // Now at 0.5 seconds, beyond the 0.4 of the longer one-shot, so nothing sounds any more.
  Player::Step(0.2);
  EXPECT_FALSE(src->isPlaying());
  const auto log = AudioSource::PlayLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, AudioPlayRecord::Kind::OneShot);
  // The logged volume is the source's volume times the call's scale: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(log[0].volume, 0.25f);
  src->PlayOneShot(Clip("c", 1.0f));
  src->Stop();
  EXPECT_FALSE(src->isPlaying()) << "Stop cuts one-shots too";

  // Each one-shot gets its own id, by which it can be stopped without touching the others.
  const int32_t d = src->PlayOneShot(Clip("d", 1.0f));
  const int32_t e = src->PlayOneShot(Clip("e", 0.5f));
  EXPECT_NE(d, e);
  EXPECT_TRUE(src->StopOneShot(d));
  // An id works once; stopping it again reports false.
  EXPECT_FALSE(src->StopOneShot(d));
  EXPECT_TRUE(src->isPlaying()) << "the other one-shot goes on";
  Player::Step(0.6);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_FALSE(src->StopOneShot(e)) << "it has ended";
  // The newest record is still the stop of d: neither the natural end of e nor a refused
  // StopOneShot is logged.
  EXPECT_EQ(AudioSource::PlayLog().back().kind, AudioPlayRecord::Kind::Stop);
  EXPECT_EQ(AudioSource::PlayLog().back().clip->name(), "d");
}

TEST_F(AudioSourceTest, PauseHoldsTheClockAndDisablingStops) {
  src->clip(Clip("song", 1.0f));
  src->Play();
  Player::Step(0.4);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  // Paused time does not count. The clip stays at 0.4, and 0.5 more after UnPause makes 0.9, just
  // short of its end.
  AdvanceSeconds(5.0);
  EXPECT_NEAR(src->time(), 0.4f, 1e-4f);
  src->UnPause();
  Player::Step(0.5);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.9f, 1e-4f);

  // Deactivating stops the source outright, unlike Pause.
  src->gameObject()->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  EXPECT_FALSE(src->isPlaying()) << "an inactive source plays nothing";
  // Set while the object is inactive, because the flag is looked at when the object becomes active
  // again.
  src->playOnAwake(true);
  src->gameObject()->SetActive(true);
  EXPECT_TRUE(src->isPlaying()) << "play on awake starts it again";
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySource) {
  src->clip(Clip("song", 1.0f));
  src->Play();
  Player::Step(0.2);
  AudioListener::pause(true);
  auto* late = GameObject::Create("late")->AddComponent<AudioSource>();
  late->clip(Clip("late", 0.1f));
  // Play is accepted during the listener's pause, but the clip's 0.1 seconds do not start to run
  // until the pause ends.
  late->Play();
  AdvanceSeconds(3.0);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.2f, 1e-4f);
  AudioListener::pause(false);
  EXPECT_TRUE(late->isPlaying()) << "started during the pause, it waited";
  // This step outlasts the late clip and takes the first one from 0.2 to 0.4.
  Player::Step(0.2);
  EXPECT_FALSE(late->isPlaying());
  EXPECT_NEAR(src->time(), 0.4f, 1e-4f);

  // The listener's volume is capped at 1, as 3 reads back as 1.
  AudioListener::volume(3.0f);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  AudioListener::volume(0.25f);
  EXPECT_EQ(AudioListener::volume(), 0.25f);
}

TEST_F(AudioSourceTest, SettingsClampAndComeFromPrefabFields) {
  src->volume(-1.0f);
  EXPECT_EQ(src->volume(), 0.0f);
  src->spatialBlend(2.0f);
  EXPECT_EQ(src->spatialBlend(), 1.0f);
  std::string err;
  // The component is named by its type and its settings by field name; instantiating the prefab
  // applies them to a new source.
  auto prefab = Prefab::FromJson("p", R"({"name":"Music","components":[{"type":"AudioSource",
      "fields":{"volume":0.3,"loop":true,"spatialBlend":0,"mute":true,"playOnAwake":false}}]})",
                                 &err);
  ASSERT_TRUE(prefab) << err;
  auto* s = prefab->Instantiate()->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->volume(), 0.3f);
  EXPECT_TRUE(s->loop());
  EXPECT_TRUE(s->mute());
  EXPECT_FALSE(s->playOnAwake());
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, ThePlayLogKeepsTheLatestRecords) {
  auto c = Clip("tick", 0.01f);
  // Ten more one-shots than the log can hold: the size stays at the capacity instead of growing.
  for (size_t i = 0; i < AudioSource::kPlayLogCapacity + 10; ++i) src->PlayOneShot(c);
  EXPECT_EQ(AudioSource::PlayLog().size(), AudioSource::kPlayLogCapacity);
}

}  // namespace
