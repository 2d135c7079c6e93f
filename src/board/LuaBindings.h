#pragma once
// The board folder's classes as scripts see them.
#include "platform/lua/Binder.h"

void RegisterBoardBindings(lua::Binder& binder);
