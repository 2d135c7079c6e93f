/*
 * Turns a value into text by choosing, at compile time, one treatment per type in WriteObject,
 * which calls itself for whatever the value holds. Scalars end in WriteValue, which writes one
 * line, and everything else gets a header, its contents and a closing brace. Both append to the
 * caller's string and keep no state between calls, so a dump can be added to existing text.
 */
#pragma once
// Dumper: an indented text dump of a value graph, by the registered fields of records.
//   name:{            (records and collections, at `indent` spaces)
//    field:value      (scalars, at indent + 1 spaces)
//   }
// Collections list their elements under the collection's name. Nesting stops at 64 levels
// (through pointers a graph can meet itself).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/ContainerTraits.h"
#include "foundation/Reflect.h"
#include "foundation/StaticSerial.h"

namespace KivUtils {

class Dumper {
 public:
  static constexpr int kMaxLevels = 64;

  static void WriteIndent(int indent, std::string& writer) { writer.append(indent > 0 ? indent : 0, ' '); }

  // Writes exactly one line, with no quoting or escaping, so a string holding a line feed spreads
  // over several.
  template <class T>
  static void WriteValue(const T& o, std::string_view name, int indent, std::string& writer) {
    WriteIndent(indent, writer);
    writer += name;
    writer += ':';
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
      writer += o;
    else if constexpr (std::is_same_v<U, const char*>)
      writer += o ? o : "";
    else if constexpr (std::is_same_v<U, char>)
      writer += o;
    else if constexpr (std::is_enum_v<U>) {
      // A registered enum shows its name, any other its number.
      if constexpr (mj::reflect::RegisteredEnum<U>)
        writer += mj::reflect::EnumName(o);
      else
        writer += NumberText::ToText(static_cast<int64_t>(o));
    } else
      writer += serial::ChangeType<std::string>(o);
    writer += '\n';
  }

  template <class T>
  static void WriteObject(const T& o, std::string_view name, int indent, std::string& writer, int level = 0) {
    using U = std::remove_cv_t<T>;
    // Optionals and pointers use up a level too, though they add no indent. Levels 0 to 64 are
    // written and a call at 65 writes nothing.
    if (level > kMaxLevels) return;
    if constexpr (mj::reflect::IsOptionalLike<U>::value) {
      // An empty optional leaves no trace, not even its name.
      if (o) WriteObject(*o, name, indent, writer, level + 1);
    } else if constexpr (std::is_pointer_v<U>) {
      if (o) WriteObject(*o, name, indent, writer, level + 1);
    } else if constexpr (std::is_arithmetic_v<U> || std::is_enum_v<U> || std::is_same_v<U, std::string> ||
                         std::is_same_v<U, std::string_view> || std::is_same_v<U, const char*>) {
      // A record at indent 0 passes 1 to its fields, so a scalar field lands at 2 spaces and a
      // nested record's header at 1.
      WriteValue(o, name, indent + 1, writer);
    } else {
      WriteIndent(indent, writer);
      writer += name;
      writer += ":{\n";
      // Maps must be tested before ranges, because they have begin() and end() as well and would
      // pass pairs on. Keys are not written. A type that fits no branch gives an empty pair of
      // braces.
      if constexpr (mj::reflect::IsMapLike<U>::value) {
        for (const auto& [k, v] : o) WriteObject(v, name, indent + 1, writer, level + 1);
      } else if constexpr (requires {
                             o.begin();
                             o.end();
                           }) {
        for (const auto& v : o) WriteObject(v, name, indent + 1, writer, level + 1);
      } else if constexpr (mj::reflect::Record<U>) {
        mj::reflect::ForEachField(
            o, [&](std::string_view n, const auto& f) { WriteObject(f, n, indent + 1, writer, level + 1); });
      } else if constexpr (mj::reflect::StructLike<U>) {
        mj::reflect::ForEachStructField(
            o, [&](std::string_view n, const auto& f) { WriteObject(f, n, indent + 1, writer, level + 1); });
      }
      WriteIndent(indent, writer);
      writer += "}\n";
    }
  }

  // Does nothing, as the system's dump entry point does.
  template <class T>
  static void Dump(const T&) {}
};

}  // namespace KivUtils
