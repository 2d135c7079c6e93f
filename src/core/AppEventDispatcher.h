#pragma once
// The app event bus, shared by the system and the scripts: the loading-screen events
// (LoadingCmd), "App_LanguageChange" and whatever the scripts send each other.
#include <memory>

#include "core/KivEvent.h"

class AppEventDispatcher : public KivEvent::BaseObject {
 public:
  static constexpr const char* App_LanguageChange = "App_LanguageChange";

  // Made on first use; null once quit has begun and the bus is gone.
  static AppEventDispatcher* Instance();
  // Forgets the bus with every listener; the next use makes an empty one.
  static void Release();

 private:
  static std::unique_ptr<AppEventDispatcher> _instance;
};
