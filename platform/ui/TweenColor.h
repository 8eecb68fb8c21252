// Tints the widget on its object from `from` to `to` (see UITweener.h for timing fields).
// Buttons use it for their press colouring.
//
// Template fields: from, to — colours, default white both.
#pragma once

#include "platform/core/Color.h"
#include "platform/ui/UITweener.h"

namespace dv {

class TweenColor : public UITweener {
public:
    Color from = Color::white;
    Color to = Color::white;

    // Starts a tween on `go` (adding one if it has none) from its widget's colour to `color`.
    // A duration of 0 or less sets the colour at once. nullptr when `go` has no widget.
    static TweenColor* Begin(GameObject& go, float seconds, const Color& color);

protected:
    void OnSample(float eased) override;
};

} // namespace dv
