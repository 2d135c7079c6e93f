#pragma once
// A particle system stand-in: the main module's start size and start colour, and whether it is
// playing. Nothing is simulated or emitted; ParticleSystemRenderer is what draws it.
#include <cstdint>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Renderer.h"

namespace engine {

// A value that is a constant or picked between two constants. Curves are not kept: the mode
// says which of the constants apply.
struct MinMaxCurve {
  enum class Mode { Constant = 0, TwoConstants = 3 };
  Mode mode = Mode::Constant;
  float constant = 1.0f;
  float constantMin = 1.0f;
  float constantMax = 1.0f;

  MinMaxCurve() = default;
  MinMaxCurve(float c) : constant(c), constantMin(c), constantMax(c) {}  // NOLINT: as scripts write it
  MinMaxCurve(float mn, float mx) : mode(Mode::TwoConstants), constant(mx), constantMin(mn), constantMax(mx) {}
  // Every constant multiplied by `f`.
  MinMaxCurve Scaled(float f) const {
    MinMaxCurve c = *this;
    c.constant *= f;
    c.constantMin *= f;
    c.constantMax *= f;
    return c;
  }
};

struct MinMaxGradient {
  enum class Mode { Color = 0, TwoColors = 2 };
  Mode mode = Mode::Color;
  Color color = Color::white();
  Color colorMin = Color::white();
  Color colorMax = Color::white();

  MinMaxGradient() = default;
  MinMaxGradient(const Color& c) : color(c), colorMin(c), colorMax(c) {}  // NOLINT
  MinMaxGradient(const Color& mn, const Color& mx) : mode(Mode::TwoColors), color(mx), colorMin(mn), colorMax(mx) {}
};

// A system with playOnAwake set starts playing when its object becomes active; deactivation
// stops it.
class ParticleSystem final : public Behaviour {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);

  // The main module: a view that reads and writes its system. Once the system is destroyed the
  // view reads defaults and writes nothing.
  class MainModule {
   public:
    explicit MainModule(ParticleSystem* ps) : ps_(ps) {}
    MinMaxCurve startSize() const { return ps_ ? ps_->startSize_ : MinMaxCurve(); }
    void startSize(const MinMaxCurve& c) const {
      if (ps_) ps_->startSize_ = c;
    }
    float startSizeMultiplier() const { return ps_ ? ps_->startSize_.constant : 1.0f; }
    void startSizeMultiplier(float v) const;
    MinMaxGradient startColor() const { return ps_ ? ps_->startColor_ : MinMaxGradient(); }
    void startColor(const MinMaxGradient& g) const {
      if (ps_) ps_->startColor_ = g;
    }
    float duration() const { return ps_ ? ps_->duration_ : 0.0f; }
    bool loop() const { return ps_ && ps_->loop_; }
    void loop(bool v) const {
      if (ps_) ps_->loop_ = v;
    }
    bool playOnAwake() const { return ps_ && ps_->playOnAwake_; }
    void playOnAwake(bool v) const {
      if (ps_) ps_->playOnAwake_ = v;
    }
    float simulationSpeed() const { return ps_ ? ps_->simulationSpeed_ : 1.0f; }
    void simulationSpeed(float v) const {
      if (ps_) ps_->simulationSpeed_ = v;
    }
    ParticleSystem* system() const { return ps_.get(); }

   private:
    Handle<ParticleSystem> ps_;
  };
  MainModule main() { return MainModule(this); }

  // Play and Stop act on the systems of child objects too unless told otherwise.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true) { (void)withChildren; }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  int32_t particleCount() const { return 0; }

  void OnEnable() override;
  void OnDisable() override;

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  template <class F>
  void ForTree(bool withChildren, F&& f);
  MinMaxCurve startSize_;
  MinMaxGradient startColor_;
  float duration_ = 5.0f;
  float simulationSpeed_ = 1.0f;
  bool loop_ = true;
  bool playOnAwake_ = true;
  bool playing_ = false;
  bool paused_ = false;
};

class ParticleSystemRenderer final : public Renderer {
 public:
  enum class RenderMode { Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3, Mesh = 4 };
  RenderMode renderMode() const { return renderMode_; }
  void renderMode(RenderMode m) { renderMode_ = m; }
  float maxParticleSize() const { return maxParticleSize_; }
  void maxParticleSize(float v) { maxParticleSize_ = v; }
  // A box of the system's start size at the object (nothing is emitted to measure).
  Bounds localBounds() const override;

  void OnSerialize(FieldWriter& out) const override;
  void OnDeserialize(const FieldReader& in) override;

 private:
  RenderMode renderMode_ = RenderMode::Billboard;
  float maxParticleSize_ = 0.5f;
};

ENGINE_COMPONENT(ParticleSystem)
ENGINE_COMPONENT(ParticleSystemRenderer)

}  // namespace engine
