/*
 * Two classes of shared string constants, without state or functions, that give each name one
 * spelling in code. A lookup or an event match works on the value and not on the member's name,
 * and the two often differ, so a changed value has to change in the scenes, templates or scripts
 * that use it as well.
 */
#pragma once
// GameTagLayers: the names of tags and well-known objects that scenes, object templates and code
// find things by. CGCmd: the event names of story and cut-scene flow; the scripts own their
// meaning and the framework sends none of them.
#include <string>

class GameTagLayers {
 public:
  // The value drops the suffix of the member name here: RoleLayer is "Role", just as MainUITag
  // further down is "MainUI".
  static inline const std::string RoleLayer = "Role";
  static inline const std::string GroundLayer = "Ground";
  static inline const std::string GroundMaskLayer = "GroundMask";
  static inline const std::string Camera2D = "Camera2D";
  static inline const std::string MainCamera = "MainCamera";
  static inline const std::string MainUITag = "MainUI";
  static inline const std::string MapModelTag = "MapModel";
  static inline const std::string MainPlayerTag = "MainPlayer";
  static inline const std::string MapNavTag = "MapNav";
  static inline const std::string MapEffectTag = "MapEffect";
  static inline const std::string MapTriggerTag = "MapTrigger";
  static inline const std::string lightTag = "light";
  static inline const std::string lightcameraTag = "lightcamera";
  static inline const std::string DoNotExportTag = "DoNotExport";
  static inline const std::string StorycameraTag = "StoryCamera";
  static inline const std::string NavmeshTag = "Navmesh";
  // Unlike the other Tag members, this one keeps the suffix in its value, so a search for
  // "CreateRole" would not match it.
  static inline const std::string CreateRoleTag = "CreateRoleTag";
};

class CGCmd {
 public:
  // The underscore is part of the event name: a listener for "CGStart" would not hear "CG_Start".
  // PlayStartStory, in contrast, equals its member name.
  static inline const std::string CGStart = "CG_Start";
  static inline const std::string CGCreate = "CG_Create";
  static inline const std::string CGEnd = "CG_End";
  static inline const std::string CGCreateComplete = "CG_CreateComplete";
  static inline const std::string PlayStartStory = "PlayStartStory";
  static inline const std::string ToCreateRole = "ToCreateRole";
  static inline const std::string Open_Story_UI = "Open_Story_UI";
  static inline const std::string Close_Story_UI = "Close_Story_UI";
  static inline const std::string Open_Fight_UI = "Open_Fight_UI";
  static inline const std::string Close_Fight_UI = "Close_Fight_UI";
  static inline const std::string OnNeed_Next_Story = "OnNeed_Next_Story";
  static inline const std::string Hide_ExceptStory = "Hide_ExceptStory";
  static inline const std::string Hide_OnlyStory = "Hide_OnlyStory";
  // From here on the members are plain character pointers. Comparing two of them with == compares
  // addresses and not text, so wrap one in std::string or std::string_view first; the std::string
  // members above compare by text.
  static constexpr const char* CGEnvironmentAudio = "App_PlayEnvironmentAudio";
  static constexpr const char* CGStopEnvironmentAudio = "App_StopEnvironmentAudio";
  static constexpr const char* CGOpenQuickTimeEventHit = "CGOpenQuickTimeEventHit";
  static constexpr const char* CGClosenQuickTimeEventHit = "CGClosenQuickTimeEventHit";
  static constexpr const char* Open_QteUI_UI = "Open_QteUI_UI";
  static constexpr const char* Close_QteUI_UI = "Close_QteUI_UI";
  static constexpr const char* OnClick_QteBtn = "OnClick_QteBtn";
  static constexpr const char* Open_StoryTag_UI = "Open_StoryTag_UI";
  static constexpr const char* Close_StoryTag_UI = "Close_StoryTag_UI";
  static constexpr const char* CGBeginStartFight = "CGBeginStartFight";
  static constexpr const char* CGFightEnd = "CGFightEnd";
  static constexpr const char* CGStandAoneAttributeChange = "CGStandAoneAttributeChange";
  static constexpr const char* CGFightRoleCreate = "CGFightRoleCreate";
};
