// The timer service on the virtual clock: ids, the wall clock, deadlines and countdowns with
// their companions, the three beats, the frame pool's round robin and budget, failures, and the
// service's lifecycle.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/TimerMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace KivTimer;

namespace {

// Taken before any test runs, so it is the first id this process hands out.
const int32_t kFirstId = TimerUtils::NextId();

class TimerMgrTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    TimerMgr::Release();
  }
  void TearDown() override {
    TimerMgr::Release();
    PlayerFixture::TearDown();
  }
  // One frame of `seconds` of clock time.
  static void Frame(double seconds) { engine::Player::Step(seconds); }
  static void Frames(int n, double seconds) {
    for (int i = 0; i < n; ++i) Frame(seconds);
  }
  static double Now() { return TimerMgr::GetNowTime(); }
};

struct Call {
  int32_t id;
  int32_t time;
  double at;
};

TEST_F(TimerMgrTest, IdsStartAtOneAndGrowAcrossBothPools) {
  EXPECT_EQ(kFirstId, 1);
  int32_t a = TimerMgr::SetCountDown(5, [](int32_t) {});
  int32_t b = TimerMgr::SetFixTimer([](float) {});
  int32_t c = TimerMgr::SetEverySecond([](int32_t, int32_t) {}, 1);
  int32_t d = TimerMgr::SetFixTimer(nullptr);  // no handler still takes an id
  EXPECT_GT(a, kFirstId);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(d, c + 1);
  // Refused registrations take no id.
  EXPECT_EQ(TimerMgr::SetCountDown(1, nullptr), -1);
  EXPECT_EQ(TimerMgr::SetDeadLine(Now(), nullptr, [](int32_t, int32_t) {}), -1);
  EXPECT_EQ(TimerMgr::SetEveryMillSecond(nullptr, 10), -1);
  EXPECT_EQ(TimerMgr::SetEverySecond(nullptr, 1), -1);
  EXPECT_EQ(TimerMgr::SetEveryMinute(nullptr, 1), -1);
  EXPECT_EQ(TimerMgr::SetFixTimer(nullptr), d + 1);
}

TEST_F(TimerMgrTest, IdsStayUniqueAcrossThreads) {
  constexpr int kThreads = 8, kEach = 2000;
  std::vector<std::vector<int32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(TimerUtils::NextId());
    });
  for (auto& th : threads) th.join();
  std::set<int32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, kThreads * kEach);
}

TEST_F(TimerMgrTest, ClockIsLocalTimeFromEightOClock) {
  auto& clock = engine::Clock::Instance();
  // On a UTC+8 device the reading is the Unix time.
  clock.SetWallClock(1704110400000, 8 * 3600 * 1000);
  EXPECT_DOUBLE_EQ(TimerMgr::GetNowTime(), static_cast<double>(clock.UtcWallClockMs()));
  EXPECT_DOUBLE_EQ(TimerUtils::LastTime(), TimerMgr::GetNowTime());
  // Elsewhere it is the local time counted from 08:00.
  clock.SetWallClock(1704110400000, 0);
  EXPECT_DOUBLE_EQ(TimerMgr::GetNowTime(), 1704110400000.0 - 8 * 3600 * 1000);
  EXPECT_DOUBLE_EQ(TimerUtils::GetTime(1970, 1, 1, 8), 0.0);
  EXPECT_DOUBLE_EQ(TimerUtils::GetTime(2024, 1, 1, 12, 0, 0, 250), 1704110400250.0 - 8 * 3600 * 1000);
  // A frame moves the wall clock with it.
  double before = Now();
  Frame(0.25);
  EXPECT_DOUBLE_EQ(Now() - before, 250.0);
}

TEST_F(TimerMgrTest, DeadlineFiresOnlyOnceTheClockIsPastIt) {
  std::vector<int32_t> fired;
  int32_t id = TimerMgr::SetDeadLine(Now() + 100, [&](int32_t i) { fired.push_back(i); });
  Frame(0.1);  // the reading equals the deadline
  EXPECT_TRUE(fired.empty());
  Frame(0.001);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], id);
  Frames(5, 0.1);
  EXPECT_EQ(fired.size(), 1u);  // a deadline ends with its completion
  EXPECT_FALSE(TimerMgr::Instance()->normalPool().HasDeadline(id));
}

TEST_F(TimerMgrTest, CountdownCompanionReportsWholeSecondsLeft) {
  struct Case {
    double frame;
    int32_t firstValue;
    double firstAt;  // seconds after registration
  } cases[] = {{0.3, 8, 1.2}, {0.25, 9, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    TimerMgr::Release();
    std::vector<Call> calls;
    int completions = 0;
    const double start = Now();
    int32_t id = TimerMgr::SetCountDown(
        10, [&](int32_t) { ++completions; },
        [&](int32_t i, int32_t left) {
          calls.push_back({i, left, (Now() - start) / 1000.0});
        });
    while (completions == 0) Frame(c.frame);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].id, id);
    EXPECT_EQ(calls[0].time, c.firstValue);
    EXPECT_NEAR(calls[0].at, c.firstAt, 1e-9);
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i].time, calls[i - 1].time);
    // The completion and the companion's removal happen in the same frame, before the beat.
    const size_t reports = calls.size();
    EXPECT_FALSE(TimerMgr::Instance()->normalPool().HasEvery(Beat::Second, id));
    Frames(10, 0.5);
    EXPECT_EQ(calls.size(), reports);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(TimerMgrTest, FarDeadlinesReportAPositiveTimeLeft) {
  // Forty days is more milliseconds than a 32-bit integer holds; the time left saturates
  // instead of wrapping to a negative number.
  std::vector<int32_t> left;
  TimerMgr::SetDeadLine(
      Now() + 40.0 * 24 * 3600 * 1000, [](int32_t) {}, [&](int32_t, int32_t t) { left.push_back(t); });
  Frames(11, 0.1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], 2147483647 / 1000);
}

TEST_F(TimerMgrTest, ATimerJoiningARunningBeatCountsItsBeats) {
  std::vector<double> fast, slow;
  const double start = Now();
  TimerMgr::SetEverySecond(
      [&](int32_t, int32_t t) {
        EXPECT_EQ(t, 0);
        fast.push_back(Now() - start);
      },
      1);
  Frames(5, 0.1);
  double registered = Now() - start;
  TimerMgr::SetEverySecond([&](int32_t, int32_t) { slow.push_back(Now() - start); }, 3);
  Frames(60, 0.1);
  ASSERT_GE(fast.size(), 4u);
  EXPECT_DOUBLE_EQ(fast[0], 1000.0);
  ASSERT_GE(slow.size(), 2u);
  // Three beats of the running beat: at 1 s, 2 s and 3 s, only 2.5 s after registration.
  EXPECT_DOUBLE_EQ(slow[0], 3000.0);
  EXPECT_LT(slow[0] - registered, 3000.0);
  EXPECT_DOUBLE_EQ(slow[1], 6000.0);
}

TEST_F(TimerMgrTest, RemovalDuringACheck) {
  // A periodic handler removed by an earlier one in the same check is still called once.
  std::vector<int> order;
  int32_t second = 0;
  TimerMgr::SetEverySecond(
      [&](int32_t, int32_t) {
        order.push_back(1);
        TimerMgr::Remove(second);
      },
      1);
  second = TimerMgr::SetEverySecond([&](int32_t, int32_t) { order.push_back(2); }, 1);
  Frames(10, 0.1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  Frames(10, 0.1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));

  // A completion removed that way is not called.
  std::vector<int> done;
  int32_t later = 0;
  const double deadline = Now() + 50;
  TimerMgr::SetDeadLine(deadline, [&](int32_t) {
    done.push_back(1);
    TimerMgr::Remove(later);
  });
  later = TimerMgr::SetDeadLine(deadline, [&](int32_t) { done.push_back(2); });
  Frames(2, 0.1);
  EXPECT_EQ(done, (std::vector<int>{1}));
}

TEST_F(TimerMgrTest, HandlersMayRemoveThemselvesAndRegisterMore) {
  int selfCalls = 0, added = 0, frameCalls = 0;
  int32_t self = 0, frameId = 0;
  self = TimerMgr::SetEverySecond(
      [&](int32_t id, int32_t) {
        ++selfCalls;
        TimerMgr::Remove(id);
        // Registrations made during the check join later checks.
        TimerMgr::SetEverySecond([&](int32_t, int32_t) { ++added; }, 1);
      },
      1);
  frameId = TimerMgr::SetFixTimer([&](float) {
    ++frameCalls;
    TimerMgr::Remove(frameId);
  });
  Frames(25, 0.1);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(frameCalls, 1);
  EXPECT_FALSE(TimerMgr::Instance()->normalPool().HasEvery(Beat::Second, self));
}

TEST_F(TimerMgrTest, CountdownByStepReportsMillisecondsLeft) {
  std::vector<Call> calls;
  int completions = 0;
  const double start = Now();
  TimerMgr::SetCountDownbyStep(
      2.0, 0.25, [&](int32_t) { ++completions; },
      [&](int32_t id, int32_t left) {
        calls.push_back({id, left, Now() - start});
      });
  Frames(25, 0.1);
  // Called at the first frame at or after each 250 ms of accumulated time; the overshoot is
  // dropped, so each call lands a frame late.
  ASSERT_EQ(calls.size(), 6u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_DOUBLE_EQ(calls[i].at, 300.0 * static_cast<double>(i + 1));
    EXPECT_EQ(calls[i].time, 2000 - 300 * static_cast<int32_t>(i + 1));
  }
  EXPECT_EQ(completions, 1);
}

TEST_F(TimerMgrTest, MillisecondAndMinuteBeats) {
  std::vector<double> ms, minutes;
  const double start = Now();
  TimerMgr::SetEveryMillSecond(
      [&](int32_t, int32_t t) {
        EXPECT_EQ(t, 0);
        ms.push_back(Now() - start);
      },
      150);
  TimerMgr::SetEveryMinute(
      [&](int32_t, int32_t t) {
        EXPECT_EQ(t, 0);
        minutes.push_back(Now() - start);
      },
      1);
  Frames(6, 0.1);
  EXPECT_EQ(ms, (std::vector<double>{200.0, 400.0, 600.0}));
  Frames(594, 0.1);
  ASSERT_EQ(minutes.size(), 1u);
  EXPECT_DOUBLE_EQ(minutes[0], 60000.0);
}

TEST_F(TimerMgrTest, WallClockChangesMoveDeadlinesAndBeatsGoOn) {
  int done = 0;
  TimerMgr::SetCountDown(3600, [&](int32_t) { ++done; });
  engine::Clock::Instance().AdvanceWallClock(3601 * 1000);  // the device time jumps forward
  Frame(0.1);
  EXPECT_EQ(done, 1);

  int late = 0, beats = 0;
  TimerMgr::SetCountDown(2, [&](int32_t) { ++late; });
  TimerMgr::SetEverySecond([&](int32_t, int32_t) { ++beats; }, 1);
  engine::Clock::Instance().AdvanceWallClock(-3600 * 1000);  // and back
  Frames(30, 0.1);
  EXPECT_EQ(late, 0);   // the deadline now lies an hour ahead
  EXPECT_GE(beats, 2);  // the beat measures from where the clock now is
}

TEST_F(TimerMgrTest, FailingHandlersAreLoggedAndTheFrameGoesOn) {
  int after = 0, everyCalls = 0, frameCalls = 0;
  const double deadline = Now() + 10;
  int32_t failing = TimerMgr::SetDeadLine(deadline, [](int32_t) { throw std::runtime_error("boom"); });
  TimerMgr::SetDeadLine(deadline, [&](int32_t) { ++after; });
  TimerMgr::SetEverySecond(
      [&](int32_t, int32_t) {
        ++everyCalls;
        throw std::runtime_error("tick");
      },
      1);
  TimerMgr::SetFixTimer([&](float) {
    ++frameCalls;
    throw std::runtime_error("frame");
  });
  Frames(25, 0.1);
  EXPECT_TRUE(engine::Debug::RecentContains("CheckComplete error=boom", engine::LogType::Error));
  EXPECT_TRUE(engine::Debug::RecentContains("EveryHandleData Call error=tick", engine::LogType::Error));
  EXPECT_FALSE(engine::Debug::RecentContains("frame", engine::LogType::Error));
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(TimerMgr::Instance()->normalPool().HasDeadline(failing));  // removed even so
  EXPECT_EQ(everyCalls, 2);                                               // still registered, called again
  EXPECT_EQ(frameCalls, 25);
}

TEST_F(TimerMgrTest, FramePoolRoundRobinWithinTheBudget) {
  TimerMgr::Instance();
  std::vector<char> calls;
  auto& clock = engine::Clock::Instance();
  auto handler = [&](char name) {
    return FixFrameHandle([&, name](float) {
      calls.push_back(name);
      clock.AdvanceWallClock(16);  // each call uses up the whole budget
    });
  };
  TimerMgr::SetFixTimer(handler('a'));
  TimerMgr::SetFixTimer(handler('b'));
  TimerMgr::SetFixTimer(handler('c'));
  ASSERT_EQ(TimerMgr::Instance()->framePool().TimePreFrame(), 16);
  Frames(6, 0.01);
  EXPECT_EQ(std::string(calls.begin(), calls.end()), "abcabc");
}

TEST_F(TimerMgrTest, FramePoolCallsEachHandlerOnceAndNewOnesNextFrame) {
  std::vector<float> seen;
  int added = 0;
  TimerMgr::SetFixTimer([&](float dt) {
    seen.push_back(dt);
    if (seen.size() == 1) TimerMgr::SetFixTimer([&](float) { ++added; });
  });
  Frame(0.02);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen[0], 0.02f);
  EXPECT_EQ(added, 0);
  Frame(0.02);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(added, 1);
}

TEST_F(TimerMgrTest, RemovingFrameHandlers) {
  int a = 0, b = 0;
  FixFrameHandle ha = [&](float) { ++a; };
  FixFrameHandle hb = [&](float) { ++b; };
  int32_t ida = TimerMgr::SetFixTimer(ha);
  int32_t ida2 = TimerMgr::SetFixTimer(ha);
  TimerMgr::SetFixTimer(hb);
  Frame(0.01);
  EXPECT_EQ(a, 2);
  // Removing by handler takes one registration of it.
  TimerMgr::RemoveFixTimer(ha);
  Frame(0.01);
  EXPECT_EQ(a, 3);
  auto& pool = TimerMgr::Instance()->framePool();
  ASSERT_EQ(pool.IndexDict().size(), 2u);
  EXPECT_EQ(pool.IndexDict()[0].first, ida2);
  TimerMgr::Remove(ida);  // already gone: nothing
  EXPECT_EQ(pool.Count(), 2);
  TimerMgr::Remove(ida2);
  Frame(0.01);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  // A copy of a handler is the same handler; a separately made one is not.
  FixFrameHandle other = [&](float) { ++b; };
  TimerMgr::RemoveFixTimer(other);
  EXPECT_EQ(pool.Count(), 1);
  FixFrameHandle copy = hb;
  TimerMgr::RemoveFixTimer(copy);
  EXPECT_EQ(pool.Count(), 0);
}

TEST_F(TimerMgrTest, FrameRateMeasurementSetsTheBudget) {
  engine::Application::SetTargetFrameRate(30);
  TimerMgr::Instance();
  AdvanceSeconds(1.5);
  auto& pool = TimerMgr::Instance()->framePool();
  EXPECT_NEAR(pool.Fps(), 30.0f, 1.0f);
  EXPECT_EQ(pool.TimePreFrame(), static_cast<int32_t>(1000.0f / pool.Fps()));
  FrameTimerPool p;
  p.Fps(0.0f);
  p.Fps(-5.0f);
  EXPECT_EQ(p.Fps(), 60.0f);
  EXPECT_EQ(p.TimePreFrame(), 16);
  p.Fps(24.0f);
  EXPECT_EQ(p.TimePreFrame(), 41);
}

TEST_F(TimerMgrTest, RemoveIgnoresBadIdsAndAMissingService) {
  TimerMgr::Remove(0);
  TimerMgr::Remove(-3);
  TimerMgr::Remove(12345);
  TimerMgr::RemoveFixTimer([](float) {});
  EXPECT_EQ(TimerMgr::Current(), nullptr);
  EXPECT_EQ(engine::GameObject::Find(TimerMgr::Tag), nullptr);
  int fired = 0;
  int32_t id = TimerMgr::SetCountDown(0.05, [&](int32_t) { ++fired; });
  TimerMgr::Remove(0);
  Frames(2, 0.1);
  EXPECT_EQ(fired, 1);
  EXPECT_GT(id, 0);
}

TEST_F(TimerMgrTest, ReleaseEndsEveryRegistrationAndANewServiceStartsEmpty) {
  int fired = 0;
  TimerMgr::SetCountDown(0.05, [&](int32_t) { ++fired; });
  const int32_t first = TimerMgr::Instance()->GetInstanceID();
  ASSERT_NE(engine::GameObject::Find(TimerMgr::Tag), nullptr);
  TimerMgr::Release();
  EXPECT_EQ(TimerMgr::Current(), nullptr);
  Frames(3, 0.1);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(engine::GameObject::Find(TimerMgr::Tag), nullptr);
  TimerMgr::SetCountDown(0.05, [&](int32_t) { fired += 10; });
  TimerMgr* second = TimerMgr::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetInstanceID(), first);
  EXPECT_EQ(second->normalPool().DeadlineCount(), 1);
  Frames(2, 0.1);
  EXPECT_EQ(fired, 10);
}

TEST_F(TimerMgrTest, ReleaseFromInsideAHandler) {
  int others = 0;
  const double deadline = Now() + 10;
  TimerMgr::SetDeadLine(deadline, [](int32_t) { TimerMgr::Release(); });
  TimerMgr::SetDeadLine(deadline, [&](int32_t) { ++others; });
  TimerMgr::SetFixTimer([](float) {});
  Frames(3, 0.1);
  EXPECT_EQ(others, 0);  // its registration ended with the service
  EXPECT_EQ(TimerMgr::Current(), nullptr);
}

// The object that registered a handler is gone by the time the handler runs; the handler
// still runs, and what it calls into is still there because the handler owns it.
TEST_F(TimerMgrTest, HandlerOutlivesTheObjectThatRegisteredIt) {
  struct Counter {
    int calls = 0;
    engine::Handle<engine::GameObject> owner;
    bool ownerAlive = true;
    void Done(int32_t) {
      ++calls;
      ownerAlive = owner.get() != nullptr;
    }
  };
  auto counter = std::make_shared<Counter>();
  std::weak_ptr<Counter> watch = counter;
  auto* go = engine::GameObject::Create("owner");
  counter->owner = go;
  TimerMgr::SetCountDown(0.3, CompleteHandler::Bind<&Counter::Done>(counter));
  counter.reset();
  engine::Object::Destroy(go);
  Frames(5, 0.1);
  // The handler ran after its owner went, and the timer's end released what it held.
  EXPECT_TRUE(watch.expired());
  auto check = std::make_shared<Counter>();
  auto* go2 = engine::GameObject::Create("owner2");
  check->owner = go2;
  TimerMgr::SetCountDown(0.3, CompleteHandler::Bind<&Counter::Done>(check));
  engine::Object::Destroy(go2);
  Frames(5, 0.1);
  EXPECT_EQ(check->calls, 1);
  EXPECT_FALSE(check->ownerAlive);
}

}  // namespace
