// A headless player with a Lua state that has the engine classes registered, for tests of what
// scripts reach of the engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "support/PlayerFixture.h"

class EngineLuaFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    state = std::make_unique<lua::State>();
    lua::Binder b(*state);
    lua::RegisterEngineBindings(b);
  }
  void TearDown() override {
    state.reset();
    PlayerFixture::TearDown();
  }
  void Run(const std::string& code) { ASSERT_NO_THROW(state->DoString(code)) << code; }
  std::unique_ptr<lua::State> state;
};
