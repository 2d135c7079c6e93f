#pragma once
// UIExtend: the UI service provider. The widgets reach localisation, link handling, program
// files, atlas sprites, web images and UI models through it. AppModulus creates it at start-up;
// creating it also starts the game's downloader and a check, once a minute, that frees the web
// images nothing uses any more.
//
// Atlas sprites are counted per atlas and sprite name: a load counts one use, a release by name
// takes one back (never below 0; an entry at 0 goes).
//
// Web images are downloaded once into the icon folder under the root folder and kept across
// runs. A URL names its file by the SHA-1 digest of the whole URL (with the image extension of
// its last path part), so two URLs that end alike never share a file. A file that is too large
// or whose image is too large or cannot be decoded answers its requests with nothing, as does a
// failed download; a failed image is not fetched again while the process lives.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/KivAsset.h"
#include "assets/PoolTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/ui/Layout.h"
#include "ui/UIServices.h"

class UIExtend : public KivUI::ILink, public KivUI::ILocalization, public KivUI::IUIResLoader {
 public:
  // (sprite name or url, sprite or null); a callback whose owner is gone is skipped.
  using SpriteLoad = KivUI::SpriteCallback;
  using WebSpriteLoad = KivUI::SpriteCallback;

  enum class WebSpriteStatus { Load = 0, OK = 1, Fail = 2 };

  struct SpriteHandler {
    std::string spriteName;
    SpriteLoad onLoad;
  };
  struct SpriteLoader {
    std::string altasSrouce;
    std::vector<SpriteHandler> loadLst;
  };
  struct SpriteAltas {
    std::string spriteName;
    std::string altasSrouce;
    int32_t count = 0;
  };
  struct WebSpriteLoader {
    WebSpriteStatus state = WebSpriteStatus::Load;
    std::string url;
    std::string customID;
    std::vector<WebSpriteLoad> onLoad;
  };
  class WebSprite {
   public:
    // Reads and decodes the file now; a missing, oversized or undecodable file leaves no sprite.
    WebSprite(std::string filePath, std::string spriteName);
    bool IsInit() const { return sp_ != nullptr; }
    std::shared_ptr<engine::Sprite> getSprite() {
      ++refCount_;
      return sp_;
    }
    void Release() {
      if (refCount_ > 0) --refCount_;
    }
    // Forgets the sprite when nobody uses it; whether it did.
    bool Destroy();
    int32_t refCount() const { return refCount_; }
    const std::string& filePath() const { return filePath_; }

   private:
    std::string filePath_;
    std::string spriteName_;
    std::shared_ptr<engine::Sprite> sp_;
    int32_t refCount_ = 0;
  };

  // Bounds on a web image: the file's bytes, and each side of the decoded image.
  static inline int64_t MaxWebImageBytes = 8 * 1024 * 1024;
  static inline int32_t MaxWebImageSide = 4096;
  static constexpr int32_t _checkTime = 1;

  // Creates the instance when there is none; restarts the minute check after Release.
  static void initilize();
  // Stops the minute check; the instance and its caches stay.
  static void Release();
  // The instance, or null.
  static UIExtend* Instance() { return _instance.get(); }
  // Forgets the instance and its caches (framework reset of tests and tools).
  static void Reset();

  // Links do nothing.
  void onLink(const std::string& linkArgs) override;
  // The key itself.
  std::string Get(const std::string& key) override;
  // Sends call id 39 with the key and the transform to the scripts.
  void TextLocalize(const std::string& key, engine::Transform* transform) override;

  // The program file under the script folder (lower-cased on Android and iOS); "" when missing.
  std::string LoadFile(const std::string& file) override;
  void LoadSprite(const std::string& spriteName, const std::string& altasSrouce, SpriteLoad onComplete) override;
  // Throws std::invalid_argument for a URL of 9 characters or fewer (not counting "/").
  void LoadSpriteByWWW(const std::string& url, WebSpriteLoad onComplete) override;
  void ReleaseSprite(const engine::Sprite* sprite) override;
  void ReleaseSprite(const std::string& spName) override;
  void RemoveCacheSprite(const std::string& spriteName, const std::string& altasSrouce) override;
  // The pools' request with the same owner and operation, so UnLoadModel finds it again.
  void LoadModel(const std::string& modelPath, KivUI::ModelCallback onComplete, int32_t utype) override;
  void UnLoadModel(const std::string& modelPath, const KivUI::ModelCallback& onComplete) override;
  void ReleaseModel(engine::GameObject* go) override;

  // The minute check (also run by tests).
  void CheckUnUse();

  // The camera of the object tagged "MainUI", found on every call; null without one.
  static engine::Component* getUICamera();
  // The same camera, kept once found and looked up again when it is gone.
  static engine::Component* getUiCamera();
  // The UI camera's rectangle size over the screen size: (x ratio, y ratio, 1); nothing without
  // a UI camera on a rectangle or while the screen size is not set.
  static std::optional<engine::Vector3> getScenePrefix();

  // The UI operations that the scripts' facade repeats, answering exactly as AppUIExtend's
  // members of the same names.
  static float GetTransAlpha(engine::Transform* transform);
  static void setTransAlpha(engine::Transform* transform, float alpha);
  static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* prefab);
  static engine::GameObject* SetChild(engine::GameObject* parent, engine::GameObject* child);
  static void SetMainCameraEnable(bool b);
  static void SetGridHeight(engine::ui::GridLayoutGroup* grid, int32_t addH = 0);
  static engine::Vector3 getFixPosition(const engine::Vector3& pos, const engine::Vector3& fix);
  static engine::Vector3 V3Multiplication(const engine::Vector3& a, const engine::Vector3& b);
  static engine::Vector3 getFixPosotionAuto(const engine::Vector3& pos);
  static void CleanChildGo(engine::GameObject* parent);
  // A UI object through the object pools (PoolMgr::Create with the same arguments), and back.
  static void LoadUI(const std::string& resurl, KivBundle::PoolObjectCallback onLoadObject, bool isBuildIn,
                     KivBundle::PoolType ptype, KivBundle::PoolUseType putype, int32_t userInterval, int32_t initCount);
  static void ReleaseUI(engine::GameObject* obj);

  // The image key and the relative file path of a web image URL (under the icon folder).
  static std::pair<std::string, std::string> WebImageNames(const std::string& url);

  int32_t checkTimer() const { return _checkTimer; }
  // The use count of (atlas, sprite), 0 when none.
  int32_t spriteCount(const std::string& altasSrouce, const std::string& spriteName) const;
  size_t loadPoolSize() const { return _loadPool.size(); }
  WebSprite* webSprite(const std::string& key);
  const WebSpriteLoader* webLoader(const std::string& relPath) const;

  ~UIExtend() override;

 private:
  UIExtend();
  void init();
  void StartTimer();
  void CountSprite(const std::string& spriteName, const std::string& altasSrouce);
  void OnAtlasLoaded(const std::string& path, const std::shared_ptr<KivBundle::KivAsset>& asset);
  void OnAtlasFailed(const std::string& path);
  void OnDownload(const std::string& customID, bool ok);

  static inline std::shared_ptr<UIExtend> _instance;
  static inline engine::Handle<engine::Component> uiCamera;

  int32_t _checkTimer = -1;
  std::vector<std::string> _mRemoveLst;
  std::map<std::string, SpriteLoader> _loadPool;
  // (atlas path, sprite name) -> count
  std::map<std::pair<std::string, std::string>, SpriteAltas> _altasPool;
  std::map<std::string, std::unique_ptr<WebSprite>> _webSpritesPool;
  std::map<std::string, WebSpriteLoader> _webLoaderPool;
  // Ends with the instance: callbacks handed to the timer, the asset system and the downloader
  // watch it.
  engine::Lifetime life_;
};
