/*
 * Keeps the settings and play state of particle systems, sizes their renderer's box, and saves and
 * loads both along with TextMesh. Play, Stop and Pause go through ForTree, which applies one
 * change to a single system or to the whole tree. Two flags hold the play state and are never both
 * set; both clear means stopped. The renderer holds no size of its own: it looks up the
 * ParticleSystem on its game object each time bounds are asked for.
 */
#include "platform/engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/TextMesh.h"

namespace engine {

// Settings are copied but the play state is not: a copy begins stopped and plays only through
// OnEnable or Play.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour(other),
      startSize_(other.startSize_),
      startColor_(other.startColor_),
      duration_(other.duration_),
      simulationSpeed_(other.simulationSpeed_),
      loop_(other.loop_),
      playOnAwake_(other.playOnAwake_) {}

void ParticleSystem::MainModule::startSizeMultiplier(float v) const {
  if (!ps_) return;
  // The multiplier scales the constants as the curve's overall size.
  const float old = ps_->startSize_.constant;
  // Scaling by the ratio keeps the spread between the two constants. A curve of 1 to 2 has
  // constant 2, so setting 6 scales by 3 and gives 3 to 6. Zero has no ratio, so the constant is
  // set directly.
  if (old != 0.0f) {
    ps_->startSize_ = ps_->startSize_.Scaled(v / old);
  } else {
    ps_->startSize_.constant = v;
  }
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  // Without a game object there is no tree to walk, so the change applies to this system alone.
  if (!withChildren || gameObject() == nullptr) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = true;
    ps.paused_ = false;
  });
}
void ParticleSystem::Stop(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = false;
    ps.paused_ = false;
  });
}
void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& ps) {
    // Pausing a stopped system leaves it stopped, so isPaused is true only after interrupting
    // play.
    if (ps.playing_) {
      ps.playing_ = false;
      ps.paused_ = true;
    }
  });
}

void ParticleSystem::OnEnable() {
  if (playOnAwake_) {
    playing_ = true;
    paused_ = false;
  }
}
void ParticleSystem::OnDisable() {
  playing_ = false;
  paused_ = false;
}

void ParticleSystem::OnSerialize(FieldWriter& out) const {
  out.Write("startSize", startSize_.constant);
  if (startSize_.mode == MinMaxCurve::Mode::TwoConstants) {
    out.Write("startSizeMin", startSize_.constantMin);
    out.Write("startSizeMax", startSize_.constantMax);
  }
  out.Write("duration", duration_);
  out.Write("loop", loop_);
  out.Write("playOnAwake", playOnAwake_);
  out.Write("simulationSpeed", simulationSpeed_);
}
void ParticleSystem::OnDeserialize(const FieldReader& in) {
  float f;
  if (in.Read("startSize", f)) startSize_ = MinMaxCurve(f);
  float mn, mx;
  // This must follow the startSize read, since it replaces the single constant. The pair is
  // written only in TwoConstants mode, so finding both keys is what restores that mode.
  if (in.Read("startSizeMin", mn) && in.Read("startSizeMax", mx)) startSize_ = MinMaxCurve(mn, mx);
  in.Read("duration", duration_);
  in.Read("loop", loop_);
  in.Read("playOnAwake", playOnAwake_);
  in.Read("simulationSpeed", simulationSpeed_);
}

Bounds ParticleSystemRenderer::localBounds() const {
  const GameObject* go = gameObject();
  const ParticleSystem* ps = go != nullptr ? go->GetComponent<ParticleSystem>() : nullptr;
  if (ps == nullptr) return Bounds();
  // The cast is needed because main() is not const; the view is only read here.
  auto main = const_cast<ParticleSystem*>(ps)->main();
  const MinMaxCurve c = main.startSize();
  // Two constants use the larger one, so 0.5 to 2 gives a box with 2 on each axis. The absolute
  // value keeps a negative size from producing negative extents.
  const float s =
      std::fabs(c.mode == MinMaxCurve::Mode::TwoConstants ? std::max(c.constantMin, c.constantMax) : c.constant);
  return Bounds(Vector3::zero(), Vector3(s, s, s));
}

void ParticleSystemRenderer::OnSerialize(FieldWriter& out) const {
  Renderer::OnSerialize(out);
  out.Write("renderMode", static_cast<int32_t>(renderMode_));
  out.Write("maxParticleSize", maxParticleSize_);
}
void ParticleSystemRenderer::OnDeserialize(const FieldReader& in) {
  Renderer::OnDeserialize(in);
  int32_t m = 0;
  // A stored number outside the enumerators is ignored and the current mode kept; the TextMesh
  // enums below are checked the same way.
  if (in.Read("renderMode", m) && m >= 0 && m <= 4) renderMode_ = static_cast<RenderMode>(m);
  in.Read("maxParticleSize", maxParticleSize_);
}

void TextMesh::OnSerialize(FieldWriter& out) const {
  out.Write("text", text_);
  out.Write("font", font_);
  out.Write("fontSize", fontSize_);
  out.Write("characterSize", characterSize_);
  out.Write("lineSpacing", lineSpacing_);
  out.Write("anchor", static_cast<int32_t>(anchor_));
  out.Write("alignment", static_cast<int32_t>(alignment_));
  out.Write("fontStyle", static_cast<int32_t>(fontStyle_));
  out.Write("richText", richText_);
}
void TextMesh::OnDeserialize(const FieldReader& in) {
  in.Read("text", text_);
  in.Read("font", font_);
  in.Read("fontSize", fontSize_);
  in.Read("characterSize", characterSize_);
  in.Read("lineSpacing", lineSpacing_);
  int32_t v = 0;
  if (in.Read("anchor", v) && v >= 0 && v <= 8) anchor_ = static_cast<TextAnchor>(v);
  if (in.Read("alignment", v) && v >= 0 && v <= 2) alignment_ = static_cast<TextAlignment>(v);
  if (in.Read("fontStyle", v) && v >= 0 && v <= 3) fontStyle_ = static_cast<FontStyle>(v);
  in.Read("richText", richText_);
}

}  // namespace engine
