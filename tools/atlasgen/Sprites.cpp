/*
 * Paints the UI sprites in memory and hands them back as one list. Each drawing function makes its
 * own Canvas, lays shapes on it from back to front and passes it to Art or Sliced, which turn it
 * into a named image, so the order of the calls decides what covers what. Coordinates are canvas
 * pixels with y growing downwards. The functions share no state but the constant palette, the
 * outline width and the font passed in. DrawAllSprites runs them in a fixed order, then adds the
 * costume portraits, using a picture from the folder or else a drawn head.
 */
#include "tools/atlasgen/Sprites.h"

#include "platform/assets/Resources.h"
#include "platform/core/Mathf.h"
#include "tools/atlasgen/Canvas.h"

#include <cmath>
#include <cstdio>

namespace atlasgen {

namespace {

// The palette.
const Rgba kInk = Hex(0x1B0F26);
const Rgba kToxic = Hex(0x8BE33B);
const Rgba kToxicDark = Hex(0x3F8F24);
const Rgba kToxicLight = Hex(0xD2FA7C);
const Rgba kNight = Hex(0x28163F);
const Rgba kNightMid = Hex(0x4A2C73);
const Rgba kNightLight = Hex(0x8356BF);
const Rgba kBone = Hex(0xEFE5CC);
const Rgba kBoneDark = Hex(0xB9AC8E);
const Rgba kBlood = Hex(0xFF5B24);
const Rgba kBloodDark = Hex(0xB8360F);
const Rgba kGrey = Hex(0x7D7786);
const Rgba kGold = Hex(0xF6C343);
const Rgba kSilver = Hex(0xCBD2DC);
const Rgba kBronze = Hex(0xD1864A);
// The ink colour again at 0.45 alpha, so whatever a shadow falls on still shows through.
const Rgba kShadow = Hex(0x1B0F26, 0.45f);

// Stroke width in pixels, and also part of the geometry: many bodies are inset by kOutline + 1,
// here 6 pixels, to leave room for the stroke inside the canvas. Changing it moves those shapes
// too, while radii and slice borders stay as written.
constexpr float kOutline = 5.0f;

// Team colours for the crowd counters and edge arrows, team 1 (the user) first.
const Rgba kTeams[8] = {Hex(0x8BE33B), Hex(0xFF5B24), Hex(0xA56BFF), Hex(0x2EC4B6),
                        Hex(0xF2D03B), Hex(0xFF5FA2), Hex(0x4A8BFF), Hex(0xD9CFB8)};

// Pads with a zero, so 7 gives "07" and 12 gives "12". The portrait names and file names are built
// from this, so the format has to stay the same in both places that use it.
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Leaves pivot and border at their defaults, centred and zero, for sprites whose details must not
// be stretched separately from their corners.
SpriteArt Art(std::string name, const Canvas& canvas) {
    return {std::move(name), canvas.ToImage()};
}

// Sets one width on all four sides, so the order of the border array does not matter here. Choose
// it to take in the rounded corner: Button has an inset of 6 and a radius of 26, so its corner
// ends at 32, inside its border of 36.
SpriteArt Sliced(std::string name, const Canvas& canvas, int border) {
    SpriteArt art = Art(std::move(name), canvas);
    art.border = {border, border, border, border};
    return art;
}

// A glossy button: dark lip at the bottom, gradient body, a pale shine across the top.
SpriteArt Button(const std::string& name, Rgba color) {
    const int size = 96;
    Canvas c(size, size);
    const float inset = kOutline + 1.0f;
    const float s = static_cast<float>(size);
    // The full body in the dark shade goes down first and is the only layer with an outline. The
    // lip is the part of it that the next fill leaves uncovered.
    c.Fill(RoundRect(inset, inset, s - inset, s - inset, 26.0f), Shade(color, 0.55f), kOutline, kInk);
    // This body ends 8 pixels higher, at 96 - 6 - 8 = 82 against 90, which leaves the dark strip
    // showing. It has no stroke, since one would draw a line across the lip.
    c.Fill(RoundRect(inset, inset, s - inset, s - inset - 8.0f, 26.0f),
           VerticalGradient(inset, Shade(color, 1.25f), s - inset - 8.0f, color));
    // Spans y 12 to 24, so the radius of 6 is half the height and the ends are fully round. It
    // stays inside the top border of 36.
    c.Fill(RoundRect(inset + 10.0f, inset + 6.0f, s - inset - 10.0f, inset + 18.0f, 6.0f),
           WithAlpha(kBone, 0.45f));
    return Sliced(name, c, 36);
}

SpriteArt Panel(const std::string& name, Rgba top, Rgba bottom, Rgba rim) {
    const int size = 96;
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    const Shape body = RoundRect(kOutline + 1, kOutline + 1, s - kOutline - 1, s - kOutline - 1, 24.0f);
    c.Fill(body, VerticalGradient(0, top, s, bottom), kOutline, kInk);
    // The rim sits 5 pixels inside the body and has a smaller radius, 18 against 24, so the gap
    // between the two stays nearly even round the corners.
    c.Fill(Ring(RoundRect(kOutline + 6, kOutline + 6, s - kOutline - 6, s - kOutline - 6, 18.0f), 1.5f),
           WithAlpha(rim, 0.8f));
    return Sliced(name, c, 34);
}

SpriteArt WhitePixel() {
    Canvas c(8, 8);
    // A shape is a function from a point to a signed distance, negative inside. A constant -10
    // puts all pixels well inside, so none is softened as it would be near a real edge.
    c.Fill([](Vec) { return -10.0f; }, Rgba{1, 1, 1, 1});
    return Art("White", c);
}

// The costume list entry backgrounds: night purple with a toxic rim when available, grey locked.
SpriteArt CostumeBackground(const std::string& name, bool available) {
    const int w = 200;
    const int h = 240;
    Canvas c(w, h);
    const Shape body = RoundRect(kOutline + 1, kOutline + 1, w - kOutline - 1, h - kOutline - 1, 28.0f);
    if (available) {
        // The light centre lies at (100, 100.8), a little above the middle of the card, and fades
        // to night at a radius of 144.
        c.Fill(body, RadialGradient({w * 0.5f, h * 0.42f}, h * 0.6f, kNightLight, kNight), kOutline, kInk);
        c.Fill(Ring(RoundRect(kOutline + 7, kOutline + 7, w - kOutline - 7, h - kOutline - 7, 22.0f), 2.5f),
               kToxic);
        c.Fill(Ellipse({w * 0.5f, h - 44.0f}, 62.0f, 14.0f), WithAlpha(kToxic, 0.35f)); // a glowing floor
    } else {
        c.Fill(body, VerticalGradient(0, Hex(0x5A5563), h, Hex(0x34303B)), kOutline, kInk);
        c.Fill(Ring(RoundRect(kOutline + 7, kOutline + 7, w - kOutline - 7, h - kOutline - 7, 22.0f), 2.0f),
               kGrey);
        for (int i = 0; i < 5; ++i) { // faint hatching
            const float x = 30.0f + static_cast<float>(i) * 36.0f;
            // The strokes slant 40 pixels to the left on the way down, so the first runs from x 30
            // to x -10. Intersecting with the body cuts off what would spill over the rounded
            // edge.
            c.Fill(Intersect(body, Capsule({x, 20}, {x - 40, h - 20.0f}, 3.0f)), WithAlpha(kInk, 0.18f));
        }
    }
    return Sliced(name, c, 40);
}

SpriteArt RankingRow(const std::string& name, Rgba top, Rgba bottom) {
    const int w = 160;
    const int h = 80;
    Canvas c(w, h);
    c.Fill(RoundRect(kOutline + 1, kOutline + 1, w - kOutline - 1, h - kOutline - 1, 20.0f),
           VerticalGradient(0, top, h, bottom), kOutline, kInk);
    c.Fill(RoundRect(kOutline + 10, kOutline + 5, w - kOutline - 10, kOutline + 12, 4.0f),
           WithAlpha(kBone, 0.3f));
    // A border of 30 holds the corner, which ends at 6 + 20 = 26, and leaves a band of 20 pixels
    // in the height of 80 to stretch.
    return Sliced(name, c, 30);
}

// The place is only the numeral on the disc; the colour comes from metal alone, so the caller has
// to pair the two.
SpriteArt Medal(const std::string& name, Rgba metal, int place, dv::Font& font) {
    const int w = 96;
    const int h = 120;
    Canvas c(w, h);
    // Two ribbon tails behind the disc, each with a notch at the end.
    const Rgba ribbons[2] = {kBlood, kNightLight};
    for (int side = 0; side < 2; ++side) {
        const float dir = side == 0 ? -1.0f : 1.0f;
        const float cx = 48.0f + dir * 14.0f;
        // The bottom points shift outwards by 10 with dir, so the tails spread. For the left one
        // cx is 34: the top runs from 22 to 46, the tips are at 36 and 12, and the notch at 24 is
        // 10 pixels higher. The disc drawn later reaches down to y 84 and hides the tops at y 50.
        c.Fill(Polygon({{cx - 12, 50},
                        {cx + 12, 50},
                        {cx + 12 + dir * 10, 114},
                        {cx + dir * 10, 104},
                        {cx - 12 + dir * 10, 114}}),
               ribbons[side], kOutline, kInk);
    }
    const Vec centre{48, 46};
    c.DropShadow(Circle(centre, 38), {0, 4}, 2, kShadow);
    // The gradient centre is up and to the left of the disc's own centre, which makes the metal
    // look lit from that side.
    c.Fill(Circle(centre, 38), RadialGradient({38, 34}, 50, Shade(metal, 1.3f), Shade(metal, 0.75f)),
           kOutline, kInk);
    c.Fill(Ring(Circle(centre, 29), 2.0f), Shade(metal, 0.6f));
    c.Text(font, std::to_string(place), centre, 40, kBone, 4, kInk);
    return Art(name, c);
}

SpriteArt ShieldIcon() {
    const int size = 96;
    Canvas c(size, size);
    // The parts overlap from y 40 to 52, so the polygon swallows the lower rounded corners of the
    // rectangle. Joining them before the fill gives one outline with no seam across the shield.
    const Shape shield =
        Union(RoundRect(16, 10, 80, 52, 10), Polygon({{16, 40}, {80, 40}, {78, 58}, {48, 88}, {18, 58}}));
    c.DropShadow(shield, {0, 4}, 2, kShadow);
    c.Fill(shield, VerticalGradient(10, Hex(0x5FD4F0), 88, Hex(0x2A7FB8)), kOutline, kInk);
    const Shape inner =
        Union(RoundRect(26, 20, 70, 50, 6), Polygon({{26, 44}, {70, 44}, {68, 56}, {48, 77}, {28, 56}}));
    c.Fill(Ring(inner, 2.0f), WithAlpha(kBone, 0.9f));
    // A bone cross in the middle.
    c.Fill(Union(RoundRect(43, 28, 53, 66, 3), RoundRect(33, 38, 63, 48, 3)), kBone, 3.0f, kInk);
    return Art("Ingame_shield_icon", c);
}

SpriteArt BoosterIcon() {
    const int size = 96;
    Canvas c(size, size);
    // A boot, toe to the right, with a lightning bolt across it and speed streaks behind.
    for (int i = 0; i < 3; ++i) {
        // The streaks lie at y 44, 56 and 68 and end at x 22, 18 and 14, all short of the boot's
        // back edge at 30.
        const float y = 44.0f + static_cast<float>(i) * 12.0f;
        c.Fill(Capsule({6, y}, {22.0f - static_cast<float>(i) * 4.0f, y}, 3.0f), kBone, 2.5f, kInk);
    }
    // The leg and the foot overlap between y 54 and 70; as one shape they share a single outline
    // and a single shadow.
    const Shape boot = Union(RoundRect(30, 14, 58, 70, 8), RoundRect(30, 54, 88, 80, 12));
    c.DropShadow(boot, {0, 4}, 2, kShadow);
    c.Fill(boot, VerticalGradient(14, Shade(kBlood, 1.2f), 80, kBloodDark), kOutline, kInk);
    c.Fill(RoundRect(30, 72, 88, 80, 4), kBone);             // the sole
    c.Fill(RoundRect(28, 12, 60, 22, 4), kBone, 3.0f, kInk); // the cuff
    c.Fill(Polygon({{54, 18}, {40, 46}, {50, 46}, {42, 70}, {64, 38}, {53, 38}, {62, 18}}), Hex(0xFFE45C),
           3.0f, kInk);
    return Art("Booster_icon", c);
}

// The crowd counter's base: a pill in the team colour with the team number in a badge.
SpriteArt NumberBase(int team, dv::Font& font) {
    const int w = 150;
    const int h = 60;
    Canvas c(w, h);
    // Teams count from 1 and the table from 0, so team must be 1 to 8; nothing here checks it.
    const Rgba color = kTeams[team - 1];
    const Shape pill = RoundRect(kOutline + 1, kOutline + 1, w - kOutline - 1, h - kOutline - 1, 24);
    c.Fill(pill, VerticalGradient(0, Shade(color, 1.2f), h, Shade(color, 0.8f)), kOutline, kInk);
    c.Fill(RoundRect(kOutline + 8, kOutline + 4, w - kOutline - 8, kOutline + 11, 3),
           WithAlpha(kBone, 0.35f));
    // The badge covers x 13 to 47 at the left end, which keeps the rest of the pill free.
    const Vec badge{30, h * 0.5f};
    c.Fill(Circle(badge, 17), Shade(color, 0.45f), 3.0f, kInk);
    c.Text(font, std::to_string(team), badge, 24, kBone, 0);
    return Art("Npc_" + std::to_string(team) + "_number_base", c);
}

// The edge arrow points to the right (+x) when not turned; the number rides inside.
SpriteArt EdgeArrow(const std::string& name, Rgba color, const std::string& label, dv::Font& font) {
    const int size = 64;
    Canvas c(size, size);
    // The shaft runs 6 pixels into the head, from x 30 to 36, so the union has no gap where they
    // meet.
    const Shape arrow = Union(RoundRect(8, 22, 36, 42, 6), Polygon({{30, 8}, {58, 32}, {30, 56}}));
    c.Fill(arrow, VerticalGradient(8, Shade(color, 1.2f), 56, Shade(color, 0.8f)), kOutline, kInk);
    // An empty label gives a plain arrow, as used for the item locator.
    if (!label.empty()) {
        // Placed at x 29, left of the canvas middle, because the arrow is tallest at the base of
        // the head near x 30 and narrows to nothing at x 58.
        c.Text(font, label, {29, 32}, 20, kBone, 2, kInk);
    }
    return Art(name, c);
}

// The item locator's pill, under its distance label.
SpriteArt ItemPosBase() {
    const int w = 140;
    const int h = 48;
    Canvas c(w, h);
    // The body is 36 pixels high, from 6 to 42, so a radius of 18 makes the ends half circles.
    c.Fill(RoundRect(kOutline + 1, kOutline + 1, w - kOutline - 1, h - kOutline - 1, 18),
           VerticalGradient(0, Shade(kBlood, 1.2f), h, kBloodDark), kOutline, kInk);
    return Sliced("Item_pos_base", c, 22);
}

SpriteArt MainCheckMark() {
    Canvas c(48, 40);
    c.DropShadow(Polygon({{6, 6}, {42, 6}, {24, 32}}), {0, 3}, 2, kShadow);
    // The shape is a solid triangle with its tip down at (24, 32). The same points are written out
    // for the shadow above, so change both together.
    c.Fill(Polygon({{6, 6}, {42, 6}, {24, 32}}), VerticalGradient(6, kToxicLight, 32, kToxic), 4.0f, kInk);
    return Art("Main_check_mark", c);
}

SpriteArt Spinner() {
    const int size = 96;
    Canvas c(size, size);
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * dv::Mathf::kPi / 4.0f;
        // With y pointing down, minus cosine puts dot 0 at the top, (48, 16), and the rest follow
        // clockwise; dot 2 is on the right at (80, 48).
        const Vec p{48.0f + std::sin(angle) * 32.0f, 48.0f - std::cos(angle) * 32.0f};
        // Falls from 1 at dot 0 to 0.25 + 0.75 / 8, about 0.34, at dot 7. The radius shrinks along
        // with it from 12 to 8.5, and the ink takes the same alpha so the outlines fade as well.
        const float alpha = 0.25f + 0.75f * static_cast<float>(8 - i) / 8.0f;
        c.Fill(Circle(p, 8.0f + static_cast<float>(8 - i) * 0.5f), WithAlpha(kToxic, alpha), 3.0f,
               WithAlpha(kInk, alpha));
    }
    return Art("Spinner", c);
}

SpriteArt Toggle(bool on) {
    const int w = 120;
    const int h = 64;
    Canvas c(w, h);
    const Rgba color = on ? kToxic : kGrey;
    c.Fill(RoundRect(kOutline + 1, kOutline + 1, w - kOutline - 1, h - kOutline - 1, 26),
           VerticalGradient(0, Shade(color, 0.7f), h, color), kOutline, kInk);
    // The knob shares its centre with the round end of the track, 6 + 26 = 32 from either side, so
    // its radius of 20 leaves an even gap of 6 around the end.
    const Vec knob{on ? w - 32.0f : 32.0f, h * 0.5f};
    c.DropShadow(Circle(knob, 20), {0, 3}, 2, kShadow);
    c.Fill(Circle(knob, 20), VerticalGradient(12, kBone, 52, kBoneDark), 4.0f, kInk);
    return Art(on ? "Toggle_on" : "Toggle_off", c);
}

SpriteArt CloseButton() {
    const int size = 72;
    Canvas c(size, size);
    c.DropShadow(Circle({36, 36}, 28), {0, 4}, 2, kShadow);
    c.Fill(Circle({36, 36}, 28), VerticalGradient(8, Shade(kBlood, 1.2f), 64, kBloodDark), kOutline, kInk);
    // The two strokes are joined before the outline is drawn; filled one by one, the second would
    // lay its ink across the first.
    c.Fill(Union(Capsule({25, 25}, {47, 47}, 5), Capsule({47, 25}, {25, 47}, 5)), kBone, 3.0f, kInk);
    return Art("Button_close", c);
}

SpriteArt SoundIcon() {
    Canvas c(72, 72);
    c.Fill(Union(RoundRect(12, 26, 28, 46, 3), Polygon({{22, 28}, {42, 12}, {42, 60}, {22, 44}})), kBone,
           4.0f, kInk);
    // Keeps only the part of the ring right of x 46, which turns a circle into a sound wave. The
    // rectangle covers the full canvas height, so its left edge is the only one that cuts.
    c.Fill(Intersect(Ring(Circle({40, 36}, 14), 2.5f), RoundRect(46, 0, 72, 72, 0)), kBone, 2.5f, kInk);
    c.Fill(Intersect(Ring(Circle({40, 36}, 24), 2.5f), RoundRect(50, 0, 72, 72, 0)), kBone, 2.5f, kInk);
    return Art("Icon_sound", c);
}

SpriteArt VibrationIcon() {
    Canvas c(72, 72);
    c.Fill(RoundRect(24, 10, 48, 62, 6), kNightLight, 4.0f, kInk);
    c.Fill(RoundRect(28, 16, 44, 52, 2), kToxicLight);
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? 14.0f : 58.0f;
        // Two strokes meeting at y 30 form a bracket that bends 4 pixels away from the phone: 14,
        // 10, 14 on the left, mirrored as 58, 62, 58 on the right.
        c.Fill(Union(Capsule({x, 22}, {x + (side == 0 ? -4.0f : 4.0f), 30}, 2.0f),
                     Capsule({x + (side == 0 ? -4.0f : 4.0f), 30}, {x, 40}, 2.0f)),
               kBone, 2.0f, kInk);
    }
    return Art("Icon_vibration", c);
}

SpriteArt SelectCheck() {
    Canvas c(64, 64);
    c.Fill(Circle({32, 32}, 26), VerticalGradient(6, kToxicLight, 58, kToxicDark), kOutline, kInk);
    // Both strokes share the end point (28, 42), which makes the elbow of the tick.
    c.Fill(Union(Capsule({19, 33}, {28, 42}, 4.5f), Capsule({28, 42}, {45, 22}, 4.5f)), kBone, 2.5f, kInk);
    return Art("Select_check", c);
}

SpriteArt LockIcon() {
    Canvas c(64, 72);
    // This is a closed ring down to y 44. The body, drawn next from y 30, hides its lower part and
    // leaves only the arch, so the order matters.
    c.Fill(Ring(RoundRect(18, 8, 46, 44, 14), 4.0f), kBoneDark, 3.0f, kInk);
    c.Fill(RoundRect(10, 30, 54, 64, 8), VerticalGradient(30, kBone, 64, kBoneDark), kOutline, kInk);
    c.Fill(Union(Circle({32, 44}, 5), RoundRect(29.5f, 44, 34.5f, 55, 2)), kInk);
    return Art("Lock_icon", c);
}

SpriteArt ChoiceFrame() {
    const int w = 200;
    const int h = 240;
    Canvas c(w, h);
    const Shape frame = RoundRect(6, 6, w - 6.0f, h - 6.0f, 30.0f);
    c.Fill(Ring(frame, 4.0f), kToxicLight, 3.0f, kInk);
    // Has the same size, 200 by 240, and the same border as CostumeBackground, so the two stretch
    // alike.
    return Sliced("Choice_frame", c, 40);
}

SpriteArt SkullIcon() {
    Canvas c(64, 64);
    const Shape skull = Union(Circle({32, 28}, 20), RoundRect(20, 34, 44, 56, 6));
    c.Fill(skull, VerticalGradient(8, kBone, 56, kBoneDark), 4.0f, kInk);
    c.Fill(Union(Circle({24, 29}, 6), Circle({40, 29}, 6)), kInk);
    c.Fill(Polygon({{32, 35}, {28, 43}, {36, 43}}), kInk);
    for (int i = 0; i < 3; ++i) {
        // Lines at x 26, 32 and 38 split the jaw into teeth.
        const float x = 26.0f + static_cast<float>(i) * 6.0f;
        c.Fill(Capsule({x, 48}, {x, 55}, 1.2f), kInk);
    }
    return Art("Skull_icon", c);
}

SpriteArt StarIcon() {
    Canvas c(64, 64);
    std::vector<Vec> points;
    for (int i = 0; i < 10; ++i) {
        const float angle = static_cast<float>(i) * dv::Mathf::kPi / 5.0f;
        // Even points are the tips and odd ones the inner corners, 36 degrees apart, starting with
        // a tip straight up at (32, 7).
        const float r = i % 2 == 0 ? 27.0f : 12.0f;
        // The centre is at y 34 instead of 32 because the lower tips reach only 27 * cos 36, about
        // 22 pixels, below it. The star then spans about 7 to 56 and looks centred.
        points.push_back({32.0f + std::sin(angle) * r, 34.0f - std::cos(angle) * r});
    }
    const Shape star = Polygon(points);
    c.DropShadow(star, {0, 3}, 2, kShadow);
    c.Fill(star, VerticalGradient(6, Hex(0xFFF08A), 60, kGold), 4.0f, kInk);
    return Art("Star_icon", c);
}

SpriteArt ArrowUp() {
    Canvas c(64, 48);
    c.Fill(Union(Capsule({12, 34}, {32, 14}, 6), Capsule({32, 14}, {52, 34}, 6)), kBone, 4.0f, kInk);
    return Art("Arrow_up", c);
}

SpriteArt Bar(const std::string& name, Rgba top, Rgba bottom, bool shine) {
    const int w = 64;
    const int h = 32;
    Canvas c(w, h);
    // The body is 24 pixels high, so a radius of 12 rounds the ends completely.
    c.Fill(RoundRect(4, 4, w - 4.0f, h - 4.0f, 12), VerticalGradient(4, top, h - 4.0f, bottom), 3.5f, kInk);
    if (shine) {
        c.Fill(RoundRect(12, 8, w - 12.0f, 12, 2), WithAlpha(kBone, 0.5f));
    }
    return Sliced(name, c, 14);
}

SpriteArt LevelDecoration() {
    const int w = 160;
    const int h = 44;
    Canvas c(w, h);
    const Shape banner = Polygon({{4, 8}, {24, 8}, {24, 36}, {4, 36}, {14, 22}});
    // The left tail mirrored about the middle at x 80, so each x here is 160 minus its partner.
    // Keep the two in step.
    const Shape bannerRight = Polygon({{156, 8}, {136, 8}, {136, 36}, {156, 36}, {146, 22}});
    c.Fill(Union(banner, bannerRight), kBloodDark, 3.5f, kInk);
    // Drawn after the tails and starting at x 18, it covers their inner 6 pixels and seems to lie
    // in front of them.
    c.Fill(RoundRect(18, 4, w - 18.0f, h - 8.0f, 8), VerticalGradient(4, Shade(kBlood, 1.2f), 36, kBlood),
           4.0f, kInk);
    return Art("Level_deco", c);
}

SpriteArt GiftBox() {
    const int size = 128;
    Canvas c(size, size);
    c.DropShadow(RoundRect(18, 50, 110, 116, 10), {0, 5}, 2, kShadow);
    c.Fill(RoundRect(18, 50, 110, 116, 10), VerticalGradient(50, kNightLight, 116, kNightMid), kOutline,
           kInk);
    // The lid is 8 pixels wider than the box on each side and goes over its top edge; the ribbon
    // has to come after both to run unbroken from lid to floor.
    c.Fill(RoundRect(10, 36, 118, 60, 8), VerticalGradient(36, Shade(kNightLight, 1.2f), 60, kNightLight),
           kOutline, kInk);
    c.Fill(RoundRect(54, 36, 74, 116, 3), kToxic, 3.0f, kInk);
    c.Fill(Union(Ellipse({46, 26}, 18, 11), Ellipse({82, 26}, 18, 11)), kToxic, 4.0f, kInk);
    // The two loops touch at x 64, from 46 + 18 and 82 - 18, and the knot goes last to hide that
    // point.
    c.Fill(Circle({64, 32}, 9), kToxicLight, 3.0f, kInk);
    return Art("Gift_box_icon", c);
}

SpriteArt TitleLogo(dv::Font& font) {
    const int w = 640;
    const int h = 200;
    Canvas c(w, h);
    c.Fill(Circle({540, 64}, 44), RadialGradient({528, 54}, 60, kBone, kBoneDark), 4.0f, kInk); // the moon
    c.Fill(Circle({556, 50}, 7), WithAlpha(kBoneDark, 0.8f));
    c.Fill(Circle({530, 84}, 10), WithAlpha(kBoneDark, 0.8f));
    // Drips of slime under the letters.
    const float drips[][3] = {{120, 138, 8}, {196, 150, 6}, {300, 160, 9}, {380, 142, 6}, {470, 154, 7}};
    // Each entry holds x, the y of the drop and its radius; the neck is 0.6 as thick. The first
    // gives a neck of radius 4.8 from y 100 to 138 with a drop of 8 at the end. The text, drawn
    // last and centred at y 104, goes over the upper parts.
    for (const auto& d : drips) {
        c.Fill(Union(Capsule({d[0], 100}, {d[0], d[1]}, d[2] * 0.6f), Circle({d[0], d[1]}, d[2])), kToxic,
               4.0f, kInk);
    }
    c.Text(font, "DUSKVALE", {w * 0.45f + 10.0f, 104}, 104, kToxic, 9, kInk);
    return Art("Title_logo", c);
}

// The placeholder's colour for a costume.
std::array<float, 3> CostumeColor(int id) {
    // The golden angle spreads consecutive ids round the colour wheel; saturation and value are
    // held where the palette lives, so no costume clashes with the UI.
    const Rgba c = Hsv(static_cast<float>(id) * 137.508f + 95.0f, 0.55f, 0.85f);
    // Alpha is left out and the portrait sets it to 1 itself. The hue is not reduced first: id 2
    // already gives 275.016 + 95 = 370.016, so Hsv has to take angles past a full turn.
    return {c.r, c.g, c.b};
}

// The placeholder portrait: a zombie head in the costume's colour and the costume's number.
SpriteArt PlaceholderPortrait(int id, dv::Font& font) {
    const int size = kPortraitSize;
    Canvas c(size, size);
    const auto rgb = CostumeColor(id);
    const Rgba skin{rgb[0], rgb[1], rgb[2], 1.0f};
    // The head leans a little one way or the other by id, so neighbours differ at a glance.
    const float lean = (id % 3 - 1) * 5.0f;
    // lean is -5, 0 or 5 for id % 3 of 0, 1 or 2. It slides the head sideways and does not turn
    // it, so any new feature of the face must add it to its x as well. The ears still fit,
    // reaching from x 13 to 147 at the extremes.
    const Shape head = Union(Ellipse({80 + lean, 74}, 52, 56), RoundRect(48 + lean, 96, 112 + lean, 138, 22));
    const Shape ears = Union(Ellipse({28 + lean, 80}, 10, 15), Ellipse({132 + lean, 80}, 10, 15));
    // One shadow for head and ears together; two translucent ones would darken where they overlap.
    c.DropShadow(Union(head, ears), {0, 5}, 3, kShadow);
    // The ears go down before the head, which then hides their inner edges.
    c.Fill(ears, Shade(skin, 0.8f), kOutline, kInk);
    c.Fill(head, RadialGradient({70 + lean, 56}, 100, Shade(skin, 1.25f), Shade(skin, 0.7f)), kOutline + 1,
           kInk);
    // Hair tuft, stitched scar, one round eye, one cross eye, a crooked mouth with teeth.
    c.Fill(Polygon({{58 + lean, 24}, {70 + lean, 4}, {78 + lean, 22}, {92 + lean, 6}, {98 + lean, 26}}),
           Shade(skin, 0.5f), 4, kInk);
    c.Fill(Capsule({96 + lean, 34}, {118 + lean, 52}, 2.0f), kInk);
    for (int i = 0; i < 3; ++i) {
        const float t = static_cast<float>(i + 1) / 4.0f;
        // The stitches sit a quarter, half and three quarters along the scar, whose run is (22,
        // 18); the middle one is at (107, 43) plus lean. Their own slant of (10, -12) crosses it
        // at almost a right angle.
        const Vec m{96 + lean + 22 * t, 34 + 18 * t};
        c.Fill(Capsule({m.x - 5, m.y + 6}, {m.x + 5, m.y - 6}, 1.5f), kInk);
    }
    c.Fill(Circle({60 + lean, 72}, 15), kBone, 4.0f, kInk);
    c.Fill(Circle({63 + lean, 75}, 6), kInk);
    c.Fill(
        Union(Capsule({90 + lean, 62}, {110 + lean, 82}, 4), Capsule({110 + lean, 62}, {90 + lean, 82}, 4)),
        kInk);
    const Shape mouth = Polygon({{52 + lean, 106}, {108 + lean, 100}, {104 + lean, 122}, {58 + lean, 124}});
    c.Fill(mouth, Hex(0x3A0F1A), 4.0f, kInk);
    for (int i = 0; i < 4; ++i) {
        // The teeth start 11 pixels apart and are 8 wide, which leaves gaps of 3.
        const float x = 62.0f + lean + static_cast<float>(i) * 11.0f;
        c.Fill(Polygon({{x, 104}, {x + 8, 103}, {x + 4, 112}}), kBone);
    }
    // The number badge, bottom right.
    c.Fill(Circle({130, 134}, 22), kNight, 4.0f, kInk);
    // The badge does not use lean, so the number is in the same spot on all placeholders.
    c.Text(font, TwoDigits(id), {130, 134}, 24, kBone, 0);
    // Must give the same name that DrawAllSprites builds for a picture from the folder, so that
    // either source fills the same slot.
    return Art("Costume_icon_" + TwoDigits(id), c);
}

} // namespace

// The loop at the end adds exactly one portrait for each id, in id order, whichever source it
// comes from. A bad picture therefore never fails the run; it only shows up in report.
std::vector<SpriteArt> DrawAllSprites(dv::Font& font, const std::optional<std::filesystem::path>& portraitDir,
                                      std::vector<std::string>& report) {
    std::vector<SpriteArt> sprites;
    sprites.push_back(WhitePixel());
    sprites.push_back(Button("Button_green", kToxic));
    sprites.push_back(Button("Button_orange", kBlood));
    sprites.push_back(Button("Button_purple", kNightLight));
    sprites.push_back(Button("Button_grey", kGrey));
    sprites.push_back(Panel("Panel_rounded", kNightMid, kNight, kNightLight));
    sprites.push_back(Panel("Panel_bone", kBone, kBoneDark, Hex(0xFFFFFF)));
    // The same colour values as kNight and kInk, but at 0.8 alpha so that what is behind the panel
    // shows through.
    sprites.push_back(Panel("Panel_hud", Hex(0x28163F, 0.8f), Hex(0x1B0F26, 0.8f), kNightLight));
    sprites.push_back(Spinner());
    sprites.push_back(Toggle(true));
    sprites.push_back(Toggle(false));
    sprites.push_back(CloseButton());
    sprites.push_back(SoundIcon());
    sprites.push_back(VibrationIcon());
    sprites.push_back(SelectCheck());
    sprites.push_back(LockIcon());
    sprites.push_back(ChoiceFrame());
    sprites.push_back(SkullIcon());
    sprites.push_back(StarIcon());
    sprites.push_back(ArrowUp());
    sprites.push_back(Bar("Exp_bar_bg", kNight, kNightMid, false));
    sprites.push_back(Bar("Exp_bar_fill", kToxicLight, kToxicDark, true));
    sprites.push_back(LevelDecoration());
    sprites.push_back(GiftBox());
    sprites.push_back(TitleLogo(font));
    sprites.push_back(MainCheckMark());

    sprites.push_back(CostumeBackground("Skins_character_bg", true));
    sprites.push_back(CostumeBackground("Skins_character_defaukt_bg", false));
    sprites.push_back(RankingRow("Result_myranking_bg", Shade(kToxic, 1.15f), kToxicDark));
    sprites.push_back(RankingRow("Result_popup_ranking_bg", kNightMid, kNight));
    sprites.push_back(Medal("Result_1st_medal", kGold, 1, font));
    sprites.push_back(Medal("Result_2nd_medal", kSilver, 2, font));
    sprites.push_back(Medal("Result_3rd_medal", kBronze, 3, font));
    sprites.push_back(ShieldIcon());
    sprites.push_back(BoosterIcon());
    for (int team = 1; team <= 8; ++team) {
        sprites.push_back(NumberBase(team, font));
        // Takes the colour from the same table entry as NumberBase, so a team's counter and arrow
        // match.
        sprites.push_back(EdgeArrow("Npc_" + std::to_string(team) + "_arrow", kTeams[team - 1],
                                    std::to_string(team), font));
    }
    sprites.push_back(EdgeArrow("Item_pos_arrow", kBone, "", font));
    sprites.push_back(ItemPosBase());

    for (int id = 0; id < kCostumeCount; ++id) {
        const std::string name = "Costume_icon_" + TwoDigits(id);
        if (portraitDir) {
            const std::filesystem::path file = *portraitDir / (name + ".png");
            std::error_code ec;
            // The overload with an error code returns false instead of throwing when the path
            // cannot be examined. A missing file is the normal case and gets the placeholder
            // without a line in report.
            if (std::filesystem::is_regular_file(file, ec)) {
                std::string error;
                auto bytes = dv::Resources::ReadFile(file);
                // Decoding is tried only when the bytes were read. If reading failed, error stays
                // empty, which is why the message below picks its own word for that case.
                auto picture = bytes ? dv::Image::Decode(*bytes, &error) : std::nullopt;
                if (picture) {
                    Canvas c(kPortraitSize, kPortraitSize);
                    // The picture is fitted into a fresh canvas of kPortraitSize, so the sprite
                    // measures 160 by 160 like the placeholders, whatever the size of the file.
                    c.PasteFitted(*picture);
                    sprites.push_back(Art(name, c));
                    report.push_back("portrait " + name + " taken from " + file.string());
                    // Skips the placeholder; without this the id would get two sprites with the
                    // same name.
                    continue;
                }
                report.push_back("portrait " + file.string() + " cannot be read (" +
                                 (bytes ? error : "unreadable") + "); drawing the placeholder");
            }
        }
        // Reached when there is no folder, no such file, or a file that could not be read or
        // decoded.
        sprites.push_back(PlaceholderPortrait(id, font));
    }
    return sprites;
}

} // namespace atlasgen
