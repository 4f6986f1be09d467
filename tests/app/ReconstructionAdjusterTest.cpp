// Without OpenGL widgets (the offscreen platform) the running viewer's
// reconstruction window makes no slice-angle adjuster: it opens, shows its
// stored slices and the program keeps running.

#include "OpenedReconstruction.h"

#if defined(QL_APP_WITH_RECO_ADJUSTER)

#include "view/qt/UberImage.h"
#include "volume/qt/VolumeCreators.h"

namespace {

// A display adapter with 3D textures, which the container asks before a
// reconstruction's angle tools are offered.
class ThreeDimensionalTextures : public IRQOpenGLInfo
{
public:
    bool IsOpenGLExtensionSupported(const std::string& name) override { return name == "GL_EXT_texture3D"; }
    bool GetMax3DTextureSize(int& size) override
    {
        size = 512;
        return true;
    }
};

TEST(ReconstructionAdjuster, WithoutOpenGLWidgetsTheWindowKeepsItsStoredSlices)
{
    qttest::EnsureQtApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(SliceAngleAdjusterAvailable());
    ThreeDimensionalTextures openGL;
    recotest::OpenedReconstruction run;
    ASSERT_NO_FATAL_FAILURE(run.Open(&openGL));
    EXPECT_EQ(run.viewer->AngleAdjuster(), nullptr);
    EXPECT_EQ(run.viewer->AngleAdjusterWidget(), nullptr);
    CSafePtr<CImageSeries> stored = run.window->GetViewSeries();
    ASSERT_TRUE(stored.Get());
    ASSERT_GE(stored->GetImageCount(), 4u);
    // The cells show the stored slices (through the series' own filters):
    // same size, same image XML.
    ASSERT_FALSE(run.viewer->UberImages().empty());
    TRQUberImage* cell = run.viewer->UberImages()[0];
    const int index = cell->GetImageIndex();
    ASSERT_GE(index, 0);
    const CSafePtr<CImage> shown = cell->GetImageSeries()->GetImage(unsigned(index));
    ASSERT_TRUE(shown.Get());
    EXPECT_EQ(shown->width, stored->GetImage(unsigned(index))->width);
    EXPECT_EQ(shown->height, stored->GetImage(unsigned(index))->height);
    EXPECT_EQ(shown->info.Get(), stored->GetImage(unsigned(index))->info.Get());
    QTest::qWait(50);
    EXPECT_TRUE(run.messages.Errors.empty()) << (run.messages.Errors.empty() ? "" : run.messages.Errors[0]);
    EXPECT_TRUE(run.form->close());
}

}  // namespace

#endif
