// The clip cache, the global player with its two channels, the listener holder and the
// per-piece player, over real bundles and tables on the virtual clock: shared loads, counted
// references and the minute's purge, uids, one-shot completions, music replacement, stops by
// uid and of everything, and the listener switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/ConfMgr.h"
#include "assets/PoolMgr.h"
#include "core/AppPath.h"
#include "foundation/FileProxy.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PoolTestUtil.h"
#include "world/AppAudioListenerWidget.h"
#include "world/AppAudioWidget.h"
#include "world/AudioMgr.h"
#include "world/AudioWidget.h"

using engine::AudioClip;
using engine::AudioPlayRecord;
using engine::AudioSource;
using KivUtils::ConfMgr;

namespace {

using pooltest::TableBytes;
using Rows = pooltest::TableRows;

// A mono 16-bit WAV file of `seconds` of silence at 1000 Hz.
std::string Wav(double seconds) {
  // At 1000 Hz there is one sample per millisecond, so Wav(2.0) holds 2000 samples, or 4000 bytes
  // of data.
  const uint32_t samples = static_cast<uint32_t>(seconds * 1000);
  std::string w;
  // WAV stores its numbers with the low byte first. Writing byte by byte gives the same file
  // whatever the machine's byte order.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(static_cast<char>(v & 0xff));
    w.push_back(static_cast<char>(v >> 8));
  };
  w += "RIFF";
  // The size counts what follows this field: 36 bytes of remaining header plus the data, so 4036
  // for two seconds.
  u32(36 + samples * 2);
  w += "WAVEfmt ";
  u32(16);
  // From here the format fields are PCM, one channel, 1000 samples a second, 2000 bytes a second,
  // 2 bytes per sample frame and 16 bits per sample. The byte rate and frame size follow from the
  // others and must change with them.
  u16(1);
  u16(1);
  u32(1000);
  u32(2000);
  u16(2);
  u16(16);
  w += "data";
  u32(samples * 2);
  w.append(samples * 2, '\0');
  return w;
}

// Two ids share the audio/ding bundle, which separates the name of a sound from the name of its
// clip. The path of ghost has no bundle behind it, so its load starts and then fails, unlike a
// name that is not in the table at all.
Rows SoundRows() {
  return {{"ding", R"({"Id":"ding","ResPath":"audio/ding"})"},
          {"bell", R"({"Id":"bell","ResPath":"audio/ding"})"},  // the clip in it is named "ding"
          {"song", R"({"Id":"song","ResPath":"audio/song"})"},
          {"ghost", R"({"Id":"ghost","ResPath":"audio/nowhere"})"}};
}

}  // namespace

class AudioMgrTest : public pooltest::TablePoolFixture {
 protected:
  void SetUp() override {
    TablePoolFixture::SetUp();
    // The play log is static, and Count goes through the whole of it, so plays from an earlier
    // test must not remain.
    AudioSource::ClearPlayLog();
    // The table has to be written before LoadTables reads it, since sound names are resolved to
    // bundle paths through it.
    WriteFile(AppPath::ConfigPath, "ModelConfig.txt", TableBytes(SoundRows()));
    ASSERT_TRUE(LoadTables());

    // The two-second song is packed into the streaming folder before the pools start, so its
    // bundle is there when a test asks for it.
    WriteFile(rootPath() + "/src/song", "song.wav", Wav(2.0));
    assettest::Pack(rootPath() + "/src/song", streamingPath() + "/audio/song");
    ASSERT_TRUE(StartPools({"audio/ding"}));
  }
  void TearDown() override {
    // The players go first because they hand their clips back to AudioMgr, which therefore has to
    // be there still. The manager is released and reset after them, and the pools beneath it come
    // down last.
    AppAudioWidget::Release();
    AppAudioListenerWidget::Release();
    AudioMgr::Release();
    AudioMgr::Reset();
    AudioSource::ClearPlayLog();
    TablePoolFixture::TearDown();
  }
  // Loads `name` through the cache and steps until it answers.
  std::shared_ptr<AudioClip> LoadNow(const std::string& name) {
    // A cached or unconfigured name answers inside Load, so the loop below steps no frames for it.
    // Otherwise up to 20 frames are allowed for the bundle. A clip returned from here carries one
    // reference that the caller owes back.
    std::shared_ptr<AudioClip> got;
    bool answered = false;
    AudioMgr::Load(name, [&](std::shared_ptr<AudioClip> c) {
      got = std::move(c);
      answered = true;
    });
    for (int i = 0; i < 20 && !answered; ++i) StepFrames(1);
    EXPECT_TRUE(answered) << name;
    return got;
  }
  // Long enough for a load to finish, yet short enough that a half-second ding started by it is
  // still sounding afterwards.
  void Settle() { StepFrames(8); }
  // Counts the records of one kind since the log was last cleared.
  static size_t Count(AudioPlayRecord::Kind kind) {
    size_t n = 0;
    for (const auto& r : AudioSource::PlayLog()) n += r.kind == kind ? 1 : 0;
    return n;
  }
};

TEST_F(AudioMgrTest, OneLoadServesEveryRequestAndReferencesAreCounted) {
  std::vector<std::shared_ptr<AudioClip>> got;
  // Three requests arrive while the bundle is loading, the first in capitals. They must share one
  // load, because names are matched without regard to case.
  AudioMgr::Load("DING", [&](std::shared_ptr<AudioClip> c) { got.push_back(c); });
  AudioMgr::Load("ding", [&](std::shared_ptr<AudioClip> c) {
    got.push_back(c);
    throw std::runtime_error("a failing caller");
  });
  // Loads in progress are tracked by bundle path, not by sound name.
  EXPECT_TRUE(AudioMgr::Current()->IsLoading("audio/ding"));
  AudioMgr::Load("ding", [&](std::shared_ptr<AudioClip> c) { got.push_back(c); });
  Settle();
  ASSERT_EQ(got.size(), 3u);
  ASSERT_TRUE(got[0]);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0], got[2]) << "the callback after the failing one still ran";
  EXPECT_NEAR(got[0]->length(), 0.5f, 1e-6f);
  // One reference for each request answered, including the one whose callback threw after
  // receiving its clip.
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 3);

  bool synchronous = false;
  AudioMgr::Load("ding", [&](std::shared_ptr<AudioClip> c) { synchronous = c == got[0]; });
  EXPECT_TRUE(synchronous) << "a cache hit answers at once";
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 4);

  // Three of the four references go back, which leaves 1, so the purge must pass the clip over.
  for (int i = 0; i < 3; ++i) AudioMgr::ReleaseAudio(got[0]);
  AudioMgr::Current()->Purge();
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 1) << "still held: not purged";
  AudioMgr::ReleaseAudio(got[0]);
  AdvanceSeconds(61.0);
  // -1 means the clip is not cached, whereas 0 would mean cached with nobody holding it. The last
  // release brought the count to 0 and the timer did the rest, since 61 seconds take in one purge.
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), -1) << "the minute's purge took it";
  EXPECT_GT(AudioMgr::Current()->checkTimer(), 0);
  AudioMgr::Release();
  // Releasing the manager stops its timer and marks that with -1, so no further purge is
  // scheduled.
  EXPECT_EQ(AudioMgr::Current()->checkTimer(), -1);
}

TEST_F(AudioMgrTest, APreloadKeepsItsClipCached) {
  // A load without a callback has nobody to give the clip back, so the cache keeps that reference
  // itself. It shields the clip from purges.
  AudioMgr::Load("song");
  Settle();
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 1) << "the preload holds its reference";
  auto clip = LoadNow("song");
  ASSERT_TRUE(clip);
  // The preload's reference plus the one LoadNow took. Releasing the latter brings it back to 1
  // and not to 0.
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 2);
  AudioMgr::ReleaseAudio(clip);
  AudioMgr::Current()->Purge();
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 1) << "still cached after a purge";
  std::shared_ptr<AudioClip> again;
  AudioMgr::Load("song", [&](std::shared_ptr<AudioClip> c) { again = std::move(c); });
  EXPECT_EQ(again, clip) << "a later play finds it in the cache, at once";
  AudioMgr::ReleaseAudio(again);
  AdvanceSeconds(61.0);
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 1) << "the minute's purge leaves it too";
}

TEST_F(AudioMgrTest, AClipNamedOtherThanItsSoundIsStillGivenBack) {
  auto clip = LoadNow("bell");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "ding");
  EXPECT_EQ(AudioMgr::Current()->RefCount("bell"), 1);
  // ReleaseAudio receives just the clip, whose name is ding, while it was loaded as bell. The
  // count of bell must still drop, so the clip cannot be traced back by its name.
  AudioMgr::ReleaseAudio(clip);
  EXPECT_EQ(AudioMgr::Current()->RefCount("bell"), 0);
  AudioMgr::Current()->Purge();
  EXPECT_EQ(AudioMgr::Current()->CachedCount(), 0u);
}

TEST_F(AudioMgrTest, NamesWithoutAClipAnswerNothing) {
  bool answered = false;
  // A missing row in the table is known without loading, so the null answer comes before Load
  // returns.
  AudioMgr::Load("nosuch", [&](std::shared_ptr<AudioClip> c) {
    answered = true;
    EXPECT_FALSE(c);
  });
  EXPECT_TRUE(answered) << "an unconfigured name answers at once";
  EXPECT_FALSE(LoadNow("ghost")) << "a bundle that fails to load";
  // A failed load leaves no entry behind, not even one with a count of 0.
  EXPECT_EQ(AudioMgr::Current()->RefCount("ghost"), -1);
}

TEST_F(AudioMgrTest, PlayerUidsAndOneShotCompletion) {
  // With no player the answer is 0, so 0 never names a play. The attempt uses up no number either,
  // as the first real play below gets 1.
  EXPECT_EQ(AppAudioWidget::Play("ding", 1, false, nullptr), 0) << "no player";
  AppAudioWidget::initilize();
  ASSERT_NE(engine::GameObject::Find("AppAudio"), nullptr);
  ASSERT_NE(AppAudioListenerWidget::Current(), nullptr);
  // The listener holder starts out beneath the player's object, so it is active or inactive
  // together with it.
  EXPECT_EQ(AppAudioListenerWidget::Current()->transform()->parent(), AppAudioWidget::Instance()->transform());
  int done = 0;
  const int32_t a = AppAudioWidget::Play("ding", 0.5f, false, [&] { ++done; });
  EXPECT_EQ(a, 1);
  // The clip is not cached yet, so the sound starts only when its load has finished during these
  // frames.
  Settle();
  AudioSource* shots = AppAudioWidget::Instance()->OneShotSource();
  ASSERT_NE(shots, nullptr);
  EXPECT_TRUE(shots->isPlaying());
  EXPECT_EQ(Count(AudioPlayRecord::Kind::OneShot), 1u);
  EXPECT_FLOAT_EQ(AudioSource::PlayLog().back().volume, 0.5f);
  EXPECT_EQ(done, 0);
  // The clip lasts 0.5 seconds, so 0.6 takes it past its end. Completion then calls back, and the
  // clip's reference goes back to the cache.
  AdvanceSeconds(0.6);
  EXPECT_EQ(done, 1) << "completed once its length had passed";
  EXPECT_FALSE(shots->isPlaying());
  EXPECT_EQ(AppAudioWidget::Instance()->HeldClipCount(), 0u);
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 0);
  // The play has already completed, so stopping it now must not call back a second time.
  AppAudioWidget::StopById(a);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(AppAudioWidget::Play("ding", 1, false, nullptr), 2);
}

// A cached clip plays inside Play (any case of its name), and a burst of one-shots larger than
// the player keeps spare entries for, played over and over, holds one reference per sounding
// play and gives every one back as it completes.
TEST_F(AudioMgrTest, CachedOneShotsPlayAtOnceAndGiveBackEveryReference) {
  AppAudioWidget::initilize();
  // Holding a reference keeps the clip in the cache throughout, so each Play below is answered
  // synchronously and the counts can be compared with a fixed baseline.
  ASSERT_NE(LoadNow("ding"), nullptr);  // held by this test from here on
  const int32_t baseline = AudioMgr::Current()->RefCount("ding");
  AudioSource* shots = AppAudioWidget::Instance()->OneShotSource();
  int done = 0;
  AppAudioWidget::Play("DING", 1, false, [&] { ++done; });
  EXPECT_TRUE(shots->isPlaying()) << "answered inside Play";
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), baseline + 1);
  AdvanceSeconds(0.6);
  EXPECT_EQ(done, 1);
  for (int round = 0; round < 3; ++round) {
    // The 300 plays begin in the same frame and overlap, so each one holds its own reference until
    // it ends.
    for (int i = 0; i < 300; ++i) AppAudioWidget::Play("ding", 1, false, [&] { ++done; });
    EXPECT_EQ(AppAudioWidget::Instance()->HeldClipCount(), 300u);
    EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), baseline + 300);
    AdvanceSeconds(0.6);
    // The first play made 1 and each round adds 300, so the totals are 301, 601 and 901. A
    // recycled entry that kept an old callback or lost its new one would break the sum.
    EXPECT_EQ(done, 1 + 300 * (round + 1));
    EXPECT_EQ(AppAudioWidget::Instance()->HeldClipCount(), 0u);
    EXPECT_EQ(AppAudioWidget::Instance()->PlayCount(), 0u);
    EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), baseline);
  }
  const int32_t stopped = AppAudioWidget::Play("ding", 1, false, [&] { ++done; });
  AppAudioWidget::StopById(stopped);
  // 901 from the rounds and one more from the stop, which completes the play before StopById
  // returns.
  EXPECT_EQ(done, 902) << "a forced stop of a recycled entry completes it";
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), baseline);
}

TEST_F(AudioMgrTest, AnUnconfiguredNameCompletesOnTheNextFrame) {
  AppAudioWidget::initilize();
  int done = 0;
  const int32_t uid = AppAudioWidget::Play("nosuch", 1, false, [&] { ++done; });
  EXPECT_EQ(uid, 1);
  // Completion waits a frame so that the caller already has the uid when its callback runs. An
  // answer from inside Play would arrive before the uid was returned.
  EXPECT_EQ(done, 0) << "not from inside Play";
  StepFrames(1);
  EXPECT_EQ(done, 1);
  // This name is in the table but has no bundle, so completion comes when the load fails, here on
  // the music channel.
  AppAudioWidget::Play("ghost", 1, true, [&] { ++done; });
  Settle();
  EXPECT_EQ(done, 2) << "music whose clip fails completes";
}

TEST_F(AudioMgrTest, StoppingOneUidLeavesTheOtherOneShots) {
  AppAudioWidget::initilize();
  int doneA = 0, doneB = 0;
  // Both sounds go through the same one-shot source, half a second for a and two seconds for b.
  // Stopping b must therefore not simply silence the source.
  const int32_t a = AppAudioWidget::Play("ding", 1, false, [&] { ++doneA; });
  const int32_t b = AppAudioWidget::Play("song", 1, false, [&] { ++doneB; });
  Settle();
  AudioSource* shots = AppAudioWidget::Instance()->OneShotSource();
  AppAudioWidget::StopById(b);
  EXPECT_EQ(doneB, 1) << "a forced stop completes its play";
  EXPECT_TRUE(shots->isPlaying()) << "a's sound goes on";
  // b has already ended and 999 was never handed out. Neither may complete anything again or cut
  // off a.
  AppAudioWidget::StopById(b);
  AppAudioWidget::StopById(999);
  EXPECT_TRUE(shots->isPlaying()) << "stopping uids that do not play cuts nothing";
  EXPECT_EQ(doneB, 1);
  AdvanceSeconds(0.6);
  EXPECT_EQ(doneA, 1);
  (void)a;
}

TEST_F(AudioMgrTest, StopAllCompletesNothingAndDropsLoadingPlays) {
  AppAudioWidget::initilize();
  AudioMgr::Load("ding");
  Settle();
  int done = 0;
  // The preload above makes this one start at once, while the song below is still loading, so
  // StopAll meets one play in each condition.
  AppAudioWidget::Play("ding", 1, false, [&] { ++done; });  // cached: plays at once
  AppAudioWidget::Play("song", 1, true, [&] { ++done; });   // still loading
  // Unlike StopById, this drops the callbacks without calling them.
  AppAudioWidget::StopAll();
  Settle();
  // Three seconds outlast both clips, so a completion that was merely late would show up here.
  AdvanceSeconds(3.0);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(AppAudioWidget::Instance()->LoopSource()->isPlaying()) << "the loading music never starts";
  EXPECT_EQ(AppAudioWidget::Instance()->LoopAudioUid(), 0);
  // The load could not be called off and still delivers its clip. A clip arriving for a dropped
  // play has to be returned, or its count would stay at 1.
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 0) << "its clip was given back";
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 1) << "only the preload's reference is left";
}

TEST_F(AudioMgrTest, MusicReplacesOlderMusicAndKeepsItsOwnVolume) {
  AppAudioWidget::initilize();
  AudioMgr::Load("ding");
  Settle();
  // The older music has to load while the newer is cached, so they become ready in the opposite
  // order to the requests. The later request must win, not the later load.
  const int32_t older = AppAudioWidget::Play("song", 1, true, nullptr);  // loads
  const int32_t newer = AppAudioWidget::Play("ding", 1, true, nullptr);  // cached: on at once
  AudioSource* music = AppAudioWidget::Instance()->LoopSource();
  EXPECT_EQ(AppAudioWidget::Instance()->LoopAudioUid(), newer);
  Settle();
  EXPECT_EQ(AppAudioWidget::Instance()->LoopAudioUid(), newer) << "older music that loads later is dropped";
  EXPECT_EQ(music->clip()->name(), "ding");
  EXPECT_EQ(AudioMgr::Current()->RefCount("song"), 0);
  (void)older;

  AppAudioWidget::SetBGMVolume(0.3f);
  EXPECT_FLOAT_EQ(music->volume(), 0.3f);
  // The music volume is set on the loop source alone; the one-shot source keeps its 1.0.
  EXPECT_FLOAT_EQ(AppAudioWidget::Instance()->OneShotSource()->volume(), 1.0f);
  // Asks for 0.9, but the music channel keeps the 0.3 set above, so a player's volume setting
  // survives a change of track.
  const int32_t third = AppAudioWidget::Play("song", 0.9f, true, nullptr);
  Settle();
  EXPECT_EQ(AppAudioWidget::Instance()->LoopAudioUid(), third);
  EXPECT_EQ(music->clip()->name(), "song");
  EXPECT_FLOAT_EQ(music->volume(), 0.3f) << "the play's volume is not applied to music";
  // The count was 2 while ding played as music: one for the preload and one for the play.
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 1) << "the replaced music's clip went back (the preload's stays)";
  // Five seconds are more than twice the song's length, so it is still playing only because it
  // loops.
  AdvanceSeconds(5.0);
  EXPECT_TRUE(music->isPlaying());

  AppAudioWidget::Play("ding", 1, false, nullptr);
  Settle();
  AppAudioWidget::StopById(third);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_TRUE(AppAudioWidget::Instance()->OneShotSource()->isPlaying()) << "stopping music leaves one-shots";
}

TEST_F(AudioMgrTest, TheListenerSwitchSilencesAndRevivesGlobalAudio) {
  AppAudioWidget::initilize();
  AppAudioWidget::Play("song", 1, true, nullptr);
  Settle();
  AudioSource* music = AppAudioWidget::Instance()->LoopSource();
  ASSERT_TRUE(music->isPlaying());
  // Both pointers are taken before the switch, because GameObject::Find does not return inactive
  // objects.
  AppAudioListenerWidget* holder = AppAudioListenerWidget::Current();
  engine::GameObject* app = AppAudioWidget::Instance()->gameObject();
  // Stopping the listener deactivates the whole AppAudio object, and that is what silences the
  // music. No play is ended, so StartListener can bring it back without a new Play.
  holder->StopListener();
  EXPECT_FALSE(app->activeSelf());
  EXPECT_EQ(engine::GameObject::Find("AppAudio"), nullptr);
  EXPECT_FALSE(holder->Listener()->enabled());
  EXPECT_FALSE(music->isPlaying());
  holder->StartListener();
  EXPECT_TRUE(music->isPlaying()) << "music starts again";
  holder->UnAttach();
  EXPECT_EQ(holder->transform()->parent(), nullptr);
  // Attaching to nothing leaves the holder without a parent.
  holder->Attach(nullptr);
  EXPECT_EQ(holder->transform()->parent(), nullptr);
}

TEST_F(AudioMgrTest, APiecePlaysOnItsOwnTwoDimensionalSource) {
  auto* piece = engine::GameObject::Create("1001");
  auto* w = piece->AddComponent<AudioWidget>();
  // The source does not exist before a sound is played, so Stop has to cope without one.
  w->Stop();  // nothing yet
  w->playAudio("ding", 0.7f);
  // An unknown name takes no reference, which is why the held count below is 1 for two calls.
  w->playAudio("nosuch", 1.0f);
  Settle();
  ASSERT_NE(w->Source(), nullptr);
  EXPECT_EQ(w->Source()->gameObject()->name(), "audioSrouce");
  EXPECT_EQ(w->Source()->transform()->parent(), piece->transform());
  // Zero blend makes the sound purely two-dimensional, so its loudness does not depend on where
  // the piece stands.
  EXPECT_EQ(w->Source()->spatialBlend(), 0.0f);
  EXPECT_TRUE(w->Source()->isPlaying());
  EXPECT_EQ(w->HeldCount(), 1u);
  AdvanceSeconds(0.6);
  EXPECT_EQ(w->HeldCount(), 0u) << "given back once played out";
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 0);
  // The clip's count is 0 but no purge has run, so it is still cached and this starts at once.
  // Stop can then return a reference that was really taken.
  w->playAudio("ding", 1.0f);
  w->Stop();
  EXPECT_FALSE(w->Source()->isPlaying());
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 0);
  w->playAudio("ding", 1.0f);
  // Destroyed while the sound is playing, so it falls to the widget's own clean-up, not to
  // playback ending, to return the reference.
  engine::Object::DestroyImmediate(piece);
  EXPECT_EQ(AudioMgr::Current()->RefCount("ding"), 0) << "a destroyed piece gives its clips back";
}

namespace {

TEST_F(AudioMgrTest, ALoopPlayedApartLeavesTheMusicPlayingWhenStopped) {
  AppAudioWidget::initilize();
  const int32_t music = AppAudioWidget::Play("song", 1, true, nullptr);
  // A loop started through Play would take over the music channel. Played apart it gets a place of
  // its own, counted by ApartCount, but its uid still works with StopById.
  const int32_t effect = AppAudioWidget::PlayApart("ding", 0.5f, true);
  Settle();
  AppAudioWidget* w = AppAudioWidget::Instance();
  EXPECT_EQ(w->LoopAudioUid(), music) << "an effect's loop does not replace the music";
  EXPECT_TRUE(w->LoopSource()->isPlaying());
  EXPECT_EQ(w->ApartCount(), 1u);
  AppAudioWidget::StopById(effect);
  EXPECT_EQ(w->ApartCount(), 0u);
  EXPECT_TRUE(w->LoopSource()->isPlaying()) << "stopping the effect's sound never stops the music";
  EXPECT_EQ(w->LoopSource()->clip()->name(), "song");
  // A one-shot played apart is an ordinary one-shot.
  const int32_t shot = AppAudioWidget::PlayApart("ding", 1, false);
  // Uids come from one sequence for both ways of playing, so an id is enough for StopById to tell
  // which sound is meant.
  EXPECT_GT(shot, effect);
  Settle();
  // Without looping it goes to the shared one-shot channel, so no separate place is taken.
  EXPECT_EQ(w->ApartCount(), 0u);
  AppAudioWidget::StopAll();
  EXPECT_FALSE(w->LoopSource()->isPlaying());
}

}  // namespace
