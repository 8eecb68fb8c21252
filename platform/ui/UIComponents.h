// Registers the widget toolkit's components with the component registry, under their class
// names: UIRoot, UICamera, UIPanel, UIWidget, UILabel, UISprite, UITexture, UIBoxCollider,
// UIEventListener, UIButton, UIButtonScale, TweenPosition, TweenScale, TweenColor, UIGrid,
// UIScrollView. Each class's header lists the fields a template may set.
//
// Enumerations are written by name ("Center", "Filled", "PingPong") or by number; rectangles
// ([x, y, w, h]) as four numbers; colours as in FieldCodecs.h.
//
// A small layout:
//   {"name": "OkButton", "layer": "UILayer", "position": [0, -200, 0],
//    "components": [
//      {"type": "UISprite", "spriteName": "Button_ok", "width": 240, "height": 96, "depth": 2},
//      {"type": "UIBoxCollider", "size": [240, 96, 0]},
//      {"type": "UIButton"}],
//    "children": [
//      {"name": "Label", "components": [{"type": "UILabel", "text": "OK", "fontSize": 40,
//                                        "depth": 3}]}]}
#pragma once

namespace dv {

void RegisterUIComponents();

} // namespace dv
