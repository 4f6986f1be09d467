#pragma once
// The OpenGL driver of TRQOpenGLInfo over Qt: an offscreen surface with a
// compatibility-profile context (core profiles refuse GL_EXTENSIONS), made only
// while no context is current and released at once, so nothing bound to
// OpenGL outlives the query. Without a GL-capable platform the steps fail with
// their error records.

#include "controls/OpenGLInfo.h"

TRQOpenGLDriver QtOpenGLDriver();
// Gives the information object the Qt driver.
void InstallQtOpenGLDriver(TRQOpenGLInfo& info);
