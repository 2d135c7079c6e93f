#pragma once
// The scene description records of the Scene namespace and their one holder. Nothing in the
// framework fills or reads them; scenes and scripts that name them keep working.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

namespace Scene {

struct EnvironmentConfig {
  std::string skyBox;
  engine::Color ambientColor;
  float ambientIntensity = 0;
  bool needFog = false;
  engine::Color fogColor;
  std::string fogModeIndex;
  float fogDensity = 0;
  float fogStart = 0;
  float fogEnd = 0;
};

class LightMapInfo {
 public:
  int32_t index = 0;
  std::string farName, farPath, nearName, nearPath;

  // A destroyed texture reads as none.
  void SetFarTex(engine::Texture2D* tex) { _farTex = tex; }
  engine::Texture2D* GetFarTex() const { return _farTex.get(); }
  void SetNearTex(engine::Texture2D* tex) { _nearTex = tex; }
  engine::Texture2D* GetNearTex() const { return _nearTex.get(); }

 private:
  engine::Handle<engine::Texture2D> _farTex, _nearTex;
};

// Records that keep an object of the scene (a destroyed one reads as none).
class SceneObjHolder {
 public:
  void SetObj(engine::GameObject* obj) { _obj = obj; }
  engine::GameObject* GetObj() const { return _obj.get(); }

 private:
  engine::Handle<engine::GameObject> _obj;
};

class SceneObjData : public SceneObjHolder {
 public:
  std::string name, prefabName, prefabPath;
  int32_t index = 0;
  engine::Vector4 offset;
  engine::Vector3 pos, rota, scale;
};

struct SceneObjPrefabData {
  std::string name;
  std::string path;
  engine::Handle<engine::GameObject> obj;
};

class MapNavData : public SceneObjHolder {
 public:
  int32_t ind = 0;
  std::string name;
  std::string prefabPath;
  engine::Vector3 pos, rota, scale;
};

class MapTransObjData : public SceneObjHolder {
 public:
  std::string name;
  engine::Vector3 pos, rota, scale;
  int32_t index = 0;
};

struct MapTriggerType {
  static constexpr int32_t ENTANCE = 1;
  static constexpr int32_t EXIT = 2;
};

struct MapTrigger {
  int32_t index = 0;
  engine::Vector3 pos;
  int32_t type = 0;  // a MapTriggerType
};

struct SceneConfig {
  std::string sceneName;
  EnvironmentConfig environmen;
  std::vector<LightMapInfo> lightmaps;
  std::vector<SceneObjData> objs;
  int32_t prefabCount = 0;
  std::vector<MapNavData> navs;
  std::vector<MapTrigger> triggers;
  std::vector<MapTransObjData> effects;
};

class SceneDataModel {
 public:
  // Made on first use, kept for the run.
  static SceneDataModel& Instance();

  std::shared_ptr<SceneConfig> sceneInfo;
};

}  // namespace Scene
