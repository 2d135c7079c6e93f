#include "world/TraceFrame.h"

void TraceFrame::LogCallback(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
  entries_.push_back(Entry{message, stackTrace, type});
}

void TraceFrame::RemoveFirst() {
  if (!entries_.empty()) entries_.erase(entries_.begin());
}
