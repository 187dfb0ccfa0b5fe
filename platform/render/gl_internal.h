// Small OpenGL helpers shared by the renderer's files. Need a current context.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace platform::render::gl {

// A linked program of the two stages; 0 with the driver's log in *error.
GLuint program(const char* vertex, const char* fragment, std::string* error);
// A 2D texture of w x h pixels (GL_RGBA or GL_RED bytes), linear, clamped at the edges.
GLuint texture(int w, int h, GLenum format, const void* pixels, bool mipmaps);

}  // namespace platform::render::gl
