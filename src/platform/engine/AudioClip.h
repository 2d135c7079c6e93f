#pragma once
// Audio clips. The headless engine plays nothing, so a clip is its format and its length; WAV
// files are read from their header (the samples are kept so that tools can inspect them).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace engine {

class AudioClip : public Object {
 public:
  AudioClip(std::string name, int32_t frequency, int32_t channels, int32_t samples);

  // A clip of `lengthSamples` sample frames; the engines' AudioClip.Create.
  static std::shared_ptr<AudioClip> Create(std::string name, int32_t lengthSamples, int32_t channels,
                                           int32_t frequency);
  // A clip read from the bytes of a RIFF/WAVE file (PCM or IEEE float), or null with the reason
  // in *error when the bytes are no such file.
  static std::shared_ptr<AudioClip> FromWav(std::string name, const uint8_t* data, size_t size,
                                            std::string* error = nullptr);

  // Seconds: samples / frequency.
  float length() const;
  int32_t samples() const { return samples_; }
  int32_t channels() const { return channels_; }
  int32_t frequency() const { return frequency_; }
  int32_t bitsPerSample() const { return bits_; }
  // The sample bytes as the file stored them.
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  int32_t frequency_ = 0;
  int32_t channels_ = 0;
  int32_t samples_ = 0;
  int32_t bits_ = 16;
  std::vector<uint8_t> data_;
};

}  // namespace engine
