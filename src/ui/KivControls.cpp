/*
 * Gives scripts null-tolerant access to engine controls through handles that init fills from the
 * wrapper's own object. Create runs init each time, and the other methods then work on whatever
 * the handles still reach. The toggle, slider and scrollbar wrappers also remember which control
 * their listener ids came from, so those listeners can be taken off when the control changes or
 * the wrapper is disposed of. The grid wrapper has no init: it finds its grid in Awake and holds
 * the last request made before that.
 */
#include "ui/KivControls.h"

#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/tween/Tweener.h"

namespace KivUI {

using engine::ui::Image;
using engine::ui::Scrollbar;
using engine::ui::Slider;
using engine::ui::Text;
using engine::ui::Toggle;

namespace {
// Runs init on an existing wrapper as well, so calling Create again picks up a control that was
// added or replaced since. A dead object gives null.
template <class W>
W* CreateOn(engine::GameObject* obj) {
  if (!engine::IsAlive(obj)) return nullptr;
  W* w = obj->GetComponent<W>();
  if (w == nullptr) w = obj->AddComponent<W>();
  w->init();
  return w;
}

// Takes the listeners a wrapper added off the event they were added to.
template <class E>
void RemoveOwn(E* event, std::vector<int32_t>& ids) {
  if (event != nullptr) {
    for (int32_t id : ids) event->RemoveListener(id);
  }
  // The ids are dropped even without an event, since they mean nothing once the control that
  // issued them is gone.
  ids.clear();
}
}  // namespace

// ---------------------------------------------------------------- KivButton

KivButton* KivButton::Create(engine::GameObject* obj) { return CreateOn<KivButton>(obj); }

void KivButton::init() {
  _mBtn = GetComponent<engine::ui::Button>();
  _mImg = GetComponent<Image>();
}

void KivButton::setColor(const engine::Color& color) {
  if (Image* img = _mImg.get()) img->color(color);
}

void KivButton::tryBtnEnable(bool isEnable) {
  // This replaces any tint given through setColor; enabling again brings white, not the earlier
  // color.
  if (Image* img = _mImg.get()) img->color(isEnable ? engine::Color::white() : engine::Color::black());
  if (engine::ui::Button* b = _mBtn.get()) b->enabled(isEnable);
  // The search by name happens once, and finding nothing is remembered as well. Dispose resets the
  // flag, so the next call after it searches again.
  if (!_eventLooked) {
    _eventLooked = true;
    // The pointer listener of the object, whichever library provides it, by its type name.
    _mEvent = dynamic_cast<engine::Behaviour*>(gameObject()->GetComponent("EventListener"));
  }
  if (engine::Behaviour* e = _mEvent.get()) e->enabled(isEnable);
}

void KivButton::drawType(int32_t dtype) {
  // Numbers outside the four draw types are ignored before the cast could turn them into an
  // invalid enum value.
  if (dtype < 0 || dtype > 3) return;
  if (Image* img = _mImg.get()) img->type(static_cast<Image::Type>(dtype));
}

void KivButton::Dispose() {
  _mBtn = nullptr;
  _mImg = nullptr;
  _mEvent = nullptr;
  _eventLooked = false;
}

// ---------------------------------------------------------------- KivToggle

KivToggle* KivToggle::Create(engine::GameObject* obj) { return CreateOn<KivToggle>(obj); }

void KivToggle::init() {
  _mElement = GetComponent<Toggle>();
  // The argument true takes in inactive children, so a hidden label is found too.
  _mText = GetComponentInChildren<Text>(true);
}

bool KivToggle::isOn() const {
  Toggle* t = _mElement.get();
  return t != nullptr && t->isOn();
}
void KivToggle::isOn(bool v) {
  if (Toggle* t = _mElement.get()) t->isOn(v);
}
bool KivToggle::interactable() const {
  Toggle* t = _mElement.get();
  return t != nullptr && t->interactable();
}
void KivToggle::interactable(bool v) {
  if (Toggle* t = _mElement.get()) t->interactable(v);
}
void KivToggle::Select() {
  if (Toggle* t = _mElement.get()) t->Select();
}
void KivToggle::setEnabled(bool isEnabled) {
  if (Toggle* t = _mElement.get()) t->enabled(isEnabled);
}
void KivToggle::addValueChanged(std::function<void(bool)> func) {
  Toggle* t = _mElement.get();
  if (t == nullptr || !func) return;
  // Ids are valid only on the event that issued them. If init has since found another toggle, the
  // old listeners come off the old one first; if that one is destroyed, the ids are just cleared.
  // Repeated calls on the same toggle add up: two calls leave two listeners.
  if (_listened.get() != t) {
    RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
    _listened = t;
  }
  _listenerIds.push_back(t->onValueChanged().AddListener(std::move(func)));
}
Text* KivToggle::getTextComponent() {
  // Searches again while there is no label, so one added after init is still found. Both color
  // methods rely on this.
  if (_mText.get() == nullptr) _mText = GetComponentInChildren<Text>(true);
  return _mText.get();
}
engine::Color KivToggle::color() {
  Text* label = getTextComponent();
  return label != nullptr ? label->color() : engine::Color::white();
}
void KivToggle::color(const engine::Color& c) {
  if (Text* label = getTextComponent()) label->color(c);
}
engine::GameObject* KivToggle::getGraphicGo() {
  // Kept once found. A toggle without a graphic gives null, and the next call tries again.
  if (_graphicGo.get() == nullptr) {
    Toggle* t = _mElement.get();
    if (t != nullptr && t->graphic() != nullptr) _graphicGo = t->graphic()->gameObject();
  }
  return _graphicGo.get();
}
void KivToggle::Dispose() {
  // Must run before _listened is cleared, because the event is reached through it.
  RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
  _listened = nullptr;
  _mElement = nullptr;
  _mText = nullptr;
}

// ---------------------------------------------------------------- KivSlider

KivSlider* KivSlider::Create(engine::GameObject* obj) { return CreateOn<KivSlider>(obj); }

void KivSlider::init() {
  _mElement = GetComponent<Slider>();
  if (Slider* s = _mElement.get()) {
    // -1 marks a limit that has not been set, which leaves the slider's own value alone. After
    // setMax(50) without a slider, the next init that finds one gives it a maximum of 50.
    if (_max != -1.0f) s->maxValue(_max);
    if (_min != -1.0f) s->minValue(_min);
  }
}

float KivSlider::Value() const {
  Slider* s = _mElement.get();
  return s != nullptr ? s->value() : 0.0f;
}
void KivSlider::Value(float v) {
  if (Slider* s = _mElement.get()) s->value(v);
}
void KivSlider::setMax(float max) {
  // Stored even without a slider, so that init can apply it later. The value itself gets no such
  // treatment: writing it without a slider has no effect.
  _max = max;
  if (Slider* s = _mElement.get()) s->maxValue(max);
}
void KivSlider::setMin(float min) {
  _min = min;
  if (Slider* s = _mElement.get()) s->minValue(min);
}
float KivSlider::getMax() const {
  Slider* s = _mElement.get();
  return s != nullptr ? s->maxValue() : 0.0f;
}
float KivSlider::getMin() const {
  Slider* s = _mElement.get();
  return s != nullptr ? s->minValue() : 0.0f;
}
// Null can mean no slider, no child at that path, or a child without an Image.
Image* KivSlider::findNode(const std::string& node) const {
  Slider* s = _mElement.get();
  if (s == nullptr) return nullptr;
  engine::Transform* t = s->transform()->Find(node);
  return t != nullptr ? t->gameObject()->GetComponent<Image>() : nullptr;
}
void KivSlider::activeNode(const std::string& node, bool active) {
  Slider* s = _mElement.get();
  if (s == nullptr) return;
  if (engine::Transform* t = s->transform()->Find(node)) t->gameObject()->SetActive(active);
}
void KivSlider::addValueChanged(std::function<void(float)> func) {
  Slider* s = _mElement.get();
  if (s == nullptr || !func) return;
  // Same rule as in the toggle: listeners on a previous slider come off before its ids are mixed
  // with those of the new one.
  if (_listened.get() != s) {
    RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
    _listened = s;
  }
  _listenerIds.push_back(s->onValueChanged().AddListener(std::move(func)));
}
void KivSlider::Dispose() {
  // Listeners first, while _listened still leads to the event. The limits in _max and _min stay,
  // so a later init applies them again.
  RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
  _listened = nullptr;
  _mElement = nullptr;
}

// ---------------------------------------------------------------- KivScrollbar

KivScrollbar* KivScrollbar::Create(engine::GameObject* obj) { return CreateOn<KivScrollbar>(obj); }

// Unlike the slider, nothing set earlier is carried over to a newly found scrollbar.
void KivScrollbar::init() { _mElement = GetComponent<Scrollbar>(); }

float KivScrollbar::Value() const {
  Scrollbar* s = _mElement.get();
  return s != nullptr ? s->value() : 0.0f;
}
void KivScrollbar::Value(float v) {
  if (Scrollbar* s = _mElement.get()) s->value(v);
}
float KivScrollbar::Size() const {
  Scrollbar* s = _mElement.get();
  return s != nullptr ? s->size() : 0.0f;
}
void KivScrollbar::Size(float v) {
  if (Scrollbar* s = _mElement.get()) s->size(v);
}
int32_t KivScrollbar::NumberOfSteps() const {
  Scrollbar* s = _mElement.get();
  return s != nullptr ? s->numberOfSteps() : 0;
}
void KivScrollbar::NumberOfSteps(int32_t v) {
  if (Scrollbar* s = _mElement.get()) s->numberOfSteps(v);
}
void KivScrollbar::setInteractable(bool isControl) {
  if (Scrollbar* s = _mElement.get()) s->interactable(isControl);
}
void KivScrollbar::addValueChanged(std::function<void(float)> func) {
  Scrollbar* s = _mElement.get();
  if (s == nullptr || !func) return;
  // The ids in the list belong to a single scrollbar, so a change of control empties the list
  // before the new id goes in.
  if (_listened.get() != s) {
    RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
    _listened = s;
  }
  _listenerIds.push_back(s->onValueChanged().AddListener(std::move(func)));
}
void KivScrollbar::Dispose() {
  RemoveOwn(_listened.get() ? &_listened.get()->onValueChanged() : nullptr, _listenerIds);
  _listened = nullptr;
  _mElement = nullptr;
}

// ---------------------------------------------------------------- KivLayoutElement

KivLayoutElement* KivLayoutElement::Create(engine::GameObject* obj) { return CreateOn<KivLayoutElement>(obj); }

void KivLayoutElement::init() { _mElement = GetComponent<engine::ui::LayoutElement>(); }

// Writes a getter and setter pair that forwards to the layout element's methods of the same name,
// so the name must exist there and both forms must be declared in the class. For minWidth it
// yields a getter that answers 0 without an element and a setter that then does nothing.
#define MJ_KIV_ELEMENT(Type, name, fallback)    \
  Type KivLayoutElement::name() const {         \
    auto* e = _mElement.get();                  \
    return e != nullptr ? e->name() : fallback; \
  }                                             \
  void KivLayoutElement::name(Type v) {         \
    if (auto* e = _mElement.get()) e->name(v);  \
  }
MJ_KIV_ELEMENT(bool, ignoreLayout, false)
MJ_KIV_ELEMENT(float, minWidth, 0.0f)
MJ_KIV_ELEMENT(float, minHeight, 0.0f)
MJ_KIV_ELEMENT(float, preferredWidth, 0.0f)
MJ_KIV_ELEMENT(float, preferredHeight, 0.0f)
#undef MJ_KIV_ELEMENT

// ---------------------------------------------------------------- KivBoxCollider2D

KivBoxCollider2D* KivBoxCollider2D::Create(engine::GameObject* obj) { return CreateOn<KivBoxCollider2D>(obj); }

// Handles are filled here, so a collider added later is not seen until init runs again.
void KivBoxCollider2D::init() {
  _mbox2d = GetComponent<engine::BoxCollider2D>();
  _init = true;
}
bool KivBoxCollider2D::colliderEnabled() const {
  auto* c = _mbox2d.get();
  return c != nullptr && c->enabled();
}
void KivBoxCollider2D::colliderEnabled(bool v) {
  if (auto* c = _mbox2d.get()) c->enabled(v);
}
void KivBoxCollider2D::setOffSet(float x, float y) {
  if (auto* c = _mbox2d.get()) c->offset(engine::Vector2(x, y));
}
void KivBoxCollider2D::setSize(float x, float y) {
  if (auto* c = _mbox2d.get()) c->size(engine::Vector2(x, y));
}
// Without a collider the answer is (0, 0), which a caller cannot tell from a real zero offset.
engine::Vector2 KivBoxCollider2D::getOffSet() const {
  auto* c = _mbox2d.get();
  return c != nullptr ? c->offset() : engine::Vector2(0, 0);
}
engine::Vector2 KivBoxCollider2D::getSize() const {
  auto* c = _mbox2d.get();
  return c != nullptr ? c->size() : engine::Vector2(0, 0);
}

// ---------------------------------------------------------------- KivGridLayoutGroup

void KivGridLayoutGroup::Awake() {
  // Once a grid is held, waking again must not record its size anew: the cells may be collapsed by
  // then, and setMax would have no height to return to.
  if (glg.get() != nullptr) return;
  glg = GetComponent<engine::ui::GridLayoutGroup>();
  engine::ui::GridLayoutGroup* g = glg.get();
  if (g == nullptr) return;
  // Recorded before the waiting request is carried out, since both requests build their target
  // from it. For cells of 100 by 80, Max aims at (100, 80) and Min at (100, 0).
  orgCellSize = g->cellSize();
  // What the scripts asked for before the wrapper woke, now that the grid's size is known.
  switch (waiting_) {
    case Waiting::Max: ChangeCellSize(orgCellSize, waitingEase_); break;
    case Waiting::Min: ChangeCellSize(engine::Vector2(orgCellSize.x, 0), waitingEase_); break;
    case Waiting::None: break;
  }
  // Cleared so that the request is carried out once. If no grid was found, the early return above
  // keeps it waiting.
  waiting_ = Waiting::None;
}

void KivGridLayoutGroup::setMax(int32_t eType) {
  if (glg.get() != nullptr) {
    ChangeCellSize(orgCellSize, eType);
    return;
  }
  // There is room for one request: setMax followed by setMin before waking leaves just the
  // collapse, with the later ease.
  waiting_ = Waiting::Max;
  waitingEase_ = eType;
}

void KivGridLayoutGroup::setMin(int32_t eType) {
  if (glg.get() != nullptr) {
    // The width stays at its original value; only the height goes to 0.
    ChangeCellSize(engine::Vector2(orgCellSize.x, 0), eType);
    return;
  }
  waiting_ = Waiting::Min;
  waitingEase_ = eType;
}

void KivGridLayoutGroup::ChangeCellSize(const engine::Vector2& size, int32_t ease) {
  engine::ui::GridLayoutGroup* g = glg.get();
  if (g == nullptr) return;
  // The tween outlives this call, so its functions hold a handle instead of the raw pointer. If
  // the grid is destroyed before the tween runs, the getter answers (0, 0) and the setter does
  // nothing. Reading cellSize right after this call still gives the old size.
  engine::Handle<engine::ui::GridLayoutGroup> grid(g);
  // The grid cell-size tween with duration 0: it lands on the tweening library's next update.
  auto t = tween::To<engine::Vector2>(
      [grid]() { return grid.get() != nullptr ? grid.get()->cellSize() : engine::Vector2(0, 0); },
      [grid](const engine::Vector2& v) {
        if (engine::ui::GridLayoutGroup* gl = grid.get()) gl->cellSize(v);
      },
      size, 0.0f);
  t->SetTarget(g);
  t->SetEase(ease);
}

}  // namespace KivUI
