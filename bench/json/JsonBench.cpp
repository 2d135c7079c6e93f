// Parsing to a node tree and writing back, for three documents shaped like the system's data,
// side by side with RapidJSON and nlohmann/json in the same run:
//   table   a configuration table of records (about 2 MB)
//   update  a patch update list (about 1 MB)
//   nested  a deeply nested server reply (about 0.5 MB)
//   numbers a coordinates file: pairs of doubles, most with 16-17 significant digits (about 1 MB)
//   tweets  an array of social-feed records: 18-digit ids, nested user objects, escaped and
//           non-ASCII text, nulls and flags (about 1.5 MB)
//   config  a deep configuration written pretty-printed: two-space indents, objects nested up
//           to 12 levels (about 1 MB)
//   iso639  a real-world file: the ISO 639-3 language table of Debian's iso-codes package,
//           pretty-printed (about 0.85 MB; skipped when the package is missing)
// Reading is also measured against simdjson's DOM parser (BM_Parse_Simdjson) where the bench
// was built with it.
// and one object of 131,072 members whose names are random (0) or crafted so that they all
// collide under the unkeyed FNV-1a hash (1), read and then looked up member by member.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#if MJ_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <charconv>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KivJson.h"
#include "support/CollidingNames.h"

namespace {

// The length is tested before each record, so the text passes 2,000,000 bytes by less than one
// record. The other generated documents stop in the same way.
std::string MakeTable() {
  std::mt19937 rng(7);
  std::string s = "[";
  for (int i = 0; s.size() < 2000000; ++i) {
    if (i) s += ',';
    s += "{\"Id\":" + std::to_string(10000 + i);
    s += ",\"name\":\"model_" + std::to_string(i) + "_mahjong\"";
    s += ",\"desc\":\"\xE9\xBA\xBB\xE5\xB0\x86\xE7\x89\x8C " + std::to_string(rng() % 1000) + "\"";
    s += ",\"bundle\":\"prefab/tiles/tile_" + std::to_string(i % 34) + ".assetbundle\"";
    // Gives 0.00 to 9.99, which to_string writes with six decimals: a remainder of 737 becomes
    // 7.370000.
    s += ",\"scale\":" + std::to_string((rng() % 1000) / 100.0);
    // The generator's result is unsigned, so it is cast before 1000 is taken off; otherwise small
    // values would wrap. A remainder of 300 gives -700 and the text -700.25.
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
    // Random hex digits in the shape of a digest, not computed from any data. The 33rd byte holds
    // the terminator, needed because the array is appended as a C string.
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
    // Depth is 20 to 59, and each level opens an object and an array. With the two outer
    // containers, the nesting reaches up to 120, which any parser measured here has to accept.
    int depth = 20 + static_cast<int>(rng() % 40);
    std::string close;
    for (int d = 0; d < depth; ++d) {
      s += "{\"lv\":" + std::to_string(d) + ",\"seat\":" + std::to_string(d % 4) + ",\"t\":\"r\\u00e9p\\n\",\"c\":[";
      // Collects the closing brackets while the levels open. For a depth of 2 the record reads
      // {"lv":0,...,"c":[{"lv":1,...,"c":[N]}]}, where N is the random number placed in the
      // innermost array.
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
  // to_chars writes no terminator, so the returned end pointer bounds the append. The shortest
  // form of a double takes at most 24 characters, well within the 40 of buf.
  auto put = [&](double v) { s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  for (int i = 0; s.size() < 1000000; ++i) {
    if (i) s += ',';
    double x = lon(rng), y = lat(rng);
    if (i % 8 == 0) {
      // The cast cuts toward zero: 12.3456789 becomes 12345678 and then 12.345678. These short
      // numbers mix an easier case in with the long ones.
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

// Records shaped like a social feed's timeline export.
std::string MakeTweets() {
  std::mt19937_64 rng(13);
  static const char* kWords[] = {
      "mahjong", "win",  "\\u9ebb\\u5c06", "tile",    "\\\"great\\\"", "hand", "\\u2764", "\xE8\x83\xA1\xE4\xBA\x86",
      "draw",    "seat", "east",           "wind\\n", "bonus",         "round"};
  std::string s = "[";
  for (int i = 0; s.size() < 1500000; ++i) {
    if (i) s += ',';
    // Ids lie between 1.1e18 and 1.2e18: they fit a signed 64-bit integer but are beyond 2^53, so
    // a double could not hold them all exactly.
    const uint64_t id = 1100000000000000000ULL + rng() % 100000000000000000ULL;
    s += "{\"created_at\":\"Mon Dec 28 07:";
    // The offsets keep both numbers within 10 to 59, so they always have two digits and need no
    // zero padding.
    s += std::to_string(10 + i % 50) + ":" + std::to_string(10 + i % 49) + " +0000 2026\",\"id\":" + std::to_string(id);
    s += ",\"id_str\":\"" + std::to_string(id) + "\",\"text\":\"";
    // The word count, 6 to 19, is drawn once in the loop's initialiser; drawing it in the
    // condition would use up the generator on every pass.
    for (int w = 0, n = 6 + static_cast<int>(rng() % 14); w < n; ++w) {
      if (w) s += ' ';
      s += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    }
    s += "\",\"truncated\":false,\"in_reply_to_status_id\":";
    // About two records in three get null, so the same member is sometimes a null and sometimes a
    // large integer.
    s += rng() % 3 ? "null" : std::to_string(id - 12345);
    // User ids go up to 3,999,999,999, past the signed 32-bit range. The slashes of the profile
    // address are written as \/, one more escape for the parser to decode.
    s += ",\"user\":{\"id\":" + std::to_string(rng() % 4000000000ULL) + ",\"name\":\"player_" +
         std::to_string(rng() % 100000) + "\",\"screen_name\":\"p" + std::to_string(rng() % 100000) +
         "\",\"location\":\"\xE5\x8C\x97\xE4\xBA\xAC\",\"followers_count\":" + std::to_string(rng() % 100000) +
         ",\"friends_count\":" + std::to_string(rng() % 5000) + ",\"verified\":" + (rng() % 9 ? "false" : "true") +
         ",\"profile_url\":\"https:\\/\\/example.org\\/u\\/" + std::to_string(i) + "\"}";
    s += ",\"retweet_count\":" + std::to_string(rng() % 1000) + ",\"favorite_count\":" + std::to_string(rng() % 5000);
    s += ",\"entities\":{\"hashtags\":[";
    // Zero to two hashtags, so about a third of the records have an empty array. The second one, h
    // = 1, gets a leading comma and the indices [10,16].
    for (int h = 0, n = static_cast<int>(rng() % 3); h < n; ++h)
      s += std::string(h ? "," : "") + "{\"text\":\"tag" + std::to_string(rng() % 100) + "\",\"indices\":[" +
           std::to_string(h * 10) + "," + std::to_string(h * 10 + 6) + "]}";
    s += "],\"urls\":[]},\"lang\":\"zh\",\"geo\":null}";
  }
  s += "]";
  return s;
}

// A configuration of nested sections, pretty-printed with two-space indents.
std::string MakeConfig() {
  std::mt19937 rng(17);
  std::string s;
  auto indent = [&](int d) { s.append(static_cast<size_t>(d) * 2, ' '); };
  // A lambda cannot refer to itself by name in its own initialiser, so it receives itself as the
  // first argument. The explicit void return type is needed because the recursive call comes
  // before a type could be deduced.
  auto section = [&](auto&& self, int depth, int maxDepth) -> void {
    s += "{\n";
    const int n = 3 + static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {
      indent(depth + 1);
      s += "\"key_" + std::to_string(depth) + "_" + std::to_string(k) + "\": ";
      const int kind = static_cast<int>(rng() % 8);
      // A section has 3 to 6 members and each nests with a chance of 3 in 8, about 1.7 subsections
      // on average. The depth limit is therefore what ends the growth; at maxDepth, kinds 0 to 2
      // fall through to the string case.
      if (depth < maxDepth && kind < 3) {
        self(self, depth + 1, maxDepth);
      } else if (kind == 3) {
        s += "[\n";
        for (int e = 0; e < 4; ++e) {
          indent(depth + 2);
          s += std::to_string(rng() % 1000) + (e < 3 ? ",\n" : "\n");
        }
        indent(depth + 1);
        s += "]";
      } else if (kind == 4) {
        // Values run from 0 to 99.999, and the cut drops trailing zeros of to_string: 12.345000
        // becomes 12.345, and 7.250000 becomes 7.2500. At least three decimals remain, so the
        // number never ends in a bare point.
        s += std::to_string((rng() % 100000) / 1000.0).substr(0, 6);
      } else if (kind == 5) {
        s += rng() % 2 ? "true" : "false";
      } else {
        s += "\"value " + std::to_string(rng() % 10000) + " of the setting\"";
      }
      // The comma is left out after the last member, since JSON allows no trailing comma.
      s += k + 1 < n ? ",\n" : "\n";
    }
    indent(depth);
    s += "}";
  };
  s += "{\n  \"sections\": [\n";
  // Length is tested only between top-level sections, so the document can pass 1,000,000 bytes by
  // a whole section tree. They start at depth 2 because the root object and its array already take
  // two indents.
  for (int i = 0; s.size() < 1000000; ++i) {
    if (i) s += ",\n";
    indent(2);
    section(section, 2, 12);
  }
  s += "\n  ]\n}\n";
  return s;
}

// If the file cannot be opened, nothing is copied and the result is an empty string, which Have
// takes as the sign to skip.
std::string ReadIsoCodes() {
  std::ifstream in("/usr/share/iso-codes/json/iso_639-3.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sizes the document and name arrays and sets the range of the benchmark arguments. A new document
// needs this count raised and an entry at the same position in both arrays; one forgotten in Doc
// would be an empty string and simply be skipped.
constexpr int kDocs = 7;

// The first call builds every document, whichever one is asked for, so even a run filtered to one
// document pays for all of them. The references stay valid for the rest of the program.
const std::string& Doc(int which) {
  static const std::string docs[kDocs] = {MakeTable(),  MakeUpdateList(), MakeNested(),  MakeNumbers(),
                                          MakeTweets(), MakeConfig(),     ReadIsoCodes()};
  return docs[which];
}

const char* kNames[kDocs] = {"table", "update", "nested", "numbers", "tweets", "config", "iso639"};

// False (and the benchmark skipped) where the document could not be had.
bool Have(benchmark::State& state, int which) {
  // This call also builds the documents, if they are not there yet, before the caller's timed loop
  // starts.
  if (!Doc(which).empty()) return true;
  state.SkipWithError("document missing (install iso-codes)");
  return false;
}

using mjtest::FnvCollidingNames;

// Makes 2^bits names of bits * 4 lower-case letters: 131,072 names of 68 letters for 17 bits. At
// that length a chance duplicate is out of the question in practice.
std::vector<std::string> RandomNames(int bits) {
  std::mt19937 rng(9);
  // Draws int and casts afterwards, because the standard does not allow char as the type of this
  // distribution.
  std::uniform_int_distribution<int> printable('a', 'z');
  std::vector<std::string> names(size_t{1} << bits);
  for (std::string& n : names) {
    n.resize(static_cast<size_t>(bits) * 4);
    for (char& c : n) c = static_cast<char>(printable(rng));
  }
  return names;
}

constexpr int kCollideBits = 17;

// Index 0 is the random set and 1 the colliding one. ManyMembers and the benchmark labels use the
// same numbering, so the order must not change alone.
const std::vector<std::string>& MemberNames(int crafted) {
  static const std::vector<std::string> names[2] = {RandomNames(kCollideBits), FnvCollidingNames(kCollideBits)};
  return names[crafted];
}

// Each member is written with a trailing comma, and the last comma is then overwritten by the
// closing brace. The random document takes 73 bytes a member, about 9.1 MiB in all. Names are
// inserted without escaping, so they must not contain quotes or backslashes.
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

// The two arguments are meant to be compared: a member table that degrades under colliding names
// shows up as a much slower argument 1.
void BM_Parse_ManyMembers(benchmark::State& state) {
  const int crafted = static_cast<int>(state.range(0));
  const std::string& doc = ManyMembers(crafted);
  for (auto _ : state) {
    // The tree is destroyed at the end of each iteration, so its teardown is part of the measured
    // time. The same holds for the parse benchmarks of RapidJSON and nlohmann/json.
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
    // One iteration looks up every member once, in document order. The sum gives each result a
    // use, so the lookups cannot be optimised away.
    for (const std::string& n : names) found += d.Get(n) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size()));
  state.SetLabel(std::string(crafted ? "crafted" : "random") + " names");
}

// Called after the timed loop, when the iteration count is final. The write benchmarks also report
// the size of the source text, so for the pretty-printed documents their rate is not in bytes of
// output.
void Label(benchmark::State& state, int which) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Doc(which).size()));
  state.SetLabel(std::string(kNames[which]) + " " + std::to_string(Doc(which).size() / 1024) + " KiB");
}

void BM_Parse_KivJson(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    KivJson::JsonData d = KivJson::Json::ToObject(doc);
    benchmark::DoNotOptimize(d.node());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_RapidJson(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new Document each time means its allocator starts empty, so the memory it takes is part of
    // the cost, unlike in the simdjson benchmark, which reuses its parser.
    rapidjson::Document d;
    d.Parse(doc.data(), doc.size());
    benchmark::DoNotOptimize(d.IsArray());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_Nlohmann(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // parse throws on malformed text by default, so a bad document would end the run instead of
    // giving a false timing.
    auto j = nlohmann::json::parse(doc);
    benchmark::DoNotOptimize(j.is_array());
  }
  Label(state, static_cast<int>(state.range(0)));
}

#if MJ_BENCH_SIMDJSON
// simdjson's DOM: the whole document parsed into its tape, the parser (and its buffers) reused
// across reads as its documentation recommends; the padded copy of the text is made once.
void BM_Parse_Simdjson(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  // simdjson may read a little past the end of the text, which is why it needs a padded copy;
  // making it here keeps the copy out of the timing.
  const simdjson::padded_string doc(Doc(static_cast<int>(state.range(0))));
  simdjson::dom::parser parser;
  for (auto _ : state) {
    // The element refers to memory owned by the parser and is valid only until the next parse, so
    // it must not outlive the iteration.
    simdjson::dom::element e;
    if (parser.parse(doc).get(e) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson could not read the document");
      return;
    }
    benchmark::DoNotOptimize(e.is_array());
  }
  Label(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Parse_Simdjson)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
#endif

void BM_Write_KivJson(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  // The tree is built once before timing, so only the writing is measured.
  KivJson::JsonData d = KivJson::Json::ToObject(doc);
  for (auto _ : state) {
    std::string out = KivJson::Json::ToJson(d);
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Write_RapidJson(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  rapidjson::Document d;
  d.Parse(doc.data(), doc.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    d.Accept(w);
    // Copies the buffer into a std::string so that this benchmark, like the other two writers,
    // ends with an owned string; the copy counts in its time.
    std::string out(buf.GetString(), buf.GetSize());
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

void BM_Write_Nlohmann(benchmark::State& state) {
  if (!Have(state, static_cast<int>(state.range(0)))) return;
  const std::string& doc = Doc(static_cast<int>(state.range(0)));
  auto j = nlohmann::json::parse(doc);
  for (auto _ : state) {
    // Without an indent argument dump writes compact text, as the RapidJSON Writer does, so the
    // two do the same formatting work.
    std::string out = j.dump();
    benchmark::DoNotOptimize(out.data());
  }
  Label(state, static_cast<int>(state.range(0)));
}

// DenseRange includes both ends, so the arguments are 0 to 6 and serve as the index into kNames:
// BM_Parse_KivJson/3 is the numbers document.
BENCHMARK(BM_Parse_KivJson)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_RapidJson)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Nlohmann)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_KivJson)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_RapidJson)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write_Nlohmann)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond);
// Argument 0 runs the random names and 1 the crafted ones.
BENCHMARK(BM_Parse_ManyMembers)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup_ManyMembers)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
