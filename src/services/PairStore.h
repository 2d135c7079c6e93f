#pragma once
// PairStore: the table behind the login settings and the per-id stores. Pairs of texts in the
// order they were first added, found by key in constant time, with a bound on the table's size
// (the bytes of every key and value together), so that loading or updating a store is linear
// and no script can grow one without end.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class PairStore {
 public:
  using Pair = std::pair<std::string, std::string>;
  // 8 MB of keys and values: far past what a game keeps in its settings.
  static constexpr size_t kMaxBytes = 8u << 20;

  // `owner` names the store in errors ("UserAuthConfig").
  explicit PairStore(std::string owner) : owner_(std::move(owner)) {}

  const std::vector<Pair>& pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }
  size_t bytes() const { return bytes_; }

  // The value of `key`, or null when it is absent.
  const std::string* Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &pairs_[it->second].second;
  }

  // Replaces the value of `key` or adds the pair at the end. Past the bound it throws
  // std::length_error and the table is unchanged.
  void Set(const std::string& key, const std::string& value) {
    auto it = index_.find(key);
    const size_t old = it == index_.end() ? 0 : key.size() + pairs_[it->second].second.size();
    CheckRoom(old, key.size() + value.size(), key);
    bytes_ = bytes_ - old + key.size() + value.size();
    if (it != index_.end()) {
      pairs_[it->second].second = value;
      return;
    }
    index_.emplace(key, pairs_.size());
    pairs_.emplace_back(key, value);
  }

  // Adds the pair unless the key is known already (the first occurrence wins). False, adding
  // nothing, when the pair does not fit under the bound.
  bool AddIfNew(std::string key, std::string value) {
    if (index_.count(key) != 0) return true;
    if (bytes_ + key.size() + value.size() > kMaxBytes) return false;
    bytes_ += key.size() + value.size();
    index_.emplace(key, pairs_.size());
    pairs_.emplace_back(std::move(key), std::move(value));
    return true;
  }

  void clear() {
    pairs_.clear();
    index_.clear();
    bytes_ = 0;
  }

 private:
  void CheckRoom(size_t leaving, size_t coming, const std::string& key) const {
    if (coming <= leaving || bytes_ - leaving + coming <= kMaxBytes) return;
    throw std::length_error(owner_ + ": the value of \"" + key.substr(0, 40) + (key.size() > 40 ? "..." : "") +
                            "\" would take the store past " + std::to_string(kMaxBytes) + " bytes");
  }

  std::string owner_;
  std::vector<Pair> pairs_;
  std::unordered_map<std::string, size_t> index_;
  size_t bytes_ = 0;
};
