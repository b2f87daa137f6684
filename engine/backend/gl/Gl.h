#pragma once
// OpenGL ES 2 / WebGL 1 headers.
#include <GLES2/gl2.h>
