#pragma once
// The piece registry: the records of the table pieces (ChessData) and their built components
// (ChessBase), both by piece id.
//
// A piece id is first registered (its record, put there when a script asks for the piece),
// then built (its component, once the creation queue has made it), and at last removed
// (RemoveData: the component is disposed, then the record dropped). Components are held
// weakly: one destroyed some other way reads as absent.
//
// Main thread only. Disposing a piece may call into scripts, which may in turn add or remove
// pieces; the registry looks its entries up again after every such call and walks copies of
// its id lists, so that is safe.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/ChessBase.h"
#include "board/ChessData.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Handle.h"

class ChessBasePool {
 public:
  using DataMap = std::map<int64_t, std::shared_ptr<ChessData>>;
  using ChessMap = std::map<int64_t, engine::Handle<ChessBase>>;

  ChessBasePool() = default;
  ChessBasePool(const ChessBasePool&) = delete;
  ChessBasePool& operator=(const ChessBasePool&) = delete;
  virtual ~ChessBasePool() = default;

  // Registers the record when the id has none; an existing record stays. A null record is
  // refused with an error.
  virtual void AddData(int64_t id, std::shared_ptr<ChessData> data);
  // Registers the component, replacing the one the id had.
  virtual void AddChessObject(int64_t id, ChessBase* chess);
  // Takes the component out of the map and disposes it, then drops the record.
  virtual void RemoveData(int64_t id);
  // The record, or null.
  virtual std::shared_ptr<ChessData> GetData(int64_t id);

  // The record as a T; null when there is none. A record that is not a T throws
  // std::runtime_error.
  template <class T>
  std::shared_ptr<T> GetData(int64_t id) {
    std::shared_ptr<ChessData> data = GetData(id);
    if (!data) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(data);
    if (!typed) throw std::runtime_error("the record of piece " + std::to_string(id) + " is not of the type asked for");
    return typed;
  }

  // The component, or null (also when it has been destroyed).
  ChessBase* GetChess(int64_t id) const;
  // The component as a T; null when there is none, and null with an error logged when it is
  // not a T.
  template <class T>
  T* GetChess(int64_t id) const {
    ChessBase* chess = GetChess(id);
    if (chess == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(chess);
    if (typed == nullptr) {
      engine::Debug::LogError("ChessBasePool.GetChess: piece " + std::to_string(id) + " is a " + chess->typeName() +
                              ", not the type asked for");
    }
    return typed;
  }

  // True when the id has a record or a component entry.
  bool HasChess(int64_t id) const;
  const ChessMap& AllChess() const { return _chess; }
  // RemoveData for every id that has a component.
  void RemoveAll();

 protected:
  // Takes the id's component out of the map and disposes it (when it is still alive).
  void DisposeChess(int64_t id);
  // The ids that have a component entry, in id order.
  std::vector<int64_t> ChessIds() const;

  DataMap _chessDatas;
  ChessMap _chess;
};

// The table's registry: also keeps the ids of the local player's pieces, the local seat and
// the id of the table piece.
class ChessPool : public ChessBasePool {
 public:
  // A newly registered record whose ownerPos equals MainPos also lists its id in Players.
  void AddData(int64_t id, std::shared_ptr<ChessData> data) override;
  // Disposes the component while the record is still registered (the piece reads its type from
  // it), then drops the record; the id leaves Players.
  void RemoveData(int64_t id) override;

  // Ids of the pieces whose ownerPos equalled MainPos when they were registered.
  const std::vector<int64_t>& Players() const { return _players; }
  std::shared_ptr<ChessData> GetDeskData() { return GetData(DeskID); }
  ChessBase* GetDesk() const { return GetChess<ChessBase>(DeskID); }

  // Switch every registered piece component off or on; absent entries are skipped.
  void HideAll();
  void ShowAll();
  // RemoveData for every built piece except those listed in Players.
  void RemoveAllExceptMe();
  // Forgets every record and component without disposing anything, and the local seat and the
  // table id with them (framework reset, after RemoveAll).
  void Clear();

  int32_t MainPos = 0;  // the local player's seat
  int32_t DeskID = 0;   // id of the table piece; 0 until a table is built

 protected:
  std::vector<int64_t> _players;

 private:
  void SetEnabledAll(bool on);
};
