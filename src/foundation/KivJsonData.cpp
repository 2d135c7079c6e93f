/*
 * Builds, changes and reads trees of dynamic JSON nodes whose nodes, texts and child tables live
 * in reference-counted arenas. A handle's setters tag the node with a scalar, or pass a child to
 * PutMember or PutElement, which store the pointer and count the child's arena as a link of the
 * parent's. Reads go through FindMember and GetElement and wrap the found node in a new handle,
 * which takes an arena reference. Replaced arrays, texts and tables stay in their arena until the
 * last reference goes, when Destroy frees all of its blocks together. The member index and the
 * sparse element table both rest on one random key, drawn once and kept for the life of the
 * process.
 */
#include "foundation/KivJsonData.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

#include "foundation/NumberText.h"

namespace KivJson {

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Number: return DataType::NUMBER;
    case Kind::String: return DataType::STRING;
    case Kind::Bool: return DataType::BOOL;
    case Kind::Array: return DataType::ARRAY;
    case Kind::Object: return DataType::OBJECT;
    case Kind::Other: return DataType::OTHER;
    case Kind::Empty: break;
  }
  return "";
}

// The spelling must match exactly: "number" gives Number, while "Number" gives Other. An unknown
// name is not kept, so KindName later answers with the name of Other instead of the original text.
Kind KindFromName(std::string_view name) {
  if (name.empty()) return Kind::Empty;
  if (name == DataType::NUMBER) return Kind::Number;
  if (name == DataType::STRING) return Kind::String;
  if (name == DataType::BOOL) return Kind::Bool;
  if (name == DataType::ARRAY) return Kind::Array;
  if (name == DataType::OBJECT) return Kind::Object;
  return Kind::Other;
}

namespace detail {

// Recognised by its address alone. Its arena is null, so it must be filtered out before Wrap, Link
// or Unlink would touch that arena; Linked, GetElement and GetList do this.
Node gAbsentNode{};

// The new arena has a reference count of zero and no block. The caller must take the first
// reference, and the first allocation finds cur_ and end_ null and so goes to AllocSlow.
Arena* Arena::Create(size_t firstBlock) {
  Arena* a = new Arena();
  a->nextBlock_ = firstBlock < 256 ? 256 : firstBlock;
  return a;
}

// Starts a new block when the current one cannot hold the request. What was left of the old block
// is not used again, but the block stays in blocks_ so that Destroy can free it. The alignment
// must be a power of two, because the rounding below works with a bit mask.
void* Arena::AllocSlow(size_t size, size_t align) {
  // Counts the block header and the worst-case padding as well, so the aligned result still fits
  // when the request is larger than the planned block.
  size_t need = size + align + sizeof(Block);
  size_t blockSize = nextBlock_ > need ? nextBlock_ : need;
  void* mem = std::malloc(blockSize);
  if (!mem) throw std::bad_alloc();
  Block* b = static_cast<Block*>(mem);
  b->next = blocks_;
  b->size = blockSize;
  blocks_ = b;
  cur_ = reinterpret_cast<char*>(b + 1);
  end_ = reinterpret_cast<char*>(mem) + blockSize;
  // Doubling keeps the number of mallocs low for large trees: an arena created with 512 takes
  // blocks of 512, 1024, 2048 and so on. Growth stops once the planned size has reached 64 MiB.
  if (nextBlock_ < (size_t(64) << 20)) nextBlock_ *= 2;
  uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~(uintptr_t)(align - 1);
  cur_ = reinterpret_cast<char*>(p + size);
  return reinterpret_cast<void*>(p);
}

// Takes a separate malloc per call because the cur_ and end_ cursor is unsynchronised and
// concurrent readers may arrive here together. The block is pushed on its own atomic list, apart
// from blocks_.
void* Arena::AllocShared(size_t size) {
  void* mem = std::malloc(sizeof(Block) + size);
  if (!mem) throw std::bad_alloc();
  Block* b = static_cast<Block*>(mem);
  b->size = size;
  b->next = shared_.load(std::memory_order_relaxed);
  // A failed exchange writes the current head into b->next, so the retry needs no fresh load and
  // the loop body is empty.
  while (!shared_.compare_exchange_weak(b->next, b, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return b + 1;
}

// Arenas are released through a per-thread work list, so that a chain of linked arenas (a tree
// built node by node, hundreds of thousands of levels deep) is freed without recursion.
void Arena::Destroy() {
  thread_local std::vector<Arena*> pending;
  thread_local bool draining = false;
  pending.push_back(this);
  // A nested call, reached through Release in the loop below, only queues its arena. The outer
  // call on this thread then frees it.
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    Arena* a = pending.back();
    // Popped before any link is released, since a release can push onto the vector and move its
    // storage. Links are released once per arena whatever their placement count, because Link
    // takes a single reference for all placements. No destructors run for nodes or children; their
    // memory goes with the blocks.
    pending.pop_back();
    // Releasing a linked arena may push it onto `pending`; it is handled by this loop.
    for (const auto& link : a->linked_) link.first->Release();
    for (Block* b = a->blocks_; b;) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
    for (Block* b = a->shared_.load(std::memory_order_acquire); b;) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
    delete a;
  }
  draining = false;
  // Gives back the storage of an unusually long work list, which would otherwise stay with the
  // thread until it ends.
  if (pending.capacity() > 4096) std::vector<Arena*>().swap(pending);
}

Node* Arena::NewNode() {
  Node* n = static_cast<Node*>(Alloc(sizeof(Node), alignof(Node)));
  // All-zero bytes are a valid fresh node: Empty and None are the first enumerators, and count,
  // flags and the children pointer start at zero.
  std::memset(static_cast<void*>(n), 0, sizeof(Node));
  n->arena = this;
  return n;
}

// Links to the arena itself are skipped, since an arena holding a reference to itself could never
// reach zero. Placing three nodes of one other arena gives a placement count of 3 but a single
// AddRef.
void Arena::Link(Arena* other) {
  if (!other || other == this) return;
  auto [it, fresh] = linked_.try_emplace(other, 0u);
  if (fresh) other->AddRef();
  ++it->second;
}

void Arena::Unlink(Arena* other) {
  if (!other || other == this) return;
  auto it = linked_.find(other);
  if (it == linked_.end()) return;
  if (--it->second == 0) {
    // The entry goes before the release, because Release may destroy the other arena and the map
    // must not still name it.
    linked_.erase(it);
    other->Release();
  }
}

// Children are allocated on first use, so scalar nodes do not pay for them. The placement new is
// needed because Alloc returns uninitialised memory and the counts and pointers must start at zero
// or null.
Children* EnsureChildren(Node* n) {
  if (!n->ch) {
    n->ch = static_cast<Children*>(n->arena->Alloc(sizeof(Children), alignof(Children)));
    new (n->ch) Children();
  }
  return n->ch;
}

namespace {

// ---- the keyed member hash ----

struct HashKeyPair {
  uint64_t k0, k1;
  uint64_t mulA, mulB;  // odd multiplier and offset of the element index hash
};

// The static is initialised once even when several threads arrive together. The key must not
// change afterwards: stored slots were chosen with it, and lookups under another key would miss
// them.
const HashKeyPair& ProcessKey() {
  static const HashKeyPair key = [] {
    std::random_device rd;
    auto draw = [&] { return (uint64_t{rd()} << 32) ^ uint64_t { rd() }; };
    // Setting the lowest bit makes the multiplier odd, which ElemSlot relies on.
    HashKeyPair k{draw(), draw(), draw() | 1u, draw()};
    return k;
  }();
  return key;
}

// The shift count must lie between 1 and 63, since a shift by 64 is undefined for a 64-bit value.
inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
};

// SipHash-1-3: one compression round per word, three finalisation rounds.
uint64_t SipHash13(uint64_t k0, uint64_t k1, const unsigned char* p, size_t n) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // Rounds the length down to whole 8-byte words. A key of 11 bytes has one word for the loop and
  // leaves 3 bytes for the switch.
  const unsigned char* end = p + (n & ~size_t{7});
  for (; p != end; p += 8) {
    uint64_t m;
    // Copied instead of read through a cast pointer, because key text may start at any address.
    std::memcpy(&m, p, 8);
    s.v3 ^= m;
    s.Round();
    s.v0 ^= m;
  }
  // The last word carries the length modulo 256 in its top byte and up to seven leftover bytes
  // below it. For 11 bytes the top byte is 11 and p[0] to p[2] fill the lowest three.
  uint64_t last = uint64_t{n & 0xFF} << 56;
  switch (n & 7) {
    case 7: last |= uint64_t{p[6]} << 48; [[fallthrough]];
    case 6: last |= uint64_t{p[5]} << 40; [[fallthrough]];
    case 5: last |= uint64_t{p[4]} << 32; [[fallthrough]];
    case 4: last |= uint64_t{p[3]} << 24; [[fallthrough]];
    case 3: last |= uint64_t{p[2]} << 16; [[fallthrough]];
    case 2: last |= uint64_t{p[1]} << 8; [[fallthrough]];
    case 1: last |= uint64_t{p[0]}; break;
    case 0: break;
  }
  s.v3 ^= last;
  s.Round();
  s.v0 ^= last;
  s.v2 ^= 0xFF;
  s.Round();
  s.Round();
  s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Multiply-add-shift over a random odd multiplier: a universal family, so no set of indexes
// chosen in advance crowds one slot.
inline uint32_t ElemSlot(uint32_t index, uint32_t mask) {
  const HashKeyPair& k = ProcessKey();
  // The number of set bits in the mask is the number of slot bits wanted. With a capacity of 16
  // the mask is 15, so 4 bits remain and the shift by 60 yields a slot from 0 to 15. A zero mask
  // would shift by 64, which is undefined.
  int bits = __builtin_popcount(mask);  // mask = cap - 1, cap a power of two of at least 16
  return static_cast<uint32_t>((uint64_t{index} * k.mulA + k.mulB) >> (64 - bits));
}

// Objects with fewer members are scanned in order and have no index. PutMember and FindMember both
// test this limit and must agree on it.
constexpr uint32_t kIndexFrom = 12;

// Takes memory from the caller because a writer uses the arena's cursor while a reader must use
// AllocShared. Slots start at zero, which means free; that is why positions are stored plus one.
MemberIndex* NewIndex(uint32_t cap, void* mem) {
  MemberIndex* ix = static_cast<MemberIndex*>(mem);
  ix->cap = cap;
  std::memset(ix->slots, 0, sizeof(uint32_t) * cap);
  return ix;
}

// MemberIndex already contains one slot, so a capacity of 32 adds 31 more.
size_t IndexBytes(uint32_t cap) { return sizeof(MemberIndex) + sizeof(uint32_t) * (cap - 1); }

// Picks a power of two, as the probe mask requires, with more than half the slots free. For 12
// members 26 slots are needed and 32 are given; for 16 members 34 are needed and 64 are given.
uint32_t IndexCapFor(uint32_t members) {
  uint32_t cap = 32;
  while (cap < members * 2 + 2) cap <<= 1;
  return cap;
}

// The member must already be stored at pos, since its key is hashed from there. Duplicates are not
// checked: PutMember inserts after a failed lookup. The probe ends because the sizing leaves free
// slots.
void IndexInsert(MemberIndex* ix, const Children* c, uint32_t pos) {
  uint32_t mask = ix->cap - 1;
  uint32_t h = static_cast<uint32_t>(MemberHash(c->members[pos].Key())) & mask;
  while (ix->slots[h]) h = (h + 1) & mask;
  ix->slots[h] = pos + 1;
}

void FillIndex(MemberIndex* ix, const Children* c) {
  for (uint32_t i = 0; i < c->memberCount; ++i) IndexInsert(ix, c, i);
}

// The index of a large object, built on first need. Reading threads may race here: each builds
// a complete index of its own, and the first one published is used by all.
const MemberIndex* ReadIndex(const Node* n, Children* c) {
  // The acquire load pairs with the releasing publication, so a thread that sees the pointer also
  // sees the filled slots.
  MemberIndex* ix = c->index.load(std::memory_order_acquire);
  if (ix) return ix;
  uint32_t cap = IndexCapFor(c->memberCount);
  MemberIndex* mine = NewIndex(cap, n->arena->AllocShared(IndexBytes(cap)));
  FillIndex(mine, c);
  if (c->index.compare_exchange_strong(ix, mine, std::memory_order_acq_rel, std::memory_order_acquire)) return mine;
  return ix;  // another thread's; ours stays with the arena's shared memory until it goes
}

SparseElems* NewSparse(Arena* a, uint32_t cap) {
  size_t bytes = sizeof(SparseElems) + sizeof(SparseElems::Entry) * (cap - 1);
  SparseElems* s = static_cast<SparseElems*>(a->Alloc(bytes, alignof(SparseElems)));
  // Zeroed entries read as free. The capacity must be a power of two of at least 16 for ElemSlot
  // and the wrap-around mask.
  std::memset(static_cast<void*>(s), 0, bytes);
  s->cap = cap;
  return s;
}

SparseElems::Entry* SparseFind(const SparseElems* s, uint32_t index) {
  if (!s) return nullptr;
  uint32_t mask = s->cap - 1;
  for (uint32_t h = ElemSlot(index, mask);; h = (h + 1) & mask) {
    const SparseElems::Entry& e = s->entries[h];
    // A free slot ends the search, which is why entries moved to the dense run stay marked as
    // used: clearing one would cut off entries that had probed past it.
    if (!e.used) return nullptr;
    if (e.index == index) return const_cast<SparseElems::Entry*>(&e);
  }
}

// The caller must know that the index is not in the table and that a free slot exists; SparsePut
// ensures both.
void SparseInsert(SparseElems* s, uint32_t index, Node* value) {
  uint32_t mask = s->cap - 1;
  uint32_t h = ElemSlot(index, mask);
  while (s->entries[h].used) h = (h + 1) & mask;
  s->entries[h] = SparseElems::Entry{index, 1, value};
  ++s->count;
}

// Stores value under a far index, growing the table at half load.
void SparsePut(Node* n, Children* c, uint32_t index, Node* value) {
  if (SparseElems::Entry* e = SparseFind(c->sparse, index)) {
    e->value = value;
    return;
  }
  // At a capacity of 16 the ninth entry triggers growth to 32, since 9 * 2 is more than 16.
  // Entries whose value moved to the dense run count towards the load until then; rebuilding
  // leaves them out and counts the live ones afresh.
  if (!c->sparse || (c->sparse->count + 1) * 2 > c->sparse->cap) {
    SparseElems* old = c->sparse;
    SparseElems* grown = NewSparse(n->arena, old ? old->cap * 2 : 16);
    if (old)
      for (uint32_t i = 0; i < old->cap; ++i)
        if (old->entries[i].used && old->entries[i].value != AbsentNode())
          SparseInsert(grown, old->entries[i].index, old->entries[i].value);
    c->sparse = grown;
  }
  SparseInsert(c->sparse, index, value);
}

// Whether a node is counted as a link of its parent's arena.
inline bool Linked(const Node* v) { return v && v != AbsentNode(); }

}  // namespace

uint64_t MemberHash(std::string_view key) {
  const HashKeyPair& k = ProcessKey();
  return SipHash13(k.k0, k.k1, reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

uint32_t LongestMemberProbe(const Node* n) {
  const Children* c = n ? n->ch : nullptr;
  const MemberIndex* ix = c ? c->index.load(std::memory_order_acquire) : nullptr;
  if (!ix) return 0;
  uint32_t longest = 0, mask = ix->cap - 1;
  for (uint32_t s = 0; s < ix->cap; ++s) {
    uint32_t slot = ix->slots[s];
    if (!slot) continue;
    uint32_t home = static_cast<uint32_t>(MemberHash(c->members[slot - 1].Key())) & mask;
    // The mask handles runs that wrap past the end. With 32 slots, a home of 30 and a slot of 1,
    // the distance is 3 and the run is 4: slots 30, 31, 0 and 1.
    uint32_t run = ((s - home) & mask) + 1;
    if (run > longest) longest = run;
  }
  return longest;
}

// The node must not be null. The result points into the current member array, so a later PutMember
// that grows the array leaves it pointing at the old copy. A member with a null value is still
// found.
Member* FindMember(const Node* n, std::string_view key) {
  Children* c = n->ch;
  if (!c || c->memberCount == 0) return nullptr;
  if (c->memberCount < kIndexFrom) {
    for (uint32_t i = 0; i < c->memberCount; ++i) {
      Member& m = c->members[i];
      if (m.keyLen == key.size() && std::memcmp(m.key, key.data(), key.size()) == 0) return &m;
    }
    return nullptr;
  }
  const MemberIndex* ix = ReadIndex(n, c);
  uint32_t mask = ix->cap - 1;
  uint32_t h = static_cast<uint32_t>(MemberHash(key)) & mask;
  // Different keys can share a slot run, so length and bytes are compared before a match is
  // accepted. An empty slot proves the key absent.
  while (uint32_t slot = ix->slots[h]) {
    Member& m = c->members[slot - 1];
    if (m.keyLen == key.size() && std::memcmp(m.key, key.data(), key.size()) == 0) return &m;
    h = (h + 1) & mask;
  }
  return nullptr;
}

void PutMember(Node* n, std::string_view key, Node* value, bool listed) {
  // The new child is linked before the old one is unlinked. If both come from the same arena, the
  // placement count goes from 1 to 2 and back to 1 instead of reaching zero and releasing the
  // arena.
  if (Linked(value)) n->arena->Link(value->arena);
  if (Member* m = FindMember(n, key)) {
    Node* old = m->value;
    m->value = value;
    // The mark is set but not cleared here, so an indexer write to a listed key keeps it in the
    // key list. The member also keeps its position.
    if (listed) m->listed = 1;
    if (Linked(old)) n->arena->Unlink(old->arena);
    return;
  }
  Children* c = EnsureChildren(n);
  if (c->memberCount == c->memberCap) {
    uint32_t cap = c->memberCap ? c->memberCap * 2 : 4;
    Member* nm = n->arena->AllocArray<Member>(cap);
    if (c->memberCount) std::memcpy(nm, c->members, sizeof(Member) * c->memberCount);
    c->members = nm;
    c->memberCap = cap;
  }
  // The member is written in full before it is indexed, because IndexInsert reads its key back
  // from this position.
  uint32_t pos = c->memberCount++;
  c->members[pos] = Member{n->arena->CopyString(key), static_cast<uint32_t>(key.size()), listed ? 1u : 0u, value};
  // The writer keeps the index current, so readers never need to build one for a tree that
  // was built node by node.
  if (c->memberCount < kIndexFrom) return;
  MemberIndex* ix = c->index.load(std::memory_order_relaxed);
  // Uses the same bound as IndexCapFor. A capacity of 32 serves up to 15 members; the sixteenth
  // needs 34 and leads to a new table holding all members.
  if (ix && c->memberCount * 2 + 2 <= ix->cap) {
    IndexInsert(ix, c, pos);
    return;
  }
  uint32_t cap = IndexCapFor(c->memberCount);
  ix = NewIndex(cap, n->arena->Alloc(IndexBytes(cap), alignof(MemberIndex)));
  FillIndex(ix, c);
  c->index.store(ix, std::memory_order_release);
}

// Keeps one rule for the lookups: an index below elemCount has its value in the dense run, and a
// sparse entry for it holds just the absent marker.
void PutElement(Node* n, uint32_t index, Node* value) {
  if (Linked(value)) n->arena->Link(value->arena);
  Children* c = EnsureChildren(n);
  Node* old = nullptr;
  if (index < c->elemCount) {
    old = c->elems[index];
    c->elems[index] = value;
  } else if (index < c->elemCap || index <= c->elemCount * 2 + 16) {
    // Within reach of the dense run: extend it (amortised growth), taking over any elements
    // that were stored sparsely under the indexes it now covers.
    if (index >= c->elemCap) {
      uint32_t cap = c->elemCap ? c->elemCap : 4;
      while (cap <= index) cap *= 2;
      Node** ne = n->arena->AllocArray<Node*>(cap);
      if (c->elemCount) std::memcpy(ne, c->elems, sizeof(Node*) * c->elemCount);
      c->elems = ne;
      c->elemCap = cap;
    }
    // Fills the gap up to the new index. Each gap position takes its sparse value if there is one
    // and the absent marker otherwise, so no dense slot is left uninitialised.
    for (uint32_t i = c->elemCount; i < index; ++i) {
      Node* moved = AbsentNode();
      if (SparseElems::Entry* e = SparseFind(c->sparse, i)) {
        moved = e->value;
        e->value = AbsentNode();
      }
      c->elems[i] = moved;
    }
    // The new index may itself have been stored sparsely. Its former value is taken out here so
    // that its link can be dropped at the end.
    if (SparseElems::Entry* e = SparseFind(c->sparse, index)) {
      old = e->value;
      e->value = AbsentNode();
    }
    c->elems[index] = value;
    c->elemCount = index + 1;
  } else {
    // Far beyond the dense run: one sparse entry, whatever the index.
    if (SparseElems::Entry* e = SparseFind(c->sparse, index)) old = e->value;
    SparsePut(n, c, index, value);
  }
  if (Linked(old)) n->arena->Unlink(old->arena);
}

Node* GetElement(const Node* n, int64_t index) {
  Children* c = n->ch;
  // The upper bound guards the cast to 32 bits below, where 4294967296 would otherwise turn into
  // index 0.
  if (!c || index < 0 || index > UINT32_MAX) return nullptr;
  Node* e = nullptr;
  if (index < c->elemCount) {
    e = c->elems[index];
  } else if (SparseElems::Entry* s = SparseFind(c->sparse, static_cast<uint32_t>(index))) {
    e = s->value;
  }
  // An index never set and an element stored as null both give null here. GetList does tell them
  // apart.
  return e == AbsentNode() ? nullptr : e;
}

// Appends to whatever out already holds. The content tag decides which union member is read, so
// setters must change the tag and the value together.
void AppendContentText(const Node* n, std::string& out) {
  switch (n->content) {
    case Content::None: return;
    case Content::Bool: out += n->v.b ? "True" : "False"; return;
    case Content::Int64: NumberText::AppendInt(n->v.i, out); return;
    case Content::UInt64: NumberText::AppendUInt(n->v.u, out); return;
    case Content::Float: AppendFloatG7(n->v.f, out); return;
    case Content::Double: AppendDoubleG15(n->v.d, out); return;
    case Content::String: out.append(n->v.s.p, n->v.s.n); return;
  }
}

std::string ContentText(const Node* n) {
  std::string s;
  AppendContentText(n, s);
  return s;
}

void AppendDoubleG15(double v, std::string& out) { NumberText::AppendGeneral(v, out, 15); }
// Widening 0.1f gives about 0.10000000149; seven significant digits round that back to 0.1.
void AppendFloatG7(float v, std::string& out) { NumberText::AppendGeneral(static_cast<double>(v), out, 7); }

}  // namespace detail

using detail::Content;
using detail::Node;

JsonData::JsonData() {
  // The arena starts at zero references, so the AddRef below is this handle's own and is matched
  // by the Release in its destructor.
  detail::Arena* a = detail::Arena::Create(512);
  n_ = a->NewNode();
  a->AddRef();
}

// Changes the kind alone and leaves content, count and children as they were. On a null handle it
// does nothing, whereas the value setters throw.
void JsonData::SetType(std::string_view type) {
  if (n_) n_->kind = KindFromName(type);
}

void JsonData::SetScalarBool(bool v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::Bool;
  n_->v.b = v;
  n_->kind = Kind::Bool;
  // Clearing the flags makes IsJsonNull answer false once a node that was read as JSON null
  // receives a real value.
  n_->flags = 0;
}

void JsonData::SetScalarString(std::string_view v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  // The text is copied into the node's own arena, so the caller's buffer may go afterwards. The
  // previous text stays in the arena until the arena is freed.
  n_->v.s.p = n_->arena->CopyString(v);
  n_->v.s.n = static_cast<uint32_t>(v.size());
  n_->content = Content::String;
  n_->kind = Kind::String;
  n_->flags = 0;
}

void JsonData::SetScalarFloat(float v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::Float;
  n_->v.f = v;
  n_->kind = Kind::Number;
  n_->flags = 0;
}

void JsonData::SetScalarDouble(double v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::Double;
  n_->v.d = v;
  n_->kind = Kind::Number;
  n_->flags = 0;
}

void JsonData::SetScalarInt(int64_t v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::Int64;
  n_->v.i = v;
  n_->kind = Kind::Number;
  n_->flags = 0;
}

// Kept apart from the signed form so that values above the int64 maximum survive:
// 18446744073709551615 would become -1 there.
void JsonData::SetScalarUInt(uint64_t v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::UInt64;
  n_->v.u = v;
  n_->kind = Kind::Number;
  n_->flags = 0;
}

void JsonData::SetValue(std::string_view key, const JsonData& value) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  if (n_->kind == Kind::Empty) n_->kind = Kind::Object;
  detail::PutMember(n_, key, value.n_, true);
}

void JsonData::SetValue(int32_t index, const JsonData& value) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  // An empty node written by index becomes an object, not an array, and its count stays unchanged.
  // This happens before the negative check, so an ignored index still sets the kind.
  if (n_->kind == Kind::Empty) n_->kind = Kind::Object;
  if (index < 0) return;
  detail::PutElement(n_, static_cast<uint32_t>(index), value.n_);
}

void JsonData::SetValue(const std::vector<JsonData>& list) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->kind = Kind::Array;
  n_->count = 0;
  if (list.empty()) return;
  n_->count = static_cast<int32_t>(list.size());
  // Going upwards from 0 keeps every write within the dense run, which is the part that GetList
  // reads. Null handles in the list are stored as null elements.
  for (size_t i = 0; i < list.size(); ++i) detail::PutElement(n_, static_cast<uint32_t>(i), list[i].n_);
}

JsonData JsonData::Get(std::string_view key) const {
  if (!n_) return nullptr;
  detail::Member* m = detail::FindMember(n_, key);
  // A member stored with a null value gives a null handle, the same answer as a missing key.
  return m ? Wrap(m->value) : JsonData(nullptr);
}

JsonData JsonData::Get(int32_t index) const {
  if (!n_) return nullptr;
  return Wrap(detail::GetElement(n_, index));
}

void JsonData::Set(std::string_view key, const JsonData& value) {
  if (!n_) throw std::invalid_argument("JsonData: indexer write on nothing");
  // Passing false leaves a new member out of GetKeys, though Get finds it. A later SetValue with
  // the same key lists it at its original position.
  detail::PutMember(n_, key, value.n_, false);
}

void JsonData::Set(int32_t index, const JsonData& value) {
  if (!n_) throw std::invalid_argument("JsonData: indexer write on nothing");
  if (index < 0) return;
  detail::PutElement(n_, static_cast<uint32_t>(index), value.n_);
}

std::optional<std::vector<std::string>> JsonData::GetKeys() const {
  if (!n_ || n_->kind != Kind::Object) return std::nullopt;
  std::vector<std::string> keys;
  if (detail::Children* c = n_->ch) {
    keys.reserve(c->memberCount);
    for (uint32_t i = 0; i < c->memberCount; ++i)
      if (c->members[i].listed) keys.emplace_back(c->members[i].Key());
  }
  return keys;
}

std::optional<std::vector<JsonData>> JsonData::GetList() const {
  if (!n_ || n_->kind != Kind::Array) return std::nullopt;
  std::vector<JsonData> list;
  detail::Children* c = n_->ch;
  if (!c) return list;
  int32_t n = n_->count;
  // Stops at count or at the end of the dense run, whichever comes first. Absent indexes are
  // skipped, so a position in the result can be lower than the element's index; null elements are
  // kept as null handles.
  for (int32_t i = 0; i < n && static_cast<uint32_t>(i) < c->elemCount; ++i) {
    Node* e = c->elems[i];
    if (e == detail::AbsentNode()) continue;
    list.push_back(Wrap(e));
  }
  return list;
}

std::string JsonData::ToString() const {
  if (!n_) return {};
  return detail::ContentText(n_);
}

int32_t JsonData::ToInt() const {
  if (!n_ || n_->content == Content::None) return 0;
  // Signed integers are checked and returned without formatting. Other content takes the route
  // through text, so a string of digits converts as well.
  if (n_->content == Content::Int64) {
    if (n_->v.i < INT32_MIN || n_->v.i > INT32_MAX) throw std::out_of_range("JsonData.ToInt: value out of range");
    return static_cast<int32_t>(n_->v.i);
  }
  std::string t = detail::ContentText(n_);
  auto v = NumberText::ParseInt64(t);
  if (!v) throw std::invalid_argument("JsonData.ToInt: not an integer: " + t);
  // The text is parsed as 64 bits first, so 2147483648 is reported as out of range and not as
  // malformed.
  if (*v < INT32_MIN || *v > INT32_MAX) throw std::out_of_range("JsonData.ToInt: value out of range: " + t);
  return static_cast<int32_t>(*v);
}

double JsonData::ToFloat() const {
  if (!n_ || n_->content == Content::None) return 0;
  // Going through the text means that the result carries the text's precision: 15 significant
  // digits for doubles and 7 for floats.
  std::string t = detail::ContentText(n_);
  auto v = NumberText::ParseDouble(t);
  if (!v) throw std::invalid_argument("JsonData.ToFloat: not a number: " + t);
  return *v;
}

bool JsonData::ToBool() const {
  if (!n_) return false;
  switch (n_->content) {
    case Content::None: return false;
    case Content::Bool: return n_->v.b;
    case Content::String: {
      if (n_->v.s.n != 4) return false;
      const char* p = n_->v.s.p;
      // Setting bit 32 folds ASCII upper case to lower case, so "TRUE" and "True" match. The
      // length test makes the four reads valid and refuses text with surrounding spaces. Numbers
      // give false, even 1.
      return (p[0] | 32) == 't' && (p[1] | 32) == 'r' && (p[2] | 32) == 'u' && (p[3] | 32) == 'e';
    }
    default: return false;
  }
}

// The kind picks the alternative, while the conversion looks at the content. A node given the
// number kind through SetType but no content therefore yields 0.0. A null handle counts as Empty
// and yields an empty string.
JsonData::ValueType JsonData::ToValue() const {
  switch (GetKind()) {
    case Kind::Array: return GetList().value_or(std::vector<JsonData>{});
    case Kind::Bool: return ToBool();
    case Kind::Number: return ToFloat();
    default: return ToString();
  }
}

std::optional<std::string_view> JsonData::StringView() const {
  if (!n_ || n_->content != Content::String) return std::nullopt;
  // The view points into the arena and does not keep it alive, so a handle to the tree must
  // outlive it. Setting a new value on the node does not overwrite the viewed bytes.
  return std::string_view(n_->v.s.p, n_->v.s.n);
}

}  // namespace KivJson
