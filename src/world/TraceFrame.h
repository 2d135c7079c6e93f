#pragma once
// The developer error window: a component that collects logged errors and exceptions (text,
// stack trace) for an on-screen window of 550 x 400 with buttons to drop the first entry or
// clear all. Start-up adds it to the app object in develop builds and registers LogCallback as
// a log listener.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Debug.h"

class TraceFrame : public engine::Behaviour {
 public:
  static constexpr float kWidth = 550.0f;
  static constexpr float kHeight = 400.0f;

  struct Entry {
    std::string message;
    std::string stackTrace;
    engine::LogType type;
  };

  // The log listener: keeps errors and exceptions, in order.
  void LogCallback(const std::string& message, const std::string& stackTrace, engine::LogType type);
  // The two buttons of the window.
  void RemoveFirst();
  void Clear() { entries_.clear(); }

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};
ENGINE_COMPONENT(TraceFrame)
