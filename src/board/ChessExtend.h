#pragma once
// ChessExtend: the static facade through which scripts drive the 3D table. Pieces are addressed
// by id and looked up in the registry ChessMgr::Chesss; an operation whose piece, tile, table
// or plain piece is missing does nothing and a query answers its neutral value (zero vector,
// forward vector, nothing, false). A lookup under a type the piece does not have logs the
// registry's error and counts as missing.
//
// Besides the pieces it builds the table camera ("MainCamera", tagged "MainCamera", with its
// orthographic child "Camera2D"), sets the player camera's angles and distances (only once a
// table is built), runs the close-up round trip through the NPC camera, keeps the projector
// shadow ("Shadow", kept across scene loads), switches the grey camera and picks the piece under
// a screen point. A missing player camera, shadow or NPC camera is skipped.
//
// Main thread only (script calls). The instance the constructor builds has no state and no use.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/ChessBase.h"
#include "board/ChessData.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"

class ChessExtend {
 public:
  using Created = ChessBase::CreatedCallback;
  using Complete = std::function<void()>;

  // The shadow's offset from a piece (CreateShadow).
  static inline const engine::Vector3 kShadowOffset{-7.0f, 100.0f, 4.2f};
  static constexpr float kDefaultSize2D = 1.29f;
  static constexpr const char* kShadowName = "Shadow";
  static constexpr const char* kNoMainCamera = "主摄像机为空!";

  ChessExtend() = default;

  // --- pieces and records
  // Registers the record (with its model record) and queues the piece; false, with nothing
  // changed, when the id is already registered. A null record is a script error.
  static bool create(const std::shared_ptr<ChessData>& dt, Created created = nullptr);
  static void DestoryChess(int64_t id);
  static bool HasEntity(int64_t id);
  static void SetMainPos(int32_t pos);

  // --- piece transform and looks
  static void SetEntityRotate(int64_t id, const engine::Vector3& angle);
  static void Kick(int64_t id, const engine::Vector3& pos);
  static void KickLocal(int64_t id, const engine::Vector3& pos);
  static void LookAtPos(int64_t id, const engine::Vector3& pos);
  static void Selected(int64_t id, bool enable);
  static void SetActive(int64_t id, bool isActive);
  static void ChangeMaterial(int64_t id, const std::string& shader, const std::string& color1,
                             const std::string& color2);
  static void SelectedColor(int64_t id, const std::string& color);
  static void LaiColor(int64_t id, const std::string& color);
  static void MahBgColor(int64_t id, const std::string& color);
  static void PlayAnimator(int64_t id, int32_t animatorValue);
  static void PlayMotion(int64_t id, const std::string& motion);
  static void PlayEffect(int64_t id, int32_t effectType, float dur);

  // --- piece queries
  static engine::Vector3 GetEntityForward(int64_t id);
  static engine::Vector3 GetEntityPos(int64_t id);
  static engine::Vector3 GetEntityLocalPos(int64_t id);
  static engine::Vector3 GetEntityRotation(int64_t id);
  static engine::Transform* GetEntityBody(int64_t id);

  // --- tile faces
  static void ChangeCardImage(int32_t id, const std::string& imageUrl);
  static void ChangeCardCorner(int32_t id, const std::string& imageUrl);
  static void ChangeTingCorner(int32_t id, const std::string& imageUrl);
  static void setLightDir(int32_t id, const engine::Vector3& dir);
  static void initLightDir(int32_t id);

  // --- table
  static void SetIndicatorTextDir(int32_t id, float angle);
  static void SetActiveDownText(int32_t id, bool active);
  static void SetIndicatorDir(int32_t id, int32_t pos);
  static void ChangeDeskColor(int32_t id, const std::string& color);
  static void setCutDown(int32_t id, int32_t second);
  static void UpStrip(int32_t id);
  static void SetPlayDetail(int32_t id, const std::string& url);

  // --- table camera
  static void CreateMainCamera(float distance, float size2d = kDefaultSize2D);
  static void CreateFollowCamera(int64_t id);
  // The close-up: the player camera and the shadow off, the NPC camera on at the player
  // camera's pose, then the tile, the offset and `complete` go to the NPC camera's moveTo.
  // Without the piece or without an NPC camera only `complete` runs.
  static void CameraLookAtEntity(int64_t id, const engine::Vector2& camOffset, Complete complete);
  // Ends the close-up through the NPC camera's Release; `complete` runs once either way.
  static void UnCameraLookAtEntity(Complete complete);
  static void SetCameraAngle(const engine::Vector2& angle, float distance);
  static void LookAtPlayerBack(float angleX, float angleY, float distance, bool isLookPlayer = false);
  static void LookAtPlayerBackAni(float angleX, float angleY, float distance, float rotaionSmoothing,
                                  bool isLookPlayer = false);
  static void SetCameraDir(float angle, float speed = 10.0f);
  static void SetChessParentAsCamera(int32_t id, bool flag, bool synLayer = true);

  // --- shadow, grey camera and picking
  static void CreateShadow(int64_t id);
  static void CreateShadowByTransform(engine::Transform* transform, const engine::Vector3& rot);
  static void SetActiveShadow(bool active);
  static void setCameraGray(bool gray);
  // The id (as text) of the piece whose collider lies under the screen point, else the hit
  // object's name; nothing without a hit or without a main camera.
  static std::optional<std::string> GetHits(float x, float y, int32_t distance, int32_t mask);
};
