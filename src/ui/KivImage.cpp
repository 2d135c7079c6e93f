/*
 * Loads pictures for one engine image through UIAltasMgr and carries the widget's state across the
 * wait. A request records its id or URL, remembers whether the image was enabled and hands the
 * manager a callback. The answer returns through onLoadSprite or onLoadWWWSprite into LoadEnded,
 * which shows the sprite and applies whatever was put off. Colour runs separately: setColor sets a
 * target and Update moves the material towards it.
 */
#include "ui/KivImage.h"

#include <charconv>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "ui/UIAltasMgr.h"

namespace KivUI {

namespace {
// Only the addresses of these two matter: distinct objects have distinct addresses, so a widget's
// id callback and web callback carry different tags although both values are 0.
const char kIdTag = 0;
const char kWebTag = 0;

// One part of a colour text: a decimal integer 0..255, white space around it allowed.
uint8_t ColourByte(std::string_view part, const std::string& whole) {
  while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
  while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
  int value = -1;
  // from_chars neither skips white space nor objects to trailing text, hence the trimming above
  // and the end check below: " 255 " gives 255, while "12x" stops early and "256" is out of range,
  // so both throw.
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 0 || value > 255) {
    throw std::invalid_argument("setColor: \"" + whole + "\" is not four numbers from 0 to 255");
  }
  return static_cast<uint8_t>(value);
}

engine::Color32 ParseColour(const std::string& text) {
  std::vector<std::string_view> parts;
  std::string_view rest(text);
  for (;;) {
    size_t comma = rest.find(',');
    // An empty part is kept, so "1,2,3," yields four parts and the last one is refused by
    // ColourByte.
    parts.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (parts.size() < 4) throw std::invalid_argument("setColor: \"" + text + "\" is not four numbers from 0 to 255");
  return {ColourByte(parts[0], text), ColourByte(parts[1], text), ColourByte(parts[2], text),
          ColourByte(parts[3], text)};
}
}  // namespace

KivImage* KivImage::Create(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  KivImage* w = obj->GetComponent<KivImage>();
  if (w == nullptr) w = obj->AddComponent<KivImage>();
  w->init();
  return w;
}

void KivImage::init() {
  _mImage = GetComponent<engine::ui::Image>();
  _mRectTransform = rectTransform();
  // Must be set before the waiting requests are replayed below; otherwise RequestId and
  // setImageByWeb would merely store them again.
  _init = true;
  _lastTimestrap = engine::Time::realtimeSinceStartup();
  _tintColor = engine::Color32(255, 255, 255, 255);
  if (!_tmpID.empty()) {
    std::string id = std::move(_tmpID);
    _tmpID.clear();
    setImageByName(id);
  }
  if (!_tmpUrl.empty()) {
    std::string url = std::move(_tmpUrl);
    _tmpUrl.clear();
    setImageByWeb(url);
  }
  if (engine::ui::Image* img = _mImage.get()) {
    img->fillAmount(_fillAmount);
    if (img->sprite() != nullptr) _defalutSpName = img->sprite()->name();
  }
}

engine::ui::Image* KivImage::TargetImage() const {
  if (_init) return _mImage.get();
  return GetComponent<engine::ui::Image>();
}

// The lambda is new on every call and cannot be compared with an earlier one; the widget and tag
// are what stay the same between a request and its withdrawal.
SpriteCallback KivImage::IdCallback() {
  return SpriteCallback::Of(this, &kIdTag, [this](const std::string& id, std::shared_ptr<engine::Sprite> sp) {
    onLoadSprite(id, std::move(sp));
  });
}

SpriteCallback KivImage::WebCallback() {
  return SpriteCallback::Of(this, &kWebTag, [this](const std::string& url, std::shared_ptr<engine::Sprite> sp) {
    onLoadWWWSprite(url, std::move(sp));
  });
}

// Records the state only for the first of several overlapping requests. If an enabled image is
// hidden by request A, request B would read false, and the image would stay hidden after the
// answer; LoadEnded clears the flag for the next load.
void KivImage::RememberEnabled() {
  if (_hasOldEnabled) return;
  engine::ui::Image* img = _mImage.get();
  _oldEnabled = img != nullptr && img->enabled();
  _hasOldEnabled = true;
}

void KivImage::setImageByName(const std::string& name) {
  if (name == _spId || (_spId.empty() && name == _defalutSpName)) return;
  RequestId(name, true);
}

void KivImage::setImageByNameForce(const std::string& name) {
  if (_spId.empty() && name == _defalutSpName) return;
  RequestId(name, false);
}

void KivImage::RequestId(const std::string& name, bool clearUrl) {
  if (!_init) {
    _tmpID = name;
    return;
  }
  _isLoadOver = false;
  _lastSpId = _spId;
  _spId = name;
  RememberEnabled();
  if (engine::ui::Image* img = _mImage.get()) img->enabled(false);
  // With _url empty, a web answer still on its way no longer matches in onLoadWWWSprite and cannot
  // replace the picture requested here.
  if (clearUrl) _url.clear();
  // Stays last: the answer may arrive inside this call, and LoadEnded relies on the state set
  // above.
  UIAltasMgr::LoadSprite(name, IdCallback());
}

void KivImage::setImageByWeb(const std::string& url) {
  if (url.empty()) {
    ShowSprite(UIAltasMgr::GetDefault());
    _url.clear();
    return;
  }
  if (!_init) {
    _tmpUrl = url;
    return;
  }
  RequestWeb(url, false);
}

void KivImage::setImageByWebForce(const std::string& url) {
  if (url.empty()) {
    ShowSprite(UIAltasMgr::GetDefault());
    _url.clear();
    return;
  }
  _url = url;
  if (!_init) {
    _tmpUrl = url;
    return;
  }
  RequestWeb(url, true);
}

void KivImage::RequestWeb(const std::string& url, bool hide) {
  _url = url;
  _isLoadOver = false;
  RememberEnabled();
  if (hide) {
    if (engine::ui::Image* img = _mImage.get()) img->enabled(false);
  }
  _lastSpId = _spId;
  _spId.clear();
  UIAltasMgr::LoadSpriteWWW(url, WebCallback());
}

void KivImage::unLoadImage(const std::string& id) {
  const std::string& which = id.empty() ? _spId : id;
  if (!which.empty()) UIAltasMgr::UnLoadSprite(which, IdCallback());
  _isLoadOver = true;
}

void KivImage::unLoadSprite() {
  if (!_spId.empty()) UIAltasMgr::UnLoadSprite(_spId, IdCallback());
  if (!_url.empty()) UIAltasMgr::UnLoadSpriteWWW(_url, WebCallback());
  _isLoadOver = true;
}

void KivImage::clearSprite() {
  if (engine::ui::Image* img = _mImage.get()) img->sprite(nullptr);
}

void KivImage::onLoadSprite(const std::string& /*id*/, std::shared_ptr<engine::Sprite> sprite) {
  LoadEnded(std::move(sprite));
}

void KivImage::onLoadWWWSprite(const std::string& url, std::shared_ptr<engine::Sprite> sprite) {
  if (url != _url) return;  // a late answer for an older URL
  LoadEnded(std::move(sprite));
}

void KivImage::LoadEnded(std::shared_ptr<engine::Sprite> sprite) {
  // A null sprite means the old picture stays, but the enabled state and the waiting requests are
  // still settled below.
  if (sprite) ShowSprite(std::move(sprite));
  engine::ui::Image* img = _mImage.get();
  if (_hasOldEnabled) {
    if (img != nullptr) img->enabled(_oldEnabled);
    _hasOldEnabled = false;
  }
  _isLoadOver = true;
  if (_isSetNativeSize) {
    _isSetNativeSize = false;
    if (img != nullptr) img->SetNativeSize();
  }
  if (_isSetAlpha) {
    // Cleared before the call because SetAlpha raises it again when there is no image.
    _isSetAlpha = false;
    SetAlpha(_setAlhpaVal);
  }
}

void KivImage::ShowSprite(std::shared_ptr<engine::Sprite> sprite) {
  std::string name = sprite ? sprite->name() : std::string();
  if (!_spId.empty()) UIAltasMgr::RemoveCachedSprite(_spId);
  if (engine::ui::Image* img = TargetImage()) {
    if (img->sprite() != nullptr) {
      // Holding a shared pointer keeps the old sprite alive while it is released and until the
      // image has its replacement.
      std::shared_ptr<engine::Sprite> old = img->sharedSprite();
      UIAltasMgr::ReleaseSprite(old.get());
    }
    img->sprite(std::move(sprite));
  }
  _lastSpName = _spName;
  _spName = std::move(name);
}

void KivImage::SetNativeSize() {
  if (!_isLoadOver) {
    _isSetNativeSize = true;
    return;
  }
  if (engine::ui::Image* img = _mImage.get()) img->SetNativeSize();
}

void KivImage::SetAlpha(float alpha) {
  if (engine::ui::Image* img = _mImage.get()) {
    engine::Color c = img->color();
    c.a = alpha;
    img->color(c);
    return;
  }
  _setAlhpaVal = alpha;
  _isSetAlpha = true;
}

engine::Material* KivImage::OwnMaterial() {
  engine::ui::Image* img = _mImage.get();
  if (img == nullptr) return nullptr;
  // Copying first keeps colour changes off a material other images may share. The image must have
  // a material to copy; both callers check that.
  if (!img->ownMaterial()) img->material(std::make_shared<engine::Material>(*img->material()));
  return img->ownMaterial().get();
}

// Parsing comes first so that a bad text throws before any state changes. A fade only restarts the
// time window that Update checks; otherwise the colour is set at once, and the stored target keeps
// a running fade from pulling it elsewhere.
void KivImage::setColor(const std::string& color, bool isFade) {
  engine::Color32 c = ParseColour(color);
  engine::ui::Image* img = _mImage.get();
  if (img == nullptr || img->material() == nullptr) return;
  _tintColor = c;
  if (isFade) {
    _lastTimestrap = engine::Time::realtimeSinceStartup();
  } else {
    OwnMaterial()->SetColor("_Color", engine::Color(c));
  }
}

void KivImage::Update() {
  if (engine::Time::realtimeSinceStartup() - _lastTimestrap > kFadeSeconds) return;
  engine::ui::Image* img = _mImage.get();
  if (img == nullptr || img->material() == nullptr) return;
  const engine::Color current = img->material()->GetColor("_Color");
  // Each frame closes a deltaTime share of the remaining gap, so the fade slows as it nears the
  // target: at 0.02 s a channel going from 0 to 1 reaches 0.02, then 0.0396.
  const engine::Color next = engine::Color::Lerp(current, engine::Color(_tintColor), engine::Time::deltaTime());
  // The shared default material stays untouched until the colour really moves.
  if (next == current) return;
  OwnMaterial()->SetColor("_Color", next);
  img->SetMaterialDirty();
}

void KivImage::HideEffect(bool isHide) {
  engine::ui::Image* img = _mImage.get();
  if (img == nullptr) return;
  if (isHide) {
    _CacheMat = img->ownMaterial();
    img->material(nullptr);
  } else if (_CacheMat) {
    img->material(_CacheMat);
  }
}

void KivImage::setBreathing(bool ising) {
  engine::ui::Image* img = _mImage.get();
  if (img == nullptr) return;
  // A reference, so the material made below is stored in the member and reused each time the
  // effect is switched back.
  std::shared_ptr<engine::Material>& mat = ising ? _breathMat : _plainMat;
  if (!mat) mat = std::make_shared<engine::Material>(ising ? "UI/UI-Icon" : "UI/Default");
  img->material(mat);
}

void KivImage::Dispose() {
  // Read before unLoadSprite, which marks the load as over and would hide that an id was still
  // pending.
  const bool pending = !_isLoadOver;
  unLoadSprite();
  if (engine::ui::Image* img = _mImage.get(); img != nullptr && _CacheMat) img->material(_CacheMat);
  _CacheMat.reset();
  _url.clear();
  _mImage = nullptr;
  // A withdrawn id was never shown: the id on show is the one before it.
  if (pending) _spId = _lastSpId;
}

// Requests are withdrawn first, while _spId and _url still name them. Dispose leaves _spId and
// _spName in place, so the sprite can still be handed back here after an earlier Dispose.
void KivImage::OnDestroy() {
  unLoadSprite();
  if (!_spId.empty()) UIAltasMgr::RemoveCachedSprite(_spId);
  if (!_spName.empty()) UIAltasMgr::ReleaseSprite(_spName);
  if (engine::ui::Image* img = _mImage.get()) img->sprite(nullptr);
  _mImage = nullptr;
}

float KivImage::fillAmount() const {
  engine::ui::Image* img = _mImage.get();
  return img != nullptr ? img->fillAmount() : 0.0f;
}

void KivImage::fillAmount(float v) {
  _fillAmount = v;
  if (engine::ui::Image* img = _mImage.get()) img->fillAmount(v);
}

engine::Color KivImage::color() const {
  engine::ui::Image* img = _mImage.get();
  return img != nullptr ? img->color() : engine::Color(0, 0, 0, 0);
}

void KivImage::color(const engine::Color& c) {
  if (engine::ui::Image* img = _mImage.get()) img->color(c);
}

bool KivImage::imageEnabled() const {
  engine::ui::Image* img = _mImage.get();
  return img != nullptr && img->enabled();
}

void KivImage::imageEnabled(bool v) {
  if (engine::ui::Image* img = _mImage.get()) img->enabled(v);
}

int32_t KivImage::depth() const {
  engine::ui::Image* img = _mImage.get();
  return img != nullptr ? img->depth() : 0;
}

}  // namespace KivUI
