/*
 * Yields a pointer into m_materials, good until that vector reallocates or is replaced.
 */
#include "platform/world/Renderer.h"

namespace dv {

Material* Renderer::material() {
    if (m_materials.empty()) {
        m_materials.emplace_back();
    }
    return &m_materials.front();
}

} // namespace dv
