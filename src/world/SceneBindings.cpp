/*
 * Fills the script binder with the scene side's types in four groups: builders and their records,
 * environment and marker components, scene description records, and the movers. Plain records get
 * a constructor so that scripts can make them, while components are bound without one and name
 * engine::Behaviour as their base. The quoted names are what scripts use, so changing one, even an
 * oddly spelled one, breaks the scripts that rely on it.
 */
#include "world/SceneBindings.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "world/EnvironmectChange.h"
#include "world/SceneAirWallHelp.h"
#include "world/SceneAreaHelper.h"
#include "world/SceneAreaListener.h"
#include "world/SceneBindingParts.h"
#include "world/SceneData.h"
#include "world/SceneMarkers.h"
#include "world/SceneObjRotate.h"

namespace {

void RegisterBuilders(lua::Binder& b) {
  b.cls<AirWallNodeData>("AirWallNodeData")
      .ctor<>()
      .prop("prefab", &AirWallNodeData::prefab)
      .prop("name", &AirWallNodeData::name);
  // Every field is bound by member pointer, so a script write lands directly in the record with no
  // range check in between.
  b.cls<AirWallItemData>("AirWallItemData")
      .ctor<>()
      .prop("name", &AirWallItemData::name)
      .prop("index", &AirWallItemData::index)
      .prop("x", &AirWallItemData::x)
      .prop("y", &AirWallItemData::y)
      .prop("z", &AirWallItemData::z)
      .prop("angle", &AirWallItemData::angle)
      .prop("sizeX", &AirWallItemData::sizeX)
      .prop("sizeY", &AirWallItemData::sizeY)
      .prop("sizeZ", &AirWallItemData::sizeZ)
      .prop("boxX", &AirWallItemData::boxX)
      .prop("boxY", &AirWallItemData::boxY)
      .prop("boxZ", &AirWallItemData::boxZ)
      .prop("node", &AirWallItemData::node);
  // The static functions are bound directly where their signature suits scripts. Two go through
  // lambdas: findItemByIndex turns its pointer result into an optional value, and generateNode
  // returns nothing to the script.
  b.reflect<SceneAirWallHelp>("SceneAirWallHelp")
      .constant("hideY", SceneAirWallHelp::hideY)
      .fn("Parse", &SceneAirWallHelp::Parse)
      .fn("showItemByIndex", &SceneAirWallHelp::showItemByIndex)
      .fn("hideItemByIndex", &SceneAirWallHelp::hideItemByIndex)
      .fn("removeAll", &SceneAirWallHelp::removeAll)
      .fn("findItemByIndex",
          [](int32_t index) -> std::optional<AirWallItemData> {
            // A null pointer means no item has this index, and the script then gets an absent
            // value. Otherwise it gets a copy, so writing to the copy's own fields does not change
            // the stored item; showItemByIndex and hideItemByIndex are the calls that act by
            // index.
            const AirWallItemData* item = SceneAirWallHelp::findItemByIndex(index);
            if (item == nullptr) return std::nullopt;
            return *item;
          })
      .fn("generateNode",
          [](const AirWallNodeData& node, engine::GameObject* item) { SceneAirWallHelp::generateNode(node, item); });
  b.reflect<SceneAreaHelper>("SceneAreaHelper").fn("Parse", &SceneAreaHelper::Parse);
  // A script may change the tag filter or the reported number on a live area; the listener reads
  // both at each entry, so the next one uses the new values.
  b.cls<SceneAreaListener, engine::Behaviour>("SceneAreaListener")
      .prop("trigger_tag", &SceneAreaListener::trigger_tag)
      .prop("areaTag", &SceneAreaListener::areaTag);
}

void RegisterEnvironment(lua::Binder& b) {
  using E = EnvironmectChange;
  b.cls<E, engine::Behaviour>("EnvironmectChange")
      .prop("trigger_tag", &E::trigger_tag)
      .prop("timer", &E::timer)
      .prop("fogMode", &E::fogMode)
      .prop("fogdensity", &E::fogdensity)
      .prop("fogstart", &E::fogstart)
      .prop("fogend", &E::fogend)
      .prop("fogColor", &E::fogColor)
      .prop("skyColor", &E::skyColor)
      .prop("cloudColor", &E::cloudColor)
      .prop("ambientColor", &E::ambientColor)
      .prop("active", &E::active)
      .prop("updateCount", &E::updateCount)
      .prop("currCount", &E::currCount);
  b.cls<SceneObjRotate, engine::Behaviour>("SceneObjRotate")
      .prop("mExcute", &SceneObjRotate::mExcute)
      .prop("speed", &SceneObjRotate::speed)
      .prop("left", &SceneObjRotate::left)
      .prop("baseDir", &SceneObjRotate::baseDir)
      .prop("y", &SceneObjRotate::y);
  // The Renderers list is not bound, so from this type scripts get only its name and what
  // Behaviour offers.
  b.cls<OcclusionBox, engine::Behaviour>("OcclusionBox");
  b.cls<SceneTriggerWidget, engine::Behaviour>("SceneTriggerWidget").prop("TriggerID", &SceneTriggerWidget::TriggerID);
  // The constants are char pointers in C++; wrapping them in std::string hands the binder a text
  // value instead of a pointer.
  b.cls<TeleporterCmd>("TeleporterCmd")
      .constant("Teleporter_Touch", std::string(TeleporterCmd::Teleporter_Touch))
      .constant("Teleporter_Update", std::string(TeleporterCmd::Teleporter_Update));
  b.cls<TouchEntityCmd>("TouchEntityCmd")
      .constant("Touch_Entity_Touch", std::string(TouchEntityCmd::Touch_Entity_Touch))
      .constant("Touch_Entity_TouchExit", std::string(TouchEntityCmd::Touch_Entity_TouchExit))
      .constant("Touch_Entity_Update", std::string(TouchEntityCmd::Touch_Entity_Update));
  // Scripts can call Spawn and SetLightMaps without error, but both bodies are empty, so the
  // arguments are ignored.
  b.reflect<WalkerHelper>("WalkerHelper").fn("Spawn", &WalkerHelper::Spawn);
  b.reflect<MapUtils::MapHelper>("MapUtils.MapHelper").fn("SetLightMaps", &MapUtils::MapHelper::SetLightMaps);
}

// A script builds these with their constructors, fills them in and can publish the finished
// SceneConfig through SceneDataModel's sceneInfo.
void RegisterRecords(lua::Binder& b) {
  b.cls<Scene::EnvironmentConfig>("Scene.EnvironmentConfig")
      .ctor<>()
      .prop("skyBox", &Scene::EnvironmentConfig::skyBox)
      .prop("ambientColor", &Scene::EnvironmentConfig::ambientColor)
      .prop("ambientIntensity", &Scene::EnvironmentConfig::ambientIntensity)
      .prop("needFog", &Scene::EnvironmentConfig::needFog)
      .prop("fogColor", &Scene::EnvironmentConfig::fogColor)
      .prop("fogModeIndex", &Scene::EnvironmentConfig::fogModeIndex)
      .prop("fogDensity", &Scene::EnvironmentConfig::fogDensity)
      .prop("fogStart", &Scene::EnvironmentConfig::fogStart)
      .prop("fogEnd", &Scene::EnvironmentConfig::fogEnd);
  b.cls<Scene::MapTrigger>("Scene.MapTrigger")
      .ctor<>()
      .prop("index", &Scene::MapTrigger::index)
      .prop("pos", &Scene::MapTrigger::pos)
      .prop("type", &Scene::MapTrigger::type);
  // The values are 1 for ENTANCE and 2 for EXIT. A new MapTrigger has type 0, which is neither, so
  // a script has to set it.
  b.cls<Scene::MapTriggerType>("Scene.MapTriggerType")
      .constant("ENTANCE", Scene::MapTriggerType::ENTANCE)
      .constant("EXIT", Scene::MapTriggerType::EXIT);
  // Only these four fields are open to scripts; lightmaps, objs, navs and effects exist in the C++
  // record but are not bound.
  b.cls<Scene::SceneConfig>("Scene.SceneConfig")
      .ctor<>()
      .prop("sceneName", &Scene::SceneConfig::sceneName)
      .prop("environmen", &Scene::SceneConfig::environmen)
      .prop("prefabCount", &Scene::SceneConfig::prefabCount)
      .prop("triggers", &Scene::SceneConfig::triggers);
  // Instance gives scripts a pointer to the single static model, so C++ and scripts see the same
  // sceneInfo. Assigning it shares ownership of the config with the model and drops the model's
  // hold on the previous one.
  b.cls<Scene::SceneDataModel>("Scene.SceneDataModel")
      .sprop("Instance", [] { return &Scene::SceneDataModel::Instance(); })
      .prop(
          "sceneInfo", [](const Scene::SceneDataModel& m) { return m.sceneInfo; },
          [](Scene::SceneDataModel& m, std::shared_ptr<Scene::SceneConfig> c) { m.sceneInfo = std::move(c); });
}

}  // namespace

void RegisterSceneBindings(lua::Binder& b) {
  RegisterBuilders(b);
  RegisterEnvironment(b);
  RegisterRecords(b);
  // The movers are registered from their own source file but into the same binder.
  scene_bindings::RegisterMovers(b);
}
