/*
 * Edits integer lists in place and forwards log text to the engine.
 */
#include "board/MahTingTool.h"

#include "platform/engine/Debug.h"

void MahTingTool::RemoveOne(std::vector<int32_t>& source, int32_t num) {
  auto it = std::find(source.begin(), source.end(), num);
  // Erasing end() is undefined, so an absent number leaves the list unchanged.
  if (it != source.end()) source.erase(it);
}

void MahTingTool::AddRange(std::vector<int32_t>& source, const std::vector<int32_t>& addList) {
  source.insert(source.end(), addList.begin(), addList.end());
}

void MahTingTool::Log(std::string_view str) { engine::Debug::Log(str); }
