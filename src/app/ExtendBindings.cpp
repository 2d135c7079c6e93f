// The scripts' view of the net, pool, audio and effect facades.
#include <memory>
#include <optional>
#include <string>

#include "app/AppExtend.h"
#include "core/DelegateLua.h"
#include "effects/EffectBindings.h"
#include "platform/lua/Binder.h"

namespace {

using KivBundle::PoolAssetCallback;
using KivBundle::PoolObjectCallback;
using KivBundle::PoolType;
using KivBundle::PoolUseType;

// Only the address of this constant is used: it goes into every callback built below as a fixed
// tag beside the function's own key. Its value is never read here, so it must stay one object with
// one address for the whole process.
constexpr char kScriptPoolCallback = 0;

// A script function as a pool callback: alive while the function is; two handovers of one
// function are the same callback, so a withdrawal finds the request it made.
template <class Callback, class... A>
Callback PoolCallbackOf(const lua::Function<void(A...)>& f) {
  // A script that passes no usable function gets an empty callback, so the pool is handed no
  // owner, key or body to call.
  if (!f.valid()) return {};
  // The hash is carried in pointer form purely as an identity and is not dereferenced in this
  // code. Building the key from anything that differs between two handovers of one function would
  // stop UnLoad and UnAssetLoad from matching the earlier request.
  auto key = reinterpret_cast<const void*>(static_cast<uintptr_t>(f.hash()));
  // The owner test and the body each hold their own copy of the function handle. Validity is
  // tested again at call time because a load can finish long after the request, when the function
  // may have gone.
  return Callback(KivBundle::CallbackOwner::When([f] { return f.valid(); }), key, &kScriptPoolCallback, [f](A... args) {
    if (f.valid()) f(args...);
  });
}

using ObjectFn = lua::Function<void(std::string, bool, engine::GameObject*)>;
using AssetFn = lua::Function<void(std::string, bool, std::shared_ptr<engine::Object>)>;
using ResultFn = lua::Function<void(bool, int32_t, std::string)>;

// Turns a script function into the result handler of an HTTP request. An unusable function becomes
// a null handler, so a script may send a request without waiting for its answer.
KivNet::HttpResult ResultOf(const ResultFn& f) {
  if (!f.valid()) return nullptr;
  return [f](bool ok, int32_t code, const std::string& text) {
    // The answer can arrive after the function has gone, so the check made when the request was
    // sent is not enough.
    if (f.valid()) f(ok, code, text);
  };
}

}  // namespace

// Registers four classes on the binder it is given. Members whose C++ signature suits scripts are
// bound directly; a lambda stands in where script functions must become C++ callbacks, loose
// numbers must become a vector or colour, or trailing arguments need defaults.
void RegisterExtendBindings(lua::Binder& b) {
  using O = std::optional<lua::Any>;
  b.cls<AppNetExtend>("AppNetExtend")
      .ctor<>()
      .fn("HttpPosReq", [](const std::string& url, ResultFn f) { AppNetExtend::HttpPosReq(url, ResultOf(f)); })
      .fn("HttpPosReqData", [](const std::string& url, const std::string& json,
                               ResultFn f) { AppNetExtend::HttpPosReqData(url, json, ResultOf(f)); })
      .fn("HttpPosReqDataToPHP", [](const std::string& url, const std::string& json,
                                    ResultFn f) { AppNetExtend::HttpPosReqDataToPHP(url, json, ResultOf(f)); })
      .fn("AddNetListener", &AppNetExtend::AddNetListener)
      .fn("RemoveNetListener", &AppNetExtend::RemoveNetListener)
      .fn(
          "DispatchNetEvent",
          [](const std::string& name, O a1, O a2, O a3, O a4, O a5, O a6, O a7, O a8) {
            // Each dispatch builds its own shared list, so listeners of one event do not see the
            // arguments of another.
            auto data = std::make_shared<KivEvent::EventData>();
            // A missing argument in the middle keeps its place as an empty entry, while the next
            // line cuts empty entries off the end. Arguments 5, missing, 7 and five more missing
            // give three entries: 5, empty, 7. With no arguments the list is empty but not null.
            for (O* a : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8}) data->emplace_back(*a ? std::any(**a) : std::any());
            while (!data->empty() && !data->back().has_value()) data->pop_back();
            AppNetExtend::DispatchNetEvent(name, std::move(data));
          },
          O(), O(), O(), O(), O(), O(), O(), O())
      .fn("RemoveAllNetListener", &AppNetExtend::RemoveAllNetListener)
      .fn("Disconnect", &AppNetExtend::Disconnect)
      .fn("GetMyIpAddress", &AppNetExtend::GetMyIpAddress);

  b.cls<AppPoolExtend>("AppPoolExtend")
      .ctor<>()
      .fn("CreateAssetPool",
          [](const std::string& url, AssetFn f, bool buildIn, PoolType t, PoolUseType u, int32_t interval,
             int32_t count) {
            // Asset pools deliver a shared pointer to the asset, object pools a plain game object
            // pointer. The two callback types are therefore separate and must match the function
            // alias used in the lambda.
            AppPoolExtend::CreateAssetPool(url, PoolCallbackOf<PoolAssetCallback>(f), buildIn, t, u, interval, count);
          })
      .fn("UnAssetLoad", [](const std::string& url,
                            AssetFn f) { AppPoolExtend::UnAssetLoad(url, PoolCallbackOf<PoolAssetCallback>(f)); })
      .fn("CreatePool",
          [](const std::string& url, ObjectFn f, bool buildIn, PoolType t, PoolUseType u, int32_t interval,
             int32_t count) {
            // A request made here is withdrawn through UnLoad, which builds its callback in the
            // same way. The script has to pass the same function again, not a new closure with the
            // same body.
            AppPoolExtend::CreatePool(url, PoolCallbackOf<PoolObjectCallback>(f), buildIn, t, u, interval, count);
          })
      .fn("UnLoad",
          [](const std::string& url, ObjectFn f) { AppPoolExtend::UnLoad(url, PoolCallbackOf<PoolObjectCallback>(f)); })
      .fn("Load",
          [](const std::string& url, ObjectFn f, bool buildIn, PoolType t, PoolUseType u, int32_t interval,
             int32_t count) {
            AppPoolExtend::Load(url, PoolCallbackOf<PoolObjectCallback>(f), buildIn, t, u, interval, count);
          })
      .fn("Destroy", &AppPoolExtend::Destroy)
      .fn("DestroyPool", &AppPoolExtend::DestroyPool);

  b.cls<AudioExtend>("AudioExtend")
      .ctor<>()
      .fn("PlayEntityAudio", &AudioExtend::PlayEntityAudio)
      .fn("StopEntityAudio", &AudioExtend::StopEntityAudio)
      .fn(
          "PlayAudio",
          [](const std::string& name, float volume, bool isLoop, lua::Function<void()> done) {
            // Stays empty when the script gives no function, so PlayAudio receives no completion
            // callback instead of one that does nothing.
            std::function<void()> cb;
            if (done.valid())
              cb = [done] {
                if (done.valid()) done();
              };
            // PlayAudio's result goes back to the script. Left out, the last three arguments mean
            // volume 1, no loop and no completion function.
            return AudioExtend::PlayAudio(name, volume, isLoop, std::move(cb));
          },
          1.0f, false, lua::Function<void()>())
      .fn("StopAllAudio", &AudioExtend::StopAllAudio)
      .fn("StopAudioById", &AudioExtend::StopAudioById)
      .fn("SetBGMVolume", &AudioExtend::SetBGMVolume)
      .fn("PreLoadAudio", &AudioExtend::PreLoadAudio);

  using DataPtr = std::shared_ptr<EffectData>;
  using V3 = engine::Vector3;
  using DoneFn = EffectPlayCompleteFn;
  using BeginFn = OnEffectBeginFn;
  // Position arguments come as three loose numbers and are packed into a vector here.
  // ChangeEffectColor and ChangeEffectRotate are each registered twice under one name, once for
  // loose numbers and once for the C++ signature, so both call forms have to be kept together.
  b.cls<EffectExtend>("EffectExtend")
      .ctor<>()
      .fn(
          "CreateSkillEffect",
          [](DataPtr d, int64_t caster, int64_t target, float x, float y, float z, DoneFn done, BeginFn begin) {
            // Both script functions pass through their converters before the call. They default to
            // empty functions, so a script can end its argument list at z.
            EffectExtend::CreateSkillEffect(std::move(d), caster, target, V3(x, y, z), EffectPlayCompleteOf(done),
                                            OnEffectBeginOf(begin));
          },
          DoneFn(), BeginFn())
      .fn(
          "CreateCGSkillEffect",
          [](DataPtr d, int64_t caster, int64_t target, float x, float y, float z, DoneFn done, BeginFn begin) {
            EffectExtend::CreateCGSkillEffect(std::move(d), caster, target, V3(x, y, z), EffectPlayCompleteOf(done),
                                              OnEffectBeginOf(begin));
          },
          DoneFn(), BeginFn())
      .fn(
          "CreateMWSkillEffect",
          [](DataPtr d, int64_t caster, float x, float y, float z, DoneFn done, BeginFn begin) {
            // This form takes a caster and a position but no target, so its arguments shift by one
            // against the two forms above.
            EffectExtend::CreateMWSkillEffect(std::move(d), caster, V3(x, y, z), EffectPlayCompleteOf(done),
                                              OnEffectBeginOf(begin));
          },
          DoneFn(), BeginFn())
      .fn(
          "CreateTransEffect",
          [](DataPtr d, engine::Transform* t, float x, float y, float z, DoneFn done, BeginFn begin) {
            // Anchored to a transform instead of caster and target ids; the pointer is handed on
            // unchecked.
            EffectExtend::CreateTransEffect(std::move(d), t, V3(x, y, z), EffectPlayCompleteOf(done),
                                            OnEffectBeginOf(begin));
          },
          DoneFn(), BeginFn())
      .fn("RemoveEffect", &EffectExtend::RemoveEffect)
      .fn("ChangeEffectColor", [](int32_t fxid, float r, float g, float b,
                                  float a) { EffectExtend::ChangeEffectColor(fxid, engine::Color(r, g, b, a)); })
      .fn("ChangeEffectColor", &EffectExtend::ChangeEffectColor)
      .fn("ChangeEffectRotate",
          [](int32_t fxid, float x, float y, float z) { EffectExtend::ChangeEffectRotate(fxid, V3(x, y, z)); })
      .fn("ChangeEffectRotate", &EffectExtend::ChangeEffectRotate)
      .fn("GetShowEffectCount", &EffectExtend::GetShowEffectCount)
      .fn("LoadEffect",
          [](const std::string& id, ObjectFn f, bool buildIn, PoolType t, int32_t interval, int32_t count) {
            // Uses the same callback identity as the pool bindings. Unlike the pool's Load it
            // takes no use type from the script.
            EffectExtend::LoadEffect(id, PoolCallbackOf<PoolObjectCallback>(f), buildIn, t, interval, count);
          })
      .fn("ReleaseEffect", &EffectExtend::ReleaseEffect);
}
