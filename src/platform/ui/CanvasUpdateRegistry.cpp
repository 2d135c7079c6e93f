/*
 * Queues UI elements for layout or graphic rebuilds and works the queues off in one pass, driven
 * by a render hook on the player. A pass runs the pre-update hooks, the layout phases, the graphic
 * phases and then the post-update hooks. Each queue is swapped into a shared working list before
 * its elements run. A graphic marked during layout is therefore rebuilt in the same pass, while an
 * element marked for layout during the graphic phases waits for the next.
 */
#include "platform/ui/CanvasUpdateRegistry.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/engine/Player.h"
#include "platform/engine/World.h"

namespace engine::ui {

namespace {
// An element of the layout queue with its depth, read once per pass; the queue's order breaks
// ties, so sorting by both is stable without the buffer a stable sort would allocate.
struct Ranked {
  int32_t depth;
  uint32_t order;
  ICanvasElement* element;
  bool operator<(const Ranked& o) const { return depth != o.depth ? depth < o.depth : order < o.order; }
};

struct Registry {
  std::vector<ICanvasElement*> layout;
  std::vector<ICanvasElement*> graphics;
  std::vector<ICanvasElement*> working;
  std::vector<Ranked> ranked;  // kept between passes for its storage
  bool rebuildingLayout = false;
  bool rebuildingGraphics = false;
  // Shared so that a pass holds the hook it runs without copying it (a hook may remove itself,
  // or add others, while it runs).
  using Hook = std::shared_ptr<const std::function<void()>>;
  std::vector<std::pair<int32_t, Hook>> pre;
  std::vector<std::pair<int32_t, Hook>> post;
  // Pre and post hooks draw from the same counter; starting at 1 leaves 0 free for callers to mean
  // no hook.
  int32_t nextId = 1;
  int32_t hook = 0;
  uint64_t layoutCount = 0;
  uint64_t graphicCount = 0;
};

Registry& R() {
  static Registry r;
  return r;
}

void Drop(std::vector<ICanvasElement*>& list, ICanvasElement* e) {
  list.erase(std::remove(list.begin(), list.end(), e), list.end());
}
}  // namespace

ICanvasElement::~ICanvasElement() {
  if (inLayoutQueue_ || inGraphicQueue_) CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
  if (e == nullptr || R().rebuildingLayout) return false;
  // The flag keeps an element from being queued twice without a search; a repeated call still
  // returns true.
  if (!e->inLayoutQueue_) {
    e->inLayoutQueue_ = true;
    R().layout.push_back(e);
  }
  EnsureFrameHook();
  return true;
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
  // Only the graphic phases refuse here, so layout code can mark graphics as it moves them.
  if (e == nullptr || R().rebuildingGraphics) return false;
  if (!e->inGraphicQueue_) {
    e->inGraphicQueue_ = true;
    R().graphics.push_back(e);
  }
  EnsureFrameHook();
  return true;
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
  if (e == nullptr) return;
  if (e->inLayoutQueue_) Drop(R().layout, e);
  if (e->inGraphicQueue_) Drop(R().graphics, e);
  // Entries are nulled, not erased, so the indices of a running pass stay valid; the pass skips
  // nulls.
  std::replace(R().working.begin(), R().working.end(), e, static_cast<ICanvasElement*>(nullptr));
  e->inLayoutQueue_ = false;
  e->inGraphicQueue_ = false;
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return R().rebuildingLayout; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return R().rebuildingGraphics; }

int32_t CanvasUpdateRegistry::AddPreUpdate(std::function<void()> fn) {
  int32_t id = R().nextId++;
  R().pre.emplace_back(id, std::make_shared<const std::function<void()>>(std::move(fn)));
  EnsureFrameHook();
  return id;
}
void CanvasUpdateRegistry::RemovePreUpdate(int32_t id) {
  auto& v = R().pre;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}
int32_t CanvasUpdateRegistry::AddPostUpdate(std::function<void()> fn) {
  int32_t id = R().nextId++;
  R().post.emplace_back(id, std::make_shared<const std::function<void()>>(std::move(fn)));
  EnsureFrameHook();
  return id;
}
void CanvasUpdateRegistry::RemovePostUpdate(int32_t id) {
  auto& v = R().post;
  v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

void CanvasUpdateRegistry::PerformUpdate() {
  Registry& r = R();
  // The size is read at each step, so a hook added by another hook already runs in this pass.
  for (size_t i = 0; i < r.pre.size(); ++i) {
    Registry::Hook fn = r.pre[i].second;
    CallHook([&] { (*fn)(); });
  }
  if (!r.layout.empty()) {
    // The swap hands the emptied working vector to the queue, so both keep their storage from pass
    // to pass.
    r.working.swap(r.layout);
    for (ICanvasElement* e : r.working) e->inLayoutQueue_ = false;
    r.ranked.clear();
    for (size_t i = 0; i < r.working.size(); ++i) {
      // Depths 2, 0, 2 at positions 0, 1, 2 sort to positions 1, 0, 2: the shallow element first,
      // then the equal ones as they were queued.
      r.ranked.push_back({r.working[i]->HierarchyDepth(), static_cast<uint32_t>(i), r.working[i]});
    }
    std::sort(r.ranked.begin(), r.ranked.end());
    for (size_t i = 0; i < r.ranked.size(); ++i) r.working[i] = r.ranked[i].element;
    r.rebuildingLayout = true;
    // Every element finishes a phase before any starts the next, so Layout can rely on all
    // Prelayout work being done.
    for (int phase = 0; phase <= 2; ++phase) {
      for (size_t i = 0; i < r.working.size(); ++i) {
        ICanvasElement* e = r.working[i];
        if (e == nullptr || e->IsDestroyed()) continue;
        // Counted in one phase only, so an element adds one per pass and not three.
        if (phase == 1) ++r.layoutCount;
        CallHook([&] { e->Rebuild(static_cast<CanvasUpdate>(phase)); });
      }
    }
    r.rebuildingLayout = false;
    r.working.clear();
  }
  // Tested after layout, so the queue includes what layout has just marked. These elements run in
  // queue order, without sorting by depth.
  if (!r.graphics.empty()) {
    r.working.swap(r.graphics);
    for (ICanvasElement* e : r.working) e->inGraphicQueue_ = false;
    r.rebuildingGraphics = true;
    for (int phase = 3; phase <= 4; ++phase) {
      for (size_t i = 0; i < r.working.size(); ++i) {
        ICanvasElement* e = r.working[i];
        if (e == nullptr || e->IsDestroyed()) continue;
        if (phase == 3) ++r.graphicCount;
        CallHook([&] { e->Rebuild(static_cast<CanvasUpdate>(phase)); });
      }
    }
    r.rebuildingGraphics = false;
    r.working.clear();
  }
  for (size_t i = 0; i < r.post.size(); ++i) {
    Registry::Hook fn = r.post[i].second;
    CallHook([&] { (*fn)(); });
  }
}

void CanvasUpdateRegistry::EnsureFrameHook() {
  // The player drops its hooks when it shuts down, so the hook is put back when it is missing.
  Registry& r = R();
  if (r.hook != 0 && Player::HasRenderHook(r.hook)) return;
  r.hook = Player::AddRenderHook([] { PerformUpdate(); });
}

uint64_t CanvasUpdateRegistry::layoutRebuildCount() { return R().layoutCount; }
uint64_t CanvasUpdateRegistry::graphicRebuildCount() { return R().graphicCount; }

}  // namespace engine::ui
