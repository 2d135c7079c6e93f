// mjpack tables <json-folder> <out-folder>: writes the game's configuration tables from one JSON
// file per record type.
//
// Input: <json-folder>/<Type>.json for each record type to write (ModelConfig.json,
// ModelInfo.json), holding either
//   - an array of record objects: each record's key is its own (ModelConfig: "Id", ModelInfo:
//     the decimal text of "ID"), or
//   - an object of key -> record object: the member name is the key, and must agree with the
//     record's own key.
// Every record must map onto its type as the game maps it; keys must be non-empty and unique.
//
// Output: <out-folder>/<Type>.txt in the byte-buffer layout the game reads: an int32 record
// count, then for each record its key and its JSON object as UTF texts (int32 byte length,
// UTF-8), records in input order. A record's text holds every field of its type, as the game's
// JSON writer spells it; members the type does not have are left out. Each file is written through a temporary file and
// a rename. A file that fails writes nothing; the tool stops at the first failure with a non-zero exit.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "assets/ModelConfig.h"
#include "assets/ModelInfo.h"
#include "foundation/ByteArray.h"
#include "foundation/FileUtils.h"
#include "foundation/KivJson.h"

namespace mjpack {

namespace fs = std::filesystem;

namespace {

// A record's key and the JSON text the table keeps for it: the record as the game maps it,
// written back with the game's own writer, so that every field reads back as it was checked.
// Throws when the text does not map onto the type.
using Encode = std::function<std::pair<std::string, std::string>(const std::string& json)>;

template <class T>
std::pair<std::string, std::string> EncodeRecord(const std::string& json) {
  std::string error;
  std::optional<T> rec = KivJson::Json::TryToObject<T>(json, &error);
  if (!rec) throw std::runtime_error(error.empty() ? "not a record: " + json : error);
  return {rec->UniqueID(), KivJson::Json::Serialize(*rec)};
}

struct TableType {
  const char* name;
  Encode encode;
};

const std::vector<TableType>& Types() {
  static const std::vector<TableType> types = {
      {"ModelConfig", &EncodeRecord<KivBundle::ModelConfig>},
      {"ModelInfo", &EncodeRecord<KivBundle::ModelInfo>},
  };
  return types;
}

std::string KnownTypes() {
  std::string s;
  for (const auto& t : Types()) s += (s.empty() ? "" : ", ") + std::string(t.name);
  return s;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows of one input file: key and compact JSON text per record, in input order.
std::vector<std::pair<std::string, std::string>> Rows(const fs::path& file, const TableType& type) {
  nlohmann::ordered_json root;
  try {
    root = nlohmann::ordered_json::parse(ReadText(file));
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.filename().string() + ": " + e.what());
  }
  std::vector<std::pair<std::string, std::string>> rows;
  std::set<std::string> seen;
  auto add = [&](const std::string& where, const nlohmann::ordered_json& rec, const std::string* givenKey) {
    if (!rec.is_object()) throw std::runtime_error(where + ": a record must be a JSON object");
    std::string key, json;
    try {
      std::tie(key, json) = type.encode(rec.dump());
    } catch (const std::exception& e) {
      throw std::runtime_error(where + ": " + e.what());
    }
    if (givenKey) {
      if (*givenKey != key)
        throw std::runtime_error(where + ": the record's own key is \"" + key + "\", not \"" + *givenKey + "\"");
    }
    if (key.empty()) throw std::runtime_error(where + ": the record has no key");
    if (!seen.insert(key).second) throw std::runtime_error(where + ": key \"" + key + "\" repeats");
    rows.emplace_back(std::move(key), json);
  };
  const std::string name = file.filename().string();
  if (root.is_array()) {
    for (size_t i = 0; i < root.size(); ++i) add(name + " record " + std::to_string(i), root[i], nullptr);
  } else if (root.is_object()) {
    for (const auto& [key, rec] : root.items()) add(name + " key \"" + key + "\"", rec, &key);
  } else {
    throw std::runtime_error(name + ": expected an array of records or an object of key -> record");
  }
  return rows;
}

}  // namespace

int Tables(const Args& args) {
  if (args.size() != 2) {
    std::fprintf(stderr,
                 "usage: mjpack tables <json-folder> <out-folder>\n"
                 "  <json-folder>/<Type>.json per record type (%s): an array of records, each keyed by its\n"
                 "  own key field, or an object of key -> record. Writes <out-folder>/<Type>.txt.\n",
                 KnownTypes().c_str());
    return 2;
  }
  const fs::path in = args[0], out = args[1];
  if (!fs::is_directory(in)) throw std::runtime_error("not a folder: " + args[0]);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(in))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no .json files in " + args[0]);

  // Every input is checked before anything is written.
  std::vector<std::pair<std::string, KivUtils::ByteArray>> tables;
  for (const fs::path& file : files) {
    const std::string stem = file.stem().string();
    auto type = std::find_if(Types().begin(), Types().end(), [&](const TableType& t) { return stem == t.name; });
    if (type == Types().end())
      throw std::runtime_error(file.filename().string() + ": no record type \"" + stem + "\" (known: " + KnownTypes() +
                               ")");
    const auto rows = Rows(file, *type);
    KivUtils::ByteArray bytes;
    bytes.WriteInt(static_cast<int32_t>(rows.size()));
    for (const auto& [key, json] : rows) {
      bytes.WriteUTF(key);
      bytes.WriteUTF(json);
    }
    tables.emplace_back(stem, std::move(bytes));
    std::printf("mjpack tables: %s %zu records\n", stem.c_str(), rows.size());
  }
  fs::create_directories(out);
  for (const auto& [stem, bytes] : tables) {
    const fs::path target = out / (stem + ".txt");
    KivCommon::Utils::FileUtils::WriteFileAtomic(target.string(), bytes.View().data(), bytes.View().size());
  }
  std::printf("mjpack tables: %zu tables -> %s\n", tables.size(), args[1].c_str());
  return 0;
}

}  // namespace mjpack
