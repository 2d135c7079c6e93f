#pragma once
// Loads XML table files into maps of records and parses attribute values. A table file holds
// one root element whose children are records; a record's first child carries its key and the
// other children are its fields, one element per field.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KivUtils {

// One element of a parsed document: tag, attributes by name, the character data directly
// inside it (absent when there is none) and the child elements in document order.
struct XmlElement {
  std::string tag;
  std::map<std::string, std::string> attributes;
  std::optional<std::string> text;
  std::vector<XmlElement> children;

  std::optional<std::string> Attribute(const std::string& name) const;
};

// A small XML reader: elements, attributes, character data, the five named entities and
// character references, CDATA sections, comments, processing instructions and a DOCTYPE
// (skipped). Throws std::runtime_error on malformed input.
XmlElement ParseXml(const std::string& xml);

struct XmlVector3 {
  float x = 0, y = 0, z = 0;
};
struct XmlColor {
  float r = 1, g = 1, b = 1, a = 1;
};

class XMLParser {
 public:
  using Record = std::map<std::string, std::string>;
  using TextTable = std::map<std::string, Record>;
  using IntTable = std::map<int32_t, Record>;
  using Att = std::optional<std::string>;

  XMLParser() = default;

  // The folder that relative table names are read from; the persistent data folder until set.
  static std::string RootPath();
  static void SetRootPath(std::string path);

  static std::string LoadText(const std::string& fileName);
  static std::optional<std::vector<uint8_t>> LoadBytes(const std::string& fileName);
  static std::optional<XmlElement> LoadXML(const std::string& xml);
  static std::optional<XmlElement> Load(const std::string& fileName);
  static std::optional<XmlElement> LoadOutter(const std::string& fileName);

  // Throws for a malformed table (a record without children).
  static TextTable LoadMap(const XmlElement& xml);
  // key = the file name without folder and extension; throws when there is no tree.
  TextTable LoadMap(const std::string& fileName, std::string& key);
  // false (and `map` untouched) on any error.
  bool LoadMap(const std::string& fileName, TextTable& map);
  // Throws when a record's key is not an integer; `source` is not read.
  static IntTable LoadIntMap(const XmlElement& xml, const std::string& source);
  static bool LoadIntMap(const std::string& fileName, bool isForceOutterRecoure, IntTable& map);

  static void SaveBytes(const std::string& fileName, const std::vector<uint8_t>& buffer);
  static void SaveText(const std::string& fileName, const std::string& text);

  static int32_t ParseInt(const Att& att);
  static float ParseFloat(const Att& att);
  static int64_t ParseLong(const Att& att);
  static bool ParseBool(const Att& att);
  static XmlVector3 ParseVector3(const Att& att);
  static XmlVector3 ParseVector2(const Att& att);
  static XmlColor ParseColor(const Att& att);
  static Att ParseName(const XmlElement& config);
  static Att ParseText(const XmlElement& config);
  static float ParseDuration(const XmlElement& config);
  static int64_t Parseid(const XmlElement& config);
  static int32_t ParseIntid(const XmlElement& config);
  static int32_t ParseSkin(const XmlElement& config);
};

}  // namespace KivUtils
