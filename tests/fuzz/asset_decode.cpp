// Decodes the input as asset data and then uses what came out, the way a game uses a
// downloaded bundle: the first byte chooses the form (a bundle opened from memory, or one
// entry's bytes decoded as a prefab, a scene, a material, an image or an audio clip), the rest
// is the data. Bundles have every asset, sprite and the main asset loaded; prefabs are
// instantiated and scenes built into the active scene, then destroyed again.
// Entries decoded directly reach the decoders that a bundle's CRC check would mostly hide.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Debug.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Player.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Texture.h"

using namespace engine;

namespace {

void Setup() {
  Player::Boot(ClockMode::Virtual);
  Debug::SetConsoleEcho(false);
  // Bounds well below the fuzzer's memory limit, so a crafted size is refused rather than
  // reported as running out of memory.
  DecodeLimits limits;
  limits.maxBundleEntryBytes = 32ull * 1024 * 1024;
  limits.maxBundleBytes = 64ull * 1024 * 1024;
  limits.maxImagePixels = 2048ull * 2048;
  DecodeLimits::Set(limits);
}

void Use(const std::shared_ptr<Object>& asset) {
  if (!asset) return;
  if (auto prefab = std::dynamic_pointer_cast<Prefab>(asset)) {
    if (GameObject* go = prefab->Instantiate()) {
      (void)Prefab::FromGameObject(go)->ToJson();
      Object::DestroyImmediate(go);
    }
  } else if (auto scene = std::dynamic_pointer_cast<SceneAsset>(asset)) {
    scene->BuildRoots();
    SceneManager::UnloadActiveSceneObjects();
  } else if (auto material = std::dynamic_pointer_cast<Material>(asset)) {
    (void)material->GetFloat("_Alpha");
    (void)material->mainTexture();
  } else if (auto tex = std::dynamic_pointer_cast<Texture2D>(asset)) {
    (void)Sprite::FromTexture(tex);
    (void)tex->GetPixel32(tex->width() / 2, tex->height() / 2);
  } else if (auto clip = std::dynamic_pointer_cast<AudioClip>(asset)) {
    (void)clip->length();
  }
}

void FuzzBundle(std::vector<uint8_t> bytes) {
  std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromMemory(std::move(bytes));
  if (!bundle) return;
  for (const std::string& name : bundle->GetAllAssetNames()) {
    Use(bundle->LoadAsset(name));
    (void)bundle->LoadSprite(name);
  }
  Use(bundle->mainAsset());
  for (const std::string& path : bundle->GetAllScenePaths()) Use(bundle->LoadAsset<SceneAsset>(path));
  for (auto& asset : bundle->LoadAllAssets()) Use(asset);
  bundle->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".prefab", ".scene", ".mat", ".png", ".jpg", ".wav", ".bytes"};
  const uint8_t form = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (form % 8 == 0) {
    FuzzBundle(std::move(bytes));
  } else {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    auto noTexture = [](const std::string&) -> std::shared_ptr<Texture> { return nullptr; };
    std::string error;
    Use(detail::DecodeAsset("fuzz", kExtensions[form % 8 - 1], shared, noTexture, &error));
  }
  // End the frame so that destroyed objects are freed.
  Player::Step();
  return 0;
}
