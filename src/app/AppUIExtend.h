#pragma once
// AppUIExtend: the scripts' door to UI work that is awkward in a script: components by a type
// key, fading whole branches, parenting template copies, sizing grids, scaling positions to the
// screen, and the text operations of the chat screens (markup checks, placeholder filling and
// line breaking by measured glyph widths). Static members only; every one is registered for
// scripts.
//
// Texts are UTF-8; lengths, indices and cut positions count 16-bit text units, the way the
// scripts' chat code counts them. Failures the scripts must hear about throw (std::invalid_argument
// or std::out_of_range), which the binding turns into script errors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

class AppUIExtend {
 public:
  static void Release();

  // The component named by a type key on the object itself; any other key gives its transform.
  static engine::Component* GetComponent(engine::GameObject* go, const std::string& type);
  // The same on the object or its active descendants (depth first), as the key's row says.
  static engine::Component* GetComponentInChildren(engine::GameObject* go, const std::string& type);

  static float GetTransAlpha(engine::Transform* transform);
  static void setTransAlpha(engine::Transform* transform, float alpha);
  // A copy of the template, activated, attached under `parent` when given. Throws without a
  // template.
  static engine::GameObject* AddChild(engine::GameObject* parent, engine::GameObject* prefab);
  static engine::GameObject* SetChild(engine::GameObject* parent, engine::GameObject* child);
  // Sets the player camera's enable flag when a player camera exists.
  static void SetMainCameraEnable(bool b);
  // The grid's height from its rows: cell height x rows + spacing x (rows - 1) + addH, rows being
  // the children over the constraint count rounded up. A constraint count below 1 throws.
  static void SetGridHeight(engine::ui::GridLayoutGroup* grid, int32_t addH = 0);
  // The "MainUI" object's rectangle size over the screen size: (x ratio, y ratio, 1). Throws when
  // there is no such rectangle or the screen size is not set.
  static engine::Vector3 getScenePrefix();
  static engine::Vector3 getFixPosition(const engine::Vector3& pos, const engine::Vector3& fix);
  // `pos` scaled by the scene prefix; unchanged while the prefix is unknown.
  static engine::Vector3 getFixPosotionAuto(const engine::Vector3& pos);
  static engine::Vector3 V3Multiplication(const engine::Vector3& a, const engine::Vector3& b);
  static void CleanChildGo(engine::GameObject* parent);
  static std::string ColorToHex(const engine::Color32& color);
  // Throws for fewer than six characters or a pair that is not hexadecimal.
  static engine::Color HexToColor(const std::string& hex);
  static engine::Transform* findChildsByName(engine::Transform* src, const std::string& name);
  static engine::ui::Text* getChildText(engine::Transform* transform);
  static void ChangeLayer(engine::GameObject* obj, const std::string& layerName);

  // Fills "{word}" placeholders in order from the list (absent entries leave theirs).
  static std::string PropsReplace(const std::string& str, const std::vector<std::optional<std::string>>& values);
  static int32_t hasFaceCount(const std::string& str);
  static bool IsHasFace(const std::string& str);
  static bool IsHasUILink(const std::string& str);
  static bool IsHasVoice(const std::string& str);
  static bool isRedPacket(const std::string& str);
  static bool IsFullFace(const std::string& str);
  static bool IsFullPorps(const std::string& str, int32_t limit);
  static bool IsHasNewline(const std::string& str);
  static int32_t getStrLen(const std::string& str);
  // Throws std::out_of_range for a range outside the text.
  static std::string getSubstring(const std::string& str, int32_t startIndex, int32_t length);
  static std::string getVoiceStr(const std::string& str);
  // `str` broken into lines no wider than lineWidth at the label's font size; a face code
  // ("[" two Chinese characters "]") counts faceSize wide and is never cut.
  static std::string insertTextReturnFlag(engine::ui::Text* text, int32_t faceSize, int32_t lineWidth,
                                          const std::string& str);
  static std::string insertReturnFlag(engine::ui::InputField* input, int32_t faceSize, int32_t lineWidth);
  static std::string FormatText(engine::ui::Text* text, int32_t faceSize, int32_t lineWidth, const std::string& str);
};
