/*
 * Checks that TRQQtOpenGLInfo answers its extension and texture size queries from a TRQOpenGLInfo
 * whose driver calls are replaced by lambdas, once with a current context and once without.
 */
#include <QMdiArea>
#include <QWidget>

#include "QtShellPorts.h"

#include "controls/OpenGLInfo.h"

#include <gtest/gtest.h>

namespace {

// An information object over a driver that has a current context (or none
// and cannot make one).
struct Driver {
    TRQOpenGLInfo info;
    std::string extensions = "GL_ARB_multitexture GL_EXT_texture3D GL_EXT_bgra";
    int maxSize = 512;
    explicit Driver(bool context)
    {
        info.ChecksDisabled = [] { return false; };
        info.Driver.HasCurrentContext = [context] { return context; };
        info.Driver.CreatePlatform = [] { return std::unique_ptr<IRQOpenGLPlatform>(); };
        // The lambdas capture this, so a Driver must stay where it was built; a copy would still
        // read the first object's members.
        info.Driver.GetExtensions = [this] { return extensions.c_str(); };
        info.Driver.GetMax3DTextureSize = [this] { return maxSize; };
    }
};

}  // namespace

TEST(OpenGLInfoPort, AnswersFromTheAdaptersExtensionsAndTextureSize)
{
    Driver driver(true);
    TRQQtOpenGLInfo port(driver.info);
    EXPECT_TRUE(port.IsOpenGLExtensionSupported("GL_EXT_texture3D"));
    // A prefix of a listed name: only whole names count.
    EXPECT_FALSE(port.IsOpenGLExtensionSupported("GL_EXT_texture"));
    int size = 0;
    EXPECT_TRUE(port.GetMax3DTextureSize(size));
    EXPECT_EQ(size, 512);
}

TEST(OpenGLInfoPort, WithoutAContextBothQueriesRefuse)
{
    Driver driver(false);
    TRQQtOpenGLInfo port(driver.info);
    EXPECT_FALSE(port.IsOpenGLExtensionSupported("GL_EXT_texture3D"));
    // Starts at 77 to show that a refusal still writes 0.
    int size = 77;
    EXPECT_FALSE(port.GetMax3DTextureSize(size));
    EXPECT_EQ(size, 0);
}
