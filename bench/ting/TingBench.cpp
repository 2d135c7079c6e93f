// Speed of the ting calculator over a fixed corpus of hands. Every hand of a corpus is timed on
// its own in every benchmark iteration; the counters give the median and the worst of the
// per-hand medians, in microseconds per call.
//
// Corpora (fixed seed): ready hands (13 tiles for ting, 14 for xTing), random hands, one-colour
// hands, and hands that hold the wildcard; each without a wildcard and with one.
// ting/large_corpus and xTing/large_corpus time every kind over 100,100 hands, for the worst hand.
// The fast engine keeps answers from call to call; the cold/ benchmarks and the _cold large ones
// drop them before every call, for the search's own cost on a hand it has not seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/MahTingC.h"
#include "board/MahTingSearch.h"
#include "platform/engine/Debug.h"

namespace {

using Codes = std::vector<int32_t>;

struct Hand {
  Codes tiles;
  int32_t laiNum;
};

enum class Kind { Ready, Random, OneColour, HoldsLai, All };
enum class Lai { None, Some };

class Dealer {
 public:
  explicit Dealer(uint32_t seed) : rng_(seed) {}

  int32_t tile(int32_t colours = 4) {
    const int32_t c = pick(colours);
    return c * 10 + 1 + pick(9);
  }
  int32_t pick(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }

  // A hand of size tiles. Ready hands are four groups and a pair with tiles drawn off until
  // size remains (13: one tile short of complete; 14: one tile swapped for a random one).
  Codes deal(Kind kind, size_t size) {
    for (;;) {
      Codes h;
      int32_t count[40] = {};
      auto put = [&](int32_t t) {
        if (t < 1 || t > 39 || t % 10 == 0 || count[t] >= 4) return false;
        ++count[t];
        h.push_back(t);
        return true;
      };
      if (kind == Kind::Ready) {
        bool ok = true;
        for (int g = 0; g < 4 && ok; ++g) {
          const int32_t t = tile();
          if (pick(3) == 0) {
            ok = put(t) && put(t) && put(t);
          } else {
            const int32_t start = t - (t % 10 > 7 ? t % 10 - 7 : 0);
            ok = put(start) && put(start + 1) && put(start + 2);
          }
        }
        const int32_t p = tile();
        ok = ok && put(p) && put(p);
        if (!ok) continue;
        if (size == 13) {
          h.erase(h.begin() + pick(static_cast<int32_t>(h.size())));
        } else {
          const size_t at = static_cast<size_t>(pick(static_cast<int32_t>(h.size())));
          --count[h[at]];
          h.erase(h.begin() + static_cast<ptrdiff_t>(at));
          while (!put(tile())) {
          }
        }
      } else {
        const int32_t colour = pick(3);
        while (h.size() < size) {
          put(kind == Kind::OneColour ? colour * 10 + 1 + pick(9) : tile());
        }
      }
      std::shuffle(h.begin(), h.end(), rng_);
      return h;
    }
  }

 private:
  std::mt19937 rng_;
};

std::vector<Hand> corpus(Kind kind, Lai lai, size_t size, size_t count = 400);

// Every kind above, with and without a wildcard, in one corpus.
std::vector<Hand> wholeCorpus(size_t size, size_t count) {
  std::vector<Hand> all;
  for (Kind k : {Kind::Ready, Kind::Random, Kind::OneColour}) {
    for (Lai l : {Lai::None, Lai::Some}) {
      auto part = corpus(k, l, size, count);
      all.insert(all.end(), part.begin(), part.end());
    }
  }
  auto part = corpus(Kind::HoldsLai, Lai::Some, size, count);
  all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Hand> corpus(Kind kind, Lai lai, size_t size, size_t count) {
  if (kind == Kind::All) return wholeCorpus(size, count);
  Dealer d(0x7117u + static_cast<uint32_t>(kind) * 131u + static_cast<uint32_t>(lai) * 17u +
           static_cast<uint32_t>(size));
  std::vector<Hand> out;
  while (out.size() < count) {
    Hand h{d.deal(kind, size), 0};
    if (kind == Kind::HoldsLai) {
      h.laiNum = h.tiles[static_cast<size_t>(d.pick(static_cast<int32_t>(h.tiles.size())))];
    } else if (lai == Lai::Some) {
      // Held in about a third of the hands, like a real table.
      h.laiNum = d.pick(3) == 0 ? h.tiles[static_cast<size_t>(d.pick(static_cast<int32_t>(h.tiles.size())))] : d.tile();
    }
    if (h.laiNum != 0 && std::count(h.tiles.begin(), h.tiles.end(), h.laiNum) > 1) continue;
    out.push_back(std::move(h));
  }
  return out;
}

enum class Op { Ting, XTing };
enum class Path { Facade, Cold, Plain };

void runCorpus(benchmark::State& state, Op op, Kind kind, Lai lai, Path path) {
  engine::Debug::SetConsoleEcho(false);
  const std::vector<Hand> hands = corpus(kind, lai, op == Op::Ting ? 13 : 14);
  std::vector<std::vector<double>> samples(hands.size());
  for (auto _ : state) {
    for (size_t i = 0; i < hands.size(); ++i) {
      const Hand& h = hands[i];
      if (path == Path::Cold) MahTingSearch::forgetAnswers();
      const auto start = std::chrono::steady_clock::now();
      Codes r;
      if (path != Path::Plain) {
        r = op == Op::Ting ? MahTingC::ting(h.tiles, h.laiNum) : MahTingC::xTing(h.tiles, h.laiNum);
      } else {
        r = op == Op::Ting ? MahTingSearch::tingTimed(h.tiles, h.laiNum, MahTingSearch::Engine::Plain)
                           : MahTingSearch::xTing(h.tiles, h.laiNum, MahTingSearch::Engine::Plain);
      }
      benchmark::DoNotOptimize(r);
      samples[i].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    engine::Debug::ClearRecent();
  }
  std::vector<double> perHand;
  for (auto& s : samples) {
    std::nth_element(s.begin(), s.begin() + static_cast<ptrdiff_t>(s.size() / 2), s.end());
    perHand.push_back(s[s.size() / 2]);
  }
  std::sort(perHand.begin(), perHand.end());
  state.counters["median_us"] = perHand[perHand.size() / 2];
  state.counters["worst_us"] = perHand.back();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * hands.size()));
}

// The worst hand over a large corpus (every kind, 100,100 hands): each hand is timed three times
// and its median kept; the counters give the median and the worst of those. The fast engine
// keeps answers from call to call, so the second and third calls of a hand are answered from
// them; `cold` drops them before every call.
void runLarge(benchmark::State& state, Op op, bool cold) {
  engine::Debug::SetConsoleEcho(false);
  const std::vector<Hand> hands = wholeCorpus(op == Op::Ting ? 13 : 14, 14300);
  std::vector<double> perHand(hands.size());
  for (auto _ : state) {
    for (size_t i = 0; i < hands.size(); ++i) {
      const Hand& h = hands[i];
      double t[3];
      for (double& v : t) {
        if (cold) MahTingSearch::forgetAnswers();
        const auto start = std::chrono::steady_clock::now();
        Codes r = op == Op::Ting ? MahTingC::ting(h.tiles, h.laiNum) : MahTingC::xTing(h.tiles, h.laiNum);
        benchmark::DoNotOptimize(r);
        v = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      }
      std::sort(t, t + 3);
      perHand[i] = t[1];
      if (i % 1024 == 0) engine::Debug::ClearRecent();
    }
  }
  std::sort(perHand.begin(), perHand.end());
  state.counters["hands"] = static_cast<double>(hands.size());
  state.counters["median_us"] = perHand[perHand.size() / 2];
  state.counters["worst_us"] = perHand.back();
}

void registerAll() {
  const struct {
    const char* name;
    Kind kind;
    Lai lai;
  } kinds[] = {
      {"ready", Kind::Ready, Lai::None},          {"ready_lai", Kind::Ready, Lai::Some},
      {"random", Kind::Random, Lai::None},        {"random_lai", Kind::Random, Lai::Some},
      {"one_colour", Kind::OneColour, Lai::None}, {"one_colour_lai", Kind::OneColour, Lai::Some},
      {"holds_lai", Kind::HoldsLai, Lai::Some},   {"all", Kind::All, Lai::Some},
  };
  benchmark::RegisterBenchmark("ting/large_corpus", [](benchmark::State& s) { runLarge(s, Op::Ting, false); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("xTing/large_corpus", [](benchmark::State& s) { runLarge(s, Op::XTing, false); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  // The same with the answers kept from call to call dropped before every call: the search's
  // own cost for a hand it has not seen.
  benchmark::RegisterBenchmark("ting/large_corpus_cold", [](benchmark::State& s) { runLarge(s, Op::Ting, true); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("xTing/large_corpus_cold", [](benchmark::State& s) { runLarge(s, Op::XTing, true); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  for (Path path : {Path::Facade, Path::Cold, Path::Plain}) {
    for (Op op : {Op::Ting, Op::XTing}) {
      for (const auto& k : kinds) {
        const char* prefix = path == Path::Plain ? "plain/" : path == Path::Cold ? "cold/" : "";
        std::string name = std::string(prefix) + (op == Op::Ting ? "ting/" : "xTing/") + k.name;
        auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                               [=](benchmark::State& s) { runCorpus(s, op, k.kind, k.lai, path); });
        b->Unit(benchmark::kMicrosecond)->MinTime(path == Path::Plain ? 0.3 : 0.5);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
