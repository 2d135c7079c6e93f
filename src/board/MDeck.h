#pragma once
// A hand, or what is left of it, during a ting search, and the exhaustive search itself.
//
// Codes are search codes: the client code plus 10 (11-19, 21-29, 31-39, 41-49). The values that
// end in 0 separate the colours, so no run crosses from one colour to the next.
//
// Search state that must survive across the recursion of one search (the tiles that the
// wildcard would pair, see xting) lives in a context shared by the decks of that search only:
// every deck made with the public constructor starts a context of its own, and the decks that a
// search derives from it (clones, extraction rests, results) share it. Independent searches
// therefore never see each other's state, also on different threads.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

struct MDeckExtract;

class MDeck {
 public:
  // The codes. Every extraction step sorts them ascending in place.
  std::vector<int32_t> tile;
  // The number of codes; kept equal to tile.size() except where xting puts a second wildcard
  // back without counting it.
  int32_t length = 0;

  MDeck();

  // The wildcard's search code, -1 for none. Setting it also sets canLai to whether the tiles
  // hold that code.
  int32_t lai() const { return _lai; }
  void lai(int32_t value);
  // Whether this deck may still use the wildcard as a free tile.
  bool canLai() const { return _canLai; }

  // The codes that complete this deck. The top call takes one wildcard out of the tiles first.
  MDeck ting(bool removeLai = true);
  // The codes whose discard leaves a ready deck. refresh starts a new search.
  MDeck xting(bool refresh = false);

  MDeckExtract extractShunzi();
  MDeckExtract extractKezi();
  MDeckExtract extractDuizi();

  // Appends the source's tiles, sorts the whole array ascending and updates length.
  void combineDeck(const MDeck& source);
  MDeck clone() const;

  void removeTile(int32_t num);
  void pushTile(int32_t num);
  int32_t countTile(int32_t num) const;
  // The distinct codes in order of first appearance, minus the codes the wildcard would pair
  // in the current search, with this deck's lai.
  MDeck removeRepeatedTile() const;

 private:
  struct SearchContext {
    bool isJzh = false;
    std::vector<int32_t> jzhTile;
    void reset() {
      isJzh = false;
      jzhTile.clear();
    }
  };

  explicit MDeck(std::shared_ptr<SearchContext> context);
  MDeck derived() const;  // an empty deck of the same search
  void sortTiles();
  // Adds one way: `taken` goes into a group, the rest keeps the other tiles (without its
  // wildcard when `spendLai`).
  void addWay(MDeckExtract& out, std::span<const int32_t> taken, bool spendLai) const;
  void addWay(MDeckExtract& out, std::initializer_list<int32_t> taken, bool spendLai) const;
  // `count` (1 to 4) tiles of `code`.
  void addWay(MDeckExtract& out, int32_t code, int32_t count, bool spendLai) const;
  bool excluded(int32_t code) const;

  static bool isDiffBelow2(int32_t a, int32_t b);
  bool isDuizi() const;
  bool isShangbianzhang() const;
  bool isXiabianzhang() const;
  bool isKanzhang() const;
  bool isLiangmian() const;
  bool isLai(std::vector<int32_t>& tList) const;

  int32_t _lai = -1;
  bool _canLai = false;
  std::shared_ptr<SearchContext> context_;
};

// The ways that one extraction step found, index-aligned.
struct MDeckExtract {
  int32_t methodCount = 0;
  std::vector<MDeck> extracted;  // the group taken in each way
  std::vector<MDeck> remained;   // what is left in each way, with its own lai and canLai
};
