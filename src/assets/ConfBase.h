#pragma once
// ConfBase: the base of the configuration-table record types. A record type has public fields
// registered with MJ_RECORD (their names are the keys of the record's JSON object), a
// constructor without arguments, and names its own key.
#include <string>

namespace KivUtils {

class ConfBase {
 public:
  virtual ~ConfBase() = default;
  // The record's key in its table, as text. The base has none: every record type gives its own.
  virtual std::string UniqueID() const = 0;

 protected:
  ConfBase() = default;
  ConfBase(const ConfBase&) = default;
  ConfBase& operator=(const ConfBase&) = default;
};

}  // namespace KivUtils
