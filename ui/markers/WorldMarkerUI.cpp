/*
 * Prepares a marker's centre, scales and transform. The centre is written through references to
 * the derived class's statics, so later markers of that class reuse it.
 */
#include "ui/markers/WorldMarkerUI.h"

#include "platform/core/Transform.h"
#include "ui/markers/WorldToUI.h"

void WorldMarkerUI::Awake() {
    if (!m_centreTaken) {
        m_centre = markers::ScreenCentre();
        m_centreTaken = true;
    }
    screenWScale = markers::ScreenWScale();
    screenHScale = markers::ScreenHScale();
    cachedTransform = &transform();
}

dv::Vector3 WorldMarkerUI::WorldToUIPosition(const dv::Vector3& worldPos) const {
    return markers::WorldToUIPosition(m_centre, worldPos);
}
