// The locator of an item box on the field: "ITEM({0}M)" with the distance, pulled in when far
// and pinned to the screen edges with an arrow that points at the box (WorldToUI.h).
// The match makes ten from "UI/ItemPosUI"; the item box manager calls Init on the first
// inactive one when it places a box. The locator hides itself when the box is gone or
// inactive. Throttled like ChildCountUI.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "ui/markers/WorldToUI.h"

namespace dv {
class GameObject;
class Transform;
class UILabel;
} // namespace dv

class ItemPosUI : public dv::Component {
public:
    static dv::Vector3 UI_Center_Pos;

    dv::Vector3 offset{0.0f, 2.0f, 0.0f};
    float screenWScale = 1.0f;
    float screenHScale = 1.0f;
    dv::Transform* cachedTransform = nullptr;

    dv::Ref<dv::GameObject> ParentObj; // the item box followed
    // Template references.
    dv::Ref<dv::GameObject> ArrSprite; // the edge arrow
    dv::Ref<dv::UILabel> Label;        // "ITEM({0}M)"

    float UpdateDelay = 0.0f;
    float PosUpdateDelay = 0.0f;
    int32_t PrevDis = 0;

    void Init(dv::GameObject* parent);

    dv::Vector3 GetUIPos();
    dv::Vector3 WorldToUIPosition(const dv::Vector3& worldPos) const;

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
