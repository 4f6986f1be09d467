// The reconstruction window's slice actions through the shell's form port:
// the thickness classes change the summed slices and the caption, the cube
// view asks the display adapter first.

#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/RecoImageViewer.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "shell/ShellPorts.h"
#include "support/qt/QtTestSupport.h"

namespace reco_slice_form_test {

namespace {

// Stands in for the display adapter query. The factory hands out a pointer to this one object, so
// a test can flip Texture3D on an open window and the next query sees the new answer.
class FakeGL : public IRQOpenGLInfo
{
public:
    bool Texture3D = false;
    bool IsOpenGLExtensionSupported(const std::string& name) override { return Texture3D && name == "GL_EXT_texture3D"; }
    // Fails with size 0 even when Texture3D is true, so a cube view that opens with this stub
    // depends on the extension answer alone.
    bool GetMax3DTextureSize(int& size) override
    {
        size = 0;
        return false;
    }
};

// Keeps everything the form may reach alive until the form is closed in the destructor. The
// factory's lambdas capture this, so an instance must not be copied or moved.
struct SliceFormWindow
{
    SliceFormWindow()
    {
        // Qt needs the application object before the first widget is constructed.
        qttest::EnsureQtApplication();
        area = std::make_unique<QMdiArea>();
        area->resize(800, 600);
        area->show();
        SetGlobalMDIParent(area.get());
        factory.ResolveRecords = [this](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
            p = patient;
            s = study;
        };
        factory.OpenGLInfo = [this] { return &gl; };
    }
    ~SliceFormWindow()
    {
        // Closes without a prompt, then runs the pending events while the area, records and
        // adapter stub still exist, since members are destroyed only after this body.
        if (form) {
            form->CloseFormWithoutQuery();
            QApplication::processEvents();
        }
        // Cleared before the area member is destroyed, so the global does not keep a dangling
        // pointer.
        SetGlobalMDIParent(nullptr);
    }
    // A 12-slice reconstruction of 0.3 mm voxels in one multi-frame image.
    TRQShellRecoSeriesForm* Open()
    {
        CSafePtr<CImage> volume(new CImage(48, 48, 12, 2, 12, CImage::TypeGrey));
        volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageModality(volume->info, rqitReconstruction);
        // Each slice's own image XML carries the voxel size.
        std::vector<CSafePtr<CXmlTreeNode>> frames;
        // The 0.3 here is the factor behind the captions: nine summed slices give 9 x 0.3 = 2.7mm.
        for (int i = 0; i < 12; ++i) {
            frames.emplace_back(new CXmlTreeNode("image"));
            SetVoxelSize(frames.back(), 0.2, 0.2, 0.3, true);
        }
        // EXPECT is used because the ASSERT macros return without a value and cannot compile in a
        // function that returns a pointer.
        EXPECT_TRUE(SetFrameImageXmls(volume->info, frames));
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
        SetSeriesModality(series->GetInfo(), rqitReconstruction);
        SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
        series->AddImage(volume);
        form = factory.CreateForm(rqfkRecoSeries);
        EXPECT_TRUE(form && form->LoadSeries(series, true));
        // Gives null for a missing form or one of another type, so callers assert on the result
        // first.
        return dynamic_cast<TRQShellRecoSeriesForm*>(form);
    }
    std::unique_ptr<QMdiArea> area;
    FakeGL gl;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    CSafePtr<CImageSeries> series;
    TRQTomoFormFactory factory;
    IRQDocumentForm* form = nullptr;
};

}  // namespace

TEST(RecoSliceForm, ThicknessActionsSumSlicesAndShowTheirThicknessInTheCaption)
{
    SliceFormWindow w;
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    // Opened at the minimum class, written into the series.
    EXPECT_EQ(reco->GetSliceSumCount(), 1);
    EXPECT_NE(reco->GetCaption().find(" - 0.3mm"), std::string::npos) << reco->GetCaption();
    // Starts at a value other than the expected 1, so a read that stores nothing cannot pass.
    int stored = 0;
    EXPECT_TRUE(GetSeriesSliceSumThickness(w.series->GetInfo(), stored));
    EXPECT_EQ(stored, 1);

    // The shell's "Moderate" action: nine slices summed.
    w.form->Perform("SetSliceSumThickness", 1);
    EXPECT_EQ(reco->GetSliceSumCount(), 9);
    EXPECT_EQ(reco->GetRecoViewer()->GetSliceSumThickness(), 9);
    EXPECT_NE(reco->GetCaption().find(" - 2.7mm"), std::string::npos) << reco->GetCaption();
    // Class 3 stands for 21 slices although the volume has only 12; the chosen count is kept and
    // not clamped to the volume.
    w.form->Perform("SetSliceSumThickness", 3);
    EXPECT_EQ(reco->GetRecoViewer()->GetSliceSumThickness(), 21);
    // Outside the four classes nothing changes.
    w.form->Perform("SetSliceSumThickness", 7);
    EXPECT_EQ(reco->GetSliceSumCount(), 21);
}

TEST(RecoSliceForm, CubeViewOnlyWithThreeDimensionalTextures)
{
    SliceFormWindow w;
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    std::vector<std::string> asked;
    // Replaces the message box, which would otherwise wait for a user, and records each text.
    docmsg::SetMessageFunction([&](const std::string& text, int, int) {
        asked.push_back(text);
        return static_cast<int>(docmsg::ResultOk);
    });
    // Inverts the current value as a toggle does. The refused request must leave both the property
    // and the viewer off.
    w.form->SetDisplayProperty("CubeView", !w.form->GetDisplayProperty("CubeView"));
    EXPECT_FALSE(w.form->GetDisplayProperty("CubeView"));
    EXPECT_FALSE(reco->GetRecoViewer()->GetShowCubeView());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Cube view cannot be used on this computer. Display adapter doesn't support 3D textures.");

    // The same window now accepts the request, so the earlier refusal must not be remembered.
    w.gl.Texture3D = true;
    w.form->SetDisplayProperty("CubeView", !w.form->GetDisplayProperty("CubeView"));
    EXPECT_TRUE(w.form->GetDisplayProperty("CubeView"));
    EXPECT_TRUE(reco->GetRecoViewer()->GetShowCubeView());
    // Switching off asks nothing, and the message count stays at 1.
    w.form->SetDisplayProperty("CubeView", false);
    EXPECT_FALSE(reco->GetRecoViewer()->GetShowCubeView());
    EXPECT_EQ(asked.size(), 1u);
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    docmsg::SetMessageFunction({});
}

}  // namespace reco_slice_form_test

#endif
