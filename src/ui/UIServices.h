#pragma once
// The three services the widgets reach through UISupport: localisation, link handling and
// resources. The application's UI service provider implements all three.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "ui/UICallback.h"

namespace engine {
class GameObject;
}

namespace KivUI {

class ILocalization {
 public:
  virtual ~ILocalization() = default;
  // The text for a key.
  virtual std::string Get(const std::string& key) = 0;
  // Localises the labels under a transform.
  virtual void TextLocalize(const std::string& key, engine::Transform* transform) = 0;
};

class ILink {
 public:
  virtual ~ILink() = default;
  // The argument text of a clicked rich-text link.
  virtual void onLink(const std::string& linkArgs) = 0;
};

class IUIResLoader {
 public:
  virtual ~IUIResLoader() = default;
  // The whole text of a file of the script area; empty when there is none.
  virtual std::string LoadFile(const std::string& file) = 0;
  // One sprite out of an atlas bundle: onComplete(spriteName, sprite or null).
  virtual void LoadSprite(const std::string& spriteName, const std::string& altasSrouce, SpriteCallback onComplete) = 0;
  // A downloaded picture as a sprite: onComplete(url, sprite or null).
  virtual void LoadSpriteByWWW(const std::string& url, SpriteCallback onComplete) = 0;
  // Drop one use of a sprite, by the sprite or by its name.
  virtual void ReleaseSprite(const engine::Sprite* sprite) = 0;
  virtual void ReleaseSprite(const std::string& spriteName) = 0;
  // Drops the bundle's cached sprite object of that name.
  virtual void RemoveCacheSprite(const std::string& spriteName, const std::string& altasSrouce) = 0;
  // Creates a model object: onComplete(modelPath, ok, object); utype is the pool use type.
  virtual void LoadModel(const std::string& modelPath, ModelCallback onComplete, int32_t utype) = 0;
  // Cancels a pending model creation that would call that callback.
  virtual void UnLoadModel(const std::string& modelPath, const ModelCallback& onComplete) = 0;
  // Gives a model object back.
  virtual void ReleaseModel(engine::GameObject* go) = 0;
};

}  // namespace KivUI
