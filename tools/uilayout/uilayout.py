#!/usr/bin/env python3
"""Writes every screen, row and marker layout of the game into resources/UI/ and resources/CPI_UI/.

    python3 tools/uilayout/uilayout.py                       # rewrite the committed layouts
    python3 tools/uilayout/uilayout.py --out DIR             # write them under DIR instead
    python3 tools/uilayout/uilayout.py --out DIR --compare-with resources
                                                             # ... then fail if they differ

Standard library only. The committed .prefab files are exactly this script's output: change a
layout here, run it, and commit both. The look lives in one place, STYLE below; the layouts only
ever name its entries, so a colour, a type size or a button size changes on every screen at once.

Coordinates are UI units: the UI layer is 1280 units high whatever the phone, with its origin at
the screen centre. A 9:16 phone shows 720 units across, a 9:19.5 phone only 591, so everything a
screen must show stays within STYLE["safe_half_width"] of the centre.
"""

import argparse
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_OUT = ROOT / "resources"

# ---- The look ------------------------------------------------------------------------------------


def _hex(code, alpha=1.0):
    code = code.lstrip("#")
    rgb = [round(int(code[i:i + 2], 16) / 255.0, 4) for i in (0, 2, 4)]
    return rgb + [alpha] if alpha != 1.0 else rgb


STYLE = {
    # The atlas's palette (tools/atlasgen/README.md), for text, tints and backdrops.
    "palette": {
        "toxic": _hex("#8BE33B"),     # the game's green: headings, good news, the main buttons
        "night": _hex("#28163F"),     # window and backdrop purple
        "dusk": _hex("#4A2C73"),
        "bone": _hex("#EFE5CC"),      # body text
        "blood": _hex("#FF5B24"),     # warnings, the countdown, failure
        "ink": _hex("#1B0F26"),       # outlines and dimming
        "gold": _hex("#FFD23F"),      # experience and ranks
        "white": [1, 1, 1],
    },
    # Dimming behind dialogs, and the night wash over the city on the title.
    "dim_alpha": 0.62,
    # Corner radius: every box is one of these 9-slice sprites, drawn unscaled so the rounded
    # corners (34 to 36 px of art) look the same size on every screen.
    "box": {
        "window": "Panel_rounded",
        "card": "Panel_bone",
        "hud": "Panel_hud",
    },
    "button_sprite": {
        "primary": "Button_green",
        "secondary": "Button_purple",
        "accent": "Button_orange",
        "muted": "Button_grey",
    },
    # Type sizes in UI units (at 540 x 960 one unit is 0.75 px, at 720 x 1560 it is 1.22 px).
    "type": {
        "countdown": 150,
        "title": 64,
        "timer": 60,
        "heading": 52,
        "button": 44,
        "body": 38,
        "small": 32,
        "caption": 28,
    },
    "outline": 3,              # px of ink around text that sits over the city
    # Button sizes [w, h]; every touch area is at least min_touch tall (93 px at 540 x 960).
    "button": {
        "large": [420, 128],
        "medium": [320, 124],
        "row": [480, 128],
        "icon": [124, 124],
        "item": [144, 144],
        "tab": [320, 112],
    },
    "min_touch": 124,
    "close_size": 96,          # the round close sprite; its touch area is min_touch square
    "window_width": 560,
    "safe_half_width": 280,
    "backdrop": 4000,          # side of the full-screen dims: covers any phone shape
    # Dialog windows pop in: a short scale-up on the window (never on a button, whose press
    # scaling takes its rest scale when it starts).
    "pop_seconds": 0.25,
    "pop_from": [0.82, 0.82, 1],
}

PAL = STYLE["palette"]
TYPE = STYLE["type"]
BTN = STYLE["button"]
LAYER = "UILayer"

# Panel settings, as the panel manager reads them (numbers are fixed by the manager).
SYSTEM, DEFAULT, FREE = 1, 2, 4
NEXT, IMMEDIATELY, IGNORE = 0, 1, 2

# ---- Node helpers --------------------------------------------------------------------------------


def node(name, pos=None, comps=None, children=None, active=True, scale=None, rotation=None):
    n = {"name": name, "layer": LAYER}
    if not active:
        n["active"] = False
    if pos is not None:
        n["position"] = [pos[0], pos[1], pos[2] if len(pos) > 2 else 0]
    if rotation is not None:
        n["rotation"] = rotation
    if scale is not None:
        n["scale"] = scale
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def sprite(name, w, h, depth, color=None, sliced=None, **extra):
    c = {"type": "UISprite", "spriteName": name, "width": w, "height": h, "depth": depth}
    if sliced is None:
        sliced = name in SLICED
    if sliced:
        c["spriteType"] = "Sliced"
    if color is not None:
        c["color"] = color
    c.update(extra)
    return c


def label(text, size, depth, color=None, outline=True, width=None, height=None, overflow=None,
          align=None, pivot=None):
    c = {"type": "UILabel", "text": text, "fontSize": size, "depth": depth,
         "color": color if color is not None else PAL["bone"]}
    if outline:
        c["effect"] = "Outline"
        c["effectDistance"] = STYLE["outline"]
        c["effectColor"] = PAL["ink"]
    if width is not None:
        c["width"] = width
    if height is not None:
        c["height"] = height
    if overflow is not None:
        c["overflow"] = overflow
    if align is not None:
        c["alignment"] = align
    if pivot is not None:
        c["pivot"] = pivot
    return c


def text(name, pos, text_, size, depth, **kw):
    return node(name, pos, [label(text_, size, depth, **kw)])


def fitted_text(name, pos, text_, size, depth, width, height, **kw):
    """A label that wraps at `width` and shrinks its type until the text fits the box: for texts
    the game sets at run time, whose length the layout cannot know."""
    return node(name, pos, [label(text_, size, depth, width=width, height=height, overflow="ShrinkContent", **kw)])


def collider(w, h, cx=0, cy=0):
    c = {"type": "UIBoxCollider", "size": [w, h, 0]}
    if cx or cy:
        c["center"] = [cx, cy, 0]
    return c


def touch_height(h):
    return max(h, STYLE["min_touch"])


def pressable(sprite_name, w, h, depth):
    """A button's components: its sprite, a touch area at least min_touch tall, press colouring
    and press scaling."""
    return [sprite(sprite_name, w, h, depth), collider(w, touch_height(h)),
            {"type": "UIButton"}, {"type": "UIButtonScale"}]


def button(name, pos, kind, size, caption, depth, icon=None, caption_size=None, active=True,
           caption_name="Label"):
    """A 9-slice button with press colouring and press scaling, its caption in a child "Label"."""
    w, h = size
    children = []
    label_x = 0
    if icon is not None:
        icon_name, icon_w, icon_h = icon
        icon_x = -w / 2 + 24 + icon_w / 2 if caption else 0
        children.append(node("Icon", [icon_x, 0], [sprite(icon_name, icon_w, icon_h, depth + 1)]))
        label_x = (icon_x + icon_w / 2 + w / 2) / 2 - 6 if caption else 0
    if caption:
        children.append(node(caption_name, [label_x, 2],
                             [label(caption, caption_size or TYPE["button"], depth + 2)]))
    return node(name, pos, pressable(STYLE["button_sprite"][kind], w, h, depth), children, active=active)


def close_button(name, pos, depth):
    s = STYLE["close_size"]
    t = STYLE["min_touch"]
    return node(name, pos, [sprite("Button_close", s, s, depth), collider(t, t), {"type": "UIButton"},
                            {"type": "UIButtonScale"}])


def backdrop(name, depth, alpha=None, touch=False, color=None):
    side = STYLE["backdrop"]
    comps = [sprite("White", side, side, depth,
                    color=(color or PAL["ink"])[:3] + [alpha if alpha is not None else STYLE["dim_alpha"]])]
    if touch:
        # Takes every touch that misses the dialog, so nothing behind it reacts.
        comps.append(collider(side, side))
    return node(name, None, comps)


def window(name, pos, w, h, depth, children, pop=True, box="window"):
    comps = [sprite(STYLE["box"][box], w, h, depth)]
    if pop:
        comps.append(tween_scale(STYLE["pop_from"], [1, 1, 1], STYLE["pop_seconds"], method="EaseOut"))
    return node(name, pos, comps, children)


def tween_scale(frm, to, seconds, method="Linear", style=None, enabled=True, delay=None):
    c = {"type": "TweenScale", "from": frm, "to": to, "duration": seconds, "method": method}
    if style is not None:
        c["style"] = style
    if delay is not None:
        c["delay"] = delay
    if not enabled:
        c["enabled"] = False
    return c


def tween_position(frm, to, seconds, method="Linear", style=None, enabled=True):
    c = {"type": "TweenPosition", "from": [frm[0], frm[1], 0], "to": [to[0], to[1], 0], "duration": seconds,
         "method": method}
    if style is not None:
        c["style"] = style
    if not enabled:
        c["enabled"] = False
    return c


def ui_panel(depth=0, **extra):
    c = {"type": "UIPanel", "depth": depth}
    c.update(extra)
    return c


def base_panel(ui_type, show, depth=0, popup=False, not_clear=False, managed=True, z_thickness=10):
    return {"type": "UIBasePanel", "UIType": ui_type, "ShowOption": show, "Depth": depth,
            "ZThickness": z_thickness, "Popup": popup, "NotClear": not_clear, "Managed": managed}


def panel(name, settings, children, panel_depth=0):
    return node(name, None, [ui_panel(panel_depth), settings], children)


def panel_class(type_name, settings, **refs):
    """The panel settings under the panel's own class, with its references ({"ref": path below the
    panel's root}) to the children its code uses."""
    c = dict(settings, type=type_name)
    for field, path in refs.items():
        c[field] = {"ref": path}
    return c


SLICED = set()  # filled from the atlas in main()

# ---- Screens -------------------------------------------------------------------------------------


def title_panel():
    horde = []
    for i, icon in enumerate(["Costume_icon_22", "Costume_icon_00", "Costume_icon_27", "Costume_icon_24",
                              "Costume_icon_30"]):
        x = -220 + i * 110
        y = -40 if i % 2 else 0
        horde.append(node("Zombie%d" % (i + 1), [x, y], [sprite(icon, 150, 150, 3 + (i % 2))]))
    return panel("TitlePanel", panel_class("TitlePanel", base_panel(DEFAULT, IMMEDIATELY), InfoLabel="InfoLabel"), [
        backdrop("Background", 0, alpha=1.0, color=PAL["night"]),
        node("LogoGroup", [0, 300], [tween_scale([1, 1, 1], [1.04, 1.04, 1], 1.4, method="EaseInOut",
                                                 style="PingPong")],
             [node("Logo", None, [sprite("Title_logo", 544, 170, 2)])]),
        fitted_text("TagLabel", [0, 150], "Lead the horde. Eat the town.", TYPE["small"], 2, 540, 48,
                    color=PAL["toxic"]),
        node("Horde", [0, -180], [tween_position([0, -180], [0, -196], 0.9, method="EaseInOut", style="PingPong")],
             horde),
        # The horde rises out of the ground: the ground covers where the busts end.
        node("Ground", [0, -230 - STYLE["backdrop"] / 2], [sprite("White", STYLE["backdrop"], STYLE["backdrop"], 5,
                                                                  color=PAL["ink"])]),
        node("InfoBack", [0, -420], [sprite(STYLE["box"]["hud"], 560, 120, 6)]),
        # The waiting line grows by a dot every half second: it wraps and shrinks rather than
        # running off the screen.
        fitted_text("InfoLabel", [0, -420], "좀비들이 출근하는 중입니다.", TYPE["body"], 7, 520, 96),
    ])


def free_character_panel():
    # A Free panel: it sits in front of the title without holding the title back, as a System
    # panel would, so the game scene loads behind the gift.
    return panel("FreeCharacterPanel", panel_class("FreeCharacterPanel", base_panel(FREE, IMMEDIATELY, popup=True),
                                                   TitleLabel="Window/TitleLabel", InfoLabel="Window/InfoLabel"), [
        backdrop("Back", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 780, 1, [
            fitted_text("TitleLabel", [0, 310], "FREE COSTUME!", TYPE["title"], 3, 500, 80, color=PAL["toxic"]),
            node("GiftGroup", [0, 100], [tween_scale([1, 1, 1], [1.08, 1.08, 1], 0.7, method="EaseInOut",
                                                    style="PingPong")], [
                node("GiftIcon", [0, 0], [sprite("Gift_box_icon", 220, 220, 3)]),
            ]),
            # Sparkles around the gift, twinkling out of step.
            node("Sparkle1", [-170, 170], [sprite("Star_icon", 56, 56, 2),
                                           tween_scale([0.6, 0.6, 1], [1.1, 1.1, 1], 0.5, style="PingPong")]),
            node("Sparkle2", [180, 140], [sprite("Star_icon", 72, 72, 2),
                                          tween_scale([1, 1, 1], [0.55, 0.55, 1], 0.65, style="PingPong")]),
            node("Sparkle3", [-150, 10], [sprite("Star_icon", 40, 40, 2),
                                          tween_scale([0.5, 0.5, 1], [1, 1, 1], 0.8, style="PingPong")]),
            fitted_text("InfoLabel", [0, -110], "A fresh look is waiting in your wardrobe.\nPick it on the ready screen!",
                        TYPE["body"], 3, 480, 130),
            button("CloseButton", [0, -280], "primary", BTN["large"], "GREAT!", 4),
        ]),
    ])


def option_row(name, icon, caption, y, depth):
    w, h = BTN["row"]
    return node(name, [0, y], pressable(STYLE["button_sprite"]["secondary"], w, h, depth), [
        node("Icon", [-w / 2 + 64, 0], [sprite(icon, 80, 80, depth + 1)]),
        node("Label", [40, 2], [label(caption, TYPE["button"], depth + 2, width=320, height=64,
                                      overflow="ShrinkContent")]),
    ])


def option_panel():
    return panel("OptionPanel", panel_class("OptionPanel", base_panel(DEFAULT, IMMEDIATELY, depth=20, popup=True),
                                            SoundButton="Window/SoundButton",
                                            VibrationButton="Window/VibrationButton"), [
        backdrop("BackSprite", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 660, 1, [
            fitted_text("TitleLabel", [0, 240], "OPTIONS", TYPE["title"], 3, 500, 80, color=PAL["toxic"]),
            option_row("SoundButton", "Icon_sound", "Sound On", 90, 3),
            option_row("VibrationButton", "Icon_vibration", "Vibration Off", -60, 3),
            button("CloseButton", [0, -225], "primary", BTN["medium"], "OK", 3),
        ]),
    ])


def popup_panel():
    return panel("PopupPanel", panel_class("PopupPanel", base_panel(SYSTEM, IMMEDIATELY, popup=True),
                                           OkButton="Window/OkButton", InfoLabel="Window/InfoLabel"), [
        backdrop("Dim", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 560, 1, [
            fitted_text("TitleLabel", [0, 195], "NOTICE", TYPE["heading"], 3, 480, 70, color=PAL["toxic"]),
            fitted_text("InfoLabel", [0, 30], "알림 내용이 여기에 나옵니다.\nThe message goes here.", TYPE["body"], 3,
                        480, 200),
            button("OkButton", [0, -180], "primary", BTN["medium"], "OK", 3),
        ]),
    ])


def loading_panel():
    return panel("LoadingPanel", panel_class("LoadingPanel", base_panel(SYSTEM, IGNORE), LoadingSprite="LoadingSprite"), [
        backdrop("Dim", 0, touch=True),
        node("LoadingSprite", [0, 40], [sprite("Spinner", 160, 160, 2)]),
        text("LoadingLabel", [0, -100], "Waking the dead...", TYPE["body"], 2),
    ], panel_depth=100)


def ready_panel():
    best_w = 300
    main_group = node("MainGroup", None, None, [
        # The start button is the whole upper screen: tap the city to begin. The ready screen gives
        # it this same area when it opens; it is here too so the layout works on its own.
        node("StartButton", None, [collider(900, 780, 0, 265), {"type": "UIButton"}], [
            node("Pulse", [0, 170], [tween_scale([1, 1, 1], [1.1, 1.1, 1], 0.6, method="EaseInOut", style="PingPong")], [
                node("Label", None, [label("TAP TO START!", TYPE["title"], 2, color=PAL["toxic"], width=520, height=90,
                                           overflow="ShrinkContent")]),
            ]),
            fitted_text("HintLabel", [0, 90], "Drag to steer your horde", TYPE["small"], 2, 520, 44),
        ]),
        node("BestScoreSprite", [-130, 548], [sprite(STYLE["box"]["hud"], best_w, 104, 3)], [
            node("Icon", [-best_w / 2 + 62, 2], [sprite("Costume_icon_00", 84, 84, 4)]),
            text("TitleLabel", [40, 24], "BEST", TYPE["caption"], 5, color=PAL["toxic"]),
            fitted_text("CountLabel", [40, -18], "X0", TYPE["heading"] - 8, 5, 180, 52),
        ]),
        button("OptionButton", [214, 548], "secondary", BTN["icon"], None, 10, icon=("Icon_sound", 72, 72)),
        node("ExpGroup", [0, 428], [sprite(STYLE["box"]["hud"], 560, 96, 3)], [
            node("StarIcon", [-236, 0], [sprite("Star_icon", 60, 60, 5)]),
            fitted_text("RankLabel", [-140, 2], "1RANK", TYPE["small"], 5, 120, 48, color=PAL["gold"]),
            node("ExpBarBack", [100, 0], [sprite("Exp_bar_bg", 320, 40, 4)]),
            node("ExpSprite", [100, 0], [sprite("Exp_bar_fill", 320, 40, 5, sliced=False, spriteType="Filled",
                                                fillDirection="Horizontal", fillAmount=0.35)]),
        ]),
    ])

    # The costume drawer slides between y = -533 (down: only the tab shows at the bottom) and
    # y = 140 (up); its list hangs below the tab.
    tab_w, tab_h = BTN["tab"]
    # The sheet's top edge tucks under the tab, so the lowered drawer shows a strip of it below
    # the tab; raised, the sheet reaches the bottom of the screen.
    list_top = -30
    list_h = 746
    clip_w, clip_h = 540, 580
    cell_w, cell_h = 176, 210
    scroll_y = -160 - clip_h / 2
    skin_group = node("SkinGroup", [0, -533], [tween_position([0, -533], [0, 140], 0.35, method="EaseOut",
                                                              enabled=False)], [
        node("SkinListGroup", None, None, [
            node("ListBack", [0, list_top - list_h / 2], [sprite(STYLE["box"]["window"], 572, list_h, 1)]),
            fitted_text("TitleLabel", [0, -130], "PICK YOUR ZOMBIE", TYPE["small"], 2, 500, 44, color=PAL["toxic"]),
            node("ScrollView", [0, scroll_y], [
                ui_panel(5, clipping=True, clipSize=[clip_w, clip_h]),
                {"type": "UIScrollView", "movement": "Vertical"},
            ], [
                # Three entries a row; the first cell's top edge meets the clip area's.
                node("Grid", [-cell_w, clip_h / 2 - cell_h / 2], [
                    {"type": "UIGrid", "arrangement": "Horizontal", "maxPerLine": 3, "cellWidth": cell_w,
                     "cellHeight": cell_h},
                ]),
            ]),
        ]),
        node("ShowButton", [0, 0], [sprite(STYLE["button_sprite"]["primary"], tab_w, tab_h, 6),
                                    collider(tab_w, touch_height(tab_h)), {"type": "UIButton"}], [
            node("Label", [30, 2], [label("COSTUMES", TYPE["button"] - 6, 7)]),
        ]),
        # Shown while the drawer is up, over the tab: the tab's touch area below it still takes
        # the tap and lowers the drawer.
        node("SkinCloseButton", [0, 0], [sprite(STYLE["button_sprite"]["accent"], tab_w, tab_h, 8)], [
            node("Label", [30, 2], [label("CLOSE", TYPE["button"] - 6, 9)]),
        ], active=False),
        node("ArrowSprite", [-tab_w / 2 + 48, 0], [sprite("Arrow_up", 56, 42, 10)]),
    ])
    return panel("InGameReadyPanel", panel_class("InGameReadyPanel", base_panel(DEFAULT, IMMEDIATELY)),
                 [main_group, skin_group])


def costume_unlock_panel():
    settings = panel_class("CostumeUnlockPanel", base_panel(DEFAULT, IMMEDIATELY, depth=20, popup=True),
                           OkButton="Window/OkButton", ModelSprite="Window/ModelGroup/ModelSprite",
                           LevelLabel="Window/LevelLabel", LevelSprite="Window/LevelSprite")
    return panel("CostumeUnlockPanel", settings, [
        backdrop("Dim", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 800, 1, [
            fitted_text("TitleLabel", [0, 320], "NEW COSTUME!", TYPE["title"], 3, 500, 80, color=PAL["toxic"]),
            text("SubLabel", [0, 255], "unlocked", TYPE["body"], 3),
            node("ModelGroup", [0, 70], [tween_scale([1.5, 1.5, 1], [1.62, 1.62, 1], 0.8, method="EaseInOut",
                                                    style="PingPong")], [
                node("Glow", None, [sprite(STYLE["box"]["card"], 180, 180, 2, color=PAL["white"] + [0.35])]),
                # The panel sets the costume's picture at its pixel size and scales it to 0.8.
                node("ModelSprite", [0, -22], [sprite("Costume_icon_22", 160, 160, 3)], scale=[0.8, 0.8, 1]),
            ], scale=[1.5, 1.5, 1]),
            node("LevelSprite", [0, -150], [sprite("Level_deco", 380, 96, 3)]),
            fitted_text("LevelLabel", [0, -146], "Level 2", TYPE["button"], 4, 260, 60),
            button("OkButton", [0, -300], "primary", BTN["large"], "OK!", 3),
        ]),
    ])


HUD_DEPTH = 2500


def hud_panel():
    top = node("TopMoveSprite", [0, 566], [sprite(STYLE["box"]["hud"], 240, 104, 1),
                                           tween_position([0, 760], [0, 566], 0.4, method="EaseOut")], [
        text("TimeLabel", [0, 2], "02:00", TYPE["timer"], 3),
        node("KillGroup", [0, -104], [sprite(STYLE["box"]["hud"], 300, 76, 1)], [
            node("KillIcon", [-108, 0], [sprite("Skull_icon", 52, 52, 2)]),
            fitted_text("KillLabel", [22, 2], "KILLS : 0", TYPE["small"], 3, 210, 48),
        ]),
        fitted_text("ItemStatusLabel", [0, -186], "[Item will be created after 5 seconds]", TYPE["caption"], 3,
                    540, 72, color=PAL["toxic"]),
    ])
    tw, th = BTN["item"]

    def item_button(name, x):
        return node(name, [x, 0], pressable(STYLE["button_sprite"]["accent"], tw, th, 3), [
            node("ItemIcon", None, [sprite("Ingame_shield_icon", 96, 96, 4)]),
        ], active=False)

    def empty_slot(name, x):
        # What an empty slot looks like; a picked-up item's button covers it.
        return node(name, [x, 0], [sprite(STYLE["button_sprite"]["muted"], tw, th, 2, color=PAL["white"] + [0.3])])

    bottom = node("BottomMoveSprite", [0, -540], [sprite(STYLE["box"]["hud"], 360, 176, 1),
                                                  tween_position([0, -760], [0, -540], 0.4, method="EaseOut")], [
        empty_slot("EmptySlot_1", -86),
        empty_slot("EmptySlot_2", 86),
        item_button("ItemButton_1", -86),
        item_button("ItemButton_2", 86),
    ])
    limit = node("LimitGroup", [0, 140], None, [
        node("LimitLabel", None, [label("00:05", TYPE["countdown"], 6, color=PAL["blood"]),
                                  tween_scale([1, 1, 1], [1.15, 1.15, 1], 0.5, method="EaseOut", style="PingPong")]),
    ], active=False)
    # The world markers sit right under the UI camera at their projected depth (0 to a few
    # hundred units); the HUD is placed this much nearer than its container (2000) so its read-outs
    # and buttons stay in front of every counter pinned to the top or bottom edge.
    settings = panel_class("InGameHudPanel", base_panel(DEFAULT, IMMEDIATELY, depth=HUD_DEPTH),
                           TimeLabel="TopMoveSprite/TimeLabel", KillLabel="TopMoveSprite/KillGroup/KillLabel",
                           LimitLabel="LimitGroup/LimitLabel", TestLabel="TestLabel",
                           ItemStatusLabel="TopMoveSprite/ItemStatusLabel", TopMoveSprite="TopMoveSprite",
                           BottomMoveSprite="BottomMoveSprite", ItemButton_1="BottomMoveSprite/ItemButton_1",
                           ItemButton_2="BottomMoveSprite/ItemButton_2")
    return panel("InGameHudPanel", settings, [
        top,
        limit,
        bottom,
        # Cleared every frame by the HUD; kept for development read-outs.
        node("TestLabel", [0, -400], [label("", TYPE["caption"], 3, width=520, height=40, overflow="ShrinkContent")]),
    ])


def result_panel():
    return panel("ResultPanel", panel_class("ResultPanel", base_panel(DEFAULT, IMMEDIATELY)), [
        backdrop("Dim", 0),
        window("Window", [0, 8], 576, 1090, 1, [
            node("TitleRibbon", [0, 478], [sprite("Level_deco", 440, 110, 2)]),
            fitted_text("TitleLabel", [0, 484], "RESULTS", TYPE["heading"], 3, 300, 70),
            # Eight rows, one per leader, largest crowd first.
            node("Grid", [0, 372], [{"type": "UIGrid", "arrangement": "Vertical", "cellWidth": 540, "cellHeight": 92}]),
        ]),
        button("ContinueButton", [0, -456], "primary", BTN["large"], "CONTINUE", 4),
    ])


def fail_panel():
    settings = panel_class("FailPanel", base_panel(DEFAULT, IMMEDIATELY), ContinueButton="ContinueButton",
                           LevelLabel="Window/LevelLabel")
    return panel("FailPanel", settings, [
        backdrop("Dim", 0),
        window("Window", [0, 40], STYLE["window_width"], 700, 1, [
            fitted_text("TitleLabel", [0, 260], "ABSORBED!", TYPE["title"], 3, 500, 80, color=PAL["blood"]),
            fitted_text("SubLabel", [0, 190], "A bigger horde swallowed yours.", TYPE["small"], 3, 500, 48),
            node("SkullGroup", [0, 50], [tween_scale([2.4, 2.4, 1], [2.7, 2.7, 1], 0.6, method="EaseInOut",
                                                    style="PingPong")],
                 [node("Skull", None, [sprite("Skull_icon", 64, 64, 3)])], scale=[2.4, 2.4, 1]),
            node("ExpGroup", [0, -90], None, [
                node("StarIcon", [-60, 0], [sprite("Star_icon", 60, 60, 3)]),
                text("ExpLabel", [30, 2], "+1", TYPE["heading"], 3, color=PAL["gold"]),
            ]),
            node("LevelSprite", [0, -210], [sprite("Level_deco", 380, 96, 3)]),
            fitted_text("LevelLabel", [0, -206], "level 1", TYPE["button"], 4, 260, 60),
        ]),
        # Shown by the panel after a short wait.
        button("ContinueButton", [0, -430], "primary", BTN["large"], "CONTINUE", 4, active=False),
    ])


def cpi_panel():
    # Not a managed screen (a Free panel out of the manager's lists): the social manager puts it
    # under the UI camera itself, and it finds its four controls by name right below the root.
    return node("CpiPanel", None, [ui_panel(200), dict(base_panel(FREE, IGNORE, managed=False), type="CpiPanel")], [
        backdrop("Back", 0, touch=True),
        window("Window", [0, 40], STYLE["window_width"], 900, 1, [
            node("Frame", [0, 64], [sprite(STYLE["box"]["card"], 520, 700, 2)]),
        ], pop=False),
        # The downloaded banner; a tap on it closes the panel like the other two.
        node("CpiTex", [0, 104], [{"type": "UITexture", "width": 500, "height": 680, "depth": 3}, collider(500, 680)]),
        button("LinkButton", [0, -334], "primary", BTN["large"], "GET IT!", 4),
        close_button("CloseButton", [222, 458], 5),
    ])


# ---- Rows and markers ----------------------------------------------------------------------------


def component_refs(type_name, **refs):
    """A row's or marker's own component with its references to the children of the same tree."""
    return panel_class(type_name, {}, **refs)


def costume_object():
    w, h = 168, 200
    entry = component_refs("CostumeObject", BackSprite="BackSprite", CharacterSprite="CharacterSprite", Lock="Lock",
                           SelectGroup="SelectGroup", ChoiceSprite="ChoiceSprite", LimitLabel="Lock/LimitLabel")
    return node("CostumeObject", None, [collider(w, h), {"type": "UIButtonScale"}, entry], [
        node("BackSprite", None, [sprite("Skins_character_bg", w, h, 1)]),
        # The ready screen sets the picture at its pixel size (160); the entry shows it at 0.8.
        node("CharacterSprite", [0, 12], [sprite("Costume_icon_00", 160, 160, 2)], scale=[0.8, 0.8, 1]),
        node("ChoiceSprite", None, [sprite("Choice_frame", w + 8, h + 8, 4)], active=False),
        node("SelectGroup", None, None, [
            node("SelectCheck", [w / 2 - 28, h / 2 - 28], [sprite("Select_check", 56, 56, 5)]),
        ], active=False),
        node("Lock", None, None, [
            node("LockIcon", [0, 24], [sprite("Lock_icon", 56, 64, 6)]),
            fitted_text("LimitLabel", [0, -66], "5 RANK", TYPE["caption"], 7, 150, 40, color=PAL["gold"]),
        ], active=False),
    ])


def rank_object():
    w, h = 540, 84
    row = component_refs("RankObject", BackSprite="BackSprite", MedalSprite="MedalSprite", RankLabel="RankLabel",
                         NicknameLabel="NicknameLabel", CountLabel="CountLabel", StarCountLabel="StarCountLabel")
    return node("RankObject", None, [row], [
        node("BackSprite", None, [sprite("Result_popup_ranking_bg", w, h, 2)]),
        node("MedalSprite", [-230, 0], [sprite("Result_1st_medal", 58, 72, 3)]),
        fitted_text("RankLabel", [-166, 2], "1st", TYPE["small"], 4, 64, 44, color=PAL["gold"]),
        fitted_text("NicknameLabel", [-16, 2], "Captain Ooze", TYPE["small"], 4, 224, 44, align="Left"),
        fitted_text("CountLabel", [142, 2], "x120", TYPE["small"], 4, 84, 44),
        node("StarIcon", [210, 0], [sprite("Star_icon", 40, 40, 3)]),
        fitted_text("StarCountLabel", [246, 2], "20", TYPE["caption"], 4, 40, 40, color=PAL["gold"]),
    ])


def child_count_ui():
    # Stacked over the leader: the arrow just above the head, then the counter, then the name.
    marker = component_refs("ChildCountUI", Sprite="Sprite", ArrSprite="ArrSprite", Label="Label",
                            NameLabel="NameLabel")
    return node("ChildCountUI", None, [ui_panel(0), marker], [
        node("ArrSprite", [0, 46], [sprite("Npc_1_arrow", 56, 56, 1)], rotation=[0, 0, -90]),
        # The pill keeps its art's shape (150 x 60); the count sits right of the team badge.
        node("Sprite", [0, 106], [sprite("Npc_1_number_base", 186, 74, 2)]),
        fitted_text("Label", [27, 107], "1", TYPE["small"] + 2, 3, 122, 58, color=PAL["white"]),
        fitted_text("NameLabel", [0, 166], "Player", TYPE["caption"], 3, 230, 40),
    ])


def main_check_ui():
    return node("MainCheckUI", None, [ui_panel(0), {"type": "MainCheckUI"}], [
        node("Bob", None, [tween_position([0, -6], [0, 10], 0.5, method="EaseInOut", style="PingPong")], [
            node("Mark", None, [sprite("Main_check_mark", 48, 40, 1)]),
        ]),
    ])


def get_child_ui():
    # The pop-up rises and grows; both tweens are played by the marker when it is shown.
    marker = component_refs("GetChildUI", m_TweenPosition="Popup", m_TweenScale="Popup", Label="Popup/Label")
    return node("GetChildUI", None, [ui_panel(1), marker], [
        node("Popup", None, [tween_position([0, 0], [0, 90], 0.9, method="EaseOut", enabled=False),
                             tween_scale([0.4, 0.4, 1], [1, 1, 1], 0.25, method="EaseOut", enabled=False)], [
            text("Label", None, "+1", TYPE["heading"], 1, color=PAL["toxic"]),
        ]),
    ])


def get_item_ui():
    marker = component_refs("GetItemUI", Sprite="Popup/Sprite", m_TweenPosition="Popup", m_TweenScale="Popup")
    return node("GetItemUI", None, [ui_panel(1), marker], [
        node("Popup", None, [tween_position([0, 0], [0, 110], 1.2, method="EaseOut", enabled=False),
                             tween_scale([0.3, 0.3, 1], [1.2, 1.2, 1], 0.3, method="EaseOut", enabled=False)], [
            node("Sprite", None, [sprite("Ingame_shield_icon", 96, 96, 1)]),
        ]),
    ])


def item_pos_ui():
    marker = component_refs("ItemPosUI", ArrSprite="ArrSprite", Label="Body/Label")
    return node("ItemPosUI", None, [ui_panel(0), marker], [
        node("ArrSprite", [0, 0], [sprite("Item_pos_arrow", 52, 52, 1)], rotation=[0, 0, -90]),
        node("Body", [0, 56], [tween_scale([1, 1, 1], [1.08, 1.08, 1], 0.6, method="EaseInOut", style="PingPong")], [
            node("Base", None, [sprite("Item_pos_base", 190, 56, 2)]),
            fitted_text("Label", [0, 2], "ITEM(12M)", TYPE["caption"], 3, 170, 44),
        ]),
    ])


# Path under resources/ (without ".prefab") → builder.
LAYOUTS = {
    "UI/TitlePanel": title_panel,
    "UI/FreeCharacterPanel": free_character_panel,
    "UI/InGameReadyPanel": ready_panel,
    "UI/OptionPanel": option_panel,
    "UI/CostumeUnlockPanel": costume_unlock_panel,
    "UI/InGameHudPanel": hud_panel,
    "UI/ResultPanel": result_panel,
    "UI/FailPanel": fail_panel,
    "UI/PopupPanel": popup_panel,
    "UI/LoadingPanel": loading_panel,
    "UI/CostumeObject": costume_object,
    "UI/RankObject": rank_object,
    "UI/ChildCountUI": child_count_ui,
    "UI/MainCheckUI": main_check_ui,
    "UI/GetChildUI": get_child_ui,
    "UI/GetItemUI": get_item_ui,
    "UI/ItemPosUI": item_pos_ui,
    "CPI_UI/CpiPanel": cpi_panel,
}

# ---- The offline social service's screens -------------------------------------------------------


def stat_row(name, caption, y, depth):
    """A card with a caption on the left and the value "<name>Value" on the right."""
    return node(name, [0, y], [sprite(STYLE["box"]["card"], 480, 112, depth)], [
        fitted_text("Caption", [-70, 2], caption, TYPE["body"], depth + 1, 300, 60, align="Left", outline=False,
                    color=PAL["ink"]),
        fitted_text(name + "Value", [170, 2], "0", TYPE["heading"], depth + 1, 120, 70, color=PAL["gold"]),
    ])


def achievement_panel():
    return panel("AchievementPanel", dict(base_panel(DEFAULT, IMMEDIATELY, depth=20, popup=True),
                                          type="AchievementPanel"), [
        backdrop("Back", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 620, 1, [
            fitted_text("TitleLabel", [0, 220], "ACHIEVEMENTS", TYPE["title"], 3, 500, 80, color=PAL["toxic"]),
            stat_row("BestCrowd", "Best crowd", 80, 3),
            stat_row("PlayCount", "Matches played", -50, 3),
            button("CloseButton", [0, -205], "primary", BTN["medium"], "OK", 3),
        ]),
    ])


def leaderboard_panel():
    return panel("LeaderboardPanel", dict(base_panel(DEFAULT, IMMEDIATELY, depth=20, popup=True),
                                          type="LeaderboardPanel"), [
        backdrop("Back", 0, touch=True),
        window("Window", [0, 0], STYLE["window_width"], 560, 1, [
            fitted_text("TitleLabel", [0, 190], "LEADERBOARD", TYPE["title"], 3, 500, 80, color=PAL["toxic"]),
            fitted_text("BoardLabel", [0, 110], "Best crowd", TYPE["small"], 3, 480, 48),
            node("Row", [0, 10], [sprite("Result_popup_ranking_bg", 480, 84, 3)], [
                fitted_text("RankLabel", [-190, 2], "1", TYPE["small"], 4, 60, 44, color=PAL["gold"]),
                fitted_text("NameLabel", [-20, 2], "You", TYPE["small"], 4, 260, 44, align="Left"),
                fitted_text("ScoreLabel", [180, 2], "0", TYPE["small"], 4, 100, 44),
            ]),
            button("CloseButton", [0, -170], "primary", BTN["medium"], "OK", 3),
        ]),
    ])


LAYOUTS.update({
    "UI/AchievementPanel": achievement_panel,
    "UI/LeaderboardPanel": leaderboard_panel,
})

# ---- Writing -------------------------------------------------------------------------------------


def _number(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, float):
        if v.is_integer():
            return str(int(v))
        return repr(round(v, 4))
    return json.dumps(v, ensure_ascii=False)


def _inline(v):
    if isinstance(v, dict):
        return "{" + ", ".join(json.dumps(k) + ": " + _inline(x) for k, x in v.items()) + "}"
    if isinstance(v, list):
        return "[" + ", ".join(_inline(x) for x in v) + "]"
    return _number(v)


def _write_node(n, indent):
    pad = "  " * indent
    inner = "  " * (indent + 1)
    lines = []
    for k, v in n.items():
        if k == "components":
            parts = [inner + "  " + _inline(c) for c in v]
            lines.append(inner + '"components": [\n' + ",\n".join(parts) + "\n" + inner + "]")
        elif k == "children":
            parts = [_write_node(c, indent + 2) for c in v]
            lines.append(inner + '"children": [\n' + ",\n".join(parts) + "\n" + inner + "]")
        else:
            lines.append(inner + json.dumps(k) + ": " + _inline(v))
    return pad + "{\n" + ",\n".join(lines) + "\n" + pad + "}"


def render(tree):
    return _write_node(tree, 0) + "\n"


def check_sprites(tree, sprites, path, problems):
    for c in tree.get("components", []):
        name = c.get("spriteName")
        if name is not None and name not in sprites:
            problems.append("%s %s: sprite %s is not in the atlas" % (path, tree["name"], name))
    for child in tree.get("children", []):
        check_sprites(child, sprites, path, problems)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path, default=DEFAULT_OUT, help="the resources folder to write into")
    parser.add_argument("--atlas", type=pathlib.Path, default=DEFAULT_OUT / "UI" / "Atlas.json")
    parser.add_argument("--compare-with", type=pathlib.Path, help="a resources folder that must hold the same files")
    args = parser.parse_args(argv)

    atlas = json.loads(args.atlas.read_text(encoding="utf-8"))
    sprites = atlas["sprites"]
    SLICED.update(name for name, s in sprites.items() if "border" in s)

    problems = []
    outputs = {}
    for path, build in LAYOUTS.items():
        tree = build()
        check_sprites(tree, sprites, path, problems)
        outputs[path] = render(tree)
    if problems:
        for p in problems:
            print("uilayout: " + p, file=sys.stderr)
        return 1

    for path, textv in outputs.items():
        file = args.out / (path + ".prefab")
        file.parent.mkdir(parents=True, exist_ok=True)
        tmp = file.with_suffix(".prefab.tmp")
        tmp.write_bytes(textv.encode("utf-8"))
        tmp.replace(file)

    if args.compare_with is not None:
        differ = []
        for path, textv in outputs.items():
            committed = args.compare_with / (path + ".prefab")
            if not committed.exists() or committed.read_bytes() != textv.encode("utf-8"):
                differ.append(str(committed))
        if differ:
            for d in differ:
                print("uilayout: %s differs from the generator's output; run tools/uilayout/uilayout.py" % d,
                      file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
