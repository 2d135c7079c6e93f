#include "world/SceneBindings.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "world/BulletMoveWidget.h"
#include "world/EnvironmectChange.h"
#include "world/LuaMoveAgent.h"
#include "world/MoveWidget.h"
#include "world/SceneAirWallHelp.h"
#include "world/SceneAreaHelper.h"
#include "world/SceneAreaListener.h"
#include "world/SceneData.h"
#include "world/SceneMarkers.h"
#include "world/SceneObjRotate.h"
#include "world/SimpleMoveWidget.h"

namespace {

using engine::Vector3;

void RegisterBuilders(lua::Binder& b) {
  b.cls<AirWallNodeData>("AirWallNodeData")
      .ctor<>()
      .prop("prefab", &AirWallNodeData::prefab)
      .prop("name", &AirWallNodeData::name);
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
  b.reflect<SceneAirWallHelp>("SceneAirWallHelp")
      .constant("hideY", SceneAirWallHelp::hideY)
      .fn("Parse", &SceneAirWallHelp::Parse)
      .fn("showItemByIndex", &SceneAirWallHelp::showItemByIndex)
      .fn("hideItemByIndex", &SceneAirWallHelp::hideItemByIndex)
      .fn("removeAll", &SceneAirWallHelp::removeAll)
      .fn("findItemByIndex",
          [](int32_t index) -> std::optional<AirWallItemData> {
            const AirWallItemData* item = SceneAirWallHelp::findItemByIndex(index);
            if (item == nullptr) return std::nullopt;
            return *item;
          })
      .fn("generateNode",
          [](const AirWallNodeData& node, engine::GameObject* item) { SceneAirWallHelp::generateNode(node, item); });
  b.reflect<SceneAreaHelper>("SceneAreaHelper").fn("Parse", &SceneAreaHelper::Parse);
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
  b.cls<OcclusionBox, engine::Behaviour>("OcclusionBox");
  b.cls<SceneTriggerWidget, engine::Behaviour>("SceneTriggerWidget").prop("TriggerID", &SceneTriggerWidget::TriggerID);
  b.cls<TeleporterCmd>("TeleporterCmd")
      .constant("Teleporter_Touch", std::string(TeleporterCmd::Teleporter_Touch))
      .constant("Teleporter_Update", std::string(TeleporterCmd::Teleporter_Update));
  b.cls<TouchEntityCmd>("TouchEntityCmd")
      .constant("Touch_Entity_Touch", std::string(TouchEntityCmd::Touch_Entity_Touch))
      .constant("Touch_Entity_TouchExit", std::string(TouchEntityCmd::Touch_Entity_TouchExit))
      .constant("Touch_Entity_Update", std::string(TouchEntityCmd::Touch_Entity_Update));
  b.reflect<WalkerHelper>("WalkerHelper").fn("Spawn", &WalkerHelper::Spawn);
  b.reflect<MapUtils::MapHelper>("MapUtils.MapHelper").fn("SetLightMaps", &MapUtils::MapHelper::SetLightMaps);
}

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
  b.cls<Scene::MapTriggerType>("Scene.MapTriggerType")
      .constant("ENTANCE", Scene::MapTriggerType::ENTANCE)
      .constant("EXIT", Scene::MapTriggerType::EXIT);
  b.cls<Scene::SceneConfig>("Scene.SceneConfig")
      .ctor<>()
      .prop("sceneName", &Scene::SceneConfig::sceneName)
      .prop("environmen", &Scene::SceneConfig::environmen)
      .prop("prefabCount", &Scene::SceneConfig::prefabCount)
      .prop("triggers", &Scene::SceneConfig::triggers);
  b.cls<Scene::SceneDataModel>("Scene.SceneDataModel")
      .sprop("Instance", [] { return &Scene::SceneDataModel::Instance(); })
      .prop(
          "sceneInfo", [](const Scene::SceneDataModel& m) { return m.sceneInfo; },
          [](Scene::SceneDataModel& m, std::shared_ptr<Scene::SceneConfig> c) { m.sceneInfo = std::move(c); });
}

// The IMove operations scripts can call on a mover (a script agent stands in for the owner).
template <class W, class Builder>
void MoveOps(Builder&& c) {
  c.method("SetAgent", [](W& w, kiv::LuaMoveAgent* agent) { w.SetAgent(agent); })
      .method("SetSpeed", [](W& w, float s) { w.SetSpeed(s); })
      .method("StopMove", [](W& w) { w.StopMove(); })
      .method(
          "MoveTo",
          [](W& w, const Vector3& p, float speed, bool lookTo, bool lerp) { w.MoveTo(p, speed, lookTo, lerp); }, false,
          false)
      .method(
          "MoveTo",
          [](W& w, engine::Transform* t, float speed, bool lookTo, bool lerp) { w.MoveTo(t, speed, lookTo, lerp); },
          false, false)
      .method(
          "JumpTo",
          [](W& w, const Vector3& p, float h, float speed, bool lookTo, float scale) {
            w.JumpTo(p, h, speed, lookTo, scale);
          },
          false, 1.0f)
      .method("Jump", [](W& w, float h, float t) { w.Jump(h, t); })
      .prop("Goal", [](W& w) { return w.Goal(); })
      .method("RotateTo", [](W& w, float yaw, float speed) { w.RotateTo(yaw, speed); })
      .method("RotateToImme", [](W& w, float yaw) { w.RotateToImme(yaw); })
      .method("RotateToImme", [](W& w, const Vector3& dir) { w.RotateToImme(dir); })
      .method("StopRotate", [](W& w) { w.StopRotate(); });
}

void RegisterMovers(lua::Binder& b) {
  b.cls<kiv::LuaMoveAgent, engine::Behaviour>("LuaMoveAgent")
      .prop(
          "onMoveInit", [](const kiv::LuaMoveAgent& a) { return a.onMoveInit; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onMoveInit = std::move(f); })
      .prop(
          "onJumpInit", [](const kiv::LuaMoveAgent& a) { return a.onJumpInit; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onJumpInit = std::move(f); })
      .prop(
          "onJumpReached", [](const kiv::LuaMoveAgent& a) { return a.onJumpReached; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onJumpReached = std::move(f); })
      .prop(
          "onBreakMove", [](const kiv::LuaMoveAgent& a) { return a.onBreakMove; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onBreakMove = std::move(f); })
      .prop(
          "onMoveUpdate", [](const kiv::LuaMoveAgent& a) { return a.onMoveUpdate; },
          [](kiv::LuaMoveAgent& a, lua::Function<void()> f) { a.onMoveUpdate = std::move(f); })
      .prop(
          "onMoveReached", [](const kiv::LuaMoveAgent& a) { return a.onMoveReached; },
          [](kiv::LuaMoveAgent& a, lua::Function<void(bool)> f) { a.onMoveReached = std::move(f); });

  auto mover = b.cls<MoveWidget, engine::Behaviour>("MoveWidget");
  MoveOps<MoveWidget>(mover);
  mover
      .method(
          "MoveTo",
          [](MoveWidget& w, const std::vector<Vector3>& route, float speed, bool lookTo, bool lerp) {
            w.MoveTo(route, speed, lookTo, lerp);
          },
          false, false)
      .method(
          "Move", [](MoveWidget& w, const Vector3& v, bool slide) { return w.Move(v, slide); }, true)
      .method("SetEnable", [](MoveWidget& w, bool on) { w.SetEnable(on); })
      .fn("AngleAroundAxis", &MoveWidget::AngleAroundAxis)
      .prop(
          "CheckCollision", [](const MoveWidget& w) { return w.CheckCollision(); },
          [](MoveWidget& w, bool v) { w.CheckCollision(v); })
      .prop(
          "UseGravity", [](const MoveWidget& w) { return w.UseGravity(); },
          [](MoveWidget& w, bool v) { w.UseGravity(v); })
      .prop(
          "CheckGround", [](const MoveWidget& w) { return w.CheckGround(); },
          [](MoveWidget& w, bool v) { w.CheckGround(v); })
      .prop(
          "Freeze", [](const MoveWidget& w) { return w.Freeze(); }, [](MoveWidget& w, bool v) { w.Freeze(v); })
      .prop("MoveDirection", [](const MoveWidget& w) { return w.MoveDirection(); });
  MoveOps<SimpleMoveWidget>(b.cls<SimpleMoveWidget, engine::Behaviour>("SimpleMoveWidget"));
  MoveOps<BulletMoveWidget>(b.cls<BulletMoveWidget, engine::Behaviour>("BulletMoveWidget"));
  MoveOps<PickUpMoveWidget>(b.cls<PickUpMoveWidget, BulletMoveWidget>("PickUpMoveWidget"));
}

}  // namespace

void RegisterSceneBindings(lua::Binder& b) {
  RegisterBuilders(b);
  RegisterEnvironment(b);
  RegisterRecords(b);
  RegisterMovers(b);
}
