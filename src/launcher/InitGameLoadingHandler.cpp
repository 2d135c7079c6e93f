/*
 * Turns the progress of one boot stage into a position on the whole loading bar and hands it, with
 * the tip, to LoadingExtend. The static Progress forwards to a shared listener, whose bar values
 * are static too, so putting another listener in place does not move the bar.
 */
#include "launcher/InitGameLoadingHandler.h"

#include "launcher/LoadingExtend.h"

void InitGameLoadingHandler::LoadingListener::Progress(int32_t state, float progress, const std::string& tips) {
  float width = 1.0f;
  switch (state) {
    case LoadingState::STATE_MurFS:
      _curBase = 0.0f;
      width = PROGRESS_MurFS;
      break;
    case LoadingState::STATE_MANIFEST:
      _curBase = PROGRESS_MurFS;
      width = PROGRESS_MANIFEST;
      break;
    case LoadingState::STATE_CONFIG:
      _curBase = PROGRESS_MurFS + PROGRESS_MANIFEST;
      width = PROGRESS_CONFIG;
      break;
    case LoadingState::STATE_INITLUA:
      _curBase = PROGRESS_MurFS + PROGRESS_MANIFEST + PROGRESS_CONFIG;
      width = PROGRESS_INITLUA;
      break;
    case LoadingState::STATE_LUAFILE:
      _curBase = PROGRESS_MurFS + PROGRESS_MANIFEST + PROGRESS_CONFIG + PROGRESS_INITLUA;
      width = PROGRESS_INITLUA;
      break;
    default: break;
  }
  // The stage's own 0 to 1 is scaled to its band and shifted to the band's start: STATE_CONFIG at
  // 0.5 gives 0.2 x 0.5 + 0.4 = 0.5. The input is not clamped here.
  _progress = width * progress + _curBase;
  LoadingExtend::RefreshLoading(_progress, tips);
}

std::shared_ptr<InitGameLoadingHandler::LoadingListener> InitGameLoadingHandler::Listener() {
  if (!_Listener) _Listener = std::make_shared<LoadingListener>();
  return _Listener;
}

void InitGameLoadingHandler::Progress(int32_t state, float progress, const std::string& tips) {
  Listener()->Progress(state, progress, tips);
}
