#pragma once
// KivImage: the scripts' handle on a UI object's picture. It sits beside the engine image and
// shows atlas pictures by table id (UIAltasMgr) and web pictures by URL, hides the picture while
// an id loads, applies native-size and alpha requests once the load ends, fades the colour of
// the image's own material, swaps in a breathing material and hands sprites back when it goes.
//
// Requests made before the first Create wait until Create runs init (id first, URL second).
// The id whose load is pending (or whose picture arrived) and the name of the sprite shown are
// kept apart: a repeated request for the id on show is skipped, whatever the sprite is called.
// The enabled state remembered before a load hid the image, and the native-size and alpha
// requests that wait for a load, are applied once by the answer that follows and then cleared.
//
// Main thread only; answers may arrive inside the request call.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Material.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIBehaviour.h"
#include "ui/UICallback.h"

namespace KivUI {

class KivImage : public engine::ui::UIBehaviour {
 public:
  // Seconds of real time after init or a fading setColor during which the colour fades.
  static constexpr float kFadeSeconds = 5.0f;

  // The object's KivImage, added when missing; runs init every time. Null for a missing object.
  static KivImage* Create(engine::GameObject* obj);

  virtual void init();

  void setImageByName(const std::string& name);
  void setImageByNameForce(const std::string& name);
  void setImage(int32_t id) { setImageByName(std::to_string(id)); }
  void setImageByWeb(const std::string& url);
  void setImageByWebForce(const std::string& url);
  // Withdraws this widget's pending request for an id (empty: the pending id).
  void unLoadImage(const std::string& id);
  // Withdraws the pending id and web requests.
  void unLoadSprite();
  void clearSprite();
  void SetNativeSize();
  void SetAlpha(float alpha);
  // "r,g,b,a", each an integer 0..255; throws std::invalid_argument otherwise (nothing changes).
  void setColor(const std::string& color, bool isFade);
  void HideEffect(bool isHide);
  void setBreathing(bool ising);
  void Dispose();

  float fillAmount() const;
  void fillAmount(float v);
  engine::Color color() const;
  void color(const engine::Color& c);
  bool imageEnabled() const;
  void imageEnabled(bool v);
  int32_t depth() const;
  engine::RectTransform* rectTransformRef() const { return _mRectTransform.get(); }
  engine::ui::Image* image() const { return _mImage.get(); }

  // For tests and tools.
  const std::string& spriteName() const { return _spName; }
  const std::string& pendingId() const { return _spId; }
  const std::string& url() const { return _url; }
  bool isLoadOver() const { return _isLoadOver; }
  bool initialised() const { return _init; }
  const engine::Color32& tintColor() const { return _tintColor; }
  const std::shared_ptr<engine::Material>& breathingMaterial() const { return _breathMat; }

  void Update() override;
  void OnDestroy() override;

 private:
  void RequestId(const std::string& name, bool clearUrl);
  void RequestWeb(const std::string& url, bool hide);
  void RememberEnabled();
  void onLoadSprite(const std::string& id, std::shared_ptr<engine::Sprite> sprite);
  void onLoadWWWSprite(const std::string& url, std::shared_ptr<engine::Sprite> sprite);
  void LoadEnded(std::shared_ptr<engine::Sprite> sprite);
  void ShowSprite(std::shared_ptr<engine::Sprite> sprite);
  // The image the picture requests work on: the one init found, or before init the object's.
  engine::ui::Image* TargetImage() const;
  // The image's own material, made from the one it draws with when it has none yet.
  engine::Material* OwnMaterial();
  SpriteCallback IdCallback();
  SpriteCallback WebCallback();

  engine::Handle<engine::ui::Image> _mImage;
  engine::Handle<engine::RectTransform> _mRectTransform;
  std::string _lastSpName;
  std::string _spName;
  std::string _lastSpId;
  std::string _spId;
  std::string _defalutSpName;
  std::string _url;
  bool _init = false;
  std::string _tmpID;
  std::string _tmpUrl;
  bool _isSetNativeSize = false;
  bool _isLoadOver = false;
  bool _isSetAlpha = false;
  float _setAlhpaVal = 1.0f;
  bool _oldEnabled = false;
  bool _hasOldEnabled = false;
  float _fillAmount = 0.0f;
  float _lastTimestrap = 0.0f;
  engine::Color32 _tintColor{0, 0, 0, 0};
  std::shared_ptr<engine::Material> _CacheMat;
  std::shared_ptr<engine::Material> _breathMat;
  std::shared_ptr<engine::Material> _plainMat;
};
ENGINE_COMPONENT_NAMED(KivImage, "KivImage")

}  // namespace KivUI
