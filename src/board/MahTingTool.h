#pragma once
// Small helpers of the ting calculator that treat an array as a list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class MahTingTool {
 public:
  template <class T>
  static std::vector<T> clone(const std::vector<T>& source) {
    return source;
  }

  // The elements that match p, in order, as a new array.
  template <class T, class Predicate>
  static std::vector<T> FindAll(const std::vector<T>& source, Predicate p) {
    std::vector<T> out;
    for (const T& t : source) {
      if (p(t)) out.push_back(t);
    }
    return out;
  }

  template <class T>
  static bool Contains(const std::vector<T>& source, const T& t) {
    return std::find(source.begin(), source.end(), t) != source.end();
  }

  // Grows the array by one and sets the new last element.
  template <class T>
  static void Add(std::vector<T>& source, const T& num) {
    source.push_back(num);
  }

  // Removes the first occurrence of num, if any.
  static void RemoveOne(std::vector<int32_t>& source, int32_t num);

  static void AddRange(std::vector<int32_t>& source, const std::vector<int32_t>& addList);

  // Writes the text as one line to the log at debug level.
  static void Log(std::string_view str);

  // Each element's text followed by ","; the comma follows the last element too.
  template <class T>
  static std::string ToString2(const std::vector<T>& arr) {
    std::string out;
    for (const T& t : arr) {
      if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(t);
      } else {
        out += std::to_string(t);
      }
      out += ',';
    }
    return out;
  }
};
