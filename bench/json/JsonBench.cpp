// Parsing to a node tree and writing back, for three documents shaped like the system's data,
// side by side with RapidJSON and nlohmann/json in the same run:
//   table   a configuration table of records (about 2 MB)
//   update  a patch update list (about 1 MB)
//   nested  a deeply nested server reply (about 0.5 MB)
//   numbers a coordinates file: pairs of doubles, most with 16-17 significant digits (about 1 MB)
// and one object of 131,072 members whose names are random (0) or crafted so that they all
// collide under the unkeyed FNV-1a hash (1), read and then looked up member by member.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KivJson.h"
#include "support/CollidingNames.h"

namespace {

std::string MakeTable() {
  std::mt19937 rng(7);
  std::string s = "[";
  for (int i = 0; s.size() < 2000000; ++i) {
    if (i) s += ',';
    s += "{\"Id\":" + std::to_string(10000 + i);
    s += ",\"name\":\"model_" + std::to_string(i) + "_mahjong\"";
    s += ",\"desc\":\"\xE9\xBA\xBB\xE5\xB0\x86\xE7\x89\x8C " + std::to_string(rng() % 1000) + "\"";
    s += ",\"bundle\":\"prefab/tiles/tile_" + std::to_string(i % 34) + ".assetbundle\"";
    s += ",\"scale\":" + std::to_string((rng() % 1000) / 100.0);
    s += ",\"posX\":" + std::to_string(static_cast<int>(rng() % 2000) - 1000) + ".25";
    s += ",\"posY\":-0.5,\"posZ\":" + std::to_string(rng() % 100);
    s += ",\"layer\":" + std::to_string(rng() % 32);
    s += ",\"pool\":" + std::to_string(rng() % 4);
    s += ",\"liveTime\":600,\"permanent\":" + std::string(rng() % 2 ? "true" : "false");
    s += ",\"sounds\":[\"click\",\"drop\",\"win_" + std::to_string(i % 7) + "\"]";
    s += ",\"ids\":[" + std::to_string(rng() % 100) + "," + std::to_string(rng() % 100) + "," +
         std::to_string(rng() % 100) + "]}";
  }
  s += "]";
  return s;
}

std::string MakeUpdateList() {
  std::mt19937 rng(11);
  std::string s = "{\"code\":0,\"version\":\"1.2.345\",\"force\":false,\"url\":\"http://127.0.0.1/patch/\",\"files\":[";
  for (int i = 0; s.size() < 1000000; ++i) {
    if (i) s += ',';
    char md5[33];
    for (int k = 0; k < 32; ++k) md5[k] = "0123456789abcdef"[rng() % 16];
    md5[32] = 0;
    s += "{\"name\":\"res/bundles/ui/panel_" + std::to_string(i) + ".unity3d\",\"md5\":\"" + md5 +
         "\",\"size\":" + std::to_string(rng() % 5000000) + ",\"ver\":" + std::to_string(100 + i % 50) + "}";
  }
  s += "]}";
  return s;
}

std::string MakeNested() {
  std::mt19937 rng(3);
  std::string s = "{\"ret\":0,\"data\":[";
  for (int i = 0; s.size() < 500000; ++i) {
    if (i) s += ',';
    int depth = 20 + static_cast<int>(rng() % 40);
    std::string close;
    for (int d = 0; d < depth; ++d) {
      s += "{\"lv\":" + std::to_string(d) + ",\"seat\":" + std::to_string(d % 4) + ",\"t\":\"r\\u00e9p\\n\",\"c\":[";
      close = "]}" + close;
    }
    s += std::to_string(rng());
    s += close;
  }
  s += "]}";
  return s;
}

// Longitude/latitude pairs as a map export writes them: shortest round-trip text of random
// doubles, so most have 16 or 17 significant digits; every eighth is rounded to 6 decimals.
std::string MakeNumbers() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-90.0, 90.0);
  std::string s = "{\"type\":\"route\",\"points\":[";
  char buf[40];
  auto put = [&](double v) { s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  for (int i = 0; s.size() < 1000000; ++i) {
    if (i) s += ',';
    double x = lon(rng), y = lat(rng);
    if (i % 8 == 0) {
      x = static_cast<double>(static_cast<int64_t>(x * 1e6)) / 1e6;
      y = static_cast<double>(static_cast<int64_t>(y * 1e6)) / 1e6;
    }
    s += '[';
    put(x);
    s += ',';
    put(y);
    s += ']';
  }
  s += "]}";
  return s;
}

const std::string& Doc(int which) {
  static const std::string docs[4] = {MakeTable(), MakeUpdateList(), MakeNested(), MakeNumbers()};
  return docs[which];
}

const char* kNames[] = {"table", "update", "nested", "numbers"};

using mjtest::FnvCollidingNames;

std::vector<std::string> RandomNames(int bits) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> printable('a', 'z');
  std::vector<std::string> names(size_t{1} << bits);
  for (std::string& n : names) {
    n.resize(static_cast<size_t>(bits) * 4);
    for (char& c : n) c = static_cast<char>(printable(rng));
  }
  return names;
}

constexpr int kCollideBits = 17;

const std::vector<std::string>& MemberNames(int crafted) {
  static const std::vector<std::string> names[2] = {RandomNames(kCollideBits), FnvCollidingNames(kCollideBits)};
  return names[crafted];
}

const std::string& ManyMembers(int crafted) {
  static const std::string docs[2] = {[] {
                                        std::string s = "{";
                                        for (const std::string& n : MemberNames(0)) s += "\"" + n + "\":1,";
                                        s.back() = '}';
                                        return s;
                                      }(),
                                      [] {
                                        std::string s = "{";
                                        for (const std::string& n : MemberNames(1)) s += "\"" + n + "\":1,";
                                        s.back() = '}';
                                        return s;
                                      }()};
  return docs[crafted];
}

void BM_Parse_ManyMembers(benchmark::State& state) {
  const int crafted = static_cast<int>(state.range(0));
  const std::string& doc = ManyMembers(crafted);
  for (auto _ : state) {
    KivJson::JsonData d = KivJson::Json::ToObject(doc);
    benchmark::DoNotOptimize(d.node());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.SetLabel(std::string(crafted ? "crafted" : "random") + " names, " + std::to_string(doc.size() / 1024) + " KiB");
}

void BM_Lookup_ManyMembers(benchmark::State& state) {
  const int crafted = static_cast<int>(state.range(0));
  KivJson::JsonData d = KivJson::Json::ToObject(ManyMembers(crafted));
  const std::vector<std::string>& names = MemberNames(crafted);
  for (auto _ : state) {
    int64_t found = 0;
    for (const std::string& n : names) found += d.Get(n) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size()));
  state.SetLabel(std::string(crafted ? "crafted" : "random") + " names");
}

void Label(benchmark::State& state, int which) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Doc(which).size()));
  state.SetLabel(std::string(kNames[which]) + " " + std::to_string(Doc(which).size() / 1024) + " KiB");
}

void BM_Parse_KivJson(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    KivJson::JsonData d = KivJson::Json::ToObject(doc);
    benchmark::DoNotOptimize(d.node());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_RapidJson(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(doc.data(), doc.size());
    benchmark::DoNotOptimize(d.IsArray());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_Nlohmann(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j.is_array());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Write_KivJson(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  KivJson::JsonData d = KivJson::Json::ToObject(doc);
  for (auto _ : state) {
    std::string out = KivJson::Json::ToJson(d);
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Write_RapidJson(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  rapidjson::Document d;
  d.Parse(doc.data(), doc.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    d.Accept(w);
    std::string out(buf.GetString(), buf.GetSize());
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Write_Nlohmann(benchmark::State& state) {
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  auto j = nlohmann::json::parse(doc);
  for (auto _ : state) {
    std::string out = j.dump();
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_Parse_KivJson)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_RapidJson)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Nlohmann)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_KivJson)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_RapidJson)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_Nlohmann)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_ManyMembers)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup_ManyMembers)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
