#pragma once
// Shared set-up for the tween tests: a booted player and a clean tween registry. Tests that
// want exact steps switch the engine driver off and call Tweens::Update themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween/Sequence.h"
#include "platform/tween/Shortcuts.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweener.h"
#include "support/PlayerFixture.h"

class TweenFixture : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    tween::Tweens::Clear();
    tween::Tweens::UseEngineDriver(true);
  }
  void TearDown() override {
    tween::Tweens::Clear();
    tween::Tweens::UseEngineDriver(true);
    PlayerFixture::TearDown();
  }
  // Manual stepping: `seconds` in steps of `dt` (by default a step that adds up exactly), both
  // phases.
  static void Run(float seconds, float dt = 0.015625f) {
    int n = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < n; ++i) {
      tween::Tweens::Update(tween::UpdateType::Normal, dt, dt);
      tween::Tweens::Update(tween::UpdateType::Late, dt, dt);
    }
  }
  std::vector<std::string> log;
  tween::Callback Note(std::string s) {
    return [this, s] { log.push_back(s); };
  }
};
