/*
 * Builds and takes down a single owned holder whose constructor starts the UI and audio modules.
 * Creation does nothing while a holder exists or the app is quitting, and release runs the
 * teardown in a fixed order.
 */
#include "app/AppModulus.h"

#include "app/AppExtend.h"
#include "app/UIExtend.h"
#include "core/AppLifecycle.h"
#include "effects/EffectMgr.h"
#include "platform/engine/GameObject.h"
#include "ui/EventListener.h"
#include "world/AppAudioListenerWidget.h"
#include "world/AppAudioWidget.h"
#include "world/PlayerCameraWidget.h"

AppModulus::AppModulus() {
  UIExtend::initilize();
  AppAudioWidget::initilize();
  // Buttons play their click sound once, unlooped, through the app's audio player.
  KivUI::EventListener::SetAudioPlayer(
      [](const std::string& audioName, float volume) { AudioExtend::PlayAudio(audioName, volume, false, nullptr); });
}

AppModulus::~AppModulus() = default;

void AppModulus::initilize() {
  if (_instance || AppLifecycle::IsQuitting()) return;
  _instance.reset(new AppModulus());
}

void AppModulus::Release() {
  if (!_instance) return;
  // Emptying _instance first makes Instance() null during the teardown, and a nested Release
  // returns at once.
  std::unique_ptr<AppModulus> holder = std::move(_instance);
  holder->Dispose();
}

void AppModulus::Dispose() {
  // Clicks stop reaching the audio player before the audio widget goes.
  KivUI::EventListener::SetAudioPlayer(nullptr);
  AppAudioWidget::Release();
  AppAudioListenerWidget::Release();
  EffectMgr::Release();
  PlayerCameraWidget::Release();
  if (engine::GameObject* canvas = engine::GameObject::Find(kCanvasName)) engine::Object::DestroyImmediate(canvas);
}
