/*
 * Keeps named values of any type in one map, created on first use and shared by all callers of
 * Instance.
 */
#include "core/LuaDataCache.h"

#include "platform/engine/Debug.h"

LuaDataCache& LuaDataCache::Instance() {
  static LuaDataCache instance;
  return instance;
}

void LuaDataCache::AddDataToDic(const std::string& name, std::any data, bool replace) {
  auto it = _dic.find(name);
  if (it == _dic.end()) {
    _dic.emplace(name, std::move(data));
  } else if (replace) {
    it->second = std::move(data);
  } else {
    // The stored value stays; the refusal is only logged, not returned.
    engine::Debug::LogError("cacheDataForLua   已经存在这个数据，而且是不可替换");
  }
}

std::any LuaDataCache::GetDataWithDataName(const std::string& name) const {
  auto it = _dic.find(name);
  // An empty std::any means the name is absent.
  return it == _dic.end() ? std::any() : it->second;
}

void LuaDataCache::RemoveDataFromDic(const std::string& name) { _dic.erase(name); }

void LuaDataCache::ClearAllDic() { _dic.clear(); }
