/*
 * Fills one script binder with everything the world code offers to scripts. It registers the
 * layer, tag and command constants itself, then passes the same binder to the registrars for
 * input, cameras, scene objects and meshes. Nothing is kept here between calls, so the result
 * lives entirely in the binder. A new binding belongs in the registrar for its area, or here if it
 * is a shared constant.
 */
#include "world/LuaBindings.h"

#include "core/GameTagLayers.h"
#include "core/LayerHelper.h"
#include "world/CameraBindings.h"
#include "world/InputBindings.h"
#include "world/MeshBindings.h"
#include "world/SceneBindings.h"

// Each entry ties a quoted script name to a C++ member of the same name. The two aren't linked by
// the compiler, so a rename on one side has to be carried to the other by hand, along with the
// scripts that use it.
void RegisterWorldBindings(lua::Binder& b) {
  // No constructor is registered, so this entry offers only constants and functions. The constants
  // are passed as they are defined: Ground and GroundMask, for example, are two separate values,
  // and neither is worked out from the other here.
  b.cls<LayerHelper>("LayerHelper")
      .constant("Default", LayerHelper::Default)
      .constant("TransparentFX", LayerHelper::TransparentFX)
      .constant("Role", LayerHelper::Role)
      .constant("MainRole", LayerHelper::MainRole)
      .constant("UI", LayerHelper::UI)
      .constant("Ground", LayerHelper::Ground)
      .constant("GroundMask", LayerHelper::GroundMask)
      .constant("BlockCameraMask", LayerHelper::BlockCameraMask)
      .constant("BlockWallMask", LayerHelper::BlockWallMask)
      .constant("Teleporter", LayerHelper::Teleporter)
      .constant("Drop", LayerHelper::Drop)
      .constant("Title", LayerHelper::Title)
      .constant("Npc", LayerHelper::Npc)
      .constant("Trap", LayerHelper::Trap)
      .constant("CGRole", LayerHelper::CGRole)
      .constant("OcclusionMask", LayerHelper::OcclusionMask)
      .constant("SceneEffectMask", LayerHelper::SceneEffectMask)
      .constant("AirWallMask", LayerHelper::AirWallMask)
      .constant("TransparentFXNpc", LayerHelper::TransparentFXNpc)
      .constant("NoMainCamera", LayerHelper::NoMainCamera)
      .fn("InitPhysicsManager", &LayerHelper::InitPhysicsManager)
      .fn("SetLayerRecursively", &LayerHelper::SetLayerRecursively)
      .fn("Mask", &LayerHelper::Mask);

  // Only constants are registered for this class, so scripts can read its values through this
  // entry but find no function to call on it.
  b.cls<GameTagLayers>("GameTagLayers")
      .constant("RoleLayer", GameTagLayers::RoleLayer)
      .constant("GroundLayer", GameTagLayers::GroundLayer)
      .constant("GroundMaskLayer", GameTagLayers::GroundMaskLayer)
      .constant("Camera2D", GameTagLayers::Camera2D)
      .constant("MainCamera", GameTagLayers::MainCamera)
      .constant("MainUITag", GameTagLayers::MainUITag)
      .constant("MapModelTag", GameTagLayers::MapModelTag)
      .constant("MainPlayerTag", GameTagLayers::MainPlayerTag)
      .constant("MapNavTag", GameTagLayers::MapNavTag)
      .constant("MapEffectTag", GameTagLayers::MapEffectTag)
      .constant("MapTriggerTag", GameTagLayers::MapTriggerTag)
      .constant("lightTag", GameTagLayers::lightTag)
      .constant("lightcameraTag", GameTagLayers::lightcameraTag)
      .constant("DoNotExportTag", GameTagLayers::DoNotExportTag)
      .constant("StorycameraTag", GameTagLayers::StorycameraTag)
      .constant("NavmeshTag", GameTagLayers::NavmeshTag)
      .constant("CreateRoleTag", GameTagLayers::CreateRoleTag);

  // The constants down to Hide_OnlyStory are passed with their own types, while those from
  // CGEnvironmentAudio on are first converted to std::string and so reach the binder as text. An
  // entry has to stay in the form that suits its member's type. Odd spellings such as
  // CGClosenQuickTimeEventHit are part of the names scripts use.
  b.cls<CGCmd>("CGCmd")
      .constant("CGStart", CGCmd::CGStart)
      .constant("CGCreate", CGCmd::CGCreate)
      .constant("CGEnd", CGCmd::CGEnd)
      .constant("CGCreateComplete", CGCmd::CGCreateComplete)
      .constant("PlayStartStory", CGCmd::PlayStartStory)
      .constant("ToCreateRole", CGCmd::ToCreateRole)
      .constant("Open_Story_UI", CGCmd::Open_Story_UI)
      .constant("Close_Story_UI", CGCmd::Close_Story_UI)
      .constant("Open_Fight_UI", CGCmd::Open_Fight_UI)
      .constant("Close_Fight_UI", CGCmd::Close_Fight_UI)
      .constant("OnNeed_Next_Story", CGCmd::OnNeed_Next_Story)
      .constant("Hide_ExceptStory", CGCmd::Hide_ExceptStory)
      .constant("Hide_OnlyStory", CGCmd::Hide_OnlyStory)
      .constant("CGEnvironmentAudio", std::string(CGCmd::CGEnvironmentAudio))
      .constant("CGStopEnvironmentAudio", std::string(CGCmd::CGStopEnvironmentAudio))
      .constant("CGOpenQuickTimeEventHit", std::string(CGCmd::CGOpenQuickTimeEventHit))
      .constant("CGClosenQuickTimeEventHit", std::string(CGCmd::CGClosenQuickTimeEventHit))
      .constant("Open_QteUI_UI", std::string(CGCmd::Open_QteUI_UI))
      .constant("Close_QteUI_UI", std::string(CGCmd::Close_QteUI_UI))
      .constant("OnClick_QteBtn", std::string(CGCmd::OnClick_QteBtn))
      .constant("Open_StoryTag_UI", std::string(CGCmd::Open_StoryTag_UI))
      .constant("Close_StoryTag_UI", std::string(CGCmd::Close_StoryTag_UI))
      .constant("CGBeginStartFight", std::string(CGCmd::CGBeginStartFight))
      .constant("CGFightEnd", std::string(CGCmd::CGFightEnd))
      .constant("CGStandAoneAttributeChange", std::string(CGCmd::CGStandAoneAttributeChange))
      .constant("CGFightRoleCreate", std::string(CGCmd::CGFightRoleCreate));
  // The binder goes by reference to this and the following registrars, so they all add to the same
  // one. A registrar dropped from this list would leave its classes unregistered by this function,
  // with no error raised here.
  RegisterInputBindings(b);

  // The table cameras.
  RegisterCameraBindings(b);

  // Air walls, trigger areas, the scene environment and the movers.
  RegisterSceneBindings(b);

  // Mesh merging, ground meshes and colour fades.
  RegisterMeshBindings(b);
}
