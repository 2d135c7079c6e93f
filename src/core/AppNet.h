#pragma once
// The network event bus. It lives until the process ends.
#include <memory>

#include "core/KivEvent.h"

class AppNet : public KivEvent::BaseObject {
 public:
  // Made on first use.
  static AppNet* Instance();
  // Makes the bus unless it exists.
  static void initilize();

 private:
  static std::unique_ptr<AppNet> _instance;
};
