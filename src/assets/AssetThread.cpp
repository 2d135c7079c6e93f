/*
 * Keeps one component alive as the host that coroutines run on. Each task start goes through
 * Instance, which finds or rebuilds the host when the stored handle no longer leads to a live
 * object.
 */
#include "assets/AssetThread.h"

#include "platform/engine/GameObject.h"

namespace KivBundle {

engine::Handle<AssetThread> AssetThread::_instance;

namespace {
// A component without its game object counts as dead, so the next use sets up a new host.
bool Live(AssetThread* instance) { return instance != nullptr && instance->gameObject() != nullptr; }
}  // namespace

void AssetThread::initilize() {
  if (Live(_instance.get())) return;
  _instance.reset();
  engine::GameObject* go = engine::GameObject::Find(Tag);
  if (go == nullptr) go = engine::GameObject::Create(Tag);
  AssetThread* host = go->GetComponent<AssetThread>();
  if (host == nullptr) host = go->AddComponent<AssetThread>();
  // Only a root object can be kept across loads; the host is made as one.
  engine::Object::DontDestroyOnLoad(go);
  _instance = host;
}

AssetThread* AssetThread::Instance() {
  if (!Live(_instance.get())) initilize();
  return _instance.get();
}

engine::Coroutine AssetThread::LoadFileFromAnsyc(engine::Task task) {
  AssetThread* host = Instance();
  // Without a host the task is not started and the caller gets an empty coroutine.
  return host != nullptr ? host->StartCoroutine(std::move(task)) : engine::Coroutine();
}

engine::Coroutine AssetThread::DoTaskAnsyc(engine::Task task) {
  AssetThread* host = Instance();
  return host != nullptr ? host->StartCoroutine(std::move(task)) : engine::Coroutine();
}

void AssetThread::Release() {
  // A later Instance call makes a fresh host.
  if (AssetThread* host = _instance.get()) engine::Object::DestroyImmediate(host->gameObject());
  _instance.reset();
}

}  // namespace KivBundle
