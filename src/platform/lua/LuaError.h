#pragma once
// Errors that cross the boundary between C++ and Lua.
#include <stdexcept>
#include <string>

namespace lua {

// A Lua error that reached C++: a failed chunk, or an error raised inside a Lua function that
// C++ called. what() is the Lua error message.
class LuaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script passed a value that a bound C++ function cannot take. Raised inside bound calls
// and turned into a Lua error there.
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lua
