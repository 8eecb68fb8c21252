// Registers the navigation components with the component registry, so templates, scenes and
// copies of live objects can name and set them.
#pragma once

namespace dv {

void RegisterNavigationComponents();

} // namespace dv
