// Speed of the script archive and the zip extraction. Data files are generated under /tmp on
// first use; nothing here is kept in the source tree.
//   BM_ArchiveLookup/N        one lookup by mixed-case path in a table of N entries
//   BM_ReadArchiveWhole       the 50 MB archive read as one file (the reference)
//   BM_ReadArchiveEntries     every entry of the same archive through the reader
//   BM_UnZipPatch             a 50 MB zip extracted by UncompressUtils::UnZip
//   BM_UnzipTool              the same zip extracted by `unzip -o -q` (the reference)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <minizip/zip.h>

#include "foundation/FileUtils.h"
#include "foundation/MurFS.h"
#include "foundation/UncompressUtils.h"

namespace {

namespace fs = std::filesystem;
// The builders skip generation when the finished file already exists here, so files persist
// between runs. After changing a generator, delete this directory, or the benchmarks keep
// measuring the old data.
const std::string kBase = "/tmp/mj-bench-files";

// Text-like data (words from a small alphabet) that compresses about as well as scripts do.
std::string TextData(size_t size, uint32_t seed) {
  // The fixed seed makes the text repeatable, so a file generated again holds the same data and
  // timings stay comparable.
  std::mt19937 rng(seed);
  static const char* words[] = {"local ", "function ", "end\n", "return ",  "self.", "table", "= ",
                                "if ",    "then ",     "nil ",  "for i=1,", "do\n",  "tile",  "card",
                                "hand",   "(",         ")",     "--",       "\t",    "0x3F "};
  std::string s;
  // The last pass starts at size - 1 at most and adds up to 9 characters of a word plus 5 digits,
  // so the text ends at size + 13 at the latest. The 16 spare bytes therefore avoid a
  // reallocation.
  s.reserve(size + 16);
  while (s.size() < size) {
    // The 20 must match the number of entries in words; a larger value would read past the array.
    s += words[rng() % 20];
    if (rng() % 7 == 0) s += std::to_string(rng() % 100000);
  }
  // Cuts the overshoot so the result is exactly size bytes. The throughput figures of the zip
  // benchmarks count on this.
  s.resize(size);
  return s;
}

// The names are the ones passed to the reader, and their letter case may differ from that of the
// stored paths.
struct ArchiveData {
  std::string path;
  std::vector<std::string> names;
};

// The static local builds the archive once per process, however often the benchmarks ask for it.
const ArchiveData& BigArchive() {
  static ArchiveData data = [] {
    ArchiveData d;
    d.path = kBase + "/big.pkg";
    const std::string root = kBase + "/big-src";
    std::vector<std::string> files;
    if (!fs::exists(d.path)) {
      for (int i = 0; i < 800; ++i) {
        const std::string rel = "Lua/Mod" + std::to_string(i % 40) + "/File" + std::to_string(i) + ".lua";
        KivCommon::Utils::FileUtils::WriteAllBytes(root + "/" + rel, [&] {
          // Entry sizes run from 65,536 to 71,536 bytes in steps of 1,000, so entries are not all
          // alike; the 800 together hold 54,823,800 bytes.
          auto t = TextData(64 * 1024 + (i % 7) * 1000, static_cast<uint32_t>(i));
          return std::vector<uint8_t>(t.begin(), t.end());
        }());
        files.push_back(root + "/" + rel);
      }
      auto w = MurFS::MurFSFileWriter::GetWriter(d.path);
      w->WriteFiles(root, files);
      w->Dispose();
      fs::remove_all(root);
    }
    // Filled outside the existence test, because the names are needed even when the archive is
    // left from an earlier run. They are lower case while the files were written with capitals:
    // "Lua/Mod1/File41.lua" is asked for as "lua/mod1/file41.lua", so each read also exercises the
    // case-insensitive lookup.
    for (int i = 0; i < 800; ++i)
      d.names.push_back("lua/mod" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".lua");
    return d;
  }();
  return data;
}

// The count is part of the file name, so archives of different sizes can exist side by side. Each
// entry holds a single byte, since only the table matters to the lookup benchmark.
ArchiveData MakeManyEntryArchive(int count) {
  {
    ArchiveData d;
    d.path = kBase + "/many-" + std::to_string(count) + ".pkg";
    const std::string root = kBase + "/many-src";
    // Spreads the scripts over 97 directories, so many paths share a prefix: 2,000 entries give 20
    // or 21 per directory.
    for (int i = 0; i < count; ++i)
      d.names.push_back("Lua/Game/Module" + std::to_string(i % 97) + "/Script_" + std::to_string(i) + ".lua");
    if (!fs::exists(d.path)) {
      std::vector<std::string> files;
      for (const auto& n : d.names) {
        KivCommon::Utils::FileUtils::WriteAllBytes(root + "/" + n, {'x'});
        files.push_back(root + "/" + n);
      }
      auto w = MurFS::MurFSFileWriter::GetWriter(d.path);
      w->WriteFiles(root, files);
      w->Dispose();
      fs::remove_all(root);
    }
    return d;
  }
}

const std::string& BigZip() {
  static std::string path = [] {
    const std::string p = kBase + "/big.zip";
    if (!fs::exists(p)) {
      fs::create_directories(kBase);
      zipFile zf = zipOpen64((p + ".part").c_str(), APPEND_STATUS_CREATE);
      // About 50 MB of entries, compressed.
      for (int i = 0; i < 200; ++i) {
        // Seeds from 1000 up stay clear of the archive's 0 to 799. Each entry is exactly 256 KiB,
        // and the 200 of them make the 52,428,800 bytes that both zip benchmarks report per
        // iteration.
        const std::string data = TextData(256 * 1024, static_cast<uint32_t>(1000 + i));
        zip_fileinfo zi{};
        const std::string name = "res/part" + std::to_string(i % 10) + "/asset" + std::to_string(i) + ".bytes";
        zipOpenNewFileInZip64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
      }
      zipClose(zf, nullptr);
      // The zip gets its final name only once it is complete. A run stopped halfway leaves just
      // the .part file, which the existence test above does not take for a finished zip.
      fs::rename(p + ".part", p);
    }
    return p;
  }();
  return path;
}

void BM_ArchiveLookup(benchmark::State& state) {
  // The framework may call this function several times while it settles the iteration count; the
  // map keeps each archive's names across those calls.
  static std::map<int, ArchiveData> archives;
  const int count = static_cast<int>(state.range(0));
  if (!archives.count(count)) archives[count] = MakeManyEntryArchive(count);
  const auto& data = archives[count];
  auto reader = KivFile::MurFSProxy::GetReader(data.path);
  if (!reader) {
    state.SkipWithError("archive did not open");
    return;
  }
  // The lookup names in a shuffled order, laid out one after another: the caller's string is
  // at hand as in real use, while the probes land anywhere in the table.
  std::vector<std::string> order = data.names;
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  std::string arena;
  std::vector<std::string_view> names;
  std::vector<size_t> offsets;
  for (const auto& n : order) {
    offsets.push_back(arena.size());
    arena += n;
  }
  // The views are made in a second pass, after the arena has stopped growing. Views taken while
  // appending would dangle as soon as the string reallocated.
  for (size_t k = 0; k < order.size(); ++k) names.emplace_back(arena.data() + offsets[k], order[k].size());
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    hits += reader->IsFileExists(names[i]) ? 1 : 0;
    // Wraps with a comparison instead of a modulo, which keeps a division out of the timed loop.
    if (++i == names.size()) i = 0;
  }
  // Every name is in the archive, so hits must equal the iterations; a reader that missed quickly
  // would otherwise look fast.
  if (static_cast<int64_t>(hits) != static_cast<int64_t>(state.iterations())) state.SkipWithError("lookup missed");
}
BENCHMARK(BM_ArchiveLookup)->Arg(2000)->Arg(20000);

// Counts the size of the archive file itself, whereas the entry benchmark counts the bytes it gets
// back for each entry.
void BM_ReadArchiveWhole(benchmark::State& state) {
  const auto& data = BigArchive();
  int64_t bytes = 0;
  for (auto _ : state) {
    auto all = KivCommon::Utils::FileUtils::LoadByteFile(data.path);
    bytes += static_cast<int64_t>(all->size());
    benchmark::DoNotOptimize(all->data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadArchiveWhole)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadArchiveEntries(benchmark::State& state) {
  const auto& data = BigArchive();
  auto reader = KivFile::MurFSProxy::GetReader(data.path);
  if (!reader) {
    state.SkipWithError("archive did not open");
    return;
  }
  int64_t bytes = 0;
  // One iteration loads all 800 entries; opening the reader is left out of the time.
  for (auto _ : state) {
    for (const auto& name : data.names) {
      auto entry = reader->LoadFileBytes(name);
      bytes += static_cast<int64_t>(entry->size());
      benchmark::DoNotOptimize(entry->data());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadArchiveEntries)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The output directory is not emptied between iterations, so passes after the first write over
// existing files. The tool benchmark works the same way, which keeps the two comparable.
void BM_UnZipPatch(benchmark::State& state) {
  const std::string& zip = BigZip();
  const std::string out = kBase + "/out-patch";
  for (auto _ : state) {
    if (!KivUtils::UncompressUtils::UnZip(zip, out, {})) state.SkipWithError("UnZip failed");
  }
  // Throughput is in uncompressed bytes: 200 entries of 256 KiB. Keep these factors in step with
  // the loop in BigZip.
  state.SetBytesProcessed(state.iterations() * 200 * 256 * 1024);
}
BENCHMARK(BM_UnZipPatch)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_UnzipTool(benchmark::State& state) {
  const std::string& zip = BigZip();
  const std::string out = kBase + "/out-tool";
  // The -o option overwrites without asking; without it the second iteration would stop at a
  // prompt. The -q option keeps the file list off the benchmark's output.
  const std::string cmd = "unzip -o -q '" + zip + "' -d '" + out + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed (is Debian's unzip installed?)");
  }
  state.SetBytesProcessed(state.iterations() * 200 * 256 * 1024);
}
// Wall-clock time is essential here, because the work happens in a child process whose CPU time is
// not charged to this one.
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
