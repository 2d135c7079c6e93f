// Device services: the scripted location service on the engine clock, URL escaping, the
// reachability and vibration controls and the network interface list.
#include <gtest/gtest.h>

#include "platform/engine/Device.h"
#include "platform/engine/Player.h"
#include "support/PlayerFixture.h"

using namespace engine;

class DeviceTest : public PlayerFixture {};

TEST_F(DeviceTest, LocationFollowsItsScriptOnTheClock) {
  LocationInfo near = LocationService::DefaultFix();
  LocationInfo far = near;
  far.latitude = 39.9042f;
  // Step times count from Start, not from the step before. After 1.0 + 2.5 = 3.5 seconds the step
  // at 3.0 has come due, whereas a delay of 3.0 after the first step would end at 4.0 and still
  // give the near fix. A step due exactly now, as at 1.0, already applies.
  LocationService::SetScript({{1.0, LocationServiceStatus::Running, near}, {3.0, LocationServiceStatus::Running, far}});
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
  LocationService::Start(5.0f, 20.0f);
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Initializing);
  AdvanceSeconds(1.0);
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Running);
  EXPECT_FLOAT_EQ(LocationService::lastData().latitude, near.latitude);
  AdvanceSeconds(2.5);
  EXPECT_FLOAT_EQ(LocationService::lastData().latitude, far.latitude);
  LocationService::Stop();
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
  EXPECT_FLOAT_EQ(LocationService::lastData().latitude, far.latitude);  // the last data stays
  EXPECT_EQ(LocationService::startCount(), 1);
  EXPECT_FLOAT_EQ(LocationService::lastDesiredAccuracy(), 5.0f);
  EXPECT_FLOAT_EQ(LocationService::lastUpdateDistance(), 20.0f);
}

TEST_F(DeviceTest, DisabledServiceFailsAtStartAndShutdownRestoresDefaults) {
  LocationService::SetEnabledByUser(false);
  // The failure shows at once, without the clock being advanced.
  LocationService::Start();
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Failed);
  // Reachability and the vibrate count are moved off their defaults first, so that Shutdown has
  // something to restore.
  Device::SetInternetReachability(NetworkReachability::NotReachable);
  Handheld::Vibrate();
  Player::Shutdown();
  EXPECT_TRUE(LocationService::isEnabledByUser());
  EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
  EXPECT_EQ(Device::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Handheld::vibrateCount(), 0);
  Player::Boot();
}

TEST_F(DeviceTest, UrlEscaping) {
  // Escaping works on UTF-8 bytes, so one Chinese character gives three escapes. A space becomes a
  // plus, which is why a literal plus has to become %2B.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"AZaz09-_.~", "AZaz09-_.~"},
               {"a b", "a+b"},
               {"k=v&x=/?#", "k%3Dv%26x%3D%2F%3F%23"},
               {"中", "%E4%B8%AD"},
               {"+%", "%2B%25"}};
  for (const auto& c : cases) EXPECT_EQ(EscapeURL(c.in), c.out) << c.in;
}

TEST_F(DeviceTest, NetworkInterfacesFromTheSystemOrTheOverride) {
  auto real = NetworkInterfaces::List();
  bool loopback = false;
  // The real list depends on the machine, so the test asks just for a loopback entry, in its IPv4
  // or IPv6 form.
  for (const auto& i : real) loopback = loopback || (i.isLoopback && (i.address == "127.0.0.1" || i.address == "::1"));
  EXPECT_TRUE(loopback);
  NetworkInterfaces::SetOverride(std::vector<NetworkInterfaceInfo>{{"wlan0", "192.168.1.23", false, true, false}});
  auto fake = NetworkInterfaces::List();
  ASSERT_EQ(fake.size(), 1u);
  EXPECT_EQ(fake[0].name, "wlan0");
  EXPECT_EQ(fake[0].address, "192.168.1.23");
  // An empty optional lifts the override. Comparing the counts assumes that the machine's
  // interfaces stay the same during the test.
  NetworkInterfaces::SetOverride(std::nullopt);
  EXPECT_EQ(NetworkInterfaces::List().size(), real.size());
}
