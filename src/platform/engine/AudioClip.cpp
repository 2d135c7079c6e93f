/*
 * Builds clips either from bare numbers or by walking the chunks of a WAV file held in memory. The
 * walk gathers format fields and a pointer into the caller's buffer; the checks follow it, and the
 * samples are copied only once all have passed, so a refused file yields no half-filled clip.
 */
#include "platform/engine/AudioClip.h"

#include <cstring>

namespace engine {

namespace {
// Little-endian on any host. The top byte is made unsigned before the shift, as 128 or more moved
// up 24 bits would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}
}  // namespace

AudioClip::AudioClip(std::string name, int32_t frequency, int32_t channels, int32_t samples)
    : Object(std::move(name)), frequency_(frequency), channels_(channels), samples_(samples) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int32_t lengthSamples, int32_t channels,
                                             int32_t frequency) {
  if (lengthSamples < 0 || channels <= 0 || frequency <= 0) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), frequency, channels, lengthSamples);
}

float AudioClip::length() const {
  return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples_) / frequency_) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const uint8_t* data, size_t size, std::string* error) {
  if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    Fail(error, "not a RIFF/WAVE file");
    return nullptr;
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFmt = false;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  size_t pos = 12;
  // Chunks: a four-letter id, a 32-bit size, the body, padded to an even length.
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint64_t len = U32(chunk + 4);
    const size_t body = pos + 8;
    // Cannot wrap below zero: the loop condition guarantees that the 8 header bytes fit.
    const size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) {
        Fail(error, "truncated fmt chunk");
        return nullptr;
      }
      format = U16(data + body);
      channels = U16(data + body + 2);
      rate = U32(data + body + 4);
      bits = U16(data + body + 14);
      // The extensible form keeps its real encoding in the first two bytes of the sub-format at
      // offset 24, hence the need for 26 bytes.
      if (format == 0xFFFE && len >= 26 && avail >= 26) format = U16(data + body + 24);  // extensible
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = data + body;
      // A data chunk that claims more than the file holds (a streamed or cut file) keeps what is there.
      sampleBytes = len > avail ? avail : static_cast<size_t>(len);
      // Samples found before the format do not end the walk, since a later fmt chunk is still
      // needed to read them.
      if (haveFmt) break;
    }
    if (len > avail) break;
    // An odd body is followed by one pad byte: a body at 20 of length 5 puts the next chunk at 26.
    pos = body + static_cast<size_t>(len) + (len & 1u);
  }
  if (!haveFmt) {
    Fail(error, "no fmt chunk");
    return nullptr;
  }
  if (format != 1 && format != 3) {
    Fail(error, "unsupported WAV encoding");
    return nullptr;
  }
  if (channels == 0 || rate == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
    Fail(error, "bad WAV format fields");
    return nullptr;
  }
  if (samples == nullptr) {
    Fail(error, "no data chunk");
    return nullptr;
  }
  // Non-zero thanks to the checks above. 16-bit stereo gives 4 bytes a frame, so 10 data bytes
  // make 2 frames and the last 2 bytes are dropped.
  const size_t frame = static_cast<size_t>(channels) * (bits / 8u);
  const size_t frames = sampleBytes / frame;
  if (frames > 0x7fffffffu || rate > 0x7fffffffu) {
    Fail(error, "WAV too long");
    return nullptr;
  }
  auto clip =
      std::make_shared<AudioClip>(std::move(name), static_cast<int32_t>(rate), channels, static_cast<int32_t>(frames));
  clip->bits_ = bits;
  clip->data_.assign(samples, samples + frames * frame);
  return clip;
}

}  // namespace engine
