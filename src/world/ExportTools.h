#pragma once
// Development converters from a JSON configuration file to the compact binary files the
// configuration tables use (int32 little-endian counts, texts as an int32 byte length and UTF-8
// bytes):
// - ExportList: a JSON list becomes its element count, then per element its "Id" member as text
//   (empty when it has none) and the element as compact JSON text.
// - ExportObj: a JSON object becomes its member count, then each member value as compact JSON
//   text, in member order (names are not stored).
// The output goes to path + "_bin", or over the source with isOverride. Either way the bytes are
// written to a temporary file and renamed over the target, so a failed write keeps the file that
// was there. Failures are logged as errors and write nothing.
#include <string>

class ExportList {
 public:
  static void export_(const std::string& path, bool isOverride);
};

class ExportObj {
 public:
  static void export_(const std::string& path, bool isOverride);
};
