#pragma once
// The dynamic JSON node of KivJson.
//
// A JsonData is a handle to one node of a tree. Copies of a handle refer to the same node, as
// references do in game code: a node set as a child of another stays shared with the caller.
// The nodes of a tree live in a reference-counted arena that the handles keep alive, so a child
// handle stays valid after the root handle is gone. A null handle (JsonData(nullptr)) is
// "nothing": what Get answers for a missing child, and what the reader answers on failure.
// A node from another tree set as a child keeps that tree's arena alive with this one, counted
// per placement: when the last placement is replaced the other arena is released (a node made
// with JsonData() is its own arena, so a replaced child is freed at once unless the caller
// still holds it). Two trees that hold nodes of each other keep each other alive until one
// link is replaced. Releasing works through a list, not recursion, so a tree of any depth can
// be dropped.
//
// Costs: an element under a far index is one sparse entry (indexes next to the dense run grow
// it); objects of 12 or more members are looked up through an index over a keyed hash.
// Threads: any number of threads may read one tree that nobody changes (the member index
// that reads build on first need is published atomically); one thread at a time may change it.
//
// Node model (kept as game scripts and callers see it):
//   - Type(): "number", "string", "bool", "array", "object", "other", or "" for a node that was
//     never given a value (an empty object `{}` reads as such a node);
//   - Count(): the element count of an array node, 0 for every other node;
//   - content: the scalar value (integer, double, float, text or bool), absent for containers;
//   - children under text keys (object members) and under integer indexes (array elements);
//   - keys: the member names in order of first insertion, through SetValue(key, node).
// A JSON null reads as a node of kind "string" whose content is the text "null".
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace KivJson {

enum class Kind : uint8_t { Empty, Number, String, Bool, Array, Object, Other };

struct DataType {
  static constexpr const char* NUMBER = "number";
  static constexpr const char* STRING = "string";
  static constexpr const char* BOOL = "bool";
  static constexpr const char* ARRAY = "array";
  static constexpr const char* OBJECT = "object";
  static constexpr const char* OTHER = "other";
};

std::string_view KindName(Kind kind);
// The kind named by a kind text; "" gives Empty, an unknown text gives Other.
Kind KindFromName(std::string_view name);

namespace detail {

class Arena;
struct Node;

struct Member {
  const char* key;
  uint32_t keyLen;
  uint32_t listed;  // 1 when the key is in `keys` (set through SetValue), 0 for indexer writes
  Node* value;      // may be null: a member whose value did not read
  std::string_view Key() const { return {key, keyLen}; }
};

// The member index of a large object: open addressing over the keyed member hash, slots hold a
// member position + 1. Readers may build it lazily from several threads at once: each builds its
// own and the first to publish wins.
struct MemberIndex {
  uint32_t cap;
  uint32_t slots[1];  // cap slots
};

// Array elements under indexes far beyond the dense run: one entry each, open addressing.
struct SparseElems {
  struct Entry {
    uint32_t index;
    uint32_t used;  // 0 free, 1 taken
    Node* value;    // AbsentNode() once the entry moved into the dense run
  };
  uint32_t cap;
  uint32_t count;
  Entry entries[1];  // cap entries
};

struct Children {
  Member* members = nullptr;
  uint32_t memberCount = 0, memberCap = 0;
  // Dense run: index -> node for 0 .. elemCount-1; AbsentNode() marks an index never set.
  Node** elems = nullptr;
  uint32_t elemCount = 0, elemCap = 0;
  SparseElems* sparse = nullptr;  // indexes set far beyond the dense run
  std::atomic<MemberIndex*> index{nullptr};
};

enum class Content : uint8_t { None, Bool, Int64, UInt64, Float, Double, String };

struct Node {
  Arena* arena;
  Kind kind;
  Content content;
  uint8_t flags;  // kFromNull: the "null" text came from a JSON null or a non-value token
  uint8_t pad;
  int32_t count;
  union {
    bool b;
    int64_t i;
    uint64_t u;
    float f;
    double d;
    struct {
      const char* p;
      uint32_t n;
    } s;
  } v;
  Children* ch;
};

constexpr uint8_t kFromNull = 1;

// The marker stored for array indexes below the highest one that were never set.
extern Node gAbsentNode;
inline Node* AbsentNode() { return &gAbsentNode; }

class Arena {
 public:
  static Arena* Create(size_t firstBlock);
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
  }

  void* Alloc(size_t size, size_t align = alignof(std::max_align_t)) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~(uintptr_t)(align - 1);
    if (p + size > reinterpret_cast<uintptr_t>(end_)) return AllocSlow(size, align);
    cur_ = reinterpret_cast<char*>(p + size);
    return reinterpret_cast<void*>(p);
  }
  template <class T>
  T* AllocArray(size_t n) {
    return static_cast<T*>(Alloc(sizeof(T) * n, alignof(T)));
  }
  // Room for a text of n bytes and its terminating zero, with 32 more bytes that may be written
  // (and are then overwritten by later allocations), so that a text can be copied in whole
  // 16-byte moves.
  char* TextRoom(size_t n) {
    char* p = cur_;
    if (static_cast<size_t>(end_ - p) < n + 1 + 32) {
      p = static_cast<char*>(AllocSlow(n + 1 + 32, 1));
      cur_ = p;
    }
    cur_ = p + n + 1;
    return p;
  }
  // The free bytes of the current block, to be written and then taken (Take) in one go.
  char* Cursor() const { return cur_; }
  size_t Room() const { return static_cast<size_t>(end_ - cur_); }
  void Take(size_t n) { cur_ += n; }
  const char* CopyString(std::string_view s) {
    char* p = static_cast<char*>(Alloc(s.size() + 1, 1));
    if (!s.empty()) __builtin_memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return p;
  }
  Node* NewNode();
  // Counts one more placement of a node of `other` as a child here; `other` stays alive while
  // any placement lasts. Constant time.
  void Link(Arena* other);
  // Counts one placement fewer; the last one releases `other`.
  void Unlink(Arena* other);
  // Memory that any thread may take while others read the tree (lazily built indexes); freed
  // with the arena.
  void* AllocShared(size_t size);

 private:
  Arena() = default;
  ~Arena() = default;
  void* AllocSlow(size_t size, size_t align);
  void Destroy();

  struct Block {
    Block* next;
    size_t size;
  };
  std::atomic<int32_t> refs_{0};
  char* cur_ = nullptr;
  char* end_ = nullptr;
  Block* blocks_ = nullptr;
  size_t nextBlock_ = 0;
  std::atomic<Block*> shared_{nullptr};
  // Other arenas holding children of this one's nodes, with their placement counts.
  std::unordered_map<Arena*, uint32_t> linked_;
};

}  // namespace detail

class JsonData {
 public:
  // A new node: kind empty, count 0, no content, no children, no keys.
  JsonData();
  // Nothing.
  JsonData(std::nullptr_t) noexcept {}
  JsonData(const JsonData& o) noexcept : n_(o.n_) {
    if (n_) n_->arena->AddRef();
  }
  JsonData(JsonData&& o) noexcept : n_(o.n_) { o.n_ = nullptr; }
  JsonData& operator=(const JsonData& o) noexcept {
    if (o.n_) o.n_->arena->AddRef();
    if (n_) n_->arena->Release();
    n_ = o.n_;
    return *this;
  }
  JsonData& operator=(JsonData&& o) noexcept {
    if (this != &o) {
      if (n_) n_->arena->Release();
      n_ = o.n_;
      o.n_ = nullptr;
    }
    return *this;
  }
  ~JsonData() {
    if (n_) n_->arena->Release();
  }

  explicit operator bool() const { return n_ != nullptr; }
  bool IsNull() const { return n_ == nullptr; }
  // Whether two handles refer to the same node.
  bool Same(const JsonData& o) const { return n_ == o.n_; }
  friend bool operator==(const JsonData& a, std::nullptr_t) { return a.n_ == nullptr; }

  // ---- properties (a null handle answers the neutral value) ----
  std::string_view Type() const { return KindName(GetKind()); }
  Kind GetKind() const { return n_ ? n_->kind : Kind::Empty; }
  int32_t Count() const { return n_ ? n_->count : 0; }
  bool HasContent() const { return n_ && n_->content != detail::Content::None; }
  // Whether this "null" string node came from a JSON null (or a token that is no value).
  bool IsJsonNull() const { return n_ && (n_->flags & detail::kFromNull); }

  // ---- building ----
  void SetType(std::string_view type);
  // Stores a scalar; the kind follows the value's type (JsonTools::GetDataType).
  void SetValue(bool v) { SetScalarBool(v); }
  void SetValue(const char* v) { SetScalarString(v ? std::string_view(v) : std::string_view()); }
  void SetValue(std::string_view v) { SetScalarString(v); }
  void SetValue(const std::string& v) { SetScalarString(v); }
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  void SetValue(T v) {
    if constexpr (std::is_same_v<T, float>) {
      SetScalarFloat(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      SetScalarDouble(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, char>) {
      SetScalarString(std::string_view(&v, 1));
    } else if constexpr (std::is_signed_v<T>) {
      SetScalarInt(static_cast<int64_t>(v));
    } else {
      SetScalarUInt(static_cast<uint64_t>(v));
    }
  }
  // Adds or replaces the child under `key`; an empty node becomes an "object"; the key joins
  // `keys` the first time. A null `value` stores a member with no node.
  void SetValue(std::string_view key, const JsonData& value);
  void SetValue(const char* key, const JsonData& value) { SetValue(std::string_view(key), value); }
  void SetValue(const std::string& key, const JsonData& value) { SetValue(std::string_view(key), value); }
  // Adds or replaces the child under an integer index (a negative index is ignored).
  void SetValue(int32_t index, const JsonData& value);
  // Makes this node an array of the given elements.
  void SetValue(const std::vector<JsonData>& list);

  // ---- reading ----
  JsonData Get(std::string_view key) const;
  JsonData Get(const char* key) const { return Get(std::string_view(key)); }
  JsonData Get(const std::string& key) const { return Get(std::string_view(key)); }
  JsonData Get(int32_t index) const;
  JsonData operator[](std::string_view key) const { return Get(key); }
  JsonData operator[](const char* key) const { return Get(std::string_view(key)); }
  JsonData operator[](const std::string& key) const { return Get(std::string_view(key)); }
  JsonData operator[](int32_t index) const { return Get(index); }
  // Indexer write: replaces or adds the child without touching the kind or `keys`.
  void Set(std::string_view key, const JsonData& value);
  void Set(int32_t index, const JsonData& value);

  // The member names in first-insertion order for an "object" node, nothing otherwise.
  std::optional<std::vector<std::string>> GetKeys() const;
  // The elements of an "array" node (those set under 0 .. Count()-1), nothing otherwise.
  std::optional<std::vector<JsonData>> GetList() const;

  // The content's text form: digits for integers, at most 15 significant digits for doubles,
  // True/False for bools, the text itself for texts; "" without content.
  std::string ToString() const;
  // The content's text parsed as a 32-bit integer (0 without content); std::invalid_argument
  // or std::out_of_range when it does not parse.
  int32_t ToInt() const;
  // The content's text parsed as a double (0 without content); std::invalid_argument when the
  // text does not parse.
  double ToFloat() const;
  bool ToBool() const;
  using ValueType = std::variant<std::vector<JsonData>, bool, double, std::string>;
  // "array": GetList(); "bool": ToBool(); "number": ToFloat(); else ToString().
  ValueType ToValue() const;

  // ---- fast access for readers that walk a tree (no text round trip) ----
  std::optional<std::string_view> StringView() const;
  detail::Node* node() const { return n_; }
  static JsonData Wrap(detail::Node* n) {
    JsonData d(nullptr);
    d.Reset(n);
    return d;
  }
  // A handle that adopts a node whose arena reference the caller already holds.
  static JsonData Adopt(detail::Node* n) noexcept {
    JsonData d(nullptr);
    d.n_ = n;
    return d;
  }

 private:
  void Reset(detail::Node* n) {
    if (n) n->arena->AddRef();
    if (n_) n_->arena->Release();
    n_ = n;
  }
  void SetScalarBool(bool v);
  void SetScalarString(std::string_view v);
  void SetScalarFloat(float v);
  void SetScalarDouble(double v);
  void SetScalarInt(int64_t v);
  void SetScalarUInt(uint64_t v);

  detail::Node* n_ = nullptr;
};

namespace detail {
// Low-level helpers shared by the reader, the writer and the mapping.
Children* EnsureChildren(Node* n);
Member* FindMember(const Node* n, std::string_view key);
// Adds or replaces a member; `listed` members join `keys` when new.
void PutMember(Node* n, std::string_view key, Node* value, bool listed);
void PutElement(Node* n, uint32_t index, Node* value);
Node* GetElement(const Node* n, int64_t index);
void AppendContentText(const Node* n, std::string& out);
std::string ContentText(const Node* n);
// The keyed hash of member names (SipHash-1-3 under a key drawn once per process), so that no
// set of names chosen in advance collides in the member index.
uint64_t MemberHash(std::string_view key);
// The longest probe run of an object's member index (0 without an index); for tests.
uint32_t LongestMemberProbe(const Node* n);
// Formatting used for content text: doubles in the general form with 15 significant digits.
void AppendDoubleG15(double v, std::string& out);
void AppendFloatG7(float v, std::string& out);
}  // namespace detail

}  // namespace KivJson
