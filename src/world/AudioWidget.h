#pragma once
// AudioWidget: a table piece's own one-shot player. It plays each sound once on a 2D source of
// its own (a child "audioSrouce", made on the first play) and holds the clip until it has
// played out.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/AudioClip.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Handle.h"

class AudioWidget : public engine::Behaviour {
 public:
  static constexpr const char* NAME = "audioSrouce";

  // Loads the clip by name and plays it once at `volume`; nothing when no clip comes.
  void playAudio(const std::string& audioName, float volume);
  // Stops the source, cancels the countdowns and gives every held clip back.
  void Stop();
  // Stop, then forget the source and the target.
  void Dispose();

  engine::AudioSource* Source() const { return _audioSource.get(); }
  size_t HeldCount() const { return _pools.size(); }

  void OnDestroy() override;

 private:
  void onClip(float volume, const std::shared_ptr<engine::AudioClip>& clip);

  engine::Handle<engine::AudioSource> _audioSource;
  engine::Handle<engine::Transform> _target;
  std::map<int32_t, std::shared_ptr<engine::AudioClip>> _pools;  // countdown id -> clip
};
ENGINE_COMPONENT(AudioWidget)
