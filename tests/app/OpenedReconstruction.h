#pragma once
// The running program on the sample export with the reconstruction of its
// tomography study opened in the reconstruction window, for the tests of the
// window's slice-angle adjuster (offscreen and on a private X server).

// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AppTestFolders.h"
#include "FormMain.h"
#include "ViewerComponents.h"
#include "container/RQComponentContainer.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/RecoImageViewer.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/qt/ZQMShellForms.h"

namespace recotest {

inline std::filesystem::path SampleFolder()
{
    return std::filesystem::path(QL_FIXTURES_DIR).parent_path().parent_path() / "samples" / "exported_images";
}

// The viewer's components without the patient search and the image dialog,
// so that the start opens no modal window.
inline void CreatorsWithoutImageDialog(TRQComponentCreators& creators)
{
    FillViewerCreators(creators);
    creators.PatientSearch = nullptr;
    creators.ImageDialog = nullptr;
}

// Sample value (x, y) of the first frame.
inline int Sample(const CSafePtr<CImage>& image, unsigned x, unsigned y)
{
    const unsigned char* p =
        image->GetFrameBuffer(0) + (static_cast<std::size_t>(y) * image->width + x) * image->bytesPerPixel;
    return image->bytesPerPixel >= 2 ? int(p[0] | (p[1] << 8)) : int(p[0]);
}

// Mean absolute difference of two equally sized grey pictures; -1 when the
// sizes differ.
inline double MeanDifference(const CSafePtr<CImage>& a, const CSafePtr<CImage>& b)
{
    if (!a.Get() || !b.Get() || a->width != b->width || a->height != b->height || a->width == 0 ||
        a->bytesPerPixel != b->bytesPerPixel) {
        return -1.0;
    }
    double sum = 0.0;
    for (unsigned y = 0; y < a->height; ++y) {
        for (unsigned x = 0; x < a->width; ++x) {
            sum += std::abs(Sample(a, x, y) - Sample(b, x, y));
        }
    }
    return sum / (double(a->width) * a->height);
}

// The program started on the sample folder, with the sample's
// reconstruction opened in its window. openGL replaces the display
// adapter's answers when set.
struct OpenedReconstruction {
    CFakeMessages messages;
    std::filesystem::path program;
    std::unique_ptr<TFormMain> form;
    TRQShellRecoSeriesForm* window = nullptr;
    TZQMRecoImageViewer* viewer = nullptr;

    void Open(IRQOpenGLInfo* openGL)
    {
        qttest::EnsureQtApplication();
        RegisterAllImageFormats();
        program = apptest::ProgramFolder("ql-recoadjuster-");
        TRQMainFormOptions options;
        options.ProgramFolder = program.string() + "/";
        options.Parameters = {"-p" + SampleFolder().string()};
        options.Messages = &messages;
        options.FillCreators = CreatorsWithoutImageDialog;
        options.OpenGLInfo = openGL;
        form = std::make_unique<TFormMain>(options);
        ASSERT_FALSE(form->StartupFailed());
        form->resize(1100, 800);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->StartEnded(); }, 180000));
        TRQComponentContainer* container = form->GetContainer();
        CSafePtr<CImageSeries> reconstruction;
        std::list<CSafePtr<CPatient>> patients;
        container->GetDatabase()->GetPatientList(patients);
        for (const auto& patient : patients) {
            for (bool flag : {false, true}) {
                std::list<CSafePtr<CImageSeries>> list;
                container->GetDatabase()->GetSeries(list, patient, flag);
                for (const auto& one : list) {
                    if (!reconstruction.Get() && GetSeriesModality(one->GetInfo()) == rqitReconstruction) {
                        reconstruction = one;
                    }
                }
            }
        }
        ASSERT_TRUE(reconstruction.Get()) << "the sample export holds no reconstruction";
        IRQDocumentForm* opened = nullptr;
        ASSERT_TRUE(container->OpenDatabaseSeriesToForm(reconstruction, &opened))
            << (messages.Messages.empty() ? std::string("no message") : messages.Messages.back().first);
        window = dynamic_cast<TRQShellRecoSeriesForm*>(opened);
        ASSERT_NE(window, nullptr);
        viewer = window->GetRecoViewer();
        ASSERT_NE(viewer, nullptr);
        QTest::qWait(100);
    }

    ~OpenedReconstruction()
    {
        if (form) {
            form->close();
            form.reset();
        }
        if (!program.empty()) {
            std::filesystem::remove_all(program);
        }
    }
};

}  // namespace recotest
