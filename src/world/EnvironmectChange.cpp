/*
 * Blends scene-wide render settings and tagged materials toward configured targets, driven by
 * trigger events. Start gathers the materials, OnTriggerEnter turns the duration into a number of
 * frames, and Update spends them one by one while `active` is set. No start values are stored:
 * each step reads the current value back and moves it on, so a blend can stop or restart anywhere
 * without a jump.
 */
#include "world/EnvironmectChange.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Collider.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Mathf.h"
#include "platform/engine/RenderSettings.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"

namespace {

// Appends to `out` without clearing it, and leaves out a renderer that yields no material.
void Collect(const char* tag, std::vector<std::shared_ptr<engine::Material>>& out) {
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag(tag)) {
    auto* renderer = go->GetComponent<engine::MeshRenderer>();
    if (renderer == nullptr) continue;
    if (auto m = renderer->material()) out.push_back(std::move(m));
  }
}

void Tint(std::vector<std::shared_ptr<engine::Material>>& mats, const engine::Color& target, float t) {
  for (auto& m : mats) {
    if (m) m->SetColor("_Color", engine::Color::Lerp(m->GetColor("_Color"), target, t));
  }
}

}  // namespace

void EnvironmectChange::Start() {
  Collect("sky", skyMats);
  Collect("cloud", cloudMats);
}

void EnvironmectChange::OnTriggerEnter(engine::Collider* other) {
  // The timer test comes before any change, so a volume with no positive duration leaves even the
  // fog mode alone.
  if (other == nullptr || !other->gameObject()->CompareTag(trigger_tag) || !(timer > 0)) return;
  engine::RenderSettings::fogMode(static_cast<engine::FogMode>(fogMode));
  active = true;
  currCount = 0;
  // A paused or first frame has no frame time: the blend still lasts a frame.
  const float dt = engine::Time::deltaTime();
  // A timer of 2 at a frame time of 0.25 gives 8 frames. The count is fixed here, so later changes
  // in frame rate alter how long the blend really lasts.
  const float frames = dt > 0 ? timer / dt : 1.0f;
  // The cap keeps the float within int32_t range, since converting a larger one is undefined. A
  // timer shorter than a frame truncates to 0 and is raised to 1.
  updateCount = std::max(1, static_cast<int32_t>(std::min(frames, 2.0e9f)));
}

void EnvironmectChange::OnTriggerExit(engine::Collider* other) {
  // Tests the same tag as entry, so other colliders leaving the volume do not stop a blend.
  if (other == nullptr || !other->gameObject()->CompareTag(trigger_tag)) return;
  active = false;
  currCount = 0;
}

void EnvironmectChange::Update() {
  if (!active) return;
  using engine::RenderSettings;
  // Each step closes the fraction t of the remaining gap. At 0.02 s a frame, 100 steps leave
  // 0.98^100, about 13% of the original difference.
  const float t = engine::Time::deltaTime();
  RenderSettings::fogColor(engine::Color::Lerp(RenderSettings::fogColor(), fogColor, t));
  RenderSettings::fogDensity(engine::Mathf::Lerp(RenderSettings::fogDensity(), fogdensity, t));
  RenderSettings::fogStartDistance(engine::Mathf::Lerp(RenderSettings::fogStartDistance(), fogstart, t));
  RenderSettings::fogEndDistance(engine::Mathf::Lerp(RenderSettings::fogEndDistance(), fogend, t));
  RenderSettings::ambientLight(engine::Color::Lerp(RenderSettings::ambientLight(), ambientColor, t));
  Tint(skyMats, skyColor, t);
  Tint(cloudMats, cloudColor, t);
  if (++currCount >= updateCount) active = false;
}

void EnvironmectChange::OnDestroy() {
  skyMats.clear();
  cloudMats.clear();
}

namespace {
// Built once on first use and shared by writing and reading, so both directions cover the same
// members. Runtime state such as `active`, the counters and the materials is not listed.
const engine::FieldTable<EnvironmectChange>& Fields() {
  static const engine::FieldTable<EnvironmectChange> t = engine::FieldTable<EnvironmectChange>()
                                                             .Add("trigger_tag", &EnvironmectChange::trigger_tag)
                                                             .Add("timer", &EnvironmectChange::timer)
                                                             .Add("fogMode", &EnvironmectChange::fogMode)
                                                             .Add("fogdensity", &EnvironmectChange::fogdensity)
                                                             .Add("fogstart", &EnvironmectChange::fogstart)
                                                             .Add("fogend", &EnvironmectChange::fogend)
                                                             .Add("fogColor", &EnvironmectChange::fogColor)
                                                             .Add("skyColor", &EnvironmectChange::skyColor)
                                                             .Add("cloudColor", &EnvironmectChange::cloudColor)
                                                             .Add("ambientColor", &EnvironmectChange::ambientColor);
  return t;
}
}  // namespace

void EnvironmectChange::OnSerialize(engine::FieldWriter& out) const { Fields().Write(*this, out); }
void EnvironmectChange::OnDeserialize(const engine::FieldReader& in) { Fields().Read(*this, in); }
