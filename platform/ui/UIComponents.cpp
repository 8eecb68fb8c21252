/*
 * Gives each widget toolkit class the name templates use for it and ties every settable field to a
 * member or a pair of accessor functions. Registering a class hands back a builder, and the
 * chained calls on it add the fields one by one. Fields inherited from the widget and tweener
 * bases go through two shared helpers, so a field added there reaches every type passed to that
 * helper. The single entry point has to run before a layout naming these components is read.
 */
#include "platform/ui/UIComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/TweenColor.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIButtonScale.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIEventListener.h"
#include "platform/ui/UIFieldCodecs.h"
#include "platform/ui/UIGrid.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISprite.h"
#include "platform/ui/UITexture.h"
#include "platform/ui/UITweener.h"
#include "platform/ui/UIWidget.h"
#include "platform/world/FieldCodecs.h"

namespace dv {

namespace {

// Members of a base class, seen as members of T (the registry deduces the class from them).
template <class T, class M, class B> M T::*Own(M B::*member) {
    // Naming an inherited member through T still yields a pointer to a member of the base, so
    // without the cast a label's width would be deduced as belonging to UIWidget. Unrelated
    // classes fail to compile here.
    return static_cast<M T::*>(member);
}

// The widget base's fields, on any widget type.
template <class T> void WidgetFields(ComponentRegistry::Builder<T> b) {
    // The pivot can be written "Center" or 4, its index in the codec's name list; both store the
    // same value.
    b.Field("width", Own<T>(&UIWidget::width))
        .Field("height", Own<T>(&UIWidget::height))
        .Field("pivot", Own<T>(&UIWidget::pivot))
        .Field("color", Own<T>(&UIWidget::color))
        .Field("depth", Own<T>(&UIWidget::depth));
}

// The timing fields come from the tweener base, but from and to are taken from T itself, so each
// tween can give them its own value type. A T that lacks either one does not compile.
template <class T> void TweenFields(ComponentRegistry::Builder<T> b) {
    b.Field("duration", Own<T>(&UITweener::duration))
        .Field("delay", Own<T>(&UITweener::delay))
        .Field("style", Own<T>(&UITweener::style))
        .Field("method", Own<T>(&UITweener::method))
        .Field("ignoreTimeScale", Own<T>(&UITweener::ignoreTimeScale))
        .Field("from", &T::from)
        .Field("to", &T::to);
}

} // namespace

// The quoted names are the template format: a member can be renamed freely, but changing its
// string stops existing templates from setting it.
void RegisterUIComponents() {
    ComponentRegistry::Register<UIRoot>("UIRoot").Field("manualHeight", &UIRoot::manualHeight);
    ComponentRegistry::Register<UICamera>("UICamera")
        .Field("nearClip", &UICamera::nearClip)
        .Field("farClip", &UICamera::farClip)
        .Field("dragThreshold", &UICamera::dragThreshold);
    ComponentRegistry::Register<UIPanel>("UIPanel")
        .Field("depth", &UIPanel::depth)
        .Field("alpha", &UIPanel::alpha)
        .Field("clipping", &UIPanel::clipping)
        .Field("clipCenter", &UIPanel::clipCenter)
        .Field("clipSize", &UIPanel::clipSize)
        .Field("clipOffset", &UIPanel::clipOffset);

    WidgetFields(ComponentRegistry::Register<UIWidget>("UIWidget"));
    {
        auto b = ComponentRegistry::Register<UILabel>("UILabel");
        // The helper receives a copy of the builder, and the label's own fields are then added
        // through b, so this relies on copies adding to the same registered type.
        WidgetFields(b);
        b.Field("text", &UILabel::text)
            .Field("font", &UILabel::font)
            .Field("fontSize", &UILabel::fontSize)
            .Field("alignment", &UILabel::alignment)
            .Field("effect", &UILabel::effect)
            .Field("effectDistance", &UILabel::effectDistance)
            .Field("effectColor", &UILabel::effectColor)
            .Field("overflow", &UILabel::overflow)
            .Field("spacingY", &UILabel::spacingY);
    }
    {
        auto b = ComponentRegistry::Register<UISprite>("UISprite");
        WidgetFields(b);
        b.Field("atlas", &UISprite::atlas)
            .Field("spriteName", &UISprite::spriteName)
            .Field("spriteType", &UISprite::type) // "type" names the component
            .Field("fillDirection", &UISprite::fillDirection)
            .Field("fillAmount", &UISprite::fillAmount)
            .Field("invert", &UISprite::invert);
    }
    {
        auto b = ComponentRegistry::Register<UITexture>("UITexture");
        WidgetFields(b);
        b.Field("texture", &UITexture::texture).Field("uvRect", &UITexture::uvRect);
    }

    ComponentRegistry::Register<UIBoxCollider>("UIBoxCollider")
        .Field("size", &UIBoxCollider::size)
        .Field("center", &UIBoxCollider::center)
        .Field("fitWidget", &UIBoxCollider::fitWidget);
    ComponentRegistry::Register<UIEventListener>("UIEventListener");
    // The default colour goes through accessors, so a template value passes through
    // SetDefaultColor instead of being written straight to a member. The getter casts away const
    // to call DefaultColor, so don't assume that reading it leaves the button unchanged.
    ComponentRegistry::Register<UIButton>("UIButton")
        .Field("tweenTarget", &UIButton::tweenTarget)
        .Property<Color>(
            "defaultColor", [](const UIButton& b) { return const_cast<UIButton&>(b).DefaultColor(); },
            [](UIButton& b, const Color& c) { b.SetDefaultColor(c); })
        .Field("hover", &UIButton::hover)
        .Field("pressed", &UIButton::pressed)
        .Field("disabledColor", &UIButton::disabledColor)
        .Field("duration", &UIButton::duration)
        .Field("isEnabled", &UIButton::isEnabled);
    ComponentRegistry::Register<UIButtonScale>("UIButtonScale")
        .Field("tweenTarget", &UIButtonScale::tweenTarget)
        .Field("pressed", &UIButtonScale::pressed)
        .Field("hover", &UIButtonScale::hover)
        .Field("duration", &UIButtonScale::duration);

    TweenFields(ComponentRegistry::Register<TweenPosition>("TweenPosition"));
    TweenFields(ComponentRegistry::Register<TweenScale>("TweenScale"));
    TweenFields(ComponentRegistry::Register<TweenColor>("TweenColor"));

    ComponentRegistry::Register<UIGrid>("UIGrid")
        .Field("arrangement", &UIGrid::arrangement)
        .Field("cellWidth", &UIGrid::cellWidth)
        .Field("cellHeight", &UIGrid::cellHeight)
        .Field("maxPerLine", &UIGrid::maxPerLine)
        .Field("hideInactive", &UIGrid::hideInactive)
        .Field("repositionNow", &UIGrid::repositionNow);
    // Both enumerations have three names, so the numbers 0 to 2 are accepted: dragEffect 2 means
    // "MomentumAndSpring", while 3 makes the codec's read fail.
    ComponentRegistry::Register<UIScrollView>("UIScrollView")
        .Field("movement", &UIScrollView::movement)
        .Field("dragEffect", &UIScrollView::dragEffect)
        .Field("momentumAmount", &UIScrollView::momentumAmount)
        .Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel);
}

} // namespace dv
