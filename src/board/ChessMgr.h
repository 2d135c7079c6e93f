#pragma once
// ChessMgr: owner of the one piece registry of the process and of the piece creation queue.
//
// The piece facade registers a piece's record and queues its creation here; a per-frame task on
// the asset task host then builds the queued pieces after each end of frame, at most
// createCountByFrame queue entries per frame (cancelled and empty steps count too), each from
// the empty object template "prefab/roleTemp" with the component of its piece type:
//   1 the table (and DeskID becomes its id), 2 the dice, 5 a sound piece, any other a tile.
// The component of each type is registered with RegisterKind by the folder that defines it; a
// type without one is built as a plain piece.
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "board/ChessBase.h"
#include "board/ChessData.h"
#include "board/ChessPool.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Task.h"

class ChessMgr {
 public:
  using CreatedCallback = ChessBase::CreatedCallback;
  // Adds the piece component of one kind to an empty piece object.
  using KindFactory = std::function<ChessBase*(engine::GameObject*)>;

  // One queued request; dispose clears both fields.
  struct ChessCreateWaiting {
    std::shared_ptr<ChessData> chessdata;
    CreatedCallback created;
    void dispose() {
      chessdata = nullptr;
      created = nullptr;
    }
  };

  // The built-in resource every piece object is cloned from.
  static constexpr const char* kTemplate = "prefab/roleTemp";
  // Any piece type without a kind of its own is a tile.
  static constexpr int32_t kTileKind = -1;

  // The registry; it lives for the whole process.
  static inline ChessPool Chesss;
  // Queue steps per frame.
  static inline int32_t createCountByFrame = 108;

  // Starts the creation task on the asset task host; nothing while it runs.
  static void initilize();
  // Whether the creation task is running.
  static bool started();
  // Stops the creation task and empties the queue; the registry stays (framework reset).
  static void Release();

  // The local player's seat.
  static void SetMainPos(int32_t pos) { Chesss.MainPos = pos; }

  // Queues a creation: nothing when the id is already pending (the queued request stands).
  static void addChessFactory(std::shared_ptr<ChessData> data, CreatedCallback created);
  // Cancels a pending creation. The queue entry stays and is dropped when it comes up, unless
  // the id has been queued again meanwhile, in which case the later request is built.
  static void removeChessFactory(int64_t id);
  // Builds one piece: nothing when the id already has a component; else the record's model
  // record, its registration, the kind by type (DeskID for the table) and onCreate.
  static void create(std::shared_ptr<ChessData> dt, CreatedCallback created);
  // Clones the template, names and parks it, adds the kind's component, registers it and calls
  // SetData. Nothing when the id has no record (removed meanwhile).
  static void onCreate(const KindFactory& kind, std::shared_ptr<ChessData> data, CreatedCallback created);
  template <class T>
  static void onCreate(std::shared_ptr<ChessData> data, CreatedCallback created) {
    onCreate([](engine::GameObject* go) -> ChessBase* { return go->AddComponent<T>(); }, std::move(data),
             std::move(created));
  }

  // The component of a piece type: `type` 1, 2, 5, or any other (a tile). A null factory puts
  // back this folder's own kind for the type (the table), or the plain piece.
  static void RegisterKind(int32_t type, KindFactory factory);
  static KindFactory Kind(int32_t type);

  // One frame's worth of queue steps (what the creation task runs after each end of frame).
  static void Step();
  static size_t WaitingCount() { return _Waitings.size(); }
  static const std::vector<int64_t>& LoadIds() { return _loadId; }

 private:
  static engine::Task creating();

  static inline bool _running = true;
  static inline std::deque<ChessCreateWaiting> _Waitings;
  static inline std::vector<int64_t> _loadId;
  static inline engine::Coroutine task_;
  static inline uint64_t generation_ = 0;
};
