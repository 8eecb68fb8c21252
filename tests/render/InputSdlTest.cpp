// SDL events into the engine's touches and keys: finger ids, the mouse as touch 0, pixels from
// the bottom-left corner in drawable pixels, and the keys the game reads.
#include "platform/render/SdlInput.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

namespace {

using dv::InputState;
using dv::Key;
using dv::SdlInput;
using dv::TouchPhase;

// SDL_Event is a union, so a motion event has to be filled through motion and the others through
// button; the button argument is not used for motion. A which of 0 stands for an ordinary mouse,
// while SDL_TOUCH_MOUSEID marks an event that SDL derived from a finger.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as shares of the window from 0 to 1, with y growing downwards, not in
// points as for the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A non-zero repeat is how SDL marks the further key-down events sent while a key stays held.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

TEST(InputSdl, LeftMouseIsTouchZeroInDrawablePixelsFromTheBottomLeft) {
    // A high-DPI window: 540 x 960 points, twice as many pixels each way.
    SdlInput sdl;
    // Window points come first, drawable pixels second, so one point here is two pixels each way.
    sdl.SetSizes(540, 960, 1080, 1920);
    InputState input;
    sdl.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), input);
    // Handle only feeds the events in; the tests read touches and keys after BeginFrame has opened
    // the frame that shows them.
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // Half a point is added before scaling: (0 + 0.5) * 2 = 1, and y is turned over from the
    // drawable's height, 1920 - 1 = 1919.
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 1.0f);    // the centre of the top-left point
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 1919.0f); // ... near the top of the drawable

    sdl.Handle(Mouse(SDL_MOUSEMOTION, 270, 480), input);
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    // The same sum away from the corner: 270.5 * 2 = 541 and 1920 - 480.5 * 2 = 959.
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 541.0f);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 959.0f);

    sdl.Handle(Mouse(SDL_MOUSEBUTTONUP, 270, 480), input);
    input.BeginFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    // An ended touch is shown for one frame, and the next BeginFrame takes it out of the list.
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(InputSdl, MouseMovesWithoutTheButtonAndOtherButtonsAreNoTouch) {
    SdlInput sdl;
    InputState input;
    // With no button held there is no touch to move, so Handle reports the motion as not handled.
    EXPECT_FALSE(sdl.Handle(Mouse(SDL_MOUSEMOTION, 10, 10), input));
    sdl.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), input);
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(InputSdl, MouseEventsMadeUpFromTouchesAreIgnored) {
    SdlInput sdl;
    sdl.SetSizes(100, 200, 100, 200);
    InputState input;
    // Half of 100 gives x 50; a quarter of 200 down from the top gives y 200 - 50 = 150.
    sdl.Handle(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), input);
    // Had this event been taken as a touch, the count would be 2, or the position would be the
    // mouse's point centre, 50.5 and 149.5.
    sdl.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), input);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 50.0f);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 150.0f);
}

TEST(InputSdl, FingersTakeTheLowestFreeIdsAndGiveThemBack) {
    SdlInput sdl;
    sdl.SetSizes(100, 100, 100, 100);
    InputState input;
    // SDL's finger ids can be any number, so they are mapped to small ones in order of landing:
    // 1001 becomes 0 and 1002 becomes 1.
    sdl.Handle(Finger(SDL_FINGERDOWN, 1001, 0.1f, 0.1f), input);
    sdl.Handle(Finger(SDL_FINGERDOWN, 1002, 0.9f, 0.9f), input);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);

    sdl.Handle(Finger(SDL_FINGERUP, 1001, 0.1f, 0.1f), input);
    input.BeginFrame();
    // The first BeginFrame shows finger 1001 as ended and the second drops it, so id 0 is free
    // when the third finger lands.
    input.BeginFrame();
    sdl.Handle(Finger(SDL_FINGERDOWN, 1003, 0.5f, 0.5f), input);
    sdl.Handle(Finger(SDL_FINGERMOTION, 1002, 0.8f, 0.8f), input);
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 2);
    // Touches are told apart by id, so the test does not depend on where the new finger stands in
    // the list.
    for (const dv::Touch& t : input.Touches()) {
        if (t.fingerId == 0) {
            EXPECT_EQ(t.phase, TouchPhase::Began) << "the third finger reuses the freed id 0";
        } else {
            EXPECT_EQ(t.fingerId, 1);
            EXPECT_EQ(t.phase, TouchPhase::Moved);
            // A share of 0.8 down a 100 pixel drawable is 100 - 80 = 20 from the bottom.
            EXPECT_FLOAT_EQ(t.position.y, 20.0f);
        }
    }
}

TEST(InputSdl, KeysTheGameReadsAreHeldFromDownToUpAndRepeatsDropped) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    const Case cases[] = {
        {SDLK_a, Key::A},           {SDLK_d, Key::D},
        {SDLK_w, Key::W},           {SDLK_s, Key::S},
        {SDLK_SPACE, Key::Space},   {SDLK_ESCAPE, Key::Escape},
        {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},
        {SDLK_AC_BACK, Key::Back},  {SDLK_F1, Key::F1},
        {SDLK_F2, Key::F2},         {SDLK_F11, Key::F11},
    };
    // Both objects are made anew for each key, so nothing held in one case can reach the next,
    // which matters as two key codes share Key::Return.
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        SdlInput sdl;
        InputState input;
        EXPECT_TRUE(sdl.Handle(KeyEvent(SDL_KEYDOWN, c.sdl), input));
        input.BeginFrame();
        EXPECT_TRUE(input.GetKeyDown(c.key));
        // The repeat must leave the key held without reporting another press, or holding a key
        // would trigger its action again and again.
        sdl.Handle(KeyEvent(SDL_KEYDOWN, c.sdl, 1), input);
        input.BeginFrame();
        EXPECT_TRUE(input.GetKey(c.key));
        EXPECT_FALSE(input.GetKeyDown(c.key)) << "a repeat is not a new press";
        sdl.Handle(KeyEvent(SDL_KEYUP, c.sdl), input);
        input.BeginFrame();
        EXPECT_FALSE(input.GetKey(c.key));
    }
    SdlInput sdl;
    InputState input;
    EXPECT_FALSE(sdl.Handle(KeyEvent(SDL_KEYDOWN, SDLK_q), input))
        << "keys the game does not read are not handled";
}

} // namespace
