// The driver information over a real context: 3D textures count as present
// on the software renderer (OpenGL 1.2 or later) and are at least 256 wide.

#include <gtest/gtest.h>

#include "controls/OpenGLInfo.h"
#include "controls/qt/OpenGLDriver.h"
#include "support/qt/QtTestSupport.h"

TEST(OpenGLInfoGl, Texture3DIsPresentWithItsSize)
{
    qttest::EnsureQtApplication();
    TRQOpenGLInfo info;
    InstallQtOpenGLDriver(info);
    info.ChecksDisabled = [] { return false; };
    EXPECT_TRUE(info.IsOpenGLExtensionSupported("GL_EXT_texture3D"));
    int size = 0;
    ASSERT_TRUE(info.GetMax3DTextureSize(size));
    EXPECT_GE(size, 256);
}
