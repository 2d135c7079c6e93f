#include "world/InteractorBack.h"
