/*
 * Makes the engine's animator, legacy animation and audio classes usable from Lua through the
 * Binder. Each chain opens a class under its script name, with its base class where it has one,
 * then adds properties and methods, mostly small lambdas that forward to the C++ object. Where two
 * methods share a name, the script's arguments choose between them at call time. Nothing here
 * keeps state of its own; the registered entries live in the Lua state behind the Binder.
 */
#include "platform/lua/AnimBindings.h"

#include <memory>
#include <string>

#include "platform/engine/Animation.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"

namespace lua {
namespace {

using namespace engine;

// Animator calls that address a parameter or state come in pairs, one taking its name and one its
// integer hash, registered under the same script name. OverloadThunk scores each candidate against
// the arguments and keeps the earliest on a tie, so the order of registration matters: the name
// form comes first in each pair.
void RegisterAnimation(Binder& b) {
  // nameHash has no field of its own: it reads fullPathHash, so a script should compare it with
  // the hash of a full path, not with that of a short name.
  b.cls<AnimatorStateInfo>("AnimatorStateInfo")
      .prop("shortNameHash", &AnimatorStateInfo::shortNameHash)
      .prop("fullPathHash", &AnimatorStateInfo::fullPathHash)
      .prop("nameHash", [](const AnimatorStateInfo& s) { return s.fullPathHash; })
      .prop("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .prop("length", &AnimatorStateInfo::length)
      .prop("speed", &AnimatorStateInfo::speed)
      .prop("loop", &AnimatorStateInfo::loop)
      .method("IsName", [](const AnimatorStateInfo& s, const std::string& n) { return s.IsName(n); });

  // The script name differs from the C++ type name. Error messages and reflection.find use the
  // script name, so renaming it here changes what scripts have to write.
  b.cls<AnimatorController, Object>("RuntimeAnimatorController").fn("Load", [](const std::string& name) {
    return AnimatorController::Load(name);
  });

  // The values after a lambda are defaults for its trailing parameters: Play("Run") calls
  // Play("Run", -1, Animator::kKeepTime), and Play("Run", 0) fills in only the time. SetFloat has
  // four candidates, because the damped form with its two extra numbers also exists for both name
  // and hash.
  b.cls<Animator, Behaviour>("Animator")
      .fn("StringToHash", [](const std::string& n) { return Animator::StringToHash(n); })
      .prop(
          "runtimeAnimatorController", [](const Animator& a) { return a.runtimeAnimatorController(); },
          [](Animator& a, std::shared_ptr<AnimatorController> c) { a.runtimeAnimatorController(std::move(c)); })
      .prop(
          "speed", [](const Animator& a) { return a.speed(); }, [](Animator& a, float s) { a.speed(s); })
      .prop(
          "logWarnings", [](const Animator& a) { return a.logWarnings(); },
          [](Animator& a, bool on) { a.logWarnings(on); })
      .prop("layerCount", [](const Animator& a) { return a.layerCount(); })
      .prop("parameterCount", [](const Animator& a) { return a.parameterCount(); })
      .method("GetFloat", [](const Animator& a, const std::string& n) { return a.GetFloat(n); })
      .method("GetFloat", [](const Animator& a, int32_t h) { return a.GetFloat(h); })
      .method("SetFloat", [](Animator& a, const std::string& n, float v) { a.SetFloat(n, v); })
      .method("SetFloat", [](Animator& a, int32_t h, float v) { a.SetFloat(h, v); })
      .method("SetFloat",
              [](Animator& a, const std::string& n, float v, float damp, float dt) { a.SetFloat(n, v, damp, dt); })
      .method("SetFloat", [](Animator& a, int32_t h, float v, float damp, float dt) { a.SetFloat(h, v, damp, dt); })
      .method("GetInteger", [](const Animator& a, const std::string& n) { return a.GetInteger(n); })
      .method("GetInteger", [](const Animator& a, int32_t h) { return a.GetInteger(h); })
      .method("SetInteger", [](Animator& a, const std::string& n, int32_t v) { a.SetInteger(n, v); })
      .method("SetInteger", [](Animator& a, int32_t h, int32_t v) { a.SetInteger(h, v); })
      .method("GetBool", [](const Animator& a, const std::string& n) { return a.GetBool(n); })
      .method("GetBool", [](const Animator& a, int32_t h) { return a.GetBool(h); })
      .method("SetBool", [](Animator& a, const std::string& n, bool v) { a.SetBool(n, v); })
      .method("SetBool", [](Animator& a, int32_t h, bool v) { a.SetBool(h, v); })
      .method("SetTrigger", [](Animator& a, const std::string& n) { a.SetTrigger(n); })
      .method("SetTrigger", [](Animator& a, int32_t h) { a.SetTrigger(h); })
      .method("ResetTrigger", [](Animator& a, const std::string& n) { a.ResetTrigger(n); })
      .method("ResetTrigger", [](Animator& a, int32_t h) { a.ResetTrigger(h); })
      .method(
          "Play", [](Animator& a, const std::string& n, int32_t layer, float t) { a.Play(n, layer, t); }, -1,
          Animator::kKeepTime)
      .method(
          "Play", [](Animator& a, int32_t h, int32_t layer, float t) { a.Play(h, layer, t); }, -1, Animator::kKeepTime)
      .method("GetCurrentAnimatorStateInfo",
              [](const Animator& a, int32_t layer) { return a.GetCurrentAnimatorStateInfo(layer); })
      .method("GetLayerName", [](const Animator& a, int32_t layer) { return a.GetLayerName(layer); })
      .method("Rebind", [](Animator& a) { a.Rebind(); })
      .method("Update", [](Animator& a, float dt) { a.Update(dt); });

  // The clip setter takes a name, unlike AudioSource's, which takes an AudioClip object. isPlaying
  // and IsPlaying can coexist because Lua names are case-sensitive; with the same spelling the
  // method would hide the property. Both Play forms pass the engine's result back to the script.
  b.cls<Animation, Behaviour>("Animation")
      .prop(
          "clip", [](const Animation& a) { return a.clip(); },
          [](Animation& a, std::string n) { a.clip(std::move(n)); })
      .prop(
          "playAutomatically", [](const Animation& a) { return a.playAutomatically(); },
          [](Animation& a, bool on) { a.playAutomatically(on); })
      .prop("isPlaying", [](const Animation& a) { return a.isPlaying(); })
      .method("IsPlaying", [](const Animation& a, const std::string& n) { return a.IsPlaying(n); })
      .method("Play", [](Animation& a) { return a.Play(); })
      .method("Play", [](Animation& a, const std::string& n) { return a.Play(n); })
      .method("Stop", [](Animation& a) { a.Stop(); })
      .method("Stop", [](Animation& a, const std::string& n) { a.Stop(n); })
      .method("GetClipCount", [](const Animation& a) { return a.GetClipCount(); });
}

void RegisterAudio(Binder& b) {
  // These properties have getters only, so assigning to one from a script raises the "cannot be
  // set" error of InstanceNewIndex.
  b.cls<AudioClip, Object>("AudioClip")
      .prop("length", [](const AudioClip& c) { return c.length(); })
      .prop("samples", [](const AudioClip& c) { return c.samples(); })
      .prop("channels", [](const AudioClip& c) { return c.channels(); })
      .prop("frequency", [](const AudioClip& c) { return c.frequency(); });

  // The clip setter and PlayOneShot receive a shared_ptr and move it on, so the engine call gets
  // its own share of the clip. PlayOneShot(clip) without a scale plays with 1.0.
  b.cls<AudioSource, Behaviour>("AudioSource")
      .prop(
          "clip", [](const AudioSource& s) { return s.clip(); },
          [](AudioSource& s, std::shared_ptr<AudioClip> c) { s.clip(std::move(c)); })
      .prop(
          "volume", [](const AudioSource& s) { return s.volume(); }, [](AudioSource& s, float v) { s.volume(v); })
      .prop(
          "loop", [](const AudioSource& s) { return s.loop(); }, [](AudioSource& s, bool v) { s.loop(v); })
      .prop(
          "spatialBlend", [](const AudioSource& s) { return s.spatialBlend(); },
          [](AudioSource& s, float v) { s.spatialBlend(v); })
      .prop(
          "mute", [](const AudioSource& s) { return s.mute(); }, [](AudioSource& s, bool v) { s.mute(v); })
      .prop(
          "playOnAwake", [](const AudioSource& s) { return s.playOnAwake(); },
          [](AudioSource& s, bool v) { s.playOnAwake(v); })
      .prop("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
      .prop(
          "time", [](const AudioSource& s) { return s.time(); }, [](AudioSource& s, float t) { s.time(t); })
      .method("Play", [](AudioSource& s) { s.Play(); })
      .method("Stop", [](AudioSource& s) { s.Stop(); })
      .method("Pause", [](AudioSource& s) { s.Pause(); })
      .method("UnPause", [](AudioSource& s) { s.UnPause(); })
      .method(
          "PlayOneShot",
          [](AudioSource& s, std::shared_ptr<AudioClip> c, float scale) { s.PlayOneShot(std::move(c), scale); }, 1.0f);

  // volume and pause are static properties, used on the class table and not on an instance:
  // AudioListener.volume = 0.5 reaches the setter through StaticNewIndex and needs no listener
  // object.
  b.cls<AudioListener, Behaviour>("AudioListener")
      .sprop(
          "volume", [] { return AudioListener::volume(); }, [](float v) { AudioListener::volume(v); })
      .sprop(
          "pause", [] { return AudioListener::pause(); }, [](bool on) { AudioListener::pause(on); });
}

}  // namespace

// Object and Behaviour must be registered before this runs, since a derived class chains its
// tables to its base's and copies some of the base's data at the moment it is registered.
void RegisterAnimBindings(Binder& b) {
  RegisterAnimation(b);
  RegisterAudio(b);
}

}  // namespace lua
