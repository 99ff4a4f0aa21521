#pragma once
// What the current GL context offers, for the GL code of the 3D views and of
// the canvas. Needs a current context.

#include <epoxy/gl.h>

#include <cstdio>

namespace pz {

// The shading language version, "4.50 ..." -> 450; 0 when unknown.
inline int glsl_version() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2) return 0;
    return major * 100 + (minor < 10 ? minor * 10 : minor);
}

}  // namespace pz
