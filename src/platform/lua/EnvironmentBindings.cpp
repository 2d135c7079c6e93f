/*
 * Gives scripts the character controller and the scene's fog and ambient light. One function fills
 * the Binder it is handed, with each enum ahead of the class whose property uses it. Controller
 * members act on the instance the script holds, while the render settings are static, so all
 * scripts read and write the same values. The lambdas forward straight to the engine, and no state
 * is kept here.
 */
#include "platform/lua/EnvironmentBindings.h"

#include "platform/engine/CharacterController.h"
#include "platform/engine/Color.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/Vector3.h"

namespace lua {

using namespace engine;

void RegisterEnvironmentBindings(Binder& b) {
  // The type behind the controller's collisionFlags property.
  b.enm<CollisionFlags>("CollisionFlags")
      .value("None", CollisionFlags::None)
      .value("Sides", CollisionFlags::Sides)
      .value("Above", CollisionFlags::Above)
      .value("Below", CollisionFlags::Below);
  // The shape values can be written. isGrounded, collisionFlags and velocity are results of
  // movement and have no setter. Move hands the engine's return value back to the script.
  b.cls<CharacterController, Collider>("CharacterController")
      .prop(
          "radius", [](const CharacterController& c) { return c.radius(); },
          [](CharacterController& c, float v) { c.radius(v); })
      .prop(
          "height", [](const CharacterController& c) { return c.height(); },
          [](CharacterController& c, float v) { c.height(v); })
      .prop(
          "center", [](const CharacterController& c) { return c.center(); },
          [](CharacterController& c, const Vector3& v) { c.center(v); })
      .prop(
          "skinWidth", [](const CharacterController& c) { return c.skinWidth(); },
          [](CharacterController& c, float v) { c.skinWidth(v); })
      .prop("isGrounded", [](const CharacterController& c) { return c.isGrounded(); })
      .prop("collisionFlags", [](const CharacterController& c) { return c.collisionFlags(); })
      .prop("velocity", [](const CharacterController& c) { return c.velocity(); })
      .method("Move", [](CharacterController& c, const Vector3& motion) { return c.Move(motion); });

  // Values for RenderSettings.fogMode.
  b.enm<FogMode>("FogMode")
      .value("Linear", FogMode::Linear)
      .value("Exponential", FogMode::Exponential)
      .value("ExponentialSquared", FogMode::ExponentialSquared);
  // Every setting can be both read and written. The lambdas are needed because getter and setter
  // share a name, such as fog() and fog(on).
  b.cls<RenderSettings>("RenderSettings")
      .sprop(
          "fog", [] { return RenderSettings::fog(); }, [](bool on) { RenderSettings::fog(on); })
      .sprop(
          "fogMode", [] { return RenderSettings::fogMode(); }, [](FogMode m) { RenderSettings::fogMode(m); })
      .sprop(
          "fogColor", [] { return RenderSettings::fogColor(); }, [](const Color& c) { RenderSettings::fogColor(c); })
      .sprop(
          "fogDensity", [] { return RenderSettings::fogDensity(); }, [](float v) { RenderSettings::fogDensity(v); })
      .sprop(
          "fogStartDistance", [] { return RenderSettings::fogStartDistance(); },
          [](float v) { RenderSettings::fogStartDistance(v); })
      .sprop(
          "fogEndDistance", [] { return RenderSettings::fogEndDistance(); },
          [](float v) { RenderSettings::fogEndDistance(v); })
      .sprop(
          "ambientLight", [] { return RenderSettings::ambientLight(); },
          [](const Color& c) { RenderSettings::ambientLight(c); })
      .sprop(
          "ambientIntensity", [] { return RenderSettings::ambientIntensity(); },
          [](float v) { RenderSettings::ambientIntensity(v); });
}

}  // namespace lua
