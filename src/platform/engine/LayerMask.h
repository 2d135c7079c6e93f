#pragma once
// The project's layer table and layer masks. The engine has 32 layers (0..31); a layer that has
// no name is unnamed. Names are looked up exactly (case matters), as the engine does.
//
// A layer number of -1 is the answer for an unknown name. Every mask built here from a layer
// number outside 0..31 is empty, so `LayerBit(NameToLayer("missing"))` is 0, never a shift by
// a negative count.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct LayerMask {
  static constexpr int32_t kLayerCount = 32;
  static constexpr int32_t Nothing = 0;
  static constexpr int32_t Everything = -1;

  int32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int32_t mask) : value(mask) {}    // NOLINT: a mask converts from its bits
  constexpr operator int32_t() const { return value; }  // NOLINT

  // The layer of that name; -1 when the project defines no such layer.
  static int32_t NameToLayer(std::string_view name);
  // The name of a layer; empty for an unnamed layer or a number outside 0..31.
  static std::string LayerToName(int32_t layer);
  // The mask of the named layers; names the project lacks add nothing.
  static int32_t GetMask(std::initializer_list<std::string_view> names);
  static int32_t GetMask(const std::vector<std::string>& names);

  // The bit of one layer; 0 for a number outside 0..31.
  static constexpr int32_t LayerBit(int32_t layer) {
    return layer >= 0 && layer < kLayerCount ? static_cast<int32_t>(uint32_t{1} << layer) : 0;
  }
  // Whether a layer is inside the mask; false for a number outside 0..31.
  static constexpr bool Contains(int32_t mask, int32_t layer) { return (mask & LayerBit(layer)) != 0; }
  static constexpr bool IsValidLayer(int32_t layer) { return layer >= 0 && layer < kLayerCount; }

  // The named layers in number order, for tools and tests.
  struct Entry {
    int32_t layer;
    const char* name;
  };
  static const std::vector<Entry>& NamedLayers();
};

}  // namespace engine
