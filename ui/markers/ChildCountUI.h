// The crowd counter over a leader: the shown count (members + 1 for the leader), the leader's
// name, and for a rival the distance in world units ("{0}({1}M)"). Far rivals are pulled in
// and pinned to the screen edges with an arrow that points at them (WorldToUI.h).
//
// The match makes ten from "UI/ChildCountUI", puts them under the UI camera and calls
// Init(leader i) on marker i when a match starts; NameUpdate when new rival names arrive.
// Moves at most every 0.03 s and re-reads the distance at most every 0.06 s of counted frame
// time; a label is rewritten only when the number it shows changes. UpdateDelay,
// PosUpdateDelay and PrevDis are not reset by Init, so a reused counter keeps its last values.
#pragma once

#include "platform/core/Ref.h"
#include "ui/markers/WorldMarkerUI.h"
#include "ui/markers/WorldToUI.h"

namespace dv {
class UILabel;
class UISprite;
} // namespace dv

class Unit;

class ChildCountUI : public WorldMarkerUI {
public:
    // Screen centre in pixels, taken once when the first counter is made (TakeScreenCentre).
    static dv::Vector3 UI_Center_Pos;

    ChildCountUI() : WorldMarkerUI(UI_Center_Pos, s_centreTaken) {}

    // Template references.
    dv::Ref<dv::UISprite> Sprite;    // the counter's base, "Npc_{team+1}_number_base"
    dv::Ref<dv::UISprite> ArrSprite; // the edge arrow, "Npc_{team+1}_arrow"
    dv::Ref<dv::UILabel> Label;      // shown count, and the distance for rivals
    dv::Ref<dv::UILabel> NameLabel;  // the leader's PlayerName

    dv::Ref<Unit> ParentUnit;
    int32_t PrevCount = -1;      // last member count written (user's leader only)
    float UpdateDelay = 0.0f;    // seconds until the next move
    float PosUpdateDelay = 0.0f; // seconds until the next distance read
    int32_t PrevDis = 0;         // last whole distance written

    void Init(Unit* parent);
    void NameUpdate();

    // The pulled-in position of the leader, with the distance label refresh (rivals only).
    dv::Vector3 GetUIPos();

    // Takes UI_Center_Pos from the current screen; the first counter made does it.
    static void TakeScreenCentre();

    void Awake() override;
    void LateUpdate() override;

private:
    static bool s_centreTaken;
    // Set by the first Init. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
    markers::ContentKeeper m_keeper; // keeps the drawn content on the screen
    int32_t m_shownCount = -1;       // the shown count in a rival's label
};
