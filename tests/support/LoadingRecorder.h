#pragma once
// A boot-progress listener that records every report, for tests of the stages that report
// loading progress.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/KivLoadingAgent.h"

namespace mjtest {

class LoadingRecorder : public KivLauncher::IKivLoadingListener {
 public:
  std::vector<std::pair<int32_t, float>> calls;  // (stage, progress) in order
  std::string lastTip;
  void Progress(int32_t state, float progress, const std::string& tips) override {
    calls.emplace_back(state, progress);
    lastTip = tips;
  }
};

}  // namespace mjtest
