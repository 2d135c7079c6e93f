#include "foundation/KivJsonData.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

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

Node gAbsentNode{};

Arena* Arena::Create(size_t firstBlock) {
  Arena* a = new Arena();
  a->nextBlock_ = firstBlock < 256 ? 256 : firstBlock;
  return a;
}

void* Arena::AllocSlow(size_t size, size_t align) {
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
  if (nextBlock_ < (size_t(64) << 20)) nextBlock_ *= 2;
  uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + (align - 1)) & ~(uintptr_t)(align - 1);
  cur_ = reinterpret_cast<char*>(p + size);
  return reinterpret_cast<void*>(p);
}

void Arena::Destroy() {
  for (Arena* l : linked_) l->Release();
  Block* b = blocks_;
  while (b) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
  delete this;
}

Node* Arena::NewNode() {
  Node* n = static_cast<Node*>(Alloc(sizeof(Node), alignof(Node)));
  std::memset(static_cast<void*>(n), 0, sizeof(Node));
  n->arena = this;
  return n;
}

void Arena::Link(Arena* other) {
  if (!other || other == this) return;
  for (Arena* l : linked_)
    if (l == other) return;
  other->AddRef();
  linked_.push_back(other);
}

Children* EnsureChildren(Node* n) {
  if (!n->ch) {
    n->ch = static_cast<Children*>(n->arena->Alloc(sizeof(Children), alignof(Children)));
    new (n->ch) Children();
  }
  return n->ch;
}

namespace {

inline uint32_t HashKey(std::string_view k) {
  uint32_t h = 2166136261u;
  for (unsigned char c : k) h = (h ^ c) * 16777619u;
  return h;
}

constexpr uint32_t kIndexFrom = 12;

void IndexInsert(Children* c, uint32_t pos) {
  uint32_t mask = c->indexCap - 1;
  uint32_t h = HashKey(c->members[pos].Key()) & mask;
  while (c->index[h]) h = (h + 1) & mask;
  c->index[h] = pos + 1;
}

void BuildIndex(Arena* a, Children* c) {
  uint32_t cap = 32;
  while (cap < c->memberCount * 2 + 2) cap <<= 1;
  c->index = a->AllocArray<uint32_t>(cap);
  std::memset(c->index, 0, sizeof(uint32_t) * cap);
  c->indexCap = cap;
  for (uint32_t i = 0; i < c->memberCount; ++i) IndexInsert(c, i);
}

}  // namespace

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
  if (!c->index) BuildIndex(n->arena, c);
  uint32_t mask = c->indexCap - 1;
  uint32_t h = HashKey(key) & mask;
  while (uint32_t slot = c->index[h]) {
    Member& m = c->members[slot - 1];
    if (m.keyLen == key.size() && std::memcmp(m.key, key.data(), key.size()) == 0) return &m;
    h = (h + 1) & mask;
  }
  return nullptr;
}

void PutMember(Node* n, std::string_view key, Node* value, bool listed) {
  if (value && value->arena != n->arena) n->arena->Link(value->arena);
  if (Member* m = FindMember(n, key)) {
    m->value = value;
    if (listed) m->listed = 1;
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
  uint32_t pos = c->memberCount++;
  c->members[pos] = Member{n->arena->CopyString(key), static_cast<uint32_t>(key.size()), listed ? 1u : 0u, value};
  if (c->index) {
    if (c->memberCount * 2 + 2 > c->indexCap)
      BuildIndex(n->arena, c);
    else
      IndexInsert(c, pos);
  }
}

void PutElement(Node* n, uint32_t index, Node* value) {
  if (value && value->arena != n->arena) n->arena->Link(value->arena);
  Children* c = EnsureChildren(n);
  if (index >= c->elemCap) {
    uint32_t cap = c->elemCap ? c->elemCap : 4;
    while (cap <= index) cap *= 2;
    Node** ne = n->arena->AllocArray<Node*>(cap);
    if (c->elemCount) std::memcpy(ne, c->elems, sizeof(Node*) * c->elemCount);
    c->elems = ne;
    c->elemCap = cap;
  }
  for (uint32_t i = c->elemCount; i < index; ++i) c->elems[i] = AbsentNode();
  c->elems[index] = value;
  if (index >= c->elemCount) c->elemCount = index + 1;
}

Node* GetElement(const Node* n, int64_t index) {
  Children* c = n->ch;
  if (!c || index < 0 || index >= c->elemCount) return nullptr;
  Node* e = c->elems[index];
  return e == AbsentNode() ? nullptr : e;
}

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
void AppendFloatG7(float v, std::string& out) { NumberText::AppendGeneral(static_cast<double>(v), out, 7); }

}  // namespace detail

using detail::Content;
using detail::Node;

JsonData::JsonData() {
  detail::Arena* a = detail::Arena::Create(512);
  n_ = a->NewNode();
  a->AddRef();
}

void JsonData::SetType(std::string_view type) {
  if (n_) n_->kind = KindFromName(type);
}

void JsonData::SetScalarBool(bool v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
  n_->content = Content::Bool;
  n_->v.b = v;
  n_->kind = Kind::Bool;
  n_->flags = 0;
}

void JsonData::SetScalarString(std::string_view v) {
  if (!n_) throw std::invalid_argument("JsonData: SetValue on nothing");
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
  for (size_t i = 0; i < list.size(); ++i) detail::PutElement(n_, static_cast<uint32_t>(i), list[i].n_);
}

JsonData JsonData::Get(std::string_view key) const {
  if (!n_) return nullptr;
  detail::Member* m = detail::FindMember(n_, key);
  return m ? Wrap(m->value) : JsonData(nullptr);
}

JsonData JsonData::Get(int32_t index) const {
  if (!n_) return nullptr;
  return Wrap(detail::GetElement(n_, index));
}

void JsonData::Set(std::string_view key, const JsonData& value) {
  if (!n_) throw std::invalid_argument("JsonData: indexer write on nothing");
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
  if (n_->content == Content::Int64) {
    if (n_->v.i < INT32_MIN || n_->v.i > INT32_MAX) throw std::out_of_range("JsonData.ToInt: value out of range");
    return static_cast<int32_t>(n_->v.i);
  }
  std::string t = detail::ContentText(n_);
  auto v = NumberText::ParseInt64(t);
  if (!v) throw std::invalid_argument("JsonData.ToInt: not an integer: " + t);
  if (*v < INT32_MIN || *v > INT32_MAX) throw std::out_of_range("JsonData.ToInt: value out of range: " + t);
  return static_cast<int32_t>(*v);
}

double JsonData::ToFloat() const {
  if (!n_ || n_->content == Content::None) return 0;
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
      return (p[0] | 32) == 't' && (p[1] | 32) == 'r' && (p[2] | 32) == 'u' && (p[3] | 32) == 'e';
    }
    default: return false;
  }
}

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
  return std::string_view(n_->v.s.p, n_->v.s.n);
}

}  // namespace KivJson
