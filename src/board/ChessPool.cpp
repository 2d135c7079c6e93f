/*
 * Keeps records and components in two maps under the same piece ids, so an id can be in one and
 * not yet in the other. Removal handles the component first and the record second, and bulk
 * operations work from a copied id list. ChessPool adds a list of the local player's ids, filled
 * on registration by comparing seats.
 */
#include "board/ChessPool.h"

#include <algorithm>
#include <utility>

void ChessBasePool::AddData(int64_t id, std::shared_ptr<ChessData> data) {
  if (!data) {
    engine::Debug::LogError("ChessBasePool.AddData: no record for piece " + std::to_string(id));
    return;
  }
  _chessDatas.try_emplace(id, std::move(data));
}

void ChessBasePool::AddChessObject(int64_t id, ChessBase* chess) { _chess[id] = engine::Handle<ChessBase>(chess); }

void ChessBasePool::RemoveData(int64_t id) {
  DisposeChess(id);
  _chessDatas.erase(id);
}

std::shared_ptr<ChessData> ChessBasePool::GetData(int64_t id) {
  auto it = _chessDatas.find(id);
  return it == _chessDatas.end() ? nullptr : it->second;
}

ChessBase* ChessBasePool::GetChess(int64_t id) const {
  auto it = _chess.find(id);
  return it == _chess.end() ? nullptr : it->second.get();
}

bool ChessBasePool::HasChess(int64_t id) const { return _chessDatas.count(id) != 0 || _chess.count(id) != 0; }

void ChessBasePool::RemoveAll() {
  for (int64_t id : ChessIds()) RemoveData(id);
}

void ChessBasePool::DisposeChess(int64_t id) {
  auto it = _chess.find(id);
  if (it == _chess.end()) return;
  // The entry is taken out before Dispose runs, so a script that removes the same id from there
  // finds nothing and returns, and no iterator is used after the call.
  engine::Handle<ChessBase> chess = std::move(it->second);
  _chess.erase(it);
  if (ChessBase* c = chess.get()) c->Dispose();
}

std::vector<int64_t> ChessBasePool::ChessIds() const {
  std::vector<int64_t> ids;
  ids.reserve(_chess.size());
  for (const auto& entry : _chess) ids.push_back(entry.first);
  return ids;
}

void ChessPool::AddData(int64_t id, std::shared_ptr<ChessData> data) {
  if (!data) {
    ChessBasePool::AddData(id, nullptr);  // reports the refusal
    return;
  }
  // The seat is read first because the next line moves the record away.
  const int32_t owner = data->ownerPos;
  auto [it, added] = _chessDatas.try_emplace(id, std::move(data));
  // ChessMgr::create registers an already queued record again; testing added keeps its id from
  // being listed twice.
  if (added && owner == MainPos) _players.push_back(id);
}

void ChessPool::RemoveData(int64_t id) {
  DisposeChess(id);
  // The id leaves Players whatever the record's seat is now: a script may have changed its
  // ownerPos, or MainPos may have moved, since it was registered, and a removed piece is no
  // longer one of the local player's.
  std::erase(_players, id);
  _chessDatas.erase(id);
}

void ChessPool::HideAll() { SetEnabledAll(false); }
void ChessPool::ShowAll() { SetEnabledAll(true); }

void ChessPool::SetEnabledAll(bool on) {
  for (int64_t id : ChessIds()) {
    if (ChessBase* chess = GetChess(id)) chess->enabled(on);
  }
}

void ChessPool::RemoveAllExceptMe() {
  const std::vector<int64_t> keep = _players;
  for (int64_t id : ChessIds()) {
    if (std::find(keep.begin(), keep.end(), id) == keep.end()) RemoveData(id);
  }
}

void ChessPool::Clear() {
  _chessDatas.clear();
  _chess.clear();
  _players.clear();
  MainPos = 0;
  DeskID = 0;
}
