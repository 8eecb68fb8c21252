// The locator of an item box on the field: "ITEM({0}M)" with the distance, pulled in when far
// and pinned to the screen edges with an arrow that points at the box (WorldToUI.h).
// The match makes ten from "UI/ItemPosUI"; the item box manager calls Init on the first
// inactive one when it places a box. The locator hides itself when the box is gone or
// inactive. Throttled like ChildCountUI.
#pragma once

#include "platform/core/Ref.h"
#include "ui/markers/WorldMarkerUI.h"
#include "ui/markers/WorldToUI.h"

namespace dv {
class GameObject;
class UILabel;
} // namespace dv

class ItemPosUI : public WorldMarkerUI {
public:
    static dv::Vector3 UI_Center_Pos;

    ItemPosUI() : WorldMarkerUI(UI_Center_Pos, s_centreTaken) {}

    dv::Ref<dv::GameObject> ParentObj; // the item box followed
    // Template references.
    dv::Ref<dv::GameObject> ArrSprite; // the edge arrow
    dv::Ref<dv::UILabel> Label;        // "ITEM({0}M)"

    float UpdateDelay = 0.0f;
    float PosUpdateDelay = 0.0f;
    int32_t PrevDis = 0;

    void Init(dv::GameObject* parent);

    dv::Vector3 GetUIPos();

    static void TakeScreenCentre();

    void Awake() override;
    void LateUpdate() override;

private:
    static bool s_centreTaken;
    // Set by the first Init. Before it the marker has no anchor and leaves its place alone (the
    // game keeps unused markers hidden; a layout looked at on its own stays where it was put).
    bool m_initialised = false;
    markers::ContentKeeper m_keeper; // keeps the drawn content on the screen
    bool m_labelStale = true;        // the label still shows the template's text
};
