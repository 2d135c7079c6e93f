#pragma once
// A pool keeps what one loaded bundle serves.
//
// Object pools (BasePool, ModelPool, UIPool, EffectPool) keep a hidden master copy of the
// bundle's main template, instances made in advance and instances given back, all parked under
// the pool's own root object; they hand instances out first-in first-out. Asset pools
// (AltasPool, AudioPool) keep the bundle and hand out its named sprites or clips.
//
// Parked instances sit under the registry's root far from the scene (z 100000); a spawned
// instance is detached and brought to z 0 (UI instances to their recorded layout).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/KivAsset.h"
#include "assets/PoolObj.h"
#include "assets/PoolTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace KivBundle {

class BasePool {
 public:
  BasePool() = default;
  BasePool(const BasePool&) = delete;
  BasePool& operator=(const BasePool&) = delete;
  virtual ~BasePool() = default;

  // Set-up: `preLiveTime` in minutes. False when the bundle cannot back this kind of pool (an
  // object pool whose bundle has no object template); the pool has then cleaned up after
  // itself and must not be registered.
  virtual bool SetPoolInfo(std::shared_ptr<KivAsset> asset, engine::Transform* parent, PoolType pType,
                           PoolUseType pUType, int32_t preLiveTime, int32_t preCacheCount);
  // `_preLiveTime` = minutes × 60000 ms, held at the 32-bit range.
  virtual void setLiveTime(int32_t minutes);
  // The master copy; false when the bundle holds no object template.
  virtual bool setContext(const std::shared_ptr<KivAsset>& asset);
  virtual bool initialize(const std::shared_ptr<KivAsset>& asset);
  virtual void preLoad();
  virtual std::shared_ptr<engine::Object> getAsset(std::string_view assetId);
  virtual std::shared_ptr<engine::Object> LoadAsset(std::string_view assetId);
  virtual void signAsset(engine::GameObject* inst);
  virtual engine::GameObject* create();
  // One instance: the oldest parked one, else a new one; null when the pool has nothing to
  // clone (an asset pool, or its master copy is gone).
  virtual engine::GameObject* spawn();
  virtual void onSpawn(engine::GameObject* obj);
  virtual void Recycle(engine::GameObject* obj);
  virtual void debug();
  virtual void onRecycle(engine::GameObject* obj);
  // Destroys what is parked, the master copy and the root; instances that callers still hold
  // are not touched.
  virtual void Dispose();
  virtual void gameObjectDestory(engine::GameObject* obj);
  virtual void onDispose();

  const std::string& PoolName() const { return _resId; }
  PoolType PType() const { return _pType; }
  PoolUseType PUType() const { return _pUType; }
  double LastUseTime() const { return _lastTimeStamp; }
  bool isLive() const;
  double LifeTime() const;
  void updateUseTime();
  // Editor builds only: puts the engine's own shader of the same name on every material.
  void ConvertLocalShader(engine::GameObject* obj);

  // Diagnostics and tests.
  int32_t PreLiveTime() const { return _preLiveTime; }
  int32_t PreCacheCount() const { return _preCacheCount; }
  int32_t CachedCount() const { return static_cast<int32_t>(_cacheObj.size()); }
  engine::GameObject* Root() const { return _root.get(); }
  engine::GameObject* Context() const { return _context.get(); }
  const std::string& RootName() const { return _poolName; }
  const std::shared_ptr<KivAsset>& Asset() const { return _asset; }

  // Clones the bundle's main content when it is an object template (a prefab or a live
  // object); null otherwise. The copy carries the engine's "(Clone)" suffix.
  static engine::GameObject* CloneTemplate(const std::shared_ptr<engine::Object>& content);
  static bool IsObjectTemplate(const std::shared_ptr<engine::Object>& content);
  static void RemoveCloneSuffix(engine::GameObject* obj);

 protected:
  bool IsParked(const engine::GameObject* obj) const;
  void Park(engine::GameObject* obj);
  // Forgets one parked entry of the id, or all of them.
  void Unpark(int32_t id, bool all);

  std::shared_ptr<KivAsset> _asset;
  std::string _resId;
  engine::Handle<engine::Transform> _Parent;
  PoolType _pType = PoolType::None;
  PoolUseType _pUType = PoolUseType::None;
  int32_t _preCacheCount = 0;
  // Parked instances, oldest first, with their instance ids for the membership test.
  struct Parked {
    engine::Handle<engine::GameObject> obj;
    int32_t id = 0;
  };
  // A first-in first-out queue over one vector that keeps its storage: parking and spawning
  // in turn allocate nothing once it has grown to the pool's size.
  class ParkedQueue {
   public:
    bool empty() const { return head_ == v_.size(); }
    size_t size() const { return v_.size() - head_; }
    Parked& front() { return v_[head_]; }
    void pop_front() {
      v_[head_] = Parked();
      if (++head_ == v_.size()) clear();
    }
    void push_back(Parked p) {
      if (head_ > 0 && v_.size() == v_.capacity()) {
        v_.erase(v_.begin(), v_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
      }
      v_.push_back(std::move(p));
    }
    void clear() {
      v_.clear();
      head_ = 0;
    }
    template <class Pred>
    void eraseIf(Pred pred) {
      v_.erase(std::remove_if(v_.begin() + static_cast<std::ptrdiff_t>(head_), v_.end(), pred), v_.end());
      if (empty()) clear();
    }
    auto begin() { return v_.begin() + static_cast<std::ptrdiff_t>(head_); }
    auto end() { return v_.end(); }

   private:
    std::vector<Parked> v_;
    size_t head_ = 0;
  };
  ParkedQueue _cacheObj;
  // The parked instance ids, sorted (an id may appear more than once).
  std::vector<int32_t> _cacheIds;
  double _lastTimeStamp = 0;
  int32_t _preLiveTime = 10000;
  engine::Handle<engine::GameObject> _root;
  std::string _poolName;
  int32_t _refCount = 0;
  engine::Handle<engine::GameObject> _context;
};

class ModelPool : public BasePool {
 public:
  static constexpr const char* paramName = "action";
  static constexpr const char* speedName = "speed";
  static constexpr float paramVal = 0.0f;

  bool setContext(const std::shared_ptr<KivAsset>& asset) override;
  void onSpawn(engine::GameObject* obj) override;
  void onRecycle(engine::GameObject* obj) override;
  void onDispose() override {}
};

class UIPool : public BasePool {
 public:
  // 10000 ms on iPhone, else 1200000 ms, whatever was asked.
  void setLiveTime(int32_t minutes) override;
  void signAsset(engine::GameObject* inst) override;
  void onSpawn(engine::GameObject* obj) override;
  // After 0.3 s.
  void gameObjectDestory(engine::GameObject* obj) override;
  void onDispose() override {}
};

class EffectPool : public BasePool {
 public:
  void preLoad() override;
  void onSpawn(engine::GameObject* obj) override;
  void onRecycle(engine::GameObject* obj) override;
  void onDispose() override {}
};

class AltasPool : public BasePool {
 public:
  bool setContext(const std::shared_ptr<KivAsset>& asset) override;
  void preLoad() override {}
  // The sprite of that name, or null.
  std::shared_ptr<engine::Object> getAsset(std::string_view assetId) override;
  void onDispose() override {}
};

class AudioPool : public BasePool {
 public:
  bool setContext(const std::shared_ptr<KivAsset>& asset) override;
  void preLoad() override {}
  // The named asset (a clip), or null.
  std::shared_ptr<engine::Object> getAsset(std::string_view assetId) override;
  void onDispose() override {}
};

}  // namespace KivBundle
