#pragma once
// MurVoicePlugin: the video plug-in. Every operation does nothing, the duration is 0, and the
// event callback is kept but never called.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "ui/UIPlugins.h"

namespace Ext::UI {

class MurVoicePlugin : public KivUI::IVoicePlugin {
 public:
  // Null for a missing object, else a new plug-in.
  static std::unique_ptr<KivUI::IVoicePlugin> GetVoicePlugin(engine::Object* obj) {
    if (!engine::IsAlive(obj)) return nullptr;
    return std::make_unique<MurVoicePlugin>();
  }
  void Init(engine::Object*) {}
  void SetAutoStart(bool) override {}
  void SetLoop(bool) override {}
  void SetDebugGui(bool) override {}
  void SetVideoLocation(int32_t) override {}
  void SetVideoPath(const std::string&) override {}
  float GetDurationMs() override { return 0.0f; }
  void AddVideoEvent(std::function<void(int32_t, int32_t)> onVideoEvent) override {
    onVideoEvent_ = std::move(onVideoEvent);
  }
  void OnVideoEvent(int32_t, int32_t) {}
  void Play() override {}
  void CloseVideo() override {}

 private:
  std::function<void(int32_t, int32_t)> onVideoEvent_;
};

}  // namespace Ext::UI
