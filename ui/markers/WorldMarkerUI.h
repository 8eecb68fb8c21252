// What the markers over world points share: the class-wide screen centre taken by the first
// marker of a class made, the screen scales and the projection of a world point into the UI.
// Each marker class keeps its own UI_Center_Pos and passes it in.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"

namespace dv {
class Transform;
}

class WorldMarkerUI : public dv::Component {
public:
    dv::Vector3 offset{0.0f, 2.0f, 0.0f}; // added to the anchor before projecting
    float screenWScale = 1.0f;            // 720 / screen width, taken at creation
    float screenHScale = 1.0f;            // 1280 / screen height, taken at creation
    dv::Transform* cachedTransform = nullptr;

    dv::Vector3 WorldToUIPosition(const dv::Vector3& worldPos) const;

    // Takes the class's centre when no marker of the class has, then the scales.
    void Awake() override;

protected:
    // `centre` and `centreTaken` are the marker class's own screen centre and whether it was
    // taken.
    WorldMarkerUI(dv::Vector3& centre, bool& centreTaken) : m_centre(centre), m_centreTaken(centreTaken) {}

private:
    dv::Vector3& m_centre;
    bool& m_centreTaken;
};
