#pragma once
// The minimal field (de)serialisation interface that components registered by name implement,
// so that prefabs and scenes can carry their state. The reader and writer are format-neutral:
// the bundle code supplies JSON-backed implementations.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual bool Has(std::string_view name) const = 0;
  // Each Read leaves `out` untouched and returns false when the field is absent or of another kind.
  virtual bool Read(std::string_view name, bool& out) const = 0;
  virtual bool Read(std::string_view name, int64_t& out) const = 0;
  virtual bool Read(std::string_view name, double& out) const = 0;
  virtual bool Read(std::string_view name, std::string& out) const = 0;

  // Narrower numbers, through the wide ones.
  bool Read(std::string_view name, int32_t& out) const {
    int64_t v;
    if (!Read(name, v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  bool Read(std::string_view name, float& out) const {
    double v;
    if (!Read(name, v)) return false;
    out = static_cast<float>(v);
    return true;
  }
};

class FieldWriter {
 public:
  virtual ~FieldWriter() = default;
  virtual void Write(std::string_view name, bool value) = 0;
  virtual void Write(std::string_view name, int64_t value) = 0;
  virtual void Write(std::string_view name, double value) = 0;
  virtual void Write(std::string_view name, std::string_view value) = 0;

  void Write(std::string_view name, int32_t value) { Write(name, static_cast<int64_t>(value)); }
  void Write(std::string_view name, float value) { Write(name, static_cast<double>(value)); }
  void Write(std::string_view name, const char* value) { Write(name, std::string_view(value)); }
};

}  // namespace engine
