/*
 * Implements the functions scripts call for configuration, logging, timers, events, files,
 * positions and text. Most of them check their input or a manager that may be absent, then forward
 * to the service that does the work. Variable argument lists arrive as a lua::Rest, whose values
 * and texts run in parallel; ValueText turns them into text for logging and formatting, while
 * Dispatch packs them as event data. The text checks step through UTF-8 with NextCodePoint, and
 * the replacement functions share ReplaceAll.
 */
#include "app/LuaExtend.h"

#include <any>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/UIExtend.h"
#include "core/AppClock.h"
#include "core/AppConfig.h"
#include "core/AppEventDispatcher.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "core/MathHelper.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatHelper.h"
#include "foundation/LogUtils.h"
#include "foundation/StaticExpansion.h"
#include "foundation/StringHelper.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Physics2D.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Random.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/ui/CanvasScaler.h"
#include "services/UserAuthConfig.h"
#include "services/UserSocialityConfig.h"
#include "world/GameUtil.h"
#include "world/SceneAssetHelper.h"
#include "world/SceneTransitionWidget.h"
#include "world/ScreenConfig.h"

using KivTimer::TimerMgr;

namespace {

// The instance can be null, so every getter that uses it tests it first and falls back to empty
// text or false.
const AppConfig* Cfg() { return AppConfig::Instance(); }

// Makes an absent optional value read as empty text, the same answer a getter gives when there is
// no configuration at all.
std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }

// A script value's text as the system writes values: "null" for nil, True and False, whole
// numbers without a fraction, texts as they are, anything else as Lua's tostring gives it.
std::string ValueText(const lua::Rest& values, size_t i) {
  // The index is not checked here; callers loop up to values.size().
  const lua::Any& a = values.values[i];
  if (a.isNil()) return "null";
  if (const bool* b = a.as<bool>()) return *b ? "True" : "False";
  if (const double* d = a.as<double>()) {
    char buf[64];
    // Whole numbers below 1e15 in size print without a fraction or exponent: 3.0 gives "3", while
    // 2.5 takes the other branch and gives "2.5". The limit keeps the digits few enough for the
    // buffer; 1e15 itself prints as "1e+15".
    if (std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 1e15)
      std::snprintf(buf, sizeof buf, "%.0f", *d);
    else
      std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return values.texts[i];
}

// Nil becomes a default-constructed entry and not the text "null", so the list keeps its length
// and each value its position.
KivUtils::LogValues ValuesOf(const lua::Rest& values) {
  KivUtils::LogValues out;
  out.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (values.values[i].isNil())
      out.emplace_back();
    else
      out.emplace_back(ValueText(values, i));
  }
  return out;
}

// Decodes one UTF-8 code point at `i` and moves past it; a byte that starts no valid sequence
// reads as U+FFFD, as a text decoder replaces it.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  // Reads the byte unchecked, so `i` must lie inside the text. Every path moves `i` on by at least
  // one byte, which is what makes the callers' loops end.
  const auto b = static_cast<unsigned char>(s[i]);
  // An index past the end counts as no continuation byte, so a sequence cut off at the end of the
  // text is caught without reading beyond it.
  auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The leading bits give the length: 110 means two bytes, 1110 three and 11110 four. A stray
  // continuation byte or any other lead gives 0 and is consumed alone.
  int len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. For E4 B8 AD this starts at 4, becomes 0x138 after the second byte and 0x4E2D after the
  // third.
  uint32_t cp = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if (!cont(i + static_cast<size_t>(k))) {
      // Skips only the bytes that fitted, so the one that broke the sequence is read afresh: C3 41
      // gives U+FFFD and then the letter A.
      i += static_cast<size_t>(k);
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
  }
  i += static_cast<size_t>(len);
  // Rejects values written with more bytes than they need, such as C0 80 for zero. `i` has already
  // passed the whole sequence, so it counts as one replacement character, as do surrogates and
  // values above 0x10FFFF.
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// Every occurrence of `key` (not empty) replaced, left to right.
std::string ReplaceAll(std::string_view str, std::string_view key, std::string_view with) {
  std::string out;
  out.reserve(str.size());
  // `last` marks the end of the previous match in the source text. Inserted text is never
  // searched, so replacing "a" with "aa" in "aba" ends with "aabaa". An empty key would leave
  // `last` where it is and the loop would not end.
  size_t last = 0;
  for (size_t p = str.find(key); p != std::string_view::npos; p = str.find(key, last)) {
    out.append(str.substr(last, p - last));
    out.append(with);
    last = p + key.size();
  }
  out.append(str.substr(last));
  return out;
}

// Deletes every `open` [^close]+ `close` run, as the pattern "<[^>]+>" does.
std::string RemoveRuns(std::string_view s, char open, char close) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == open) {
      const size_t j = s.find(close, i + 1);
      // At least one character must lie between the two marks, so an empty pair is kept. An
      // opening mark with no closing one is copied as ordinary text.
      if (j != std::string_view::npos && j > i + 1) {
        i = j + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// Rotates about the vertical axis only, so the direction keeps its height component.
engine::Vector3 Turned(const engine::Vector3& v, float degrees) {
  return engine::Quaternion::Euler(0.0f, degrees, 0.0f) * v;
}

}  // namespace

// ---- configuration values -------------------------------------------------------------------

std::string LuaExtend::DevelopTag() { return Cfg() ? Cfg()->developTag : ""; }
bool LuaExtend::IsDevelop() { return Cfg() && Cfg()->isdevelop; }
std::string LuaExtend::LoginUrl() { return Cfg() ? Cfg()->login_url : ""; }
std::string LuaExtend::ServerRoot() { return Cfg() ? Cfg()->server_root : ""; }
std::string LuaExtend::SigninUrl() { return Cfg() ? Cfg()->signin_url : ""; }
std::string LuaExtend::UpLogUrl() { return Cfg() ? Cfg()->uplog_url : ""; }
std::string LuaExtend::NoticeUrl() { return Cfg() ? Cfg()->notice_url : ""; }
std::string LuaExtend::VerifyUrl() { return Cfg() ? Cfg()->verify_url : ""; }
std::string LuaExtend::ChannelCommonUrl() { return Cfg() ? Cfg()->channelCommon_url : ""; }
std::string LuaExtend::Version() { return Cfg() ? Text(Cfg()->clientVersion) : ""; }
std::string LuaExtend::resVersion() { return Cfg() ? Text(Cfg()->resVersion) : ""; }
std::string LuaExtend::BuildFrom() { return AppSetting::BuildFrom(); }
std::string LuaExtend::ServerUrl() { return Cfg() ? Cfg()->server_url : ""; }
std::string LuaExtend::LocalServerLst() { return Cfg() ? Cfg()->localServerLst : ""; }
std::string LuaExtend::Language() { return Cfg() ? Text(Cfg()->language) : ""; }
std::string LuaExtend::ConfigPath() { return AppPath::ConfigPath; }

// ---- logging --------------------------------------------------------------------------------

void LuaExtend::Log(const lua::Rest& values) { KivUtils::LogUtils::LogList(ValuesOf(values)); }
void LuaExtend::LogWarnning(const lua::Rest& values) { KivUtils::LogUtils::LogWarnningList(ValuesOf(values)); }
void LuaExtend::LogError(const lua::Rest& values) { KivUtils::LogUtils::LogErrorList(ValuesOf(values)); }

// Joins the values with a spaced comma: 1, nil and true give "1  ,  null  ,  True". No values give
// empty text.
std::string LuaExtend::Obj2String(const lua::Rest& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += "  ,  ";
    out += ValueText(values, i);
  }
  return out;
}

void LuaExtend::WirteFile(const std::string& absPath, const std::string& context) {
  KivUtils::LogUtils::WirteFile(absPath, context);
}

// ---- timers ---------------------------------------------------------------------------------

int32_t LuaExtend::SetDeadLine(double deadLine, const CompleteHandler& cHandle, const EveryHandler& eHandle) {
  // Without a completion handler no timer is started and the script gets -1. The tick handler is
  // optional and passed on as it is.
  return cHandle ? TimerMgr::SetDeadLine(deadLine, cHandle, eHandle) : -1;
}
int32_t LuaExtend::SetCountDown(double sec, const CompleteHandler& cHandle, const EveryHandler& eHandle) {
  return cHandle ? TimerMgr::SetCountDown(sec, cHandle, eHandle) : -1;
}
int32_t LuaExtend::SetCountDownbyStep(double sec, double step, const CompleteHandler& cHandle,
                                      const EveryHandler& eHandle) {
  return cHandle ? TimerMgr::SetCountDownbyStep(sec, step, cHandle, eHandle) : -1;
}
int32_t LuaExtend::SetEveryMillSecond(const EveryHandler& eHandle, int32_t t) {
  // For the repeating timers the tick handler is the one that must be there, since it is their
  // only callback.
  return eHandle ? TimerMgr::SetEveryMillSecond(eHandle, t) : -1;
}
int32_t LuaExtend::SetEverySecond(const EveryHandler& eHandle, int32_t t) {
  return eHandle ? TimerMgr::SetEverySecond(eHandle, t) : -1;
}
int32_t LuaExtend::SetEveryMinute(const EveryHandler& eHandle, int32_t t) {
  return eHandle ? TimerMgr::SetEveryMinute(eHandle, t) : -1;
}
int32_t LuaExtend::SetFixTimer(const FixFrameHandle& handle) { return handle ? TimerMgr::SetFixTimer(handle) : -1; }
void LuaExtend::Remove(int32_t id) {
  // Ignores the -1 that a refused start returns, so scripts can pass back whatever id they stored.
  if (id > 0) TimerMgr::Remove(id);
}
// Fixed timers are removed by their handler and not by the id SetFixTimer returned.
void LuaExtend::RemoveFixTimer(const FixFrameHandle& handle) { TimerMgr::RemoveFixTimer(handle); }
double LuaExtend::GetNowTime() { return TimerMgr::GetNowTime(); }

double LuaExtend::GetTime(double t) {
  using namespace std::chrono;
  // Checked before any cast: NaN, infinities and times past the calendar's years are a script
  // error (as far from 1970 as the year 9999, either way).
  constexpr double kMaxSeconds = 253402300799.0;
  // Written as a negated range test because NaN fails both comparisons; testing for "too small or
  // too large" would let it through to the cast.
  if (!(t >= -kMaxSeconds && t <= kMaxSeconds))
    throw std::out_of_range(
        "LuaExtend.GetTime: the time must be a number of seconds no further from 1970 than the year 9999 is");
  // Rounds down to whole milliseconds, also before 1970: -0.0015 seconds becomes -2. The offset
  // then shifts UTC to local time, so 1.5 seconds at an offset of 3600000 gives 3601500.
  const double ms = std::floor(t * 1000.0) + static_cast<double>(engine::Clock::Instance().UtcOffsetMs());
  return TimerMgr::GetTime(local_time<milliseconds>(milliseconds(static_cast<int64_t>(ms))));
}

// Sets the clock that GetTime without an argument reads; the GetTime above converts the time it is
// given and does not touch that clock.
void LuaExtend::SetInitServerTime(int64_t time) { AppClock::InitilizeServerTime(time); }
int64_t LuaExtend::GetTime() { return AppClock::GetTime(); }

// ---- scenes and screen ----------------------------------------------------------------------

void LuaExtend::LoadSceneByName(const std::string& name) {
  // With no scene helper the request is dropped without an error or any sign to the script.
  if (KivBundle::SceneAssetHelper* h = KivBundle::SceneAssetHelper::Instance()) h->LoadLevel(name);
}
void LuaExtend::LoadSceneAni(std::function<void()> onComplete) {
  KivWorld::SceneTransitionWidget::Transition(std::move(onComplete));
}
void LuaExtend::SetQuality(int32_t q) { ScreenConfig::modifyScreen(q); }

// ---- user configuration ---------------------------------------------------------------------

std::string LuaExtend::GetUserConfigByKey(const std::string& key) { return UserAuthConfig::Instance().GetValue(key); }
void LuaExtend::SetUserConfig(const std::string& key, const std::string& value) {
  UserAuthConfig::Instance().SetConfig(key, value);
}
void LuaExtend::SaveUserConfig() {
  UserAuthConfig::Instance().Save();
  UserSocialityConfig::Instance().refreshAll();
}
void LuaExtend::RefreshAll() { UserSocialityConfig::Instance().refreshAll(); }
void LuaExtend::Refresh(const std::string& mid) { UserSocialityConfig::Instance().refresh(mid); }
void LuaExtend::SaveUserSocialityConfig(const std::string& mid) { UserSocialityConfig::Instance().Save(mid); }
void LuaExtend::SetUserSocialityConfig(const std::string& mid, const std::string& key, const std::string& value) {
  UserSocialityConfig::Instance().SetConfig(mid, key, value);
}
std::string LuaExtend::GetUserSocialityConfig(const std::string& mid, const std::string& key) {
  return UserSocialityConfig::Instance().GetValue(mid, key);
}

// ---- app events -----------------------------------------------------------------------------

void LuaExtend::AddListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler) {
  // The bus can be null, for instance once quitting has begun. Listener calls and dispatches then
  // do nothing, so scripts need no check of their own.
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) bus->AddListener(eventName, handler);
}
void LuaExtend::RemoveListener(const std::string& eventName, const KivEvent::TriggerEventHandler& handler) {
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) bus->RemoveListener(eventName, handler);
}
void LuaExtend::RemoveAllListener(const std::string& eventName) {
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) bus->Remove(eventName);
}
void LuaExtend::Dispatch(const std::string& eventName, const lua::Rest& values) {
  auto data = std::make_shared<KivEvent::EventData>();
  data->reserve(values.size());
  // Nil becomes an empty entry so later values keep their positions. Nothing is trimmed here,
  // unlike in the DispatchNetEvent binding: 1, nil, nil stays three entries long.
  for (const lua::Any& v : values.values) data->emplace_back(v.isNil() ? std::any() : std::any(v));
  Dispatch(eventName, std::move(data));
}
void LuaExtend::Dispatch(const std::string& eventName, KivEvent::EventDataPtr args) {
  if (AppEventDispatcher* bus = AppEventDispatcher::Instance()) bus->Dispatch(eventName, std::move(args));
}

// ---- localisation, formats, files and JSON --------------------------------------------------

void LuaExtend::TextLocalize(const std::string& key, engine::Transform* transform) {
  // No text is set here; the key and the transform are passed on under the localisation command.
  KivLuaCallMgr::call(LuaCallCmd::onLocalization, key, transform);
}

std::string LuaExtend::GetFormat(const std::string& key, const lua::Rest& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  // Nil is turned into empty text before ValueText could write "null", so a missing value does not
  // show up as a word in the formatted result.
  for (size_t i = 0; i < values.size(); ++i) texts.push_back(values.values[i].isNil() ? "" : ValueText(values, i));
  return KivUtils::FormatHelper::GetParams(key, texts);
}

std::string LuaExtend::LoadAppCfgFile(const std::string& absfile) {
  // The name is resolved against the user configuration folder, whereas LoadFile below passes its
  // path on unchanged.
  return KivUtils::FileUtils::LoadFile(KivUtils::FileUtils::GetFullPath(AppPath::UserCfgPath, absfile));
}

std::string LuaExtend::LoadFile(const std::string& file) { return KivUtils::FileUtils::LoadFile(file); }

std::string LuaExtend::LoadShareFile(const std::string& absfile) {
  // The name is one file name: a separator or ".." could write outside the share folder.
  if (absfile.empty() || absfile.find('/') != std::string::npos || absfile.find('\\') != std::string::npos ||
      absfile.find("..") != std::string::npos)
    return "";
  // The resource is looked up before the disk, so an unknown name returns empty text even if a
  // file of that name exists.
  auto tex = engine::Resources::Load<engine::Texture2D>("share/" + absfile);
  if (!tex) return "";
  const std::string target = KivUtils::FileUtils::GetFullPath(AppPath::ResPath, "share/" + absfile + ".jpg");
  // An existing file is returned as it stands and not encoded again, so the picture is written
  // only on first use.
  if (!KivUtils::FileUtils::IsFileExists(target)) {
    try {
      KivUtils::FileUtils::SaveFileByByte(target, tex->EncodeToJPG());
    } catch (const std::exception& e) {
      // A failed write is logged and answered with empty text, the same result as an unknown name,
      // so the script has one case to test.
      KivUtils::LogUtils::LogError("LoadShareFile: cannot write", target, e.what());
      return "";
    }
  }
  return target;
}

KivJson::JsonData LuaExtend::ParseStrToJson(const std::string& str) { return KivJson::Json::ToObject(str); }

// ---- numbers and ids ------------------------------------------------------------------------

int32_t LuaExtend::ByteToLeft(int32_t num, int32_t moveStep) {
  // Shifting as unsigned avoids undefined behaviour when bits reach the sign. The mask keeps the
  // count within 0 to 31, so a step of 33 shifts by 1: 1 becomes 2.
  return static_cast<int32_t>(static_cast<uint32_t>(num) << (static_cast<uint32_t>(moveStep) & 31u));
}
// The count is masked in the same way, but the number stays signed, so the sign is kept: -8
// shifted by 1 gives -4.
int32_t LuaExtend::ByteToRight(int32_t num, int32_t moveStep) { return num >> (static_cast<uint32_t>(moveStep) & 31u); }
int32_t LuaExtend::GetUniqueID() { return KivUtils::StaticExpansion::UniqueID(); }

// ---- positions ------------------------------------------------------------------------------

engine::Vector3 LuaExtend::PositiveDirection(float x, float y, float z) {
  const float m = std::sqrt(x * x + y * y + z * z);
  // The negated comparison also catches NaN, and the second test an overflow to infinity. In these
  // cases, and for a vector close to zero, the result is a unit diagonal with each component about
  // 0.577, so there is no division by zero.
  if (!(m > 1e-6f) || !std::isfinite(m)) {
    const float c = 1.0f / std::sqrt(3.0f);
    return {c, c, c};
  }
  return {x / m, y / m, z / m};
}

engine::Vector3 LuaExtend::GetRandomPos(const engine::Vector3& pos, float length) {
  // Three separate draws are scaled to one unit direction; draws that are all zero fall back to
  // the diagonal above.
  const float x = engine::Random::value(), y = engine::Random::value(), z = engine::Random::value();
  return GameUtil::GetSamplePoint2(pos, PositiveDirection(x, y, z), length);
}

engine::Vector3 LuaExtend::GetRandomPosByAngle(const engine::Vector3& pos, const engine::Vector3& forward, float angle,
                                               float length) {
  // The angle is the full width of the sector: 60 allows a turn of up to 30 degrees to either side
  // of `forward`.
  const float r = engine::Random::Range(-angle / 2.0f, angle / 2.0f);
  return GameUtil::GetSamplePoint2(pos, Turned(forward, r), length);
}

engine::Vector3 LuaExtend::GetPatrolPoint(const engine::Vector3& pos, float minRange, float maxRange) {
  // Integer bounds make this a whole number of degrees. The distance is drawn on its own as a
  // float between the two ranges.
  const int32_t a = engine::Random::Range(0, 360);
  const float d = engine::Random::Range(minRange, maxRange);
  return GameUtil::GetSamplePoint2(pos, Turned(engine::Vector3::forward(), static_cast<float>(a)), d);
}

bool LuaExtend::Vector3Equal(const engine::Vector3& a, const engine::Vector3& b) {
  return MathHelper::Vector3Equal(a, b);
}

engine::Vector3 LuaExtend::GetSamplePoint2(const engine::Vector3& orgPosition, const engine::Vector3& dir, float len) {
  return GameUtil::GetSamplePoint2(orgPosition, dir, len);
}

engine::Vector2 LuaExtend::getSceneSize() {
  // The size returned is the canvas scaler's reference resolution, not the screen's pixel size. It
  // is read from the UI camera's parent, so moving the camera elsewhere in the hierarchy makes
  // this throw.
  engine::Component* cam = UIExtend::getUiCamera();
  if (cam == nullptr) throw std::runtime_error("getSceneSize: there is no UI camera");
  engine::Transform* parent = cam->transform() ? cam->transform()->parent() : nullptr;
  auto* scaler = parent ? parent->gameObject()->GetComponent<engine::ui::CanvasScaler>() : nullptr;
  if (scaler == nullptr) throw std::runtime_error("getSceneSize: the UI camera's parent has no canvas scaler");
  return scaler->referenceResolution();
}

engine::Component* LuaExtend::getUICamera() { return UIExtend::getUICamera(); }

std::string LuaExtend::getUIHit(const engine::Vector2& va, const engine::Vector2& vb) {
  std::string out;
  for (engine::Collider2D* c : engine::Physics2D::OverlapAreaAll(va, vb)) {
    // Colliders that are already destroyed or have no game object are passed over, as their names
    // could not be read.
    if (c == nullptr || c->destroyed() || c->gameObject() == nullptr) continue;
    // A comma follows every name, the last included: two hits give "a,b,". No hit gives empty
    // text, and a script splitting the result has to expect the empty last piece.
    out += c->gameObject()->name();
    out += ',';
  }
  return out;
}

// ---- text operations ------------------------------------------------------------------------

int32_t LuaExtend::GetStrLen(const std::string& str) {
  int32_t n = 0;
  size_t i = 0;
  while (i < str.size()) {
    const uint32_t cp = NextCodePoint(str, i);
    // Counts display width and not characters: 1 below U+0100, 2 up to U+FFFF and 4 above. A Latin
    // letter and a Chinese character together make 3. Malformed bytes read as U+FFFD and add 2.
    n += cp < 0x100 ? 1 : cp < 0x10000 ? 2 : 4;
  }
  return n;
}

bool LuaExtend::ValidateStr(const std::string& text, const std::string& addedChar, int32_t limitCount) {
  std::string s = text;
  if (!addedChar.empty()) {
    size_t i = 0;
    // Only the moved index matters here. Just the first character of `addedChar` is tried, even if
    // it holds more. "ab" plus one Chinese character is 4 wide, so it passes a limit of 4 and
    // fails one of 3.
    NextCodePoint(addedChar, i);
    s.append(addedChar, 0, i);
  }
  return GetStrLen(s) <= limitCount;
}

bool LuaExtend::CheckStrIsLegal(const std::string& str) {
  int32_t count = 0;
  size_t i = 0;
  while (i < str.size()) {
    const uint32_t cp = NextCodePoint(str, i);
    const bool ok = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '_' ||
                    cp == '-' || (cp >= 0x4E00 && cp <= 0x9FA5);
    // The count rises only for permitted characters, and the seventeenth ends the check. These are
    // characters and not widths, so sixteen Chinese characters pass although GetStrLen gives 32
    // for them. Malformed input fails as U+FFFD.
    if (!ok || ++count > 16) return false;
  }
  // Empty text never enters the loop and is refused here.
  return count >= 1;
}

std::string LuaExtend::StrReplace(const std::string& str, const std::string& key, const std::string& newKey) {
  // Tested before the key, so empty text returns quietly even when the key is empty too.
  if (str.empty()) return "";
  // ReplaceAll would not end with an empty key, so this is reported to the script as an error.
  if (key.empty()) throw std::invalid_argument("StrReplace: the key to replace is empty");
  return ReplaceAll(str, key, newKey);
}

std::string LuaExtend::ReplaceHtmlTag(const std::string& html) {
  if (html.empty()) return "";
  // Tags go first, then everything from an ampersand to the next semicolon. Entities are deleted
  // and not decoded, and plain text is caught as well: "a & b; c" becomes "a  c".
  return RemoveRuns(RemoveRuns(html, '<', '>'), '&', ';');
}

std::string LuaExtend::PropStrReplace(const std::string& str, const std::string& key, const std::string&,
                                      const std::string& propStrReplace) {
  // Looks for braces holding only digits and line feeds. The first match alone decides the
  // outcome: with key "{1}" and replacement "50", "HP {1}" becomes "HP 50".
  auto matches = KivUtils::StringHelper::Matches(str, "\\{([0-9]|[\\n])+\\}", KivUtils::StringHelper::kCaseless);
  if (matches.empty()) return str;
  const std::string first = str.substr(matches[0].start, matches[0].end - matches[0].start);
  if (first == key) return ReplaceAll(str, first, propStrReplace);
  std::string bare;
  for (char c : first) {
    if (c != '\n') bare += c;
  }
  // The placeholder equals the key once its line feeds are taken out. One line feed is put before
  // the replacement, so the break inside the braces is not lost. If this fails as well, the text
  // comes back unchanged.
  if (bare == key) return ReplaceAll(str, first, "\n" + propStrReplace);
  return str;
}

bool LuaExtend::StrContain(const std::string& str, const std::string& key) {
  return str.find(key) != std::string::npos;
}

// Puts `newKey` in place of the first placeholder once the text holds at least `limint` of them,
// and appends it otherwise. With "{a}-{b}-{c}", "X" and 2, the third is removed and the first
// replaced, giving "X-{b}-". With "{a}" and 2 the result is "{a}X".
std::string LuaExtend::StrFullReplace(const std::string& str, const std::string& newKey, int32_t limint) {
  auto matches = KivUtils::StringHelper::Matches(str, "\\{\\w+\\}", KivUtils::StringHelper::kCaseless);
  if (matches.empty()) return str + newKey;
  std::string working = str;
  for (size_t i = 0; i < matches.size(); ++i) {
    // Compared as signed 64-bit values, so a negative limit is not turned into a huge unsigned
    // one.
    if (static_cast<int64_t>(i) + 1 > limint) {
      // The match offsets belong to the original text, so they are read from `str`; `working`
      // grows shorter with each removal.
      const std::string text = str.substr(matches[i].start, matches[i].end - matches[i].start);
      working = ReplaceAll(working, text, "");
    }
  }
  if (static_cast<int64_t>(matches.size()) >= limint) {
    const std::string first = str.substr(matches[0].start, matches[0].end - matches[0].start);
    return ReplaceAll(working, first, newKey);
  }
  return working + newKey;
}

// ---- app ------------------------------------------------------------------------------------

void LuaExtend::QuitGame() { engine::Application::Quit(); }
void LuaExtend::SkipUrl(const std::string& url) { engine::Application::OpenURL(url); }
