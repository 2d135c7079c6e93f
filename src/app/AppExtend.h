// Declares the facades AppNetExtend, AppPoolExtend, AudioExtend and EffectExtend.
#pragma once
// The scripts' net, pool, audio and effect facades: static members only, each forwarding to
// one service. Operations on a piece id that the registry does not hold do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assets/PoolTypes.h"
#include "core/KivEvent.h"
#include "effects/EffectData.h"
#include "launcher/HttpUtils.h"
#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector3.h"

class AppNetExtend {
 public:
  enum class ADDRESSFAM : int32_t { IPv4 = 0, IPv6 = 1 };

  static void HttpPosReq(const std::string& url, KivNet::HttpResult resultCall);
  // POSTs the members of the JSON object `jsonStr` as "key=value" pairs joined by "&", in key
  // order, keys and values written as they are (the servers read them so, without
  // percent-decoding); a text that is no JSON object throws.
  static void HttpPosReqData(const std::string& url, const std::string& jsonStr, KivNet::HttpResult resultCall);
  static void HttpPosReqDataToPHP(const std::string& url, const std::string& jsonStr, KivNet::HttpResult resultCall);
  // The body HttpPosReqData sends.
  static std::string FormBody(const std::string& jsonStr);

  static void AddNetListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler);
  static void RemoveNetListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler);
  static void DispatchNetEvent(const std::string& eventName, KivEvent::EventDataPtr args);
  static void RemoveAllNetListener(const std::string& eventName);
  static void Disconnect() {}
  static std::string GetMyIpAddress() { return GetIP(ADDRESSFAM::IPv4).value_or(""); }
  // The last address of the family over the system's interfaces, "" when there is none;
  // nothing for IPv6 on a system without it.
  static std::optional<std::string> GetIP(ADDRESSFAM fam);
};

class AppPoolExtend {
 public:
  static void CreateAssetPool(const std::string& resUrl, KivBundle::PoolAssetCallback onLoadObject, bool isBuildIn,
                              KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval,
                              int32_t initCount);
  static void UnAssetLoad(const std::string& resurl, const KivBundle::PoolAssetCallback& onLoadObject);
  static void CreatePool(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                         KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval,
                         int32_t initCount);
  static void UnLoad(const std::string& resurl, const KivBundle::PoolObjectCallback& onLoadObject);
  static void Load(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                   KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval, int32_t initCount);
  static void Destroy(engine::GameObject* obj);
  static void DestroyPool(const std::string& resurl);
};

class AudioExtend {
 public:
  static void PlayEntityAudio(int64_t id, const std::string& audioName, float volume);
  static void StopEntityAudio(int64_t id);
  static int32_t PlayAudio(const std::string& audioName, float volume, bool isLoop, std::function<void()> onComplete);
  static void StopAllAudio();
  static void StopAudioById(int32_t uid);
  static void SetBGMVolume(float volume);
  static void PreLoadAudio(const std::string& audioName);
};

// Effects wait for the effect system: what needs a running effect does nothing yet.
class EffectExtend {
 public:
  // Both pieces looked up by id in the piece registry (an id of no piece gives no actor), then
  // the effect between them, without (Skill) or with (CG) the cut-scene flag.
  static void CreateSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId, int64_t targetId,
                                const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                OnEffectBegin onBegin);
  static void CreateCGSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId, int64_t targetId,
                                  const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                  OnEffectBegin onBegin);
  // The effect on the piece's model object as both caster and target, without a begin
  // callback; nothing when the registry has no such piece (or its model is not there).
  static void CreateMWSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId,
                                  const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                  OnEffectBegin onBegin);
  // The effect on a bare transform as both caster and target.
  static void CreateTransEffect(std::shared_ptr<EffectData> data, engine::Transform* transfrom,
                                const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                OnEffectBegin onBegin);
  static void RemoveEffect(int32_t fxid);
  static void ChangeEffectColor(int32_t fxid, const engine::Color& color);
  static void ChangeEffectRotate(int32_t fxid, const engine::Vector3& rotate);
  static int32_t GetShowEffectCount();
  // Spawns the effect object of the model record `id` through the pools (use type None); an
  // id without a record answers (id, false, none) at once.
  static void LoadEffect(const std::string& id, KivBundle::PoolObjectCallback handler, bool isBuildIn,
                         KivBundle::PoolType ptype, int32_t userInterval, int32_t initCount);
  static void ReleaseEffect(engine::GameObject* obj);
};

// Registers the four facades with the binding layer.
namespace lua {
class Binder;
}
void RegisterExtendBindings(lua::Binder& b);
