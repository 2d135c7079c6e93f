/*
 * Keeps one loaded bundle or built-in object together with the time it was last used, which
 * decides how long the entry stays live. Loads that find something move the stamp forward, and
 * isLive weighs it against the lock and the named-asset map. LoadAsset fills that map under
 * normalised names, and RemoveCachedAsset or Dispose empties it again.
 */
#include "assets/KivAsset.h"

#include <limits>

#include "core/TimerMgr.h"
#include "platform/engine/AsciiCase.h"

namespace KivBundle {

namespace {
double Now() { return KivTimer::TimerMgr::GetNowTime(); }
}  // namespace

bool KivAsset::IsPermanentPath(std::string_view url) {
  for (const char* marker :
       {shaderStr, fontStr, roleiconaltas, skilliconaltas, commonaltas, itemsiconaltas, mainaltas, billboardaltas}) {
    if (url.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

// The other two constructors delegate here, so the permanent flag is set once, from the path
// alone.
KivAsset::KivAsset(std::string url) : resUrl(std::move(url)) { isWriteFile = IsPermanentPath(resUrl); }

KivAsset::KivAsset(std::string url, std::shared_ptr<engine::Object> content) : KivAsset(std::move(url)) {
  _content = std::move(content);
  _lastTimeStamp = Now();
}

KivAsset::KivAsset(std::string url, std::shared_ptr<engine::AssetBundle> bundle) : KivAsset(std::move(url)) {
  _asset = std::move(bundle);
  _lastTimeStamp = Now();
}

std::shared_ptr<engine::Object> KivAsset::Content() {
  // A content object the engine has destroyed counts as absent and is fetched again while the
  // bundle is still loaded.
  if ((!_content || _content->destroyed()) && _asset && !_asset->destroyed()) {
    _content = _asset->mainAsset();
    _lastTimeStamp = Now();
  }
  return _content;
}

std::string KivAsset::GetRealABName(std::string_view id) const {
  std::string lower = engine::LowerAscii(id);
  size_t slash = lower.rfind('/');
  // "UI/Icons/Sword" gives "sword"; a name without a slash is only lower-cased.
  return slash == std::string::npos ? lower : lower.substr(slash + 1);
}

std::shared_ptr<engine::Object> KivAsset::LoadAsset(std::string_view n) {
  _lastTimeStamp = Now();
  if (!_asset || _asset->destroyed()) return nullptr;
  std::string key = GetRealABName(n);
  auto it = m_assets.find(key);
  if (it == m_assets.end() || !it->second || it->second->destroyed()) {
    if (auto obj = _asset->LoadAsset(key)) it = m_assets.insert_or_assign(key, std::move(obj)).first;
  }
  if (it == m_assets.end() || !it->second) return nullptr;
  _lastTimeStamp = Now();
  return it->second;
}

std::shared_ptr<engine::Sprite> KivAsset::LoadSprite(std::string_view n) {
  if (!_asset || _asset->destroyed()) return nullptr;
  auto sprite = _asset->LoadAsset<engine::Sprite>(n);
  if (!sprite) return nullptr;
  _lastTimeStamp = Now();
  return sprite;
}

void KivAsset::RemoveCacheSprite(std::string_view n) {
  auto it = m_sprites.find(std::string(n));
  if (it == m_sprites.end()) return;
  // Moved out first, because erasing the entry would drop the map's reference before the object is
  // destroyed.
  auto sprite = std::move(it->second);
  m_sprites.erase(it);
  if (sprite) engine::Object::DestroyImmediate(sprite.get());
}

void KivAsset::RemoveCachedAsset(std::string_view n) {
  // Matched exactly as given, so pass the short lower-case key that LoadAsset stores.
  auto it = m_assets.find(std::string(n));
  if (it == m_assets.end()) return;
  auto obj = std::move(it->second);
  m_assets.erase(it);
  if (obj) engine::Object::DestroyImmediate(obj.get());
}

bool KivAsset::isLive() const {
  if (isLock) return true;
  if (!m_assets.empty()) return true;
  // With the default limit, an age of 9999 is live and 10000 is not.
  return Now() - _lastTimeStamp < PreLiveTime;
}

void KivAsset::Dispose() {
  m_assets.clear();
  m_sprites.clear();
  if (_asset) _asset->Unload(false);
  _asset.reset();
  _content.reset();
}

void KivAsset::updateUseTime() { _lastTimeStamp = Now(); }

// lowest() is the most negative double, whereas min() would be a tiny positive one; the age then
// exceeds every PreLiveTime.
void KivAsset::setExpired() { _lastTimeStamp = std::numeric_limits<double>::lowest(); }

double KivAsset::LifeTime() const { return Now() - _lastTimeStamp; }

}  // namespace KivBundle
