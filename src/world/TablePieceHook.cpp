/*
 * Forwards two questions to function pointers kept in static state. Install replaces both
 * together, and a null pointer yields the neutral answer, false or 0.
 */
#include "world/TablePieceHook.h"

namespace kiv {
namespace {
TablePieceHook::IsLiveFn g_isLive = nullptr;
TablePieceHook::PieceIdFn g_pieceId = nullptr;
}  // namespace

void TablePieceHook::Install(IsLiveFn isLive, PieceIdFn pieceId) {
  g_isLive = isLive;
  g_pieceId = pieceId;
}

bool TablePieceHook::IsLive(int64_t id) { return g_isLive != nullptr && g_isLive(id); }

int64_t TablePieceHook::PieceIdOf(const ITracker* target) {
  return target != nullptr && g_pieceId != nullptr ? g_pieceId(target) : 0;
}

}  // namespace kiv
