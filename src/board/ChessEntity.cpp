/*
 * Adds a collider, a sound widget, a face picture, corner and ting marks and a light direction to
 * the base piece. Set-up runs once, in `initilized`, before the base class calls the created
 * callback. A picture request stores its name and asks the atlas loader, and the answer is applied
 * only while that name is still current. Writes reach the live materials through the snapshot's
 * renderers, so without a model they touch no material.
 */
#include "board/ChessEntity.h"

#include <cstdlib>

#include "board/ChessMgr.h"
#include "core/LayerHelper.h"
#include "platform/engine/Material.h"
#include "platform/engine/Quaternion.h"
#include "platform/engine/Renderer.h"
#include "ui/UIAltasMgr.h"

namespace {
// These serve by address, not by value: each callback passes its own as part of its identity, so
// the three kinds of request from one piece stay distinct.
constexpr char kCornerOp = 0;
constexpr char kTingOp = 0;
constexpr char kFaceOp = 0;

std::shared_ptr<engine::Texture> TextureOf(const std::shared_ptr<engine::Sprite>& sprite) {
  return sprite ? std::static_pointer_cast<engine::Texture>(sprite->sharedTexture()) : nullptr;
}
}  // namespace

// ---- model arrival and disposal ----

void ChessEntity::onModelSpawned(engine::GameObject* o) {
  if (o == nullptr) return;
  // The base placement ends with the created callback; what this kind adds is in place before
  // it (see initilized), so marks asked for from that callback hold.
  ChessBase::onModelSpawned(o);
}

void ChessEntity::initilized() {
  if (!_bInitilized && _Perfab) {
    setColliderBox();
    setAudioWidget();
    engine::Transform* corner = nullptr;
    engine::Transform* root = _Perfab->transform();
    // Only direct children of the model are searched and the first match wins; without one,
    // showing or hiding the mark does nothing.
    for (int32_t i = 0; i < root->childCount(); ++i) {
      if (root->GetChild(i)->gameObject()->name() == kCornerName) {
        corner = root->GetChild(i);
        break;
      }
    }
    _cornerTs = corner;
    ApplyCorner(nullptr);
    ApplyTing(nullptr);
  }
  ChessBase::initilized();
}

void ChessEntity::Dispose() {
  // Read before the base call, which sets the flag; otherwise a first disposal would look like a
  // repeat and skip the clean-up.
  const bool first = !IsDispose();
  engine::Transform* corner = _cornerTs.get();
  ChessBase::Dispose();
  if (!first) return;
  // Loads use a non-empty name, so once this is empty a corner picture that arrives late fails the
  // comparison in `CornerCallback`.
  _corner.clear();
  // The pooled model goes back with its corner mark shown, as it was loaded.
  if (corner != nullptr) corner->gameObject()->SetActive(true);
  _cornerTs.reset();
}

// ---- sounds ----

void ChessEntity::setAudioWidget() {
  engine::GameObject* go = gameObject();
  if (go == nullptr) return;
  AudioWidget* w = go->GetComponent<AudioWidget>();
  if (w == nullptr) w = go->AddComponent<AudioWidget>();
  _audioWidget = w;
}

void ChessEntity::PlayAudio(const std::string& audioName, float volume) {
  if (AudioWidget* w = _audioWidget.get()) w->playAudio(audioName, volume);
}

void ChessEntity::StopAudio() {
  if (AudioWidget* w = _audioWidget.get()) w->Stop();
}

// ---- collider and effect sizes ----

engine::Vector3 ChessEntity::getColliderBox() {
  auto data = Data();
  if (!data || !data->Model()) return kDefaultBox;
  const auto& m = *data->Model();
  return engine::Vector3(m.width, m.height, m.volume);
}

void ChessEntity::setColliderBox() {
  engine::GameObject* model = _Perfab.get();
  if (model == nullptr) return;
  // A pooled model may still have the box of an earlier use, so it is reused and its size written
  // again.
  engine::BoxCollider* box = model->GetComponent<engine::BoxCollider>();
  if (box == nullptr) box = model->AddComponent<engine::BoxCollider>();
  boxc = box;
  box->size(getColliderBox());
}

float ChessEntity::BeamLift() {
  engine::BoxCollider* box = boxc.get();
  return box != nullptr ? box->size().y * 0.5f : 0.0f;
}

float ChessEntity::EffectScale() {
  auto data = Data();
  if (!data || !data->Model()) return 1.0f;
  return data->Model()->effectScale;
}

float ChessEntity::SelectedScale() {
  auto data = Data();
  if (!data || !data->Model()) return 1.0f;
  const float s = data->Model()->selectScale;
  // Zero means no scale of its own: `selectScale` 0 with `effectScale` 1.5 gives 1.5, while 0.8
  // with 1.5 gives 0.8.
  return s != 0.0f ? s : EffectScale();
}

float ChessEntity::BillBoardHight() {
  auto data = Data();
  if (!data || !data->Model()) return 1.0f;
  return data->Model()->height;
}

// ---- marks ----

template <class F>
void ChessEntity::ForRenderers(const char* name, F&& f) {
  // The snapshot only supplies the renderers. The write goes to the live material, so the copies
  // kept for the restore stay as they were.
  for (const auto& entry : _materials) {
    engine::Renderer* r = entry.renderer.get();
    if (r == nullptr || r->gameObject()->name() != name || r->sharedMaterials().empty()) continue;
    if (auto m = r->material()) f(*m);
  }
}

bool ChessEntity::FaceOffset(const std::string& imageUrl, engine::Vector2& offset) {
  if (imageUrl.size() < 7) return false;
  const char a = imageUrl[5], b = imageUrl[6];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  const int n = (a - '0') * 10 + (b - '0');
  if (n == 0) return false;
  // The units digit less one is the column. The tens give the row, except that 30 to 39 use row 0
  // and higher tens move up by one. So 25 gives column 4, row 2 and offset (0.4452, -0.248); 35
  // gives column 4, row 0 and (0.4452, 0.002); 41 gives column 0, row 3 and (0, -0.373).
  const int c = n % 10 - 1;
  const int r = n < 30 ? n / 10 : (n < 40 ? 0 : n / 10 - 1);
  offset = engine::Vector2(static_cast<float>(c) * 0.1113f, -static_cast<float>(r) * 0.125f + 0.002f);
  return true;
}

void ChessEntity::changeMahUv(const std::string& imageUrl) {
  engine::Vector2 offset;
  if (!FaceOffset(imageUrl, offset)) return;
  ForRenderers(kFaceRenderer, [&](engine::Material& m) {
    m.SetTextureOffset("_MainTex", offset);
    m.SetTextureOffset("_NormalMap", offset);
  });
}

void ChessEntity::ChangeCardImage(const std::string& imageUrl) {
  if (imageUrl.empty()) return;
  if (useuv) {
    changeMahUv(imageUrl);
    return;
  }
  // Stored before `FaceCallback` is built, because the callback copies it for its later
  // comparison.
  _face = imageUrl;
  KivUI::UIAltasMgr::LoadSprite(imageUrl, FaceCallback());
}

void ChessEntity::onLoadSprite(const std::string&, std::shared_ptr<engine::Sprite> sprite) {
  auto tex = TextureOf(sprite);
  ForRenderers(kFaceRenderer, [&](engine::Material& m) { m.SetTexture("_MainTex", tex); });
}

KivUI::SpriteCallback ChessEntity::CornerCallback() {
  // The handle gives null once the piece is gone, and `asked` copies the name current when the
  // callback is built. If A is requested and then B, the answer for A finds `_corner` holding B
  // and is ignored, in whatever order the answers arrive.
  engine::Handle<ChessEntity> self(this);
  return KivUI::SpriteCallback::Of(this, &kCornerOp,
                                   [self, asked = _corner](const std::string& id, std::shared_ptr<engine::Sprite> s) {
                                     ChessEntity* e = self.get();
                                     // Only the answer to the latest request counts.
                                     if (e != nullptr && e->_corner == asked) e->onLoadCornerSprite(id, std::move(s));
                                   });
}

KivUI::SpriteCallback ChessEntity::TingCallback() {
  engine::Handle<ChessEntity> self(this);
  return KivUI::SpriteCallback::Of(this, &kTingOp,
                                   [self, asked = _ting](const std::string& id, std::shared_ptr<engine::Sprite> s) {
                                     ChessEntity* e = self.get();
                                     if (e != nullptr && e->_ting == asked) e->onLoadTingSprite(id, std::move(s));
                                   });
}

KivUI::SpriteCallback ChessEntity::FaceCallback() {
  engine::Handle<ChessEntity> self(this);
  return KivUI::SpriteCallback::Of(this, &kFaceOp,
                                   [self, asked = _face](const std::string& id, std::shared_ptr<engine::Sprite> s) {
                                     ChessEntity* e = self.get();
                                     if (e != nullptr && e->_face == asked) e->onLoadSprite(id, std::move(s));
                                   });
}

void ChessEntity::ChangeCardCorner(const std::string& imageUrl) {
  if (imageUrl.empty()) {
    if (!_corner.empty()) {
      // The old name must still be in `_corner` here, since both the call and its callback read
      // it.
      KivUI::UIAltasMgr::UnLoadSprite(_corner, CornerCallback());
      _corner = kNoCorner;
    }
    ApplyCorner(nullptr);
    return;
  }
  _corner = imageUrl;
  if (engine::Transform* t = _cornerTs.get()) t->gameObject()->SetActive(imageUrl.find("snone") == std::string::npos);
  KivUI::UIAltasMgr::LoadSprite(imageUrl, CornerCallback());
}

void ChessEntity::onLoadCornerSprite(const std::string&, std::shared_ptr<engine::Sprite> sprite) {
  ApplyCorner(sprite);
}

void ChessEntity::ApplyCorner(const std::shared_ptr<engine::Sprite>& sprite) {
  auto tex = TextureOf(sprite);
  for (const auto& entry : _materials) {
    engine::Renderer* r = entry.renderer.get();
    if (r == nullptr || r->gameObject()->name() != kCornerName) continue;
    // Visibility is set before the material test, so it follows the name even for a renderer
    // without materials, which `ForRenderers` would skip.
    if (engine::Transform* t = _cornerTs.get()) t->gameObject()->SetActive(_corner.find("snone") == std::string::npos);
    if (r->sharedMaterials().empty()) continue;
    if (auto m = r->material()) m->SetTexture("_MainTex", tex);
  }
}

void ChessEntity::ChangeTingCorner(const std::string& imageUrl) {
  // An empty name is stored too, so an answer still on its way no longer matches and cannot bring
  // the mark back.
  _ting = imageUrl;
  if (imageUrl.empty()) {
    ApplyTing(nullptr);
    return;
  }
  KivUI::UIAltasMgr::LoadSprite(imageUrl, TingCallback());
}

void ChessEntity::onLoadTingSprite(const std::string&, std::shared_ptr<engine::Sprite> sprite) { ApplyTing(sprite); }

void ChessEntity::ApplyTing(const std::shared_ptr<engine::Sprite>& sprite) {
  auto tex = TextureOf(sprite);
  // The mark has its own texture slot on the face material, so the picture in "_MainTex" is kept.
  ForRenderers(kFaceRenderer, [&](engine::Material& m) { m.SetTexture("_TingTex", tex); });
}

// ---- light ----

void ChessEntity::setLightDir(const engine::Vector3& dir) {
  for (const auto& entry : _materials) {
    engine::Renderer* r = entry.renderer.get();
    if (r == nullptr || r->sharedMaterials().empty()) continue;
    if (auto m = r->material()) m->SetVector("lightDir", engine::Vector4(dir.x, dir.y, dir.z, 0.0f));
  }
}

void ChessEntity::initLightDir() {
  engine::GameObject* cam = engine::GameObject::FindWithTag("MainCamera");
  if (cam == nullptr) return;
  engine::Transform* t = cam->transform();
  // The camera's forward is tilted 10 degrees about its right axis, then reversed. Looking along
  // +Z with right on +X, the tilt gives about (0, -0.17, 0.98) and the light vector is (0, 0.17,
  // -0.98). It reflects the camera's pose at this moment, so a later turn needs another call.
  const engine::Vector3 v = engine::Quaternion::AngleAxis(10.0f, t->right()) * t->forward();
  setLightDir(-v.normalized());
}

// ---- kinds ----

std::shared_ptr<ChessData> MahEntity::Data() { return ChessMgr::Chesss.GetData(ID()); }
std::shared_ptr<ChessData> MahDice::Data() { return ChessMgr::Chesss.GetData(ID()); }
std::shared_ptr<ChessData> AudioEntity::Data() { return ChessMgr::Chesss.GetData(ID()); }

void MahDice::PlayAnimation(int32_t action) {
  // Without an animator nothing moves.
  if (animator() != nullptr) ChessBase::PlayAnimation(action);
}

namespace {
// Gives each kind a plain function of the same signature, so its address can be registered under a
// piece type.
template <class T>
ChessBase* AddKind(engine::GameObject* go) {
  return go->AddComponent<T>();
}
}  // namespace

void ChessEntity::RegisterKinds() {
  ChessMgr::RegisterKind(ChessData::kTypeDice, &AddKind<MahDice>);
  ChessMgr::RegisterKind(ChessData::kTypeAudio, &AddKind<AudioEntity>);
  ChessMgr::RegisterKind(0, &AddKind<MahEntity>);  // every other type: the tile kind
}

void ChessEntity::ChangeLayer(int32_t layer) {
  if (gameObject() != nullptr) LayerHelper::SetLayerRecursively(gameObject(), layer);
}
