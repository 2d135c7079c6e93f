/*
 * Forwards static calls from the scripts to the network, pool, audio and effect services, and
 * keeps no state of its own. The work done here is small: checking and reshaping JSON parameters,
 * reading the system's interface list, and turning a piece id into the audio widget or effect
 * actor that a service needs. Audio and effect calls made by piece id go through ChessMgr's
 * registry first, so a piece must be registered before they can reach it. Callbacks are handed on
 * to the services; the exception is LoadEffect, which answers its handler itself when the model
 * record is missing.
 */
#include "app/AppExtend.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "assets/ConfMgr.h"
#include "assets/ModelConfig.h"
#include "assets/PoolMgr.h"
#include "board/ChessMgr.h"
#include "core/AppNet.h"
#include "effects/EffectMgr.h"
#include "effects/EffectTransform.h"
#include "foundation/KivJson.h"
#include "platform/engine/Debug.h"
#include "world/AppAudioWidget.h"
#include "world/AudioMgr.h"
#include "world/AudioWidget.h"

namespace {

// A JSON object's text. The reader gives a node without content for an empty object, as for
// text that does not read, so the empty object is told by its text.
bool IsObject(const KivJson::JsonData& data, const std::string& text) {
  if (data.GetKind() == KivJson::Kind::Object) return true;
  // Strips the four whitespace characters JSON allows between tokens, so "{ }" and "{\n}" both
  // compact to "{}" and pass. Text that failed to parse, such as "{a", keeps its other characters
  // and is refused.
  std::string compact;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
  }
  return compact == "{}";
}

// Gives null when the piece is not alive, has no game object or carries no AudioWidget. Callers
// must test the result, and they treat null as nothing to do.
AudioWidget* PieceAudio(int64_t id) {
  ChessBase* piece = ChessMgr::Chesss.GetChess(id);
  if (!engine::IsAlive(piece)) return nullptr;
  engine::GameObject* go = piece->gameObject();
  return go != nullptr ? go->GetComponent<AudioWidget>() : nullptr;
}

}  // namespace

// ---- AppNetExtend ----

void AppNetExtend::HttpPosReq(const std::string& url, KivNet::HttpResult resultCall) {
  KivNet::HttpUtils::HttpPosReq(url, std::move(resultCall));
}

// Parses the text, refuses anything but an object, then joins the members in the order GetKeys
// lists them. With keys a and b holding x and y, the first pass adds "a=x" without a separator and
// the second adds "&b=y", giving "a=x&b=y".
std::string AppNetExtend::FormBody(const std::string& jsonStr) {
  KivJson::JsonData data = KivJson::Json::Parse(jsonStr);
  if (!IsObject(data, jsonStr)) {
    throw std::invalid_argument("HttpPosReqData: the parameters are not a JSON object");
  }
  // An object without members may yield no key list at all; the empty vector stands in for it, so
  // "{}" gives an empty body instead of an error.
  auto keys = data.GetKeys().value_or(std::vector<std::string>());
  std::string body;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) body += '&';
    body += keys[i] + "=" + data.Get(keys[i]).ToString();
  }
  return body;
}

// The body is built before the request is made, so bad parameters throw to the caller with nothing
// sent and resultCall not run.
void AppNetExtend::HttpPosReqData(const std::string& url, const std::string& jsonStr, KivNet::HttpResult resultCall) {
  KivNet::HttpUtils::HttpPosReq(url, FormBody(jsonStr), std::move(resultCall));
}

void AppNetExtend::HttpPosReqDataToPHP(const std::string& url, const std::string& jsonStr,
                                       KivNet::HttpResult resultCall) {
  // The parse serves only as a check. What goes out is the caller's own text, with its spacing and
  // key order untouched, unlike the rebuilt body of HttpPosReqData.
  if (!IsObject(KivJson::Json::Parse(jsonStr), jsonStr)) {
    throw std::invalid_argument("HttpPosReqDataToPHP: the parameters are not a JSON object");
  }
  KivNet::HttpUtils::HttpPosReqToPHP(url, jsonStr, std::move(resultCall));
}

void AppNetExtend::AddNetListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler) {
  AppNet::Instance()->AddListener(eventName, handler);
}
void AppNetExtend::RemoveNetListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler) {
  AppNet::Instance()->RemoveListener(eventName, handler);
}
void AppNetExtend::DispatchNetEvent(const std::string& eventName, KivEvent::EventDataPtr args) {
  AppNet::Instance()->Dispatch(eventName, std::move(args));
}
void AppNetExtend::RemoveAllNetListener(const std::string& eventName) { AppNet::Instance()->Remove(eventName); }

// Walks the whole interface list without stopping at a match, so each later address of the family
// overwrites the earlier one. Loopback is not skipped and is the answer when it comes last.
std::optional<std::string> AppNetExtend::GetIP(ADDRESSFAM fam) {
  ifaddrs* list = nullptr;
  // On failure there is no list to free. The answer then matches that of a system without
  // addresses: nothing for IPv6, an empty string for IPv4.
  if (getifaddrs(&list) != 0) return fam == ADDRESSFAM::IPv6 ? std::nullopt : std::optional<std::string>("");
  std::string result;
  bool sawV6 = false;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // The system may list an interface that has no address; reading its family would dereference
    // null.
    if (i->ifa_addr == nullptr) continue;
    // Sized for the longer IPv6 text form, so the one buffer fits both families.
    char buf[INET6_ADDRSTRLEN] = {0};
    if (i->ifa_addr->sa_family == AF_INET6) sawV6 = true;
    if (fam == ADDRESSFAM::IPv4 && i->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, buf, sizeof(buf));
      result = buf;
      engine::Debug::Log(std::string("啊") + result);
    } else if (fam == ADDRESSFAM::IPv6 && i->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, buf, sizeof(buf));
      result = buf;
    }
  }
  // The result holds its own copy of the text, so the list can be released before either return
  // below.
  freeifaddrs(list);
  if (fam == ADDRESSFAM::IPv6 && !sawV6) return std::nullopt;
  return result;
}

// ---- AppPoolExtend ----

void AppPoolExtend::CreateAssetPool(const std::string& resUrl, KivBundle::PoolAssetCallback onLoadObject,
                                    bool isBuildIn, KivBundle::PoolType ptype, KivBundle::PoolUseType putype,
                                    int32_t userInterval, int32_t initCount) {
  // The one URL fills both leading arguments. The asset callback type selects this overload, apart
  // from the object pools made by the other CreatePool.
  KivBundle::PoolMgr::CreatePool(resUrl, resUrl, std::move(onLoadObject), isBuildIn, ptype, putype, userInterval,
                                 initCount);
}
void AppPoolExtend::UnAssetLoad(const std::string& resurl, const KivBundle::PoolAssetCallback& onLoadObject) {
  KivBundle::PoolMgr::UnCreate(resurl, onLoadObject);
}
void AppPoolExtend::CreatePool(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                               KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval,
                               int32_t initCount) {
  KivBundle::PoolMgr::CreatePool(resurl, std::move(onLoadObject), isBuildIn, ptype, putype, userInterval, initCount);
}
void AppPoolExtend::UnLoad(const std::string& resurl, const KivBundle::PoolObjectCallback& onLoadObject) {
  KivBundle::PoolMgr::UnCreate(resurl, onLoadObject);
}
void AppPoolExtend::Load(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                         KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval,
                         int32_t initCount) {
  KivBundle::PoolMgr::Create(resurl, std::move(onLoadObject), isBuildIn, ptype, putype, userInterval, initCount);
}
void AppPoolExtend::Destroy(engine::GameObject* obj) { KivBundle::PoolMgr::Destroy(obj); }
void AppPoolExtend::DestroyPool(const std::string& resurl) { KivBundle::PoolMgr::DestroyPool(resurl); }

// ---- AudioExtend ----

void AudioExtend::PlayEntityAudio(int64_t id, const std::string& audioName, float volume) {
  if (AudioWidget* w = PieceAudio(id)) w->playAudio(audioName, volume);
}
void AudioExtend::StopEntityAudio(int64_t id) {
  if (AudioWidget* w = PieceAudio(id)) w->Stop();
}
int32_t AudioExtend::PlayAudio(const std::string& audioName, float volume, bool isLoop,
                               std::function<void()> onComplete) {
  return AppAudioWidget::Play(audioName, volume, isLoop, std::move(onComplete));
}
void AudioExtend::StopAllAudio() { AppAudioWidget::StopAll(); }
void AudioExtend::StopAudioById(int32_t uid) { AppAudioWidget::StopById(uid); }
void AudioExtend::SetBGMVolume(float volume) { AppAudioWidget::SetBGMVolume(volume); }
void AudioExtend::PreLoadAudio(const std::string& audioName) { AudioMgr::Load(audioName); }

// ---- EffectExtend ----

namespace {

// A registered piece as an effect actor, watched through the piece's life; none for an id of
// no piece or a piece kind that is no actor.
EffectActorRef PieceActor(int64_t id) {
  // Both the actor and the life token come from the same piece, which lets the reference notice
  // when the piece behind the raw actor pointer is gone.
  ChessBase* piece = ChessMgr::Chesss.GetChess(id);
  if (piece == nullptr) return nullptr;
  IEffectActor* actor = piece->EffectActor();
  if (actor == nullptr) return nullptr;
  return EffectActorRef(actor, piece->lifeToken());
}

}  // namespace

void EffectExtend::CreateSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId, int64_t targetId,
                                     const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                     OnEffectBegin onBegin) {
  // The two ids are resolved independently, and an id without an actor passes an empty reference
  // on; the effect call is still made.
  EffectMgr::createSkillEffect(std::move(data), PieceActor(casterId), PieceActor(targetId), false, initPosition,
                               std::move(onComplete), std::move(onBegin));
}
void EffectExtend::CreateCGSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId, int64_t targetId,
                                       const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                       OnEffectBegin onBegin) {
  EffectMgr::createSkillEffect(std::move(data), PieceActor(casterId), PieceActor(targetId), true, initPosition,
                               std::move(onComplete), std::move(onBegin));
}
void EffectExtend::CreateMWSkillEffect(std::shared_ptr<EffectData> data, int64_t casterId,
                                       const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                       OnEffectBegin /*onBegin*/) {
  ChessBase* piece = ChessMgr::Chesss.GetChess(casterId);
  // On these early returns onComplete is not called, so a caller cannot count on it to learn that
  // no effect was started.
  if (piece == nullptr || piece->EffectActor() == nullptr) return;
  engine::GameObject* model = piece->EffectActor()->ModelObject();
  if (model == nullptr) return;
  EffectMgr::createTransEffect(std::move(data), EffectActorRef::OfTransform(model->transform()), initPosition,
                               std::move(onComplete), nullptr);
}
void EffectExtend::CreateTransEffect(std::shared_ptr<EffectData> data, engine::Transform* transfrom,
                                     const engine::Vector3& initPosition, EffectPlayComplete onComplete,
                                     OnEffectBegin onBegin) {
  EffectMgr::createTransEffect(std::move(data), EffectActorRef::OfTransform(transfrom), initPosition,
                               std::move(onComplete), std::move(onBegin));
}
void EffectExtend::RemoveEffect(int32_t fxid) { EffectMgr::Remove(fxid); }
void EffectExtend::ChangeEffectColor(int32_t fxid, const engine::Color& color) {
  EffectMgr::ChangeEffectColor(fxid, color);
}
void EffectExtend::ChangeEffectRotate(int32_t fxid, const engine::Vector3& rotate) {
  EffectMgr::ChangeEffectRotate(fxid, rotate);
}
int32_t EffectExtend::GetShowEffectCount() {
  // The returned instance is dropped; the call is there to run before the count is read.
  EffectMgr::Instance();
  return EffectMgr::GetShowEffectCount();
}
void EffectExtend::LoadEffect(const std::string& id, KivBundle::PoolObjectCallback handler, bool isBuildIn,
                              KivBundle::PoolType ptype, int32_t userInterval, int32_t initCount) {
  // Records are looked up by the lowercase id, so "Fx_Hit" finds the record "fx_hit".
  std::string lower = id;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes beyond ASCII can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto rec = KivUtils::ConfMgr::Get<KivBundle::ModelConfig>(lower);
  if (!rec) {
    // Runs before LoadEffect returns, and passes the lowercase id, not the spelling the caller
    // gave. A handler that matches on the id must allow for that.
    if (handler.present()) handler(lower, false, nullptr);
    return;
  }
  // The pool is addressed by the record's resource path, so later pool calls for this effect need
  // that path and not the id.
  KivBundle::PoolMgr::Create(rec->ResPath, std::move(handler), isBuildIn, ptype, KivBundle::PoolUseType::None,
                             userInterval, initCount);
}
// Takes the spawned object and gives it to the pools, as AppPoolExtend::Destroy does. RemoveEffect
// instead takes an effect number and goes to EffectMgr.
void EffectExtend::ReleaseEffect(engine::GameObject* obj) { KivBundle::PoolMgr::Destroy(obj); }
