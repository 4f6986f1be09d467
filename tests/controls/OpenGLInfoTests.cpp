/*
 * Drives the OpenGL query object through a scripted driver, and once through the real Qt driver.
 * The info object asks the driver whether a context exists; if not, it creates a platform, takes
 * it step by step to a current context, reads the extensions and the 3D texture size, and releases
 * everything again. The fake platform writes each step into a state owned by the harness, while
 * the messages arrive through OnError, so a test can compare the steps taken, the messages sent
 * and the number of GL reads.
 */
#include "controls/OpenGLInfo.h"
#include "controls/qt/OpenGLDriver.h"

#include "support/qt/QtTestSupport.h"

#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <map>

namespace {

// A platform whose steps fail where told and that records what it released.
struct FakeState {
    // Name of the one step that returns false; while it matches no step name, all of them succeed.
    std::string failing;
    // Steps in the order they were called, the failing one included, since Step records before it
    // compares.
    std::vector<std::string> calls;
    bool current = false;
};

// Holds only a reference to the state: the platform itself is handed over in a unique_ptr, and the
// tests read the record after the window has been released.
class FakePlatform : public IRQOpenGLPlatform {
public:
    explicit FakePlatform(FakeState& state) : state_(state) {}
    bool RegisterWindowClass() override { return Step("register"); }
    bool CreateWindow() override { return Step("window"); }
    bool GetDeviceContext() override { return Step("dc"); }
    bool ChoosePixelFormat() override { return Step("choose"); }
    bool SetPixelFormat() override { return Step("set"); }
    bool CreateRenderingContext() override { return Step("context"); }
    bool MakeCurrent() override
    {
        // Goes through Step, so that failing "current" also leaves the fake without a current
        // context, and GetExtensions then has nothing to return.
        state_.current = Step("current");
        return state_.current;
    }
    bool ReleaseCurrent() override
    {
        // Cleared before the step is recorded, so the fake has no current context even when
        // "release" is the step told to fail.
        state_.current = false;
        return Step("release");
    }
    bool DeleteRenderingContext() override { return Step("delete"); }
    bool ReleaseDeviceContext() override { return Step("releasedc"); }
    bool DestroyWindow() override { return Step("destroy"); }
    bool UnregisterWindowClass() override { return Step("unregister"); }

private:
    bool Step(const std::string& name)
    {
        state_.calls.push_back(name);
        return name != state_.failing;
    }
    FakeState& state_;
};

// Wires a TRQOpenGLInfo to the fake driver. The callbacks capture this, so a harness must stay
// where it was built; the callbacks of a copy would still read the first one.
struct Harness {
    Harness()
    {
        info.Driver.HasCurrentContext = [this]() { return existing; };
        info.Driver.CreatePlatform = [this]() { return std::make_unique<FakePlatform>(state); };
        // Counts each call, also one that returns null. The list is only available with a current
        // context, either the fake's own or one that existed before, as with real OpenGL.
        info.Driver.GetExtensions = [this]() -> const char* {
            ++glCalls;
            return state.current || existing ? extensions : nullptr;
        };
        info.Driver.GetMax3DTextureSize = [this]() {
            ++glCalls;
            return 512;
        };
        info.ChecksDisabled = [this]() { return disabled; };
        // Success notes come through the same callback as failures, so errors holds the whole
        // message log in order.
        info.OnError = [this](void*, TRQError& error) { errors.push_back(error.ErrorMessage); };
    }
    TRQOpenGLInfo info;
    FakeState state;
    bool existing = false;
    bool disabled = false;
    // Leading, doubled and trailing blanks are there on purpose, to show that splitting yields no
    // empty names.
    const char* extensions = "  GL_ARB_multitexture GL_EXT_texture3D   GL_EXT_bgra ";
    int glCalls = 0;
    std::vector<TRQErrorMessage> errors;
};

}  // namespace

TEST(OpenGLInfo, EachFailingStepIsReportedAndReleased)
{
    // Maps the step to fail to the details text expected for it. The map sorts by key, not by the
    // order of initialisation, which does not matter because each pass builds a fresh harness.
    const std::map<std::string, std::string> steps = {
        {"register", "Window class could not be registered."},
        {"window", "Window could not be created."},
        {"dc", "Device context could not be retrieved."},
        {"choose", "No suitable pixel format available."},
        {"set", "Could not set suitable pixel format."},
        {"context", "Could not create rendering context."},
        {"current", "Could not activate rendering context."},
    };
    for (const auto& [step, details] : steps) {
        Harness h;
        h.state.failing = step;
        EXPECT_FALSE(h.info.IsOpenGLExtensionSupported("GL_EXT_texture3D")) << step;
        // At least two messages are needed: the first comes from the window and names the exact
        // step, the last from the info object and is silent.
        ASSERT_GE(h.errors.size(), 2u) << step;
        EXPECT_EQ(h.errors[0].Message, "OpenGL initialization failed.");
        EXPECT_EQ(h.errors[0].Component, "TRQOpenGLWindow");
        EXPECT_EQ(h.errors[0].Function, "Initialize");
        EXPECT_EQ(h.errors[0].Details, details);
        EXPECT_EQ(h.errors[0].Type, 2);
        EXPECT_EQ(h.errors.back().Message, "OpenGL window could not be created.");
        EXPECT_EQ(h.errors.back().Type, 3);
        EXPECT_TRUE(h.errors.back().Silent);
        EXPECT_FALSE(h.info.HasOwnWindow());
        // Without a current context neither the extensions nor the texture size may be asked for.
        EXPECT_EQ(h.glCalls, 0);
        // What was made is released again: after a failed window no destroy,
        // after any later step the window is destroyed.
        const bool destroyed =
            std::find(h.state.calls.begin(), h.state.calls.end(), "destroy") != h.state.calls.end();
        EXPECT_EQ(destroyed, step != "register" && step != "window") << step;
        // Starts at 7 to show that a failed call writes 0 instead of leaving the argument alone.
        // The same step still fails here, so a second attempt ends the same way.
        int size = 7;
        EXPECT_FALSE(h.info.GetMax3DTextureSize(size));
        EXPECT_EQ(size, 0);
    }
}

TEST(OpenGLInfo, QueriesOnceWithAHiddenWindow)
{
    Harness h;
    std::vector<std::string> list;
    ASSERT_TRUE(h.info.GetOpenGLExtensions(&list));
    EXPECT_EQ(list, (std::vector<std::string>{"GL_ARB_multitexture", "GL_EXT_texture3D", "GL_EXT_bgra"}));
    // The window lives only for the duration of the query. Its class is unregistered last, after
    // the window that uses it is gone.
    EXPECT_FALSE(h.info.HasOwnWindow());
    EXPECT_FALSE(h.state.current);
    EXPECT_EQ(h.state.calls.back(), "unregister");
    EXPECT_EQ(h.errors.front().Message, "OpenGL window was successfully created.");
    EXPECT_EQ(h.errors.back().Message, "OpenGL window was successfully released.");
    int size = 0;
    EXPECT_TRUE(h.info.GetMax3DTextureSize(size));
    EXPECT_EQ(size, 512);
    // Taken after both kinds of data were read; the lookups below must be answered from stored
    // data, as one more driver call would raise the count.
    const int calls = h.glCalls;
    // Names are compared without regard to case but as a whole, so a name that is merely the start
    // of a listed one is not found.
    EXPECT_TRUE(h.info.IsOpenGLExtensionSupported("gl_ext_texture3d"));
    EXPECT_FALSE(h.info.IsOpenGLExtensionSupported("GL_EXT_texture"));  // a prefix only
    EXPECT_EQ(h.glCalls, calls);  // read once
    EXPECT_FALSE(h.info.GetOpenGLExtensions(nullptr));
}

TEST(OpenGLInfo, ExistingContextSwitchAndMissingExtensions)
{
    Harness h;
    // With a context already current the platform is not created at all, yet the release still
    // runs and reports that there was nothing to release.
    h.existing = true;
    int size = 0;
    EXPECT_TRUE(h.info.GetMax3DTextureSize(size));
    EXPECT_TRUE(h.state.calls.empty());  // no window made
    EXPECT_EQ(h.errors.front().Message, "Using existing OpenGL context.");
    EXPECT_EQ(h.errors.back().Message, "OpenGL window release skipped, window does not exist.");

    Harness off;
    // Switched-off checks answer yes even for an extension that is not listed, and do so without
    // touching the driver.
    off.disabled = true;
    EXPECT_TRUE(off.info.IsOpenGLExtensionSupported("GL_NOT_THERE"));
    EXPECT_EQ(off.errors.back().Message, "OpenGL feature checks disabled, check successful.");
    EXPECT_EQ(off.glCalls, 0);

    Harness empty;
    empty.extensions = nullptr;
    EXPECT_FALSE(empty.info.QueryData());
    // Looked up by its text, because other messages may stand before and after it.
    const auto failed = std::find_if(empty.errors.begin(), empty.errors.end(), [](const TRQErrorMessage& m) {
        return m.Message == "Supported OpenGL features could not be queried.";
    });
    ASSERT_NE(failed, empty.errors.end());
    EXPECT_EQ(failed->Type, 2);
    EXPECT_EQ(failed->Function, "QueryData");
    // After the failure a later call tries again and succeeds.
    empty.extensions = "GL_EXT_texture3D";
    EXPECT_TRUE(empty.info.QueryData());
    // Without any driver: "not available", never a crash.
    TRQOpenGLInfo bare;
    std::vector<TRQErrorMessage> errors;
    bare.OnError = [&errors](void*, TRQError& e) { errors.push_back(e.ErrorMessage); };
    bare.ChecksDisabled = []() { return false; };
    EXPECT_FALSE(bare.IsOpenGLExtensionSupported("GL_EXT_texture3D"));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].Details, "OpenGL is not available.");
    // Runs of blanks count as one separator and blanks at the ends add no entries.
    EXPECT_EQ(SplitOpenGLExtensions("  a  b "), (std::vector<std::string>{"a", "b"}));
}

TEST(OpenGLInfo, RealContextWhereOneExists)
{
    qttest::EnsureQtApplication();
    TRQOpenGLInfo info;
    InstallQtOpenGLDriver(info);
    info.ChecksDisabled = []() { return false; };
    std::vector<TRQErrorMessage> errors;
    info.OnError = [&errors](void*, TRQError& e) { errors.push_back(e.ErrorMessage); };
    int size = 0;
    // May succeed or fail depending on the machine. Both results are checked for leftovers first,
    // and only then does the test split.
    const bool ok = info.GetMax3DTextureSize(size);
    // Nothing stays current or bound afterwards.
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_FALSE(info.HasOwnWindow());
    if (!ok) {
        // With QL_REQUIRE_OPENGL set to a value a missing context is a failure; with it unset or
        // empty the test is skipped, with the first message as the reason.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(size, 0);
        // Under the test display (Mesa's software renderer) a context must exist.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("QL_REQUIRE_OPENGL")) << "no OpenGL context: " << errors[0].Details;
        GTEST_SKIP() << "no OpenGL here: " << errors[0].Details;
    }
    EXPECT_GT(size, 0);
    std::vector<std::string> list;
    EXPECT_TRUE(info.GetOpenGLExtensions(&list));
    EXPECT_FALSE(list.empty());
}

TEST(OpenGLInfo, Texture3DIsCoreFromVersion12)
{
    // OpenGL has 3D textures in its core since 1.2, so from 12 on the answer is yes even when the
    // list does not name the extension. Below that, and for version 0, the list decides: 11
    // succeeds only with GL_EXT_texture3D in it.
    struct Case
    {
        int version;
        const char* extensions;
        bool supported;
    };
    const Case cases[] = {{11, "GL_EXT_bgra", false}, {12, "GL_EXT_bgra", true}, {33, "", true},
                          {11, "GL_EXT_texture3D", true}, {0, "GL_EXT_bgra", false}};
    for (const Case& c : cases) {
        Harness h;
        h.extensions = c.extensions;
        h.info.Driver.GetVersion = [&c]() { return c.version; };
        EXPECT_EQ(h.info.IsOpenGLExtensionSupported("gl_ext_TEXTURE3d"), c.supported) << c.version;
        // Other extensions are still looked up in the list.
        EXPECT_FALSE(h.info.IsOpenGLExtensionSupported("GL_ARB_other")) << c.version;
    }
}
