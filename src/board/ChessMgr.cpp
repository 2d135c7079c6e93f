#include "board/ChessMgr.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "assets/AssetThread.h"
#include "board/MahDesk.h"
#include "core/MathHelper.h"
#include "effects/EffectCommon.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Object.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "world/IMove.h"
#include "world/TablePieceHook.h"

namespace {

// The game world's movers ask through this hook whether a tracked piece is still on the table.
const bool kPieceHookInstalled = [] {
  kiv::TablePieceHook::Install([](int64_t id) { return ChessMgr::Chesss.GetChess(id) != nullptr; },
                               [](const ITracker* target) -> int64_t {
                                 auto* piece = dynamic_cast<ChessBase*>(const_cast<ITracker*>(target));
                                 return piece != nullptr ? piece->ID() : 0;
                               });
  return true;
}();

// The effects ask through this hook for the table's id: only the table shakes the camera
// unless an effect forces it.
const bool kDeskHookInstalled = [] {
  EffectCommon::InstallDeskID([]() -> int64_t { return ChessMgr::Chesss.DeskID; });
  return true;
}();

// A piece kind that adds nothing to the base: its record comes from the registry.
class PlainChess final : public ChessBase {
 public:
  std::shared_ptr<ChessData> Data() override { return ChessMgr::Chesss.GetData(ID()); }
};

template <class T>
ChessBase* Add(engine::GameObject* go) {
  return go->AddComponent<T>();
}

// The kinds this folder defines.
const std::map<int32_t, ChessMgr::KindFactory>& OwnKinds() {
  static const std::map<int32_t, ChessMgr::KindFactory> kinds = {
      {ChessData::kTypeDesk, &Add<MahDesk>},
  };
  return kinds;
}
// The kinds in use: this folder's, replaced or added to by RegisterKind.
std::map<int32_t, ChessMgr::KindFactory>& Kinds() {
  static std::map<int32_t, ChessMgr::KindFactory> kinds = OwnKinds();
  return kinds;
}

int32_t KindOf(int32_t type) {
  return type == ChessData::kTypeDesk || type == ChessData::kTypeDice || type == ChessData::kTypeAudio
             ? type
             : ChessMgr::kTileKind;
}

}  // namespace

void ChessMgr::RegisterKind(int32_t type, KindFactory factory) {
  const int32_t kind = KindOf(type);
  if (factory) {
    Kinds()[kind] = std::move(factory);
    return;
  }
  auto own = OwnKinds().find(kind);
  if (own != OwnKinds().end()) {
    Kinds()[kind] = own->second;
  } else {
    Kinds().erase(kind);
  }
}

ChessMgr::KindFactory ChessMgr::Kind(int32_t type) {
  auto it = Kinds().find(KindOf(type));
  if (it != Kinds().end() && it->second) return it->second;
  return [](engine::GameObject* go) -> ChessBase* { return go->AddComponent<PlainChess>(); };
}

void ChessMgr::initilize() {
  if (task_.running()) return;
  _running = true;
  task_ = KivBundle::AssetThread::DoTaskAnsyc(creating());
}

bool ChessMgr::started() { return task_.running(); }

void ChessMgr::Release() {
  // The task sees the generation change and ends at its next wake-up.
  ++generation_;
  task_ = {};
  for (auto& w : _Waitings) w.dispose();
  _Waitings.clear();
  _loadId.clear();
}

void ChessMgr::addChessFactory(std::shared_ptr<ChessData> data, CreatedCallback created) {
  if (!data) return;
  const int64_t id = data->id;
  if (std::find(_loadId.begin(), _loadId.end(), id) != _loadId.end()) return;
  _Waitings.push_back({std::move(data), std::move(created)});
  _loadId.push_back(id);
}

void ChessMgr::removeChessFactory(int64_t id) {
  auto it = std::find(_loadId.begin(), _loadId.end(), id);
  if (it != _loadId.end()) _loadId.erase(it);
}

void ChessMgr::Step() {
  for (int32_t i = 0; i < createCountByFrame; ++i) {
    if (_Waitings.empty()) continue;
    ChessCreateWaiting entry = std::move(_Waitings.front());
    _Waitings.pop_front();
    try {
      if (entry.chessdata) {
        const int64_t id = entry.chessdata->id;
        auto it = std::find(_loadId.begin(), _loadId.end(), id);
        // A cancelled id that was queued again has a later entry of its own: this one is only
        // built when it is the id's latest request, so the new callback is the one called.
        const bool later = std::any_of(_Waitings.begin(), _Waitings.end(), [id](const ChessCreateWaiting& w) {
          return w.chessdata && w.chessdata->id == id;
        });
        if (it != _loadId.end() && !later) {
          _loadId.erase(it);
          // A record removed before its turn (the piece was destroyed meanwhile) is dropped.
          if (Chesss.GetData(id)) create(entry.chessdata, entry.created);
        }
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("ChessMgr.creating: ") + e.what());
    }
    entry.dispose();
  }
}

engine::Task ChessMgr::creating() {
  const uint64_t generation = generation_;
  co_await engine::EndOfFrame{};
  while (_running && generation == generation_) {
    Step();
    co_await engine::EndOfFrame{};
  }
}

void ChessMgr::create(std::shared_ptr<ChessData> dt, CreatedCallback created) {
  if (!dt) return;
  const int64_t id = dt->id;
  if (Chesss.GetChess(id) != nullptr) return;
  dt->ChangModel(dt->skinId);
  Chesss.AddData(id, dt);
  if (dt->type == ChessData::kTypeDesk) Chesss.DeskID = dt->id;
  onCreate(Kind(dt->type), dt, std::move(created));
}

void ChessMgr::onCreate(const KindFactory& kind, std::shared_ptr<ChessData> data, CreatedCallback created) {
  if (!data) return;
  const int64_t id = data->id;
  if (!Chesss.GetData(id)) return;
  auto prefab = engine::Resources::Load<engine::Prefab>(kTemplate);
  if (!prefab) throw std::runtime_error(std::string("no piece template \"") + kTemplate + "\"");
  engine::GameObject* go = prefab->Instantiate();
  if (go == nullptr) throw std::runtime_error(std::string("the piece template \"") + kTemplate + "\" is no object");
  go->name(std::to_string(id));
  go->transform()->position(MathHelper::Invalid3);
  ChessBase* chess = kind(go);
  if (chess == nullptr) {
    engine::Object::Destroy(go);
    throw std::runtime_error("no piece component for piece " + std::to_string(id));
  }
  Chesss.AddChessObject(id, chess);
  chess->SetData(id, std::move(created));
}
