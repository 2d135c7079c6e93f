#pragma once
// A name-to-object store for script data, created on first use and kept until the process ends.
#include <any>
#include <string>
#include <unordered_map>

class LuaDataCache {
 public:
  static LuaDataCache& Instance();

  // Stores `data` under a free name; a taken name is replaced only when `replace` is true,
  // else the error is logged and the old object stays.
  void AddDataToDic(const std::string& name, std::any data, bool replace);
  // The stored object, or an empty std::any.
  std::any GetDataWithDataName(const std::string& name) const;
  void RemoveDataFromDic(const std::string& name);
  void ClearAllDic();
  size_t Count() const { return _dic.size(); }

 private:
  std::unordered_map<std::string, std::any> _dic;
};
