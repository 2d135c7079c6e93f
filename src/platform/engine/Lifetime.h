#pragma once
// "Is the owner gone": one token for every owner a callback or a cache entry may have.
//
// An engine object's token (Object::lifeToken()) reads gone from the moment the object is
// destroyed, exactly when its handles start reading null. A C++ owner that is no engine object
// keeps a Lifetime member and hands out its tokens; they read gone once the Lifetime ends
// (End(), or its destruction). A token without an owner reads gone.
//
// Tokens are cheap to copy, keep nothing of the owner alive but a small shared flag, and may
// be read on any thread (a worker's result is dropped when its owner has gone).
#include <atomic>
#include <memory>
#include <utility>

namespace engine {

class Object;

namespace detail {
// Shared by an owner and its tokens and handles; `alive` turns false when the owner goes.
// `self` is the engine object that currently answers for the life: it moves when an object's
// transform is replaced in place by a derived one (RectTransform), so handles follow it.
struct ObjectLife {
  std::atomic<bool> alive{true};
  Object* self = nullptr;
};
}  // namespace detail

class LifeToken {
 public:
  // No owner: gone.
  LifeToken() = default;

  bool alive() const { return life_ != nullptr && life_->alive.load(std::memory_order_acquire); }
  bool gone() const { return !alive(); }
  // The same address for every token of one owner, null without an owner: an identity for
  // telling owners apart, never to be dereferenced.
  const void* owner() const { return life_.get(); }
  // The engine object answering for this life now (main thread only); null without one.
  Object* self() const { return life_ != nullptr ? life_->self : nullptr; }

  // Two tokens are equal when they watch the same owner.
  friend bool operator==(const LifeToken& a, const LifeToken& b) { return a.life_ == b.life_; }

 private:
  friend class Object;
  friend class Lifetime;
  explicit LifeToken(std::shared_ptr<const detail::ObjectLife> life) : life_(std::move(life)) {}

  std::shared_ptr<const detail::ObjectLife> life_;
};

// The owner's side: alive from construction until End() or destruction, whichever comes first.
class Lifetime {
 public:
  Lifetime() : life_(std::make_shared<detail::ObjectLife>()) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { End(); }

  LifeToken token() const { return LifeToken(life_); }
  bool alive() const { return life_->alive.load(std::memory_order_acquire); }
  // Every token handed out reads gone from now on; so do the tokens handed out later.
  void End() { life_->alive.store(false, std::memory_order_release); }

 private:
  std::shared_ptr<detail::ObjectLife> life_;
};

}  // namespace engine
