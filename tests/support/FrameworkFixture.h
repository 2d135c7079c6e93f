#pragma once
// FrameworkFixture: a PlayerFixture whose TearDown first releases every framework singleton the
// way the app's quit does (ReleaseFramework, Reset form), so each test starts from nothing.
// Header-only: only test programs that link the app library include it.
#include "app/FrameworkReset.h"
#include "support/PlayerFixture.h"

class FrameworkFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    ReleaseFramework(FrameworkRelease::Reset);
  }
  void TearDown() override {
    ReleaseFramework(FrameworkRelease::Reset);
    PlayerFixture::TearDown();
  }
};
