#pragma once
// The optional components the widgets get from the UI plug-in factory. Every object argument
// is the engine object the plug-in attaches to. A widget that gets no plug-in does nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Object.h"

namespace engine {
class GameObject;
}

namespace KivUI {

class IRichTextPlugin {
 public:
  virtual ~IRichTextPlugin() = default;
  virtual void Init(engine::Object* obj) = 0;
  virtual void RegisterLinkHandle(std::function<void(const std::string&)> linkHandle) = 0;
  virtual void Text(const std::string& text) = 0;
  virtual std::string Text() = 0;
  virtual float GetPreferredHeight() = 0;
  virtual float GetPreferredWidth() = 0;
  virtual float GetWidth() = 0;
  virtual float GetHeight() = 0;
  virtual void SetSize(float width, float height) = 0;
  // One of the nine text anchors, upper-left 0 to lower-right 8.
  virtual void SetAlignment(int32_t anchor) = 0;
  virtual void SetHorizontalWrapMode(int32_t overflow) = 0;  // 0 wrap, 1 overflow
  virtual void SetVerticalWrapMode(int32_t overflow) = 0;    // 0 truncate, 1 overflow
  virtual void SetIsFaceMat(bool b) = 0;
  virtual void SetIsStaticeMat(bool b) = 0;
  virtual void Release() = 0;
};

class ILoopScrollRect {
 public:
  // (item object, its hash): an item object made by the list's pool.
  using InstanceFunc = std::function<void(engine::GameObject*, int32_t)>;
  // (item hash, list index): which entry an item object now shows.
  using RenderFunc = std::function<void(int32_t, int32_t)>;

  virtual ~ILoopScrollRect() = default;
  virtual void InitLoopRect() = 0;
  virtual void SetInstanceFunc(InstanceFunc func) = 0;
  virtual void SetRenderFunc(RenderFunc func) = 0;
  virtual int32_t GetItemTypeEnd() = 0;
  virtual bool IsFullFill() = 0;
  virtual int32_t GetTotalCount() = 0;
  virtual void GotoTop() = 0;
  virtual void GotoBottom() = 0;
  virtual void GotoIndex(int32_t index) = 0;
  virtual void SetItemCount(int32_t count) = 0;
  virtual void RefreshLoopRect(bool isForce) = 0;
  virtual void ReFill(int32_t startIndex) = 0;
  virtual void ClearLoopRect() = 0;
  virtual void ReleaseLoopRect() = 0;
  virtual void SetMovementType(int32_t newMoveType) = 0;
};

class IVoicePlugin {
 public:
  virtual ~IVoicePlugin() = default;
  virtual void SetAutoStart(bool isAuto) = 0;
  virtual void SetLoop(bool isLoop) = 0;
  virtual void SetDebugGui(bool isDebugGui) = 0;
  virtual void SetVideoLocation(int32_t fileLocation) = 0;
  virtual void SetVideoPath(const std::string& path) = 0;
  virtual float GetDurationMs() = 0;
  virtual void AddVideoEvent(std::function<void(int32_t, int32_t)> onVideoEvent) = 0;
  virtual void Play() = 0;
  virtual void CloseVideo() = 0;
};

// The raycast filters share one shape.
class IRaycastPlugin {
 public:
  virtual ~IRaycastPlugin() = default;
  virtual void Init(engine::Object* obj) = 0;
  virtual void Release() = 0;
};
class IIgnoreRaycast : public virtual IRaycastPlugin {};
class ICustomRaycast : public virtual IRaycastPlugin {};
class ICanDragAndClick : public virtual IRaycastPlugin {};

class ISpriteAnimationPlugin {
 public:
  virtual ~ISpriteAnimationPlugin() = default;
  virtual void Init(engine::Object* obj) = 0;
  virtual void SetSpeed(int32_t speed) = 0;
  virtual void Stop() = 0;
  virtual void PlayOnce() = 0;
  virtual void Release() = 0;
};

class ISpineAnimationPlugin {
 public:
  // Called with the animation's name.
  using Hand = std::function<void(const std::string&)>;
  virtual ~ISpineAnimationPlugin() = default;
  virtual void Init(engine::Object* obj) = 0;
  virtual void AddStartHand(Hand hand) = 0;
  virtual void AddEndHand(Hand hand) = 0;
  virtual void AddDisposeHand(Hand hand) = 0;
  virtual void AddCompleteHand(Hand hand) = 0;
  virtual void SetAnimation(int32_t trackIndex, const std::string& animationName, bool loop) = 0;
  virtual void AddAnimation(int32_t trackIndex, const std::string& animationName, bool loop, float delay) = 0;
  virtual void pause() = 0;
  virtual void proceed() = 0;
  virtual void Dispose() = 0;
  virtual void Release() = 0;
};

}  // namespace KivUI
