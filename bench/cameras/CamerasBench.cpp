// The table cameras over the demo's table: 148 pieces (the table, 144 tiles in four walls, two
// dice and a die) as box colliders, and four blocking walls around the table.
//
//   BM_PlayerCameraLateStep  the player camera's late step (rotation and distance easing, the
//                            line cast toward the wanted distance, placement and look-at) with
//                            the yaw turning a little every frame, so the cast meets a wall at
//                            some angles: ns per frame and heap allocations per frame.
//   BM_GetHitsThroughLua     ChessExtend.GetHits called from a Lua function over the table's
//                            pieces, at screen points that land on tiles, on the table and on
//                            nothing: ns per call.
//
// This file holds the program's one inclusion of AllocCounter.h (it replaces operator new).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "../common/AllocCounter.h"
#include "board/ChessEntity.h"
#include "board/ChessMgr.h"
#include "board/LuaBindings.h"
#include "core/LayerHelper.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/lua/Binder.h"
#include "platform/lua/EngineBindings.h"
#include "platform/lua/State.h"
#include "world/CameraHandler.h"
#include "world/PlayerCameraWidget.h"

namespace {

using namespace engine;

constexpr int64_t kDesk = 9000;

class Anchor : public IPlayerCameraTarget {
 public:
  Vector3 Forward() override { return Vector3::forward(); }
  Vector3 Position() override { return Vector3::zero(); }
  Quaternion Rotation() override { return Quaternion::identity(); }
  bool IsDispose() override { return false; }
};

// A registered piece: the piece object named by its id, a model child with the collider.
void Piece(int64_t id, const Vector3& at, const Vector3& size, int32_t layer) {
  GameObject* go = GameObject::Create(std::to_string(id));
  go->transform()->position(at);
  GameObject* model = GameObject::Create("model");
  model->transform()->SetParent(go->transform(), false);
  model->layer(layer);
  model->AddComponent<BoxCollider>()->size(size);
  auto* piece = go->AddComponent<MahEntity>();
  ChessMgr::Chesss.AddChessObject(id, piece);
}

// The demo's table: the table, 144 tiles in four walls of 18 stacks two high, three dice, and
// four blocking walls standing around the table.
void BuildTable() {
  Debug::SetConsoleEcho(false);
  Player::Shutdown();
  Player::Boot(ClockMode::Virtual);
  Piece(kDesk, Vector3(0, -0.25f, 0), Vector3(13, 0.5f, 13), LayerHelper::Ground);
  for (int64_t id = 1; id <= 144; ++id) {
    const int64_t wall = (id - 1) / 36;
    const int64_t i = (id - 1) % 36;
    const float along = (static_cast<float>(i / 2) - 8.5f) * 0.52f;
    const float y = 0.175f + static_cast<float>(i % 2) * 0.35f;
    const Vector3 at = wall == 0   ? Vector3(along, y, -5.2f)
                       : wall == 1 ? Vector3(5.2f, y, along)
                       : wall == 2 ? Vector3(-along, y, 5.2f)
                                   : Vector3(-5.2f, y, -along);
    const Vector3 size = wall % 2 == 0 ? Vector3(0.5f, 0.35f, 0.7f) : Vector3(0.7f, 0.35f, 0.5f);
    Piece(id, at, size, LayerHelper::Role);
  }
  for (int64_t i = 1; i <= 3; ++i) {
    Piece(kDesk + i, Vector3(static_cast<float>(i) * 0.8f - 1.6f, 0.2f, 0), Vector3(0.4f, 0.4f, 0.4f),
          LayerHelper::Role);
  }
  for (int k = 0; k < 4; ++k) {
    GameObject* wall = GameObject::Create("wall");
    wall->layer(LayerHelper::BlockCameraMask);
    wall->transform()->rotation(Quaternion::Euler(0, static_cast<float>(k) * 90.0f, 0));
    wall->transform()->position(wall->transform()->rotation() * Vector3(0, 4, -14));
    wall->AddComponent<BoxCollider>()->size(Vector3(10, 8, 0.5f));
  }
}

PlayerCameraWidget* MakeCamera(IPlayerCameraTarget* target) {
  GameObject* go = GameObject::Create("MainCamera");
  go->tag("MainCamera");
  go->AddComponent<Camera>()->fieldOfView(16.3f);
  auto* pcw = go->AddComponent<PlayerCameraWidget>();
  pcw->initilize();
  pcw->relativeOffset = false;
  pcw->LookAtTargetImm(target);
  return pcw;
}

void BM_PlayerCameraLateStep(benchmark::State& state) {
  BuildTable();
  Anchor anchor;
  PlayerCameraWidget* pcw = MakeCamera(&anchor);
  pcw->UpdateAngle(Vector2(0, 30));
  pcw->distance = 19;
  Player::Step();  // a frame's time for the easing; the broad phase is built
  int64_t frame = 0;
  int64_t pulled = 0;
  const int64_t before = mjbench::Allocations();
  for (auto _ : state) {
    pcw->Angle.x = static_cast<float>(frame % 360);
    pcw->LateUpdate();
    if (pcw->handler()->oldDistance() < 18.0f) ++pulled;
    benchmark::DoNotOptimize(pcw->transform()->position());
    ++frame;
  }
  const int64_t allocs = mjbench::Allocations() - before;
  state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["pulled%"] = 100.0 * static_cast<double>(pulled) / static_cast<double>(state.iterations());
  state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ChessMgr::Chesss.Clear();
  PlayerCameraWidget::Release();
  Player::Shutdown();
}
BENCHMARK(BM_PlayerCameraLateStep);

void BM_GetHitsThroughLua(benchmark::State& state) {
  BuildTable();
  Anchor anchor;
  PlayerCameraWidget* pcw = MakeCamera(&anchor);
  pcw->UpdateAngle(Vector2(0, 40));
  pcw->distance = 60;
  pcw->LookAtTargetImm();
  Camera* cam = pcw->getCamera();
  // Screen points: each tile's top, the table between the walls, and the sky.
  std::vector<Vector2> points;
  for (int64_t id = 1; id <= 144; id += 7) {
    const Vector3 p = cam->WorldToScreenPoint(ChessMgr::Chesss.GetChess(id)->Position() + Vector3(0, 0.1f, 0));
    points.emplace_back(p.x, p.y);
  }
  points.emplace_back(cam->WorldToScreenPoint(Vector3(1, 0, 1)));
  points.emplace_back(10.0f, static_cast<float>(cam->pixelHeight() - 10));

  lua::State lua;
  lua::Binder b(lua);
  lua::RegisterEngineBindings(b);
  RegisterBoardBindings(b);
  lua.DoString("local hits = ChessExtend.GetHits function pick(x, y) return hits(x, y, 1000, -1) end");
  lua_State* L = lua.L();
  size_t k = 0;
  int64_t tiles = 0;
  for (auto _ : state) {
    lua_getglobal(L, "pick");
    lua_pushnumber(L, points[k].x);
    lua_pushnumber(L, points[k].y);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    if (lua_type(L, -1) == LUA_TSTRING) ++tiles;
    lua_pop(L, 1);
    if (++k == points.size()) k = 0;
  }
  state.counters["named%"] = 100.0 * static_cast<double>(tiles) / static_cast<double>(state.iterations());
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  ChessMgr::Chesss.Clear();
  PlayerCameraWidget::Release();
  Player::Shutdown();
}
BENCHMARK(BM_GetHitsThroughLua);

}  // namespace

BENCHMARK_MAIN();
