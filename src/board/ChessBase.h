#pragma once
// ChessBase: the component that every table piece carries. The piece registry keeps it under
// the piece id, switches it off and on (`enabled`) and ends it with Dispose, which the
// registry calls after taking the component out of its map and while the piece's record is
// still registered.
#include "core/KivEvent.h"

class ChessBase : public KivEvent::BaseWidget {
 public:
  ~ChessBase() override = default;

  // Ends the piece: gives its model back and destroys the piece object.
  virtual void Dispose() = 0;

 protected:
  ChessBase() = default;
  ChessBase(const ChessBase& other) = default;
};
