/*
 * Registers the UISupport calls under the name KivUI.UISupport, then passes the same binder on to
 * the widget, list, animation and spine registrars, so that one call sets up all of these for
 * scripts.
 */
#include "ui/LuaBindings.h"

#include "ui/AnimationBindings.h"
#include "ui/ListBindings.h"
#include "ui/SpineBindings.h"
#include "ui/UISupport.h"
#include "ui/WidgetBindings.h"

void RegisterUIBindings(lua::Binder& b) {
  b.cls<KivUI::UISupport>("KivUI.UISupport")
      .fn("GetNowTime", &KivUI::UISupport::GetNowTime)
      .fn("GetClickTime", &KivUI::UISupport::GetClickTime)
      .fn("Get", [](const std::string& key) { return KivUI::UISupport::Get(key); })
      .fn("onLink", [](const std::string& args) { KivUI::UISupport::onLink(args); });
  RegisterWidgetBindings(b);
  RegisterListBindings(b);
  RegisterAnimationBindings(b);
  RegisterSpineBindings(b);
}
