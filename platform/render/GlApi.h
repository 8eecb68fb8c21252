// The OpenGL entry points of the presentation layer, in one place.
//
// The desktop build links the vendor-neutral libOpenGL (glvnd), which exports every core entry
// point up to 4.5 and dispatches to whichever context is current, a GLX one on a desktop or an
// EGL one under SDL's offscreen driver, so no loader is needed. Only OpenGL 3.3 core is used,
// and every shader is written so that it also compiles as GLSL ES 3.00 (see GlProgram.h).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
