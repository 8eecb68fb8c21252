/*
 * Builds the game's character, pickup and effect models as joints, coloured primitives and looping
 * clips in code. AllCharacters lists the styles as plain data, and BuildCharacter turns one style
 * into a ModelBuilder. It adds the skeleton first, because each later part and clip refers to the
 * joint ids that step returns. Body parts, hair, hat and extras are then placed in model space at
 * their rest position, each tied to one joint, and AddClips samples pose functions into keys. The
 * question-mark box makes its own two joints and clip, while the ring and orb effects are
 * unskinned and have neither.
 */
#include "Characters.h"

#include "platform/core/Mathf.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace modelgen {

namespace {

constexpr float kTwoPi = 2.0f * dv::Mathf::kPi;

// Takes 0xRRGGBB, so 0xE53935 gives 229, 57, 53. Bits above the low 24 are masked off.
Color Hex(unsigned rgb) {
    return Color::FromBytes(static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255),
                            static_cast<int>(rgb & 255));
}

// Scales a colour for darker or lighter faces. Only the upper end is clamped, so k must not be
// negative; alpha is kept, so shading never changes how opaque a part is.
Color Shade(const Color& c, float k) {
    return {std::fmin(c.r * k, 1.0f), std::fmin(c.g * k, 1.0f), std::fmin(c.b * k, 1.0f), c.a};
}

// Angles are in degrees. A positive x angle tips an upright part forward (+z) but swings a hanging
// limb backward, which is why raised arms and forward thighs below use negative angles.
Quaternion Euler(float x, float y, float z) {
    return Quaternion::Euler(x, y, z);
}

// The skeleton every character shares (14 joints). Heights in metres; the feet stand on y = 0
// and the model faces +z.
struct Skeleton {
    // These are the ids AddJoint returned, used both to attach parts and to index Pose.
    int root, hips, spine, chest, neck, head;
    int upperArm[2], lowerArm[2], upperLeg[2], lowerLeg[2]; // [0] left (-x), [1] right (+x)
};

// Shared by the rest skeleton and the clips. Hip keys are full positions rather than offsets, so
// the two must agree or a character would jump in height when a clip starts.
constexpr float kHipsHeight = 0.92f;

// Each offset is relative to the parent joint, while BuildCharacter places parts by model height.
// Summing up the chain links the two: hips 0.92, spine 1.04, chest 1.24, neck 1.48, head 1.54;
// shoulders 1.42, elbows 1.15; hip sockets 0.88, knees 0.45. Moving a joint here changes where its
// parts pivot but does not move the parts themselves.
Skeleton AddSkeleton(ModelBuilder& m) {
    Skeleton s{};
    s.root = m.AddJoint("Root", -1, Vector3::zero);
    s.hips = m.AddJoint("Hips", s.root, {0.0f, kHipsHeight, 0.0f});
    s.spine = m.AddJoint("Spine", s.hips, {0.0f, 0.12f, 0.0f});
    s.chest = m.AddJoint("Chest", s.spine, {0.0f, 0.20f, 0.0f});
    s.neck = m.AddJoint("Neck", s.chest, {0.0f, 0.24f, 0.0f});
    s.head = m.AddJoint("Head", s.neck, {0.0f, 0.06f, 0.0f});
    const char* side[2] = {"L", "R"};
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -1.0f : 1.0f;
        s.upperArm[i] = m.AddJoint(std::string("UpperArm.") + side[i], s.chest, {0.26f * x, 0.18f, 0.0f});
        s.lowerArm[i] = m.AddJoint(std::string("LowerArm.") + side[i], s.upperArm[i], {0.0f, -0.27f, 0.0f});
    }
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -1.0f : 1.0f;
        s.upperLeg[i] = m.AddJoint(std::string("UpperLeg.") + side[i], s.hips, {0.11f * x, -0.04f, 0.0f});
        s.lowerLeg[i] = m.AddJoint(std::string("LowerLeg.") + side[i], s.upperLeg[i], {0.0f, -0.43f, 0.0f});
    }
    return s;
}

// Keys every 1/12 of the clip; every pose function is periodic in the phase, so the last key
// equals the first and the clip loops without a seam.
constexpr int kKeys = 12;

// One key of a clip: every joint's rotation (identity unless the pose turns it), indexed by the
// skeleton's joint ids, and where the hips are.
struct Pose {
    // Must hold one entry per joint before a pose function runs, since operator[] does no range
    // check. MakeClip fills it.
    std::vector<Quaternion> rotations;
    Vector3 hipsPosition{0.0f, kHipsHeight, 0.0f};
    Quaternion& operator[](int joint) { return rotations[static_cast<size_t>(joint)]; }
};

using PoseFn = std::function<void(float phase, Pose& pose)>;

// Samples a pose function into kKeys + 1 evenly spaced keys. It needs the finished skeleton,
// because the number of tracks and the size of each Pose come from m.joints.
Clip MakeClip(const ModelBuilder& m, const Skeleton& s, const std::string& name, float length,
              const PoseFn& posed) {
    Clip clip;
    clip.name = name;
    const size_t joints = m.joints.size();
    std::vector<ClipTrack> tracks(joints);
    for (size_t j = 0; j < joints; ++j) {
        // The track index doubles as the joint id, so rotation j of a pose lands on joint j.
        tracks[j].joint = static_cast<int>(j);
    }
    for (int k = 0; k <= kKeys; ++k) {
        // The wrap gives key 12 phase 0 again while its time is still the full length. The last
        // pose is therefore computed from exactly the same input as the first, with no rounding
        // left over from sin(2 pi).
        const float phase = static_cast<float>(k % kKeys) / kKeys;
        clip.times.push_back(length * static_cast<float>(k) / kKeys);
        Pose pose{std::vector<Quaternion>(joints, Quaternion::identity)};
        posed(phase, pose);
        for (size_t j = 0; j < joints; ++j) {
            tracks[j].rotations.push_back(pose.rotations[j]);
        }
        // Only the hips get position keys. The other joints just rotate about their fixed offsets,
        // so limbs keep their length. One key is pushed per time, as for the rotations.
        tracks[static_cast<size_t>(s.hips)].translations.push_back(pose.hipsPosition);
    }
    for (ClipTrack& t : tracks) {
        if (t.joint != s.root) { // the root stays put: the game moves the object
            clip.tracks.push_back(std::move(t));
        }
    }
    return clip;
}

// Adds "idle" and "run" in either case, so both kinds of character offer the same clip names. The
// lambdas capture by reference, which is fine because MakeClip calls them before it returns.
void AddClips(ModelBuilder& m, const Skeleton& s, bool zombie) {
    if (zombie) {
        // Idle: a slow, slouched sway with the arms reaching forward and the head lolling.
        m.clips.push_back(MakeClip(m, s, "idle", 1.2f, [&](float p, Pose& r) {
            const float a = std::sin(kTwoPi * p);
            // Runs 1.3 radians ahead of a, about a fifth of a cycle, so the two arms and the head
            // do not move in step with the torso.
            const float b = std::sin(kTwoPi * p + 1.3f);
            r.hipsPosition.y = kHipsHeight - 0.03f + 0.01f * a;
            r[s.hips] = Euler(0.0f, 4.0f * b, 3.0f * a);
            r[s.spine] = Euler(14.0f + 3.0f * a, 0.0f, 2.0f * b);
            r[s.chest] = Euler(6.0f + 2.0f * a, 0.0f, 0.0f);
            r[s.neck] = Euler(-6.0f, 0.0f, 0.0f);
            r[s.head] = Euler(-10.0f + 4.0f * a, 6.0f * b, 12.0f + 5.0f * b);
            for (int i = 0; i < 2; ++i) {
                const float w = i == 0 ? a : b;
                // Joint angles add up along the chain. With the sway at zero, the spine's 14 and
                // the chest's 6 lean the shoulders 20 degrees forward, so -78 leaves the upper arm
                // about 58 degrees up from hanging, and the forearm's -12 brings it to about 70.
                r[s.upperArm[i]] = Euler(-78.0f + 6.0f * w, 0.0f, 0.0f);
                r[s.lowerArm[i]] = Euler(-12.0f + 5.0f * w, 0.0f, 0.0f);
                r[s.upperLeg[i]] = Euler(-6.0f, 0.0f, 0.0f);
                r[s.lowerLeg[i]] = Euler(10.0f, 0.0f, 0.0f);
            }
        }));
        // Run: a lurching shamble, arms out front bouncing, torso rolling side to side.
        m.clips.push_back(MakeClip(m, s, "run", 0.8f, [&](float p, Pose& r) {
            const float c = std::sin(kTwoPi * p);
            // Twice the stride's frequency, so the body rises and falls once per step. It is 1 at
            // phases 0 and 0.5, as the legs pass each other, and -1 at 0.25 and 0.75, when they
            // are furthest apart; the hips move between 0.905 and 0.835.
            const float bounce = std::cos(2.0f * kTwoPi * p);
            r.hipsPosition.y = kHipsHeight - 0.05f + 0.035f * bounce;
            r[s.hips] = Euler(0.0f, 12.0f * c, 7.0f * c);
            r[s.spine] = Euler(24.0f, -8.0f * c, -4.0f * c);
            r[s.chest] = Euler(8.0f + 3.0f * bounce, -4.0f * c, 0.0f);
            r[s.head] = Euler(-18.0f + 4.0f * bounce, 0.0f, 10.0f + 6.0f * c);
            for (int i = 0; i < 2; ++i) {
                const float side = i == 0 ? 1.0f : -1.0f;
                r[s.upperArm[i]] = Euler(-82.0f + 12.0f * c * side, 0.0f, 0.0f);
                r[s.lowerArm[i]] = Euler(-8.0f - 6.0f * bounce, 0.0f, 0.0f);
                // The constant -8 shifts the whole swing forward: each thigh moves between 46
                // degrees ahead and 30 behind.
                r[s.upperLeg[i]] = Euler(-38.0f * c * side - 8.0f, 0.0f, 0.0f);
                // The shift of 1.6 radians is about a quarter cycle, so a knee bends most while
                // its thigh swings forward under the body. At phase 0 the left knee value is about
                // 1, giving 12 + 48 = 60 degrees, while the right one is about 0 and stays near
                // 12. Changing the thigh's sign without this one would bend the leg that is
                // pushing back.
                const float knee = 0.5f + 0.5f * std::sin(kTwoPi * p + side * 1.6f);
                r[s.lowerLeg[i]] = Euler(12.0f + 48.0f * knee, 0.0f, 0.0f);
            }
        }));
    } else {
        // Idle: upright breathing and a look around.
        m.clips.push_back(MakeClip(m, s, "idle", 1.2f, [&](float p, Pose& r) {
            const float a = std::sin(kTwoPi * p);
            r.hipsPosition.y = kHipsHeight + 0.005f * a;
            r[s.chest] = Euler(-2.0f * a, 0.0f, 0.0f);
            r[s.head] = Euler(2.0f * a, 8.0f * std::sin(kTwoPi * p + 0.5f), 0.0f);
            for (int i = 0; i < 2; ++i) {
                const float side = i == 0 ? 1.0f : -1.0f;
                r[s.upperArm[i]] = Euler(3.0f * a, 0.0f, 5.0f * side);
                r[s.lowerArm[i]] = Euler(-8.0f, 0.0f, 0.0f);
            }
        }));
        // Run: an upright jog, arms swinging against the legs.
        m.clips.push_back(MakeClip(m, s, "run", 0.7f, [&](float p, Pose& r) {
            const float c = std::sin(kTwoPi * p);
            const float bounce = std::cos(2.0f * kTwoPi * p);
            r.hipsPosition.y = kHipsHeight - 0.02f + 0.03f * bounce;
            r[s.hips] = Euler(0.0f, 6.0f * c, 0.0f);
            r[s.spine] = Euler(6.0f, -6.0f * c, 0.0f);
            r[s.head] = Euler(-4.0f, 4.0f * c, 0.0f);
            for (int i = 0; i < 2; ++i) {
                const float side = i == 0 ? 1.0f : -1.0f;
                // The sign is opposite to that of the thigh on the same side. At phase 0.25 the
                // left arm is 32 degrees back while the left thigh is 34 degrees forward, and the
                // right side is the reverse.
                r[s.upperArm[i]] = Euler(32.0f * c * side, 0.0f, 6.0f * side);
                r[s.lowerArm[i]] = Euler(-45.0f, 0.0f, 0.0f);
                r[s.upperLeg[i]] = Euler(-34.0f * c * side, 0.0f, 0.0f);
                const float knee = 0.5f + 0.5f * std::sin(kTwoPi * p + side * 1.6f);
                r[s.lowerLeg[i]] = Euler(8.0f + 55.0f * knee, 0.0f, 0.0f);
            }
        }));
    }
}

// Places hair around the head box, which spans 1.53 to 1.83 in height, 0.15 to either side and
// 0.14 front and back. The pieces reach slightly beyond those faces and partly into the head, so
// no surfaces coincide. Hair is drawn whether or not there is a hat, so a style must pair the two
// sensibly.
void AddHair(ModelBuilder& m, int sub, int head, const CharacterStyle& st) {
    const Color c = st.hair;
    const Color dark = Shade(c, 0.8f);
    switch (st.hairKind) {
    case Hair::Bald:
        break;
    case Hair::Short:
        m.Box(sub, head, {0.0f, 1.845f, -0.01f}, {0.32f, 0.05f, 0.30f}, c);
        m.Box(sub, head, {0.0f, 1.74f, -0.15f}, {0.32f, 0.17f, 0.03f}, dark);
        break;
    case Hair::Mohawk:
        m.Box(sub, head, {0.0f, 1.88f, -0.02f}, {0.06f, 0.11f, 0.29f}, c);
        m.Box(sub, head, {0.0f, 1.77f, -0.15f}, {0.06f, 0.14f, 0.03f}, dark);
        break;
    case Hair::Long:
        m.Box(sub, head, {0.0f, 1.845f, -0.01f}, {0.33f, 0.05f, 0.31f}, c);
        m.Box(sub, head, {0.0f, 1.60f, -0.165f}, {0.34f, 0.46f, 0.05f}, dark);
        m.Box(sub, head, {-0.165f, 1.68f, -0.05f}, {0.03f, 0.30f, 0.2f}, c);
        m.Box(sub, head, {0.165f, 1.68f, -0.05f}, {0.03f, 0.30f, 0.2f}, c);
        break;
    case Hair::Spiky:
        for (int i = 0; i < 5; ++i) {
            const float x = -0.1f + 0.05f * static_cast<float>(i);
            // Fans the spikes outward: the tilts run 24, 12, 0, -12, -24 degrees from the left
            // spike to the right one, so each outer spike leans away from the middle. The -15
            // about x leans them all back.
            const float tilt = (static_cast<float>(i) - 2.0f) * -12.0f;
            m.Cylinder(sub, head, {x, 1.82f, -0.02f}, 0.14f, 0.05f, 0.0f, 4, c, Euler(-15.0f, 0.0f, tilt));
        }
        m.Box(sub, head, {0.0f, 1.835f, -0.01f}, {0.31f, 0.04f, 0.29f}, dark);
        break;
    case Hair::Ponytail:
        m.Box(sub, head, {0.0f, 1.845f, -0.01f}, {0.32f, 0.05f, 0.30f}, c);
        m.Box(sub, head, {0.0f, 1.74f, -0.15f}, {0.32f, 0.17f, 0.03f}, dark);
        m.Cylinder(sub, head, {0.0f, 1.78f, -0.16f}, 0.30f, 0.05f, 0.02f, 6, c, Euler(160.0f, 0.0f, 0.0f));
        break;
    case Hair::Bob:
        m.Box(sub, head, {0.0f, 1.85f, 0.0f}, {0.34f, 0.06f, 0.32f}, c);
        m.Box(sub, head, {0.0f, 1.70f, -0.16f}, {0.34f, 0.28f, 0.04f}, dark);
        m.Box(sub, head, {-0.165f, 1.70f, 0.0f}, {0.04f, 0.26f, 0.3f}, c);
        m.Box(sub, head, {0.165f, 1.70f, 0.0f}, {0.04f, 0.26f, 0.3f}, c);
        m.Box(sub, head, {0.0f, 1.80f, 0.145f}, {0.30f, 0.06f, 0.03f}, c); // fringe
        break;
    case Hair::Messy:
        m.Box(sub, head, {0.0f, 1.84f, -0.01f}, {0.31f, 0.04f, 0.29f}, dark);
        m.Box(sub, head, {-0.07f, 1.87f, 0.04f}, {0.12f, 0.05f, 0.12f}, c, Euler(10.0f, 20.0f, 15.0f));
        m.Box(sub, head, {0.08f, 1.86f, -0.06f}, {0.13f, 0.05f, 0.13f}, c, Euler(-12.0f, -30.0f, -10.0f));
        m.Box(sub, head, {0.0f, 1.75f, -0.15f}, {0.30f, 0.16f, 0.03f}, dark);
        break;
    }
}

void AddHat(ModelBuilder& m, int sub, int head, const CharacterStyle& st) {
    const Color c = st.hat;
    // The upper face of the head box: its centre at 1.68 plus half its 0.30 height. BuildCharacter
    // holds those numbers, so resizing the head means changing this too.
    const float top = 1.83f;
    switch (st.hatKind) {
    case Hat::None:
        break;
    case Hat::Cap:
        m.Sphere(sub, head, {0.0f, top - 0.01f, 0.0f}, {0.17f, 0.11f, 0.16f}, 6, 10, c, true);
        m.Box(sub, head, {0.0f, top, 0.2f}, {0.26f, 0.02f, 0.13f}, Shade(c, 0.8f));
        break;
    case Hat::TopHat:
        m.Cylinder(sub, head, {0.0f, top, 0.0f}, 0.02f, 0.24f, 0.24f, 10, c);
        m.Cylinder(sub, head, {0.0f, top + 0.02f, 0.0f}, 0.30f, 0.13f, 0.14f, 10, c);
        // The band's radius of 0.135 is a little more than the hat's at this height (about 0.131),
        // so the band shows outside it.
        m.Cylinder(sub, head, {0.0f, top + 0.04f, 0.0f}, 0.05f, 0.135f, 0.135f, 10, Hex(0xB71C1C));
        break;
    case Hat::Helmet:
        m.Sphere(sub, head, {0.0f, top - 0.07f, 0.0f}, {0.2f, 0.17f, 0.19f}, 6, 10, c, true);
        m.Box(sub, head, {0.0f, top - 0.07f, 0.0f}, {0.42f, 0.03f, 0.40f}, Shade(c, 0.8f));
        break;
    case Hat::Crown: {
        const Color gold = c;
        m.Cylinder(sub, head, {0.0f, top - 0.02f, 0.0f}, 0.07f, 0.16f, 0.17f, 10, gold);
        for (int i = 0; i < 5; ++i) {
            // Five points 72 degrees apart, starting at the front (+z) because sine feeds x and
            // cosine feeds z.
            const float a = kTwoPi * static_cast<float>(i) / 5.0f;
            const Vector3 at{std::sin(a) * 0.14f, top + 0.05f, std::cos(a) * 0.14f};
            m.Cylinder(sub, head, at, 0.09f, 0.035f, 0.0f, 4, gold);
            // The gem sits 0.03 further out than its spike, at radius 0.17, which is the band's
            // upper radius. Colours alternate by index, but with five gems the last and the first
            // are both red.
            m.Box(sub, head, at + Vector3(std::sin(a) * 0.03f, -0.03f, std::cos(a) * 0.03f),
                  {0.03f, 0.03f, 0.03f}, i % 2 == 0 ? Hex(0xE53935) : Hex(0x1E88E5));
        }
        break;
    }
    case Hat::Bandana:
        m.Box(sub, head, {0.0f, 1.79f, 0.0f}, {0.32f, 0.07f, 0.30f}, c);
        m.Box(sub, head, {0.0f, 1.78f, -0.17f}, {0.06f, 0.06f, 0.05f}, Shade(c, 0.8f));
        m.Box(sub, head, {0.03f, 1.71f, -0.18f}, {0.05f, 0.12f, 0.02f}, c, Euler(0.0f, 0.0f, -20.0f));
        break;
    case Hat::Cone:
        m.Box(sub, head, {0.0f, top + 0.01f, 0.0f}, {0.36f, 0.02f, 0.36f}, c);
        m.Cylinder(sub, head, {0.0f, top + 0.02f, 0.0f}, 0.40f, 0.15f, 0.025f, 10, c);
        m.Cylinder(sub, head, {0.0f, top + 0.16f, 0.0f}, 0.07f, 0.103f, 0.09f, 10, Hex(0xF5F5F5));
        break;
    case Hat::ChefHat:
        m.Cylinder(sub, head, {0.0f, top - 0.02f, 0.0f}, 0.16f, 0.15f, 0.16f, 10, c);
        m.Sphere(sub, head, {0.0f, top + 0.17f, 0.0f}, {0.2f, 0.1f, 0.2f}, 6, 10, c);
        break;
    case Hat::PoliceCap:
        m.Cylinder(sub, head, {0.0f, top - 0.04f, 0.0f}, 0.09f, 0.16f, 0.17f, 10, c);
        m.Cylinder(sub, head, {0.0f, top + 0.05f, 0.01f}, 0.035f, 0.19f, 0.19f, 10, c);
        m.Box(sub, head, {0.0f, top - 0.03f, 0.19f}, {0.24f, 0.02f, 0.1f}, Hex(0x111111));
        m.Box(sub, head, {0.0f, top + 0.02f, 0.17f}, {0.05f, 0.05f, 0.02f}, Hex(0xFFC107)); // cap badge
        break;
    case Hat::Beanie:
        m.Sphere(sub, head, {0.0f, top - 0.04f, 0.0f}, {0.17f, 0.14f, 0.165f}, 6, 10, c, true);
        m.Cylinder(sub, head, {0.0f, top - 0.06f, 0.0f}, 0.05f, 0.172f, 0.172f, 10, Shade(c, 0.8f));
        m.Sphere(sub, head, {0.0f, top + 0.11f, 0.0f}, {0.045f, 0.045f, 0.045f}, 4, 6, Hex(0xFAFAFA));
        break;
    }
}

} // namespace

// The order matters: entry i paints leader i + 1 in AllCharacters, which indexes without a range
// check and needs at least eight entries. The list is built on the first call and then shared by
// reference.
const std::vector<Color>& TeamColors() {
    static const std::vector<Color> colors = {
        Hex(0xE53935), // 01 red
        Hex(0x1E88E5), // 02 blue
        Hex(0xFDD835), // 03 yellow
        Hex(0x43A047), // 04 green
        Hex(0x8E24AA), // 05 purple
        Hex(0xFB8C00), // 06 orange
        Hex(0x00ACC1), // 07 cyan
        Hex(0xEC407A), // 08 pink
    };
    return colors;
}

// Returns 8 leaders, 35 costumes and 4 civilians, in that order. Nothing is random: every costume
// choice is computed from its index, so reordering or resizing one of the tables below changes
// existing characters under the same names.
std::vector<CharacterStyle> AllCharacters() {
    std::vector<CharacterStyle> out;
    const Color zombieSkins[] = {Hex(0x8BC34A), Hex(0x9CCC65), Hex(0x7CB342), Hex(0xA5B59A),
                                 Hex(0x90A4AE), Hex(0xAED581), Hex(0x80CBC4), Hex(0xC5CAA0)};
    const Color eyes[] = {Hex(0xFF1744), Hex(0xFFEA00), Hex(0xFFFFFF), Hex(0x76FF03)};
    char name[32];

    // Leaders: one base zombie, shirt and headband in the team colour.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "TT_zombie_M_%02d", i + 1);
        CharacterStyle s;
        s.name = name;
        s.skin = zombieSkins[0];
        s.shirt = TeamColors()[static_cast<size_t>(i)];
        s.pants = Hex(0x37474F);
        s.shoes = Hex(0x3E2723);
        s.hair = Hex(0x3E2723);
        s.eyes = eyes[0];
        s.hairKind = Hair::Messy;
        s.extras = kTorn | kHeadband | kBelt;
        out.push_back(s);
    }

    // Costumes: combinations walked so that neighbours differ in every feature.
    const Color shirts[] = {Hex(0xF44336), Hex(0x3F51B5), Hex(0xFFEB3B), Hex(0x009688),
                            Hex(0x9C27B0), Hex(0xFF9800), Hex(0x795548), Hex(0xECEFF1),
                            Hex(0x212121), Hex(0x03A9F4), Hex(0xCDDC39), Hex(0xE91E63)};
    const Color pants[] = {Hex(0x1A237E), Hex(0x4E342E), Hex(0x263238), Hex(0x616161),
                           Hex(0x33691E), Hex(0x880E4F), Hex(0xBCAAA4), Hex(0x0D47A1)};
    const Color hairColors[] = {Hex(0x212121), Hex(0x5D4037), Hex(0xFBC02D), Hex(0xD84315),
                                Hex(0xEEEEEE), Hex(0x7B1FA2), Hex(0x2E7D32)};
    const Hat hats[] = {Hat::Cap,  Hat::TopHat,  Hat::Helmet, Hat::Crown, Hat::Bandana,
                        Hat::Cone, Hat::ChefHat, Hat::Beanie, Hat::None};
    const Color hatColors[] = {Hex(0xD32F2F), Hex(0x212121), Hex(0x556B2F), Hex(0xFFC107), Hex(0xC62828),
                               Hex(0xFF6D00), Hex(0xFAFAFA), Hex(0x1565C0), Hex(0x000000)};
    const Hair hairs[] = {Hair::Short,    Hair::Mohawk, Hair::Long, Hair::Spiky,
                          Hair::Ponytail, Hair::Bob,    Hair::Bald};
    const unsigned extras[] = {kTie,     kBackpack,       kBandages,           kScarf | kBelt,
                               kGlasses, kTorn | kShorts, kLongSleeves | kTie, kBandages | kTorn,
                               0};
    for (int i = 0; i < 35; ++i) {
        std::snprintf(name, sizeof name, "TT_zombie_C_%02d", i + 1);
        CharacterStyle s;
        s.name = name;
        // Picks both the hat and its colour, so hats and hatColors must stay the same length and
        // in the same order.
        const size_t h = static_cast<size_t>(i % 9);
        // Steps of 3 through 8 entries reach all of them before repeating, since 3 and 8 share no
        // factor. The other strides are chosen alike: 5 in 12, 3 and 5 in 8, 2 in 7. A stride that
        // shares a factor with its table's size would skip entries.
        s.skin = zombieSkins[static_cast<size_t>((i * 3 + 1) % 8)];
        s.shirt = shirts[static_cast<size_t>((i * 5) % 12)];
        s.pants = pants[static_cast<size_t>((i * 3) % 8)];
        s.shoes = Shade(pants[static_cast<size_t>((i * 5 + 2) % 8)], 0.6f);
        s.hair = hairColors[static_cast<size_t>((i * 2) % 7)];
        s.hatKind = hats[h];
        s.hat = hatColors[h];
        s.hairKind = hairs[static_cast<size_t>((i + i / 9) % 7)];
        s.eyes = eyes[static_cast<size_t>(i % 4)];
        // Hats and extras both repeat every 9, so without i / 9 each hat would always come with
        // the same extras. The term shifts them by one each round: the cap at i = 0 gets entry 0
        // (tie), at i = 9 entry 37 % 9 = 1 (backpack), at i = 18 entry 2 (bandages).
        s.extras = extras[static_cast<size_t>((i * 4 + i / 9) % 9)];
        out.push_back(s);
    }

    // Civilians: normal skin, whole clothes, human eyes (brown for all).
    struct Civilian {
        const char* name;
        // The rows below are filled by position, and these are all plain numbers, so swapping two
        // of them here would compile and silently swap the colours.
        unsigned skin, shirt, pants, shoes, hair; // the hair colour also paints the brows
        Hat hatKind;
        unsigned hat; // not drawn without a hat
        Hair hairKind;
        unsigned extras;
    };
    const Civilian civilians[] = {
        {"F_police", 0xF1C27D, 0x1F3A93, 0x14213D, 0x111111, 0x3B2314, Hat::PoliceCap, 0x14213D, Hair::Short,
         kBadge | kBelt | kLongSleeves | kTie},
        {"F_civilian_06", 0xE0AC69, 0xFF7043, 0x1565C0, 0xFAFAFA, 0x2B1B10, Hat::None, 0, Hair::Short, kBelt},
        {"F_civilian_11", 0xFFDBAC, 0x66BB6A, 0x6D4C41, 0x8D6E63, 0xC68642, Hat::None, 0, Hair::Long, kSkirt},
        {"F_civilian_13", 0x8D5524, 0xFFCA28, 0x546E7A, 0xD32F2F, 0x111111, Hat::Beanie, 0x7E57C2, Hair::Bald,
         kBackpack | kShorts | kGlasses},
    };
    for (const Civilian& c : civilians) {
        CharacterStyle s;
        s.name = c.name;
        // Selects the human face in BuildCharacter and the upright clips in AddClips. The styles
        // above leave this field at its default.
        s.zombie = false;
        s.skin = Hex(c.skin);
        s.shirt = Hex(c.shirt);
        s.pants = Hex(c.pants);
        s.shoes = Hex(c.shoes);
        s.hair = Hex(c.hair);
        s.hat = Hex(c.hat);
        s.eyes = Hex(0x3E2723);
        s.hatKind = c.hatKind;
        s.hairKind = c.hairKind;
        s.extras = c.extras;
        out.push_back(s);
    }
    return out;
}

// Positions are in model space for the rest pose, not relative to the joint: the head box is
// centred at 1.68 although the head joint is at 1.54. Each part follows a single joint rigidly, so
// neighbouring parts meet at or overlap near a joint instead of bending.
ModelBuilder BuildCharacter(const CharacterStyle& st) {
    ModelBuilder m;
    const Skeleton s = AddSkeleton(m);
    // Two materials: this one is white, so its parts show their own colours, while the cloth one
    // carries the shirt colour and multiplies whatever is painted on it. Anything that should
    // follow the shirt or team colour goes on cloth in white or grey; anything with a fixed colour
    // goes on body.
    const int body = m.AddSubMesh(st.name + "_Skin", Color::white);
    const int cloth = m.AddSubMesh(st.name + "_Cloth", st.shirt);
    const Color white = Color::white;
    const Color clothShade = Hex(0xD8D8D8); // the cloth's darker faces; the material tints both

    // Torso.
    m.Box(body, s.hips, {0.0f, 0.90f, 0.0f}, {0.36f, 0.18f, 0.22f}, st.pants);
    m.Box(cloth, s.spine, {0.0f, 1.10f, 0.0f}, {0.35f, 0.20f, 0.21f}, clothShade);
    m.Box(cloth, s.chest, {0.0f, 1.33f, 0.0f}, {0.42f, 0.25f, 0.24f}, white);
    m.Cylinder(body, s.neck, {0.0f, 1.44f, 0.0f}, 0.12f, 0.06f, 0.055f, 6, st.skin);

    // Head and face.
    m.Box(body, s.head, {0.0f, 1.68f, 0.0f}, {0.30f, 0.30f, 0.28f}, st.skin);
    m.Box(body, s.head, {0.0f, 1.655f, 0.145f}, {0.04f, 0.05f, 0.03f}, Shade(st.skin, 0.9f)); // nose
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -0.07f : 0.07f;
        if (st.zombie) {
            // The eyes sit at slightly different heights, 1.72 and 1.705, for a lopsided look.
            m.Box(body, s.head, {x, 1.71f + (i == 0 ? 0.01f : -0.005f), 0.142f}, {0.065f, 0.05f, 0.01f},
                  st.eyes);
        } else {
            m.Box(body, s.head, {x, 1.71f, 0.141f}, {0.06f, 0.045f, 0.01f}, white);
            // Face details are layered by depth. The head's front is at 0.14, the white of the eye
            // reaches 0.146 and the iris 0.152, so the iris is not buried in the white.
            m.Box(body, s.head, {x, 1.705f, 0.147f}, {0.028f, 0.03f, 0.01f}, st.eyes);
            m.Box(body, s.head, {x, 1.75f, 0.142f}, {0.07f, 0.015f, 0.01f}, st.hair); // brows
        }
    }
    if (st.zombie) {
        m.Box(body, s.head, {0.0f, 1.585f, 0.142f}, {0.16f, 0.05f, 0.01f}, Hex(0x3B0A0A));
        m.Box(body, s.head, {-0.04f, 1.60f, 0.148f}, {0.025f, 0.02f, 0.005f}, Hex(0xF5F5DC)); // teeth
        m.Box(body, s.head, {0.03f, 1.572f, 0.148f}, {0.025f, 0.02f, 0.005f}, Hex(0xF5F5DC));
        m.Box(body, s.head, {0.09f, 1.78f, 0.1f}, {0.06f, 0.04f, 0.1f}, Shade(st.skin, 0.7f)); // a scar
    } else {
        m.Box(body, s.head, {0.0f, 1.6f, 0.142f}, {0.09f, 0.02f, 0.01f}, Hex(0xA0522D));
    }

    // Arms: sleeves on the cloth material, forearms bare unless long-sleeved.
    const bool longSleeves = (st.extras & kLongSleeves) != 0;
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -0.26f : 0.26f;
        m.Cylinder(cloth, s.upperArm[i], {x, 1.15f, 0.0f}, 0.30f, 0.055f, 0.068f, 8, white);
        // The forearm spans 0.90 to 1.16 and so runs 0.01 into the sleeve, which starts at the
        // elbow's height of 1.15. Long sleeves move it to the cloth material so that it takes the
        // shirt colour.
        m.Cylinder(longSleeves ? cloth : body, s.lowerArm[i], {x, 0.90f, 0.0f}, 0.26f, 0.045f, 0.052f, 8,
                   longSleeves ? clothShade : st.skin);
        m.Box(body, s.lowerArm[i], {x, 0.85f, 0.01f}, {0.09f, 0.10f, 0.10f}, st.skin); // hand
    }
    // Legs.
    const bool bareShins = (st.extras & (kShorts | kSkirt)) != 0;
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -0.11f : 0.11f;
        // Runs from 0.46 up to 0.88, the height of the hip socket it turns about.
        m.Cylinder(body, s.upperLeg[i], {x, 0.46f, 0.0f}, 0.42f, 0.068f, 0.085f, 8, st.pants);
        // Shorts and skirts differ from trousers only in this colour; the thighs keep the trouser
        // colour either way.
        m.Cylinder(body, s.lowerLeg[i], {x, 0.07f, 0.0f}, 0.40f, 0.052f, 0.066f, 8,
                   bareShins ? st.skin : Shade(st.pants, 0.92f));
        // Centred at 0.04 and 0.08 high, so the sole rests exactly on y = 0. The forward offset
        // makes the toes reach further than the heel.
        m.Box(body, s.lowerLeg[i], {x, 0.04f, 0.03f}, {0.13f, 0.08f, 0.23f}, st.shoes);
    }

    AddHair(m, body, s.head, st);
    AddHat(m, body, s.head, st);

    // The extras are independent flags, so any of them can be combined, and each only adds parts
    // on top of the body.
    if (st.extras & kHeadband) {
        // White on the cloth material comes out as the plain shirt colour, which is how a leader's
        // headband matches its team.
        m.Box(cloth, s.head, {0.0f, 1.79f, 0.0f}, {0.315f, 0.05f, 0.295f}, white);
    }
    if (st.extras & kTie) {
        m.Box(body, s.chest, {0.0f, 1.42f, 0.125f}, {0.06f, 0.04f, 0.02f}, Hex(0xB71C1C));
        m.Box(body, s.chest, {0.0f, 1.3f, 0.125f}, {0.05f, 0.2f, 0.01f}, Hex(0xC62828));
    }
    if (st.extras & kBackpack) {
        m.Box(body, s.chest, {0.0f, 1.28f, -0.19f}, {0.30f, 0.34f, 0.13f}, Hex(0x5D4037));
        m.Box(body, s.chest, {0.0f, 1.2f, -0.26f}, {0.22f, 0.12f, 0.03f}, Hex(0x795548));
        for (int i = 0; i < 2; ++i) {
            m.Box(body, s.chest, {i == 0 ? -0.11f : 0.11f, 1.33f, 0.123f}, {0.04f, 0.25f, 0.01f},
                  Hex(0x4E342E));
        }
    }
    if (st.extras & kBandages) {
        // Bandages go round the left forearm, the head and the right shin, each slightly larger
        // than the part beneath: radius 0.058 here against at most 0.052 for the arm.
        m.Cylinder(body, s.lowerArm[0], {-0.26f, 0.96f, 0.0f}, 0.1f, 0.058f, 0.058f, 8, Hex(0xEEEEE0));
        m.Box(body, s.head, {0.0f, 1.74f, 0.0f}, {0.31f, 0.05f, 0.29f}, Hex(0xEEEEE0),
              Euler(0.0f, 0.0f, 12.0f));
        m.Cylinder(body, s.lowerLeg[1], {0.11f, 0.25f, 0.0f}, 0.12f, 0.066f, 0.068f, 8, Hex(0xE0E0D0));
    }
    if (st.extras & kBadge) {
        m.Box(body, s.chest, {-0.11f, 1.38f, 0.125f}, {0.06f, 0.07f, 0.01f}, Hex(0xFFC107));
    }
    if (st.extras & kBelt) {
        m.Box(body, s.hips, {0.0f, 0.985f, 0.0f}, {0.37f, 0.04f, 0.23f}, Hex(0x212121));
        m.Box(body, s.hips, {0.0f, 0.985f, 0.117f}, {0.06f, 0.035f, 0.01f}, Hex(0xBDBDBD));
    }
    if (st.extras & kScarf) {
        m.Cylinder(body, s.neck, {0.0f, 1.44f, 0.0f}, 0.06f, 0.09f, 0.085f, 8, Hex(0x8E24AA));
        m.Box(body, s.chest, {0.06f, 1.35f, 0.13f}, {0.06f, 0.16f, 0.02f}, Hex(0x7B1FA2));
    }
    if (st.extras & kGlasses) {
        // Reaches forward to 0.157, just past the iris at 0.152, so the lenses cover the eyes.
        m.Box(body, s.head, {0.0f, 1.71f, 0.152f}, {0.25f, 0.06f, 0.01f}, Hex(0x101010));
    }
    if (st.extras & kSkirt) {
        // Tied to the hips only, so it turns with them and does not follow the legs. It flares
        // from 0.19 at the waist to 0.26 at the hem.
        m.Cylinder(body, s.hips, {0.0f, 0.52f, 0.0f}, 0.45f, 0.26f, 0.19f, 10, st.pants);
    }
    if (st.extras & kTorn) {
        // Ripped patches and a hole showing skin.
        m.Box(cloth, s.chest, {0.1f, 1.26f, 0.122f}, {0.1f, 0.08f, 0.01f}, Hex(0x8A8A8A),
              Euler(0.0f, 0.0f, 20.0f));
        // On the body material because cloth would tint the skin with the shirt colour. The grey
        // patches are on cloth for the opposite reason: they darken the shirt, whatever its
        // colour.
        m.Box(body, s.spine, {-0.09f, 1.08f, 0.107f}, {0.08f, 0.06f, 0.01f}, st.skin);
        m.Box(cloth, s.spine, {0.0f, 0.995f, 0.1f}, {0.3f, 0.03f, 0.03f}, Hex(0x9A9A9A),
              Euler(0.0f, 0.0f, -6.0f));
    }
    AddClips(m, s, st.zombie);
    return m;
}

ModelBuilder BuildRandomBox() {
    ModelBuilder m;
    const int root = m.AddJoint("Root", -1, Vector3::zero);
    // The joint sits at the cube's centre, so the idle clip spins the box in place.
    const int box = m.AddJoint("Box", root, {0.0f, 0.55f, 0.0f});
    const int sub = m.AddSubMesh("Random_box", Color::white);
    const Vector3 c{0.0f, 0.55f, 0.0f};
    const float size = 0.8f;
    m.Box(sub, box, c, {size, size, size}, Hex(0x7E57C2));
    // Gold edges.
    const Color gold = Hex(0xFFD54F);
    // Makes the 12 edges: four bars along each axis, at the four sign combinations of the other
    // two. For axis 0 with a = -1 and b = 1 the bar runs along x, at y - 0.4 and z + 0.4 from the
    // centre.
    for (int axis = 0; axis < 3; ++axis) {
        for (int a = -1; a <= 1; a += 2) {
            for (int b = -1; b <= 1; b += 2) {
                Vector3 p = c, sz{0.07f, 0.07f, 0.07f};
                sz[axis] = size + 0.04f;
                p[(axis + 1) % 3] += a * size * 0.5f;
                p[(axis + 2) % 3] += b * size * 0.5f;
                m.Box(sub, box, p, sz, gold);
            }
        }
    }
    // A "?" drawn with blocks on the four sides and the top (a 3 x 5 grid, row 0 at the top).
    static const char* glyph[5] = {"###", "..#", ".##", "...", ".#."};
    const float cell = 0.1f;
    // Faces 0 to 3 turn the front glyph round the sides in quarter turns; face 4 tips it from +z
    // up to +y for the top. The underside stays plain.
    for (int face = 0; face < 5; ++face) {
        const Quaternion turn =
            face < 4 ? Euler(0.0f, 90.0f * static_cast<float>(face), 0.0f) : Euler(-90.0f, 0.0f, 0.0f);
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (glyph[row][col] != '#') {
                    continue;
                }
                // Laid out on the front face around the cube's centre: column 0 is at x = -0.1 and
                // row 0 at y = 0.2. Blocks are 0.03 deep and centred 0.01 outside the face, so
                // they sink in by 0.005 and stand out by 0.025.
                const Vector3 local{(static_cast<float>(col) - 1.0f) * cell,
                                    (2.0f - static_cast<float>(row)) * cell, size * 0.5f + 0.01f};
                // The turn is applied twice: to the offset, to carry the block to its face, and to
                // the block itself, so its thin side faces outward.
                m.Box(sub, box, c + turn * local, {cell, cell, 0.03f}, Hex(0xFFF59D), turn);
            }
        }
    }
    // Idle: bob and spin once every two seconds.
    Clip idle;
    idle.name = "idle";
    ClipTrack track;
    track.joint = box;
    const int keys = 16;
    // Seventeen keys make each turn step 22.5 degrees. Keys at only 0 and 360 degrees would be the
    // same orientation, and blending between them would show no spin.
    for (int k = 0; k <= keys; ++k) {
        const float p = static_cast<float>(k) / keys;
        idle.times.push_back(2.0f * p);
        track.rotations.push_back(Euler(0.0f, 360.0f * p, 0.0f));
        // The height wraps with k % keys, so the last key equals the first. At the lowest point
        // the gold edges are at 0.55 - 0.1 - 0.4 - 0.035 = 0.015, just above the ground.
        track.translations.push_back(
            {0.0f, 0.55f + 0.1f * std::sin(kTwoPi * static_cast<float>(k % keys) / keys), 0.0f});
    }
    idle.tracks.push_back(track);
    m.clips.push_back(idle);
    return m;
}

// A flat ring of radius 1, so the scale given to the object is its radius. Everything is white and
// only the alpha varies, which leaves the colour to a tint.
ModelBuilder BuildEffectRing() {
    ModelBuilder m;
    m.skinned = false;
    m.meshNode = "Ring";
    const int sub = m.AddSubMesh("FX_Ring", Color::white);
    m.Ring(sub, Vector3::zero, 0.82f, 1.0f, 32, Color(1.0f, 1.0f, 1.0f, 0.15f),
           Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Fills the inside up to 0.82, where the outer band begins; the two radii must change together
    // or a gap or overlap appears.
    m.Ring(sub, {0.0f, 0.005f, 0.0f}, 0.0f, 0.82f, 32, Color(1.0f, 1.0f, 1.0f, 0.0f),
           Color(1.0f, 1.0f, 1.0f, 0.2f));
    return m;
}

ModelBuilder BuildEffectOrb() {
    ModelBuilder m;
    m.skinned = false;
    m.meshNode = "Orb";
    const int sub = m.AddSubMesh("FX_Orb", Color::white);
    // Radius 1, like the ring. The joint argument 0 refers to no joint here, since none is added
    // and skinning is off.
    m.Sphere(sub, 0, Vector3::zero, {1.0f, 1.0f, 1.0f}, 8, 12, Color(1.0f, 1.0f, 1.0f, 0.6f));
    return m;
}

} // namespace modelgen
