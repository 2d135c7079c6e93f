/*
 * Holds two event buses as singletons made on first use; the app bus is not made once quitting has
 * begun, while the network bus has no such check.
 */
#include "core/AppEventDispatcher.h"

#include "core/AppLifecycle.h"
#include "core/AppNet.h"

std::unique_ptr<AppEventDispatcher> AppEventDispatcher::_instance;
std::unique_ptr<AppNet> AppNet::_instance;

AppEventDispatcher* AppEventDispatcher::Instance() {
  if (!_instance && !AppLifecycle::IsQuitting()) _instance = std::make_unique<AppEventDispatcher>();
  return _instance.get();
}

void AppEventDispatcher::Release() { _instance.reset(); }

AppNet* AppNet::Instance() {
  if (!_instance) initilize();
  return _instance.get();
}

void AppNet::initilize() {
  if (!_instance) _instance = std::make_unique<AppNet>();
}
