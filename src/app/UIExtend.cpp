/*
 * Serves the UI framework with sprites, web images, models, script files and camera lookups
 * through one shared instance. Atlas sprites and web images each have a pool of loaded items and a
 * pool of running loads, so requests for something already loading join a waiting list instead of
 * starting a second load. Sprites are given back by name, and a repeating timer sweeps out web
 * images that are no longer used. initilize must run first, since it creates the instance and
 * registers it with UISupport; Release stops only the timer, and Reset drops the instance.
 * Asynchronous callbacks carry a life token so they do not touch a destroyed instance.
 */
#include "app/UIExtend.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/AppUIExtend.h"
#include "assets/AssetMgr.h"
#include "assets/PoolMgr.h"
#include "core/AppConfig.h"
#include "core/AppPath.h"
#include "core/AppSetting.h"
#include "core/GameTagLayers.h"
#include "core/KivLuaCall.h"
#include "core/LuaCallCmd.h"
#include "core/SettingFiles.h"
#include "core/TimerMgr.h"
#include "foundation/FileProxy.h"
#include "foundation/FileUtils.h"
#include "launcher/HttpLoader.h"
#include "platform/engine/Application.h"
#include "platform/engine/AsciiCase.h"
#include "platform/engine/Debug.h"
#include "platform/engine/ResourcesAssets.h"
#include "platform/engine/Screen.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIRenderTextureCameraPool.h"
#include "ui/UISupport.h"

namespace {

// Turns the 20-byte SHA-1 digest into 40 lower-case hex digits, high half of each byte first: 0xA7
// gives "a7". The result is safe to use as a file name whatever characters the text holds.
std::string Sha1Hex(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(2 * SHA_DIGEST_LENGTH);
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// Reads four bytes, most significant first: 00 00 01 00 gives 256. Each byte is widened before its
// shift, because a plain uint8_t would promote to signed int and could overflow when shifted by
// 24.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The image size from a PNG or JPEG header, so an image too large is refused before it is
// decoded. False when the header is no PNG or JPEG header that tells the size.
bool ImageSize(const std::vector<uint8_t>& b, int64_t& w, int64_t& h) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // After the 8-byte signature come the first chunk's length and type, 4 bytes each, so the width
  // starts at byte 16 and the height at byte 20. That is why 24 bytes are required.
  if (b.size() >= 24 && std::equal(png, png + 8, b.begin())) {
    w = Be32(&b[16]);
    h = Be32(&b[20]);
    return true;
  }
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  size_t i = 2;
  // Walks the JPEG segments until one tells the size. The bound keeps the marker and its two
  // length bytes inside the buffer for every read below.
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return false;
    const uint8_t marker = b[i + 1];
    // Extra 0xFF bytes may pad the space before a marker, so this moves one byte and looks again.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone with no length field; reading one would take the next segment's
    // bytes for a length.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const size_t len = (size_t(b[i + 2]) << 8) | b[i + 3];
    // The length counts its own two bytes, so a value under 2 is malformed.
    if (len < 2) return false;
    // C0 to CF are the frame headers that hold the size, except C4, C8 and CC, which mark other
    // segments.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (i + 9 > b.size()) return false;
      // Height comes before width here, the reverse of PNG. Bytes 01 E0 02 80 give a height of 480
      // and a width of 640.
      h = (int64_t(b[i + 5]) << 8) | b[i + 6];
      w = (int64_t(b[i + 7]) << 8) | b[i + 8];
      return true;
    }
    i += 2 + len;
  }
  return false;
}

// Takes the part after the last slash, cuts it at the first ? or #, and lower-cases what follows
// the last dot: "a/b/Pic.PNG?v=2" gives ".png". Other extensions, or none, give an empty string.
std::string ImageExtension(const std::string& url) {
  std::string last = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  last = last.substr(0, last.find_first_of("?#"));
  const size_t dot = last.find_last_of('.');
  if (dot == std::string::npos) return std::string();
  const std::string ext = engine::LowerAscii(last.substr(dot));
  return (ext == ".png" || ext == ".jpg" || ext == ".jpeg") ? ext : std::string();
}

}  // namespace

// ---- WebSprite --------------------------------------------------------------------------------

UIExtend::WebSprite::WebSprite(std::string filePath, std::string spriteName)
    : filePath_(std::move(filePath)), spriteName_(std::move(spriteName)) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(filePath_, ec);
  // A missing file ends here without a log entry, because LoadSpriteByWWW builds a WebSprite
  // precisely to find out whether the image is already on disk. Each early return leaves sp_
  // unset.
  if (ec) return;
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<int64_t>(size) > MaxWebImageBytes) {
    engine::Debug::LogError("web image " + filePath_ + " is larger than " + std::to_string(MaxWebImageBytes) +
                            " bytes");
    return;
  }
  std::ifstream in(filePath_, std::ios::binary);
  if (!in) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read and is then refused by ImageSize, which needs at least four
  // bytes.
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return;
  int64_t w = 0, h = 0;
  if (!ImageSize(bytes, w, h) || w <= 0 || h <= 0 || w > MaxWebImageSide || h > MaxWebImageSide) {
    engine::Debug::LogError("web image " + filePath_ + " is no PNG or JPEG image of at most " +
                            std::to_string(MaxWebImageSide) + " pixels a side");
    return;
  }
  auto texture = engine::Texture2D::Decode(spriteName_, bytes.data(), bytes.size());
  if (!texture) return;
  sp_ = engine::Sprite::Create(
      texture, engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
      engine::Vector2(0, 0));
  // The sprite carries its pool key as its name. ReleaseSprite gets only a sprite and finds the
  // pool entry through that name, so changing it would break the give-back.
  if (sp_) sp_->name(spriteName_);
}

// Refuses while the image is still in use. On true the sprite is dropped, and the caller must then
// erase the entry from the pool, as CheckUnUse does.
bool UIExtend::WebSprite::Destroy() {
  if (refCount_ > 0) return false;
  sp_.reset();
  return true;
}

// ---- life cycle -------------------------------------------------------------------------------

UIExtend::UIExtend() = default;
UIExtend::~UIExtend() { KivTimer::TimerMgr::Remove(_checkTimer); }

void UIExtend::initilize() {
  if (!_instance) {
    _instance = std::shared_ptr<UIExtend>(new UIExtend());
    // Runs after _instance is set, because init passes that shared pointer on to UISupport.
    _instance->init();
    return;
  }
  // A Release stopped the minute check: a new start-up starts it again.
  if (_instance->_checkTimer == -1) _instance->StartTimer();
}

void UIExtend::init() {
  AppConfig* cfg = AppConfig::Instance();
  KivNet::HttpLoader::Initialize(AppPath::RootPath, cfg && cfg->update_url ? *cfg->update_url : std::string());
  KivUI::UISupport::initilize(_instance, _instance, AppSetting::AltasConfFile(), _instance);
  StartTimer();
}

// The callback captures this, so it also carries a life token and does nothing once the instance
// is gone. The returned id is kept in _checkTimer, where -1 means that no check is running.
void UIExtend::StartTimer() {
  engine::LifeToken alive = life_.token();
  _checkTimer = KivTimer::TimerMgr::SetEveryMinute(
      [this, alive](int32_t, int32_t) {
        if (alive.alive()) CheckUnUse();
      },
      _checkTime);
}

// Stops the sweep but keeps the instance and its pools. Setting the id to -1 makes a second call
// harmless and tells initilize to start the timer again.
void UIExtend::Release() {
  if (!_instance || _instance->_checkTimer == -1) return;
  KivTimer::TimerMgr::Remove(_instance->_checkTimer);
  _instance->_checkTimer = -1;
}

void UIExtend::Reset() {
  // UISupport was given this instance in init, so it is reset before the reference here is
  // dropped.
  if (_instance) KivUI::UISupport::Reset();
  _instance.reset();
}

// ---- links and localisation ---------------------------------------------------------------------

void UIExtend::onLink(const std::string&) {}

std::string UIExtend::Get(const std::string& key) { return key; }

void UIExtend::TextLocalize(const std::string& key, engine::Transform* transform) {
  KivLuaCallMgr::call(LuaCallCmd::onLocalization, key, transform);
}

// ---- files, models ------------------------------------------------------------------------------

std::string UIExtend::LoadFile(const std::string& file) {
  std::string name = file;
  // On mobile platforms the name is lower-cased, so "UI/Main.lua" is looked up as "ui/main.lua"
  // and files must be stored that way there. A file that cannot be loaded gives an empty string.
  if (engine::Application::isMobilePlatform()) name = engine::LowerAscii(name);
  return KivFile::FileProxy::LoadFile(SettingFiles::JoinPath(AppPath::ScriptPath, name), name).value_or(std::string());
}

namespace {
// Wraps a model callback for the pool, or gives null when there is no handler. Lambdas cannot be
// compared, so the owner key and operation go along as the wrapper's identity: UnLoadModel builds
// a second wrapper that has to stand for the same request as LoadModel's.
KivBundle::PoolObjectCallback ToPool(const KivUI::ModelCallback& cb) {
  if (!cb.present()) return nullptr;
  return KivBundle::PoolObjectCallback(
      KivBundle::CallbackOwner::When([cb] { return !cb.gone(); }), cb.ownerKey(), cb.operation(),
      [cb](const std::string& path, bool ok, engine::GameObject* go) { cb(path, ok, go); });
}
}  // namespace

void UIExtend::LoadModel(const std::string& modelPath, KivUI::ModelCallback onComplete, int32_t utype) {
  KivBundle::PoolMgr::Create(modelPath, ToPool(onComplete), false, KivBundle::PoolType::UseTime,
                             static_cast<KivBundle::PoolUseType>(utype), 2, 0);
}

void UIExtend::UnLoadModel(const std::string& modelPath, const KivUI::ModelCallback& onComplete) {
  KivBundle::PoolMgr::UnCreate(modelPath, ToPool(onComplete));
}

void UIExtend::ReleaseModel(engine::GameObject* go) { KivBundle::PoolMgr::Destroy(go); }

// ---- atlas sprites ------------------------------------------------------------------------------

void UIExtend::CountSprite(const std::string& spriteName, const std::string& altasSrouce) {
  // Creates the entry on first use. The atlas name must already be lower-case, because spriteCount
  // looks it up in that form.
  SpriteAltas& entry = _altasPool[{altasSrouce, spriteName}];
  if (entry.count == 0) {
    entry.spriteName = spriteName;
    entry.altasSrouce = altasSrouce;
  }
  entry.count += 1;
}

int32_t UIExtend::spriteCount(const std::string& altasSrouce, const std::string& spriteName) const {
  auto it = _altasPool.find({engine::LowerAscii(altasSrouce), spriteName});
  return it == _altasPool.end() ? 0 : it->second.count;
}

// Takes one of three paths: an atlas already loaded answers at once, one being loaded queues the
// request, and otherwise a load starts. Three requests made while an atlas loads thus cause one
// load and three answers. Names are lower-cased first so that different spellings share an entry.
void UIExtend::LoadSprite(const std::string& spriteName, const std::string& altasSrouce, SpriteLoad onComplete) {
  const std::string atlas = engine::LowerAscii(altasSrouce);
  if (std::shared_ptr<KivBundle::KivAsset> asset = KivBundle::AssetLoader::GetAsset(atlas)) {
    std::shared_ptr<engine::Sprite> sprite = asset->LoadSprite(spriteName);
    if (!onComplete.gone()) onComplete(spriteName, sprite);
    CountSprite(spriteName, atlas);
    return;
  }
  auto pending = _loadPool.find(atlas);
  if (pending != _loadPool.end()) {
    pending->second.loadLst.push_back(SpriteHandler{spriteName, std::move(onComplete)});
    return;
  }
  // The entry is made before the load starts, so OnAtlasLoaded or OnAtlasFailed finds it however
  // soon it is called.
  SpriteLoader& loader = _loadPool[atlas];
  loader.altasSrouce = atlas;
  loader.loadLst.push_back(SpriteHandler{spriteName, std::move(onComplete)});
  const engine::LifeToken alive = life_.token();
  KivBundle::AssetLoader::WWW(
      atlas,
      KivBundle::AssetComplete(
          KivBundle::CallbackOwner::Token(alive),
          [this](const std::string& path, std::shared_ptr<KivBundle::KivAsset> asset) { OnAtlasLoaded(path, asset); }),
      KivBundle::AssetFail(KivBundle::CallbackOwner::Token(alive),
                           [this](const std::string& path) { OnAtlasFailed(path); }),
      nullptr, true, false, true);
}

void UIExtend::OnAtlasLoaded(const std::string& path, const std::shared_ptr<KivBundle::KivAsset>& asset) {
  auto it = _loadPool.find(path);
  if (it == _loadPool.end()) return;
  // The waiting list is moved out and its entry erased before any callback runs. A callback may
  // call LoadSprite again, which could otherwise change the list while it is being walked.
  SpriteLoader loader = std::move(it->second);
  _loadPool.erase(it);
  for (SpriteHandler& h : loader.loadLst) {
    // Counted before the callback, so a receiver that gives the sprite back at once finds its
    // entry.
    CountSprite(h.spriteName, loader.altasSrouce);
    std::shared_ptr<engine::Sprite> sprite = asset ? asset->LoadSprite(h.spriteName) : nullptr;
    if (!h.onLoad.gone()) h.onLoad(h.spriteName, sprite);
  }
}

void UIExtend::OnAtlasFailed(const std::string& path) {
  auto it = _loadPool.find(path);
  if (it == _loadPool.end()) return;
  SpriteLoader loader = std::move(it->second);
  _loadPool.erase(it);
  // No use is counted for a failed load, so receivers given null have nothing to release.
  for (SpriteHandler& h : loader.loadLst) {
    if (!h.onLoad.gone()) h.onLoad(h.spriteName, nullptr);
  }
}

void UIExtend::ReleaseSprite(const engine::Sprite* sprite) {
  if (sprite != nullptr && !sprite->destroyed()) ReleaseSprite(sprite->name());
}

void UIExtend::ReleaseSprite(const std::string& spName) {
  // A name counted in several atlases gives back one use of the first of them.
  for (auto it = _altasPool.begin(); it != _altasPool.end(); ++it) {
    if (it->first.second != spName) continue;
    // Done before the erase below, since the atlas name is read from the entry.
    KivBundle::AssetLoader::ReleaseAsset(it->second.altasSrouce, false);
    it->second.count -= 1;
    if (it->second.count <= 0) _altasPool.erase(it);
    // Leaving the loop here gives back a single use, and is also required after an erase, which
    // invalidates the iterator.
    break;
  }
  // Web sprites are named by their hash key, so the same name lookup serves them. The image stays
  // pooled until CheckUnUse finds it unused.
  auto web = _webSpritesPool.find(spName);
  if (web != _webSpritesPool.end()) web->second->Release();
}

void UIExtend::RemoveCacheSprite(const std::string& spriteName, const std::string& altasSrouce) {
  if (auto asset = KivBundle::AssetLoader::GetAsset(engine::LowerAscii(altasSrouce)))
    asset->RemoveCacheSprite(spriteName);
}

// ---- web images ---------------------------------------------------------------------------------

std::pair<std::string, std::string> UIExtend::WebImageNames(const std::string& url) {
  if (!KivUtils::FileUtils::GetImageName(url))
    throw std::invalid_argument("LoadSpriteByWWW: no image name in the URL '" + url + "'");
  const std::string key = Sha1Hex(url);
  AppConfig* cfg = AppConfig::Instance();
  const std::string icon = cfg ? cfg->absIconPath : std::string("icon/");
  return {key, engine::LowerAscii(SettingFiles::JoinPath(icon, key + ImageExtension(url)))};
}

UIExtend::WebSprite* UIExtend::webSprite(const std::string& key) {
  auto it = _webSpritesPool.find(key);
  return it == _webSpritesPool.end() ? nullptr : it->second.get();
}

const UIExtend::WebSpriteLoader* UIExtend::webLoader(const std::string& relPath) const {
  auto it = _webLoaderPool.find(relPath);
  return it == _webLoaderPool.end() ? nullptr : &it->second;
}

// Looks in the memory pool, then on disk, and only then downloads. The callback runs before this
// returns in the first two cases. A URL without an image name throws from WebImageNames and the
// callback is not called.
void UIExtend::LoadSpriteByWWW(const std::string& url, WebSpriteLoad onComplete) {
  const auto [key, rel] = WebImageNames(url);
  auto cached = _webSpritesPool.find(key);
  if (cached == _webSpritesPool.end()) {
    auto sprite = std::make_unique<WebSprite>(SettingFiles::JoinPath(AppPath::RootPath, rel), key);
    if (sprite->IsInit()) {
      cached = _webSpritesPool.emplace(key, std::move(sprite)).first;
    } else {
      auto loader = _webLoaderPool.find(rel);
      if (loader != _webLoaderPool.end()) {
        switch (loader->second.state) {
          case WebSpriteStatus::Load: loader->second.onLoad.push_back(std::move(onComplete)); return;
          case WebSpriteStatus::OK:  // downloaded, but the file does not read now
          case WebSpriteStatus::Fail:
            // A finished download is not started again here: if the file still does not read, the
            // caller gets null straight away.
            if (!onComplete.gone()) onComplete(url, nullptr);
            return;
        }
      }
      WebSpriteLoader& l = _webLoaderPool[rel];
      l.state = WebSpriteStatus::Load;
      l.url = url;
      l.customID = rel;
      l.onLoad.push_back(std::move(onComplete));
      engine::LifeToken alive = life_.token();
      // The relative path is passed both as the place to save and as the custom id, and OnDownload
      // uses that id to find the entry made above.
      KivNet::HttpLoader::DownloadSmall(
          url, rel, rel,
          [this, alive](KivDownload::IAsyncTask& task, KivDownload::HttpLoadCode code) {
            if (alive.alive()) OnDownload(task.CustomID(), code == KivDownload::HttpLoadCode::eOK);
          },
          nullptr, nullptr, std::string(), 0, std::string());
      return;
    }
  }
  if (!onComplete.gone()) onComplete(url, cached->second->getSprite());
}

void UIExtend::OnDownload(const std::string& customID, bool ok) {
  auto it = _webLoaderPool.find(customID);
  if (it == _webLoaderPool.end()) return;
  WebSpriteLoader& loader = it->second;
  // Taken out of the entry first, so a callback that requests the same URL again does not alter
  // the list being walked.
  std::vector<WebSpriteLoad> callbacks = std::move(loader.onLoad);
  loader.onLoad.clear();
  const std::string url = loader.url;
  std::shared_ptr<engine::Sprite> sprite;
  if (ok) {
    loader.state = WebSpriteStatus::OK;
    const std::string key = WebImageNames(url).first;
    const std::string path = SettingFiles::JoinPath(AppPath::RootPath, customID);
    auto web = std::make_unique<WebSprite>(path, key);
    // A completed download may still hold no usable image, so the file is decoded before it is
    // pooled; if that fails, the callbacks receive null.
    if (!web->IsInit()) {
      engine::Debug::LogError("=======LoadSpriteByWWW========not save:" + path);
    } else {
      WebSprite* kept = _webSpritesPool.insert_or_assign(key, std::move(web)).first->second.get();
      sprite = kept->getSprite();
    }
  } else {
    loader.state = WebSpriteStatus::Fail;
  }
  // Callbacks run last, when state and pool are settled, so one that asks for the same URL again
  // is served from the pool.
  for (WebSpriteLoad& cb : callbacks) {
    if (!cb.gone()) cb(url, sprite);
  }
}

void UIExtend::CheckUnUse() {
  // The model-view cameras first: their sweep does not depend on any web image being held.
  KivUI::UIRenderTextureCameraPool::checkUnUse();
  if (_webSpritesPool.empty()) return;
  // Keys are collected first and erased afterwards, because erasing inside this loop would
  // invalidate its iterator.
  for (auto& [key, sprite] : _webSpritesPool) {
    if (sprite->Destroy()) _mRemoveLst.push_back(key);
  }
  for (const std::string& key : _mRemoveLst) _webSpritesPool.erase(key);
  // Asking the engine to unload unused assets is worthwhile only when something was removed. The
  // list is a member, so it is cleared for the next sweep.
  if (!_mRemoveLst.empty()) {
    engine::ResourcesAssets::UnloadUnusedAssets();
    _mRemoveLst.clear();
  }
}

// ---- UI operations ------------------------------------------------------------------------------

float UIExtend::GetTransAlpha(engine::Transform* transform) { return AppUIExtend::GetTransAlpha(transform); }
void UIExtend::setTransAlpha(engine::Transform* transform, float alpha) {
  AppUIExtend::setTransAlpha(transform, alpha);
}
engine::GameObject* UIExtend::AddChild(engine::GameObject* parent, engine::GameObject* prefab) {
  return AppUIExtend::AddChild(parent, prefab);
}
engine::GameObject* UIExtend::SetChild(engine::GameObject* parent, engine::GameObject* child) {
  return AppUIExtend::SetChild(parent, child);
}
void UIExtend::SetMainCameraEnable(bool b) { AppUIExtend::SetMainCameraEnable(b); }
void UIExtend::SetGridHeight(engine::ui::GridLayoutGroup* grid, int32_t addH) {
  AppUIExtend::SetGridHeight(grid, addH);
}
engine::Vector3 UIExtend::getFixPosition(const engine::Vector3& pos, const engine::Vector3& fix) {
  return AppUIExtend::getFixPosition(pos, fix);
}
engine::Vector3 UIExtend::V3Multiplication(const engine::Vector3& a, const engine::Vector3& b) {
  return AppUIExtend::V3Multiplication(a, b);
}
engine::Vector3 UIExtend::getFixPosotionAuto(const engine::Vector3& pos) {
  return AppUIExtend::getFixPosotionAuto(pos);
}
void UIExtend::CleanChildGo(engine::GameObject* parent) { AppUIExtend::CleanChildGo(parent); }

void UIExtend::LoadUI(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                      KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval,
                      int32_t initCount) {
  KivBundle::PoolMgr::Create(resurl, std::move(onLoadObject), isBuildIn, ptype, putype, userInterval, initCount);
}
void UIExtend::ReleaseUI(engine::GameObject* obj) { KivBundle::PoolMgr::Destroy(obj); }

engine::Component* UIExtend::getUICamera() {
  // Cameras are engine components known by their type name.
  engine::GameObject* ui = engine::GameObject::FindWithTag(GameTagLayers::MainUITag);
  return ui != nullptr ? ui->GetComponent("Camera") : nullptr;
}

engine::Component* UIExtend::getUiCamera() {
  // Searches by tag only while no camera is held, so a call made before the UI exists does not fix
  // the answer at null.
  if (uiCamera.get() == nullptr) uiCamera = getUICamera();
  return uiCamera.get();
}

std::optional<engine::Vector3> UIExtend::getScenePrefix() {
  engine::Component* cam = getUiCamera();
  auto* rt = cam != nullptr ? dynamic_cast<engine::RectTransform*>(cam->transform()) : nullptr;
  const int32_t w = engine::Screen::width(), h = engine::Screen::height();
  // Covers a missing camera, a transform that is no RectTransform, and a screen without size,
  // which would divide by zero below.
  if (rt == nullptr || w <= 0 || h <= 0) return std::nullopt;
  const engine::Vector2 size = rt->sizeDelta();
  // Canvas units per screen pixel: a size of 1280 by 720 on a 1920 by 1080 screen gives about
  // 0.667 for x and y. z stays 1, so multiplying by the result leaves depth unchanged.
  return engine::Vector3(size.x / static_cast<float>(w), size.y / static_cast<float>(h), 1.0f);
}
