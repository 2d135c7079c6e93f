/*
 * Movement and jump events are appended as short words to a public log that tests compare in
 * order, clear or count, while per-frame updates only raise a counter and stay out of the log.
 */
#pragma once
// An agent that writes down what a mover tells it, for the mover tests.
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "world/IMove.h"

namespace movertest {

class Agent : public IMoveAgent {
 public:
  explicit Agent(engine::GameObject* go) : go_(go) {}
  std::vector<std::string> log;
  // Game time of the last OnJumpReached.
  float jumpReachedAt = -1;

  engine::GameObject* gameObject() override { return go_; }
  engine::Vector3 Position() override { return go_->transform()->position(); }
  void SetPosition(const engine::Vector3& p) override { go_->transform()->position(p); }
  void OnMoveInit() override { log.push_back("init"); }
  void OnJumpInit() override { log.push_back("jumpInit"); }
  void OnJumpReached() override {
    log.push_back("jumpReached");
    jumpReachedAt = engine::Time::time();
  }
  void OnBreakMove() override { log.push_back("break"); }
  void OnMoveReached(bool success) override { log.push_back(success ? "reached" : "reached(false)"); }
  void OnMoveUpdate() override { ++updates; }
  int updates = 0;

  // Matches whole entries, so counting "reached" leaves out "reached(false)".
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& s : log) n += s == what ? 1 : 0;
    return n;
  }

 private:
  // Not owned; it must outlive every position call.
  engine::GameObject* go_;
};

}  // namespace movertest
