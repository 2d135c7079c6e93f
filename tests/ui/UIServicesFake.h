/*
 * Stands in for the resource service behind UISupport and keeps a record of what was asked of it.
 * Sprite requests either wait in a queue until the test calls AnswerNext or, with answerAtOnce
 * set, are answered inside LoadSprite. Model requests are answered on the spot with success and no
 * object, and file reads come from a map the test fills. Loads and model releases share one log,
 * which keeps their relative order, while sprite releases and cache removals go to lists of their
 * own.
 */
#pragma once
// A resource service for UI tests: records requests, answers sprite loads when the test says.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Texture.h"
#include "ui/UIServices.h"

class FakeResLoader : public KivUI::IUIResLoader {
 public:
  std::map<std::string, std::string> files;
  // Affects LoadSprite alone; web sprites are queued whatever its value.
  bool answerAtOnce = false;
  struct Pending {
    std::string name, atlas;
    KivUI::SpriteCallback cb;
  };
  std::vector<Pending> pending;
  std::vector<std::string> released, removed, log;

  static std::shared_ptr<engine::Sprite> MakeSprite(const std::string& name) {
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    auto sp = engine::Sprite::FromTexture(tex);
    sp->name(name);
    return sp;
  }

  std::string LoadFile(const std::string& file) override {
    auto it = files.find(file);
    // An unknown file reads as empty text, the same answer UISupport gives when it has no service.
    return it == files.end() ? std::string() : it->second;
  }
  void LoadSprite(const std::string& name, const std::string& atlas, KivUI::SpriteCallback cb) override {
    log.push_back("sprite " + atlas + "/" + name);
    if (answerAtOnce) {
      cb(name, MakeSprite(name));
      return;
    }
    pending.push_back({name, atlas, std::move(cb)});
  }
  void LoadSpriteByWWW(const std::string& url, KivUI::SpriteCallback cb) override {
    log.push_back("www " + url);
    pending.push_back({url, "", std::move(cb)});
  }
  void ReleaseSprite(const engine::Sprite* sp) override { released.push_back(sp ? sp->name() : "(null)"); }
  // The prefix tells a release by name from a release by sprite object in the shared list.
  void ReleaseSprite(const std::string& name) override { released.push_back("name:" + name); }
  void RemoveCacheSprite(const std::string& name, const std::string& atlas) override {
    removed.push_back(atlas + "/" + name);
  }
  void LoadModel(const std::string& path, KivUI::ModelCallback cb, int32_t utype) override {
    log.push_back("model " + path + " " + std::to_string(utype));
    // A callback whose owner is gone is skipped, though the request is still logged above.
    if (!cb.gone()) cb(path, true, nullptr);
  }
  void UnLoadModel(const std::string& path, const KivUI::ModelCallback&) override { log.push_back("unload " + path); }
  void ReleaseModel(engine::GameObject* go) override { log.push_back("release model " + go->name()); }

  // Answers the oldest pending request with a sprite of its name (or nothing).
  void AnswerNext(bool withSprite = true) {
    // The request is moved out and erased before its callback runs, so a callback that asks for
    // another sprite can append to the queue without disturbing this one. The queue must not be
    // empty.
    Pending p = std::move(pending.front());
    pending.erase(pending.begin());
    p.cb(p.name, withSprite ? MakeSprite(p.name) : nullptr);
  }
};
