#include "services/YVoiceExtend.h"

void YVoiceExtend::init() { initialised_ = true; }

void YVoiceExtend::Release() { initialised_ = false; }
