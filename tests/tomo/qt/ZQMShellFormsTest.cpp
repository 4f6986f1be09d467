/*
 * Drives the VT projection and reconstruction windows through the shell's document interface and
 * checks what they show, print, copy, save and refuse. A test usually builds an Area, which
 * supplies the MDI parent, the patient and study records and the factory, then fills a series,
 * loads it into a window and sends commands to it. Callbacks take the place of the user, the
 * database and the message boxes, and record what reached them. The message function and the
 * filter source are global, so tests that set them put them back before the next assertion that
 * could end the test.
 */
#include "tomo/qt/ZQMShellForms.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "documents/RQImageDocument.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "processing/RQFilterCatalogue.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "shell/FormStatePort.h"
#include "metadata/VTImageInfo.h"
#include "shell/RQFormManager.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"
#include "tomo/ZQMCaptureArea.h"
#include "view/qt/UberImage.h"

using namespace qttest;

namespace {

CSafePtr<CImageSeries> NewShellSeries(TRQImageType modality)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // The setters that follow write into the info tree, so a series without one gets an empty tree
    // first.
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), modality);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    SetSeriesDateTime(series->GetInfo(), "2024-06-10", "09:45:00", "");
    return series;
}

// Adds count 160 x 80 projections, the first made from seed.
void AddProjections(const CSafePtr<CImageSeries>& series, unsigned count, unsigned seed)
{
    // Seeds run upwards from the first: three projections from seed 7 use 7, 8 and 9.
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CImage> image = dbsample::MakePanoramicImage(160, 80, seed + i);
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        series->AddImage(image);
    }
}

// The application comes first: the area member is a widget.
struct ShellFormsApplicationFirst {
    ShellFormsApplicationFirst() { EnsureQtApplication(); }
};

// The common fixture. Base classes are constructed before members, so deriving from
// ShellFormsApplicationFirst is what puts the application ahead of the QMdiArea. Two of these must
// not overlap in time, because the destructor resets the global MDI parent to null whichever of
// them had set it.
struct Area : ShellFormsApplicationFirst {
    Area()
    {
        area.resize(900, 700);
        area.show();
        SetGlobalMDIParent(&area);
        // Every series gets the same patient and study. The lambda captures this, so it must not
        // be called after the fixture is gone.
        factory.ResolveRecords = [this](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
            p = patient;
            s = study;
        };
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // area still exists.
    ~Area() { SetGlobalMDIParent(nullptr); }

    // Maximised in the area, so that the matrix cells are large.
    void Show(IRQDocumentForm* form)
    {
        // The form has to be a TRQCustomImageForm as well, since the cast is used directly.
        dynamic_cast<TRQCustomImageForm*>(form)->ShowForm();
        QApplication::processEvents();
        // Takes the first window of the area without looking for the form's own, so this helper is
        // meant for an area with one window.
        area.subWindowList().front()->showMaximized();
        // Handling one event can post others, such as a layout followed by a repaint, so a single
        // round may not be enough to settle the window.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    QMdiArea area;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    TRQTomoFormFactory factory;
};

// A reconstruction of 64 x 64 x 6 voxels loaded into a reconstruction series
// form (read-only unless asked otherwise), shown maximised in the area.
void ShowSmallShellReconstruction(Area& a, IRQDocumentForm*& form, TRQShellRecoSeriesForm*& reco,
                                  bool readOnly = true, CSafePtr<CImageSeries>* loaded = nullptr)
{
    // The volume is a single image with six frames, which the window presents as six slices.
    CSafePtr<CImage> volume = dbsample::MakeVolume(64, 64, 6, 5);
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewShellSeries(rqitReconstruction);
    series->AddImage(volume);
    if (loaded)
        *loaded = series;
    form = a.factory.CreateForm(rqfkRecoSeries);
    // A failed ASSERT returns from this helper only. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with reco still null.
    ASSERT_TRUE(form->LoadSeries(series, readOnly));
    a.Show(form);
    reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    ASSERT_NE(reco, nullptr);
}

}  // namespace

TEST(ZQMShellForms, TheFactoryMakesOnlyTheVTKinds)
{
    Area a;
    // For a kind the factory does not make, the answer is null and not an exception.
    EXPECT_EQ(a.factory.CreateForm(rqfkImage), nullptr);
    IRQDocumentForm* proj = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_NE(proj, nullptr);
    EXPECT_EQ(proj->GetFormKind(), rqfkProjSeries);
    IRQDocumentForm* reco = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->GetFormKind(), rqfkRecoSeries);
    // Both windows are closed without having been shown or given a series, so closing may not rely
    // on either.
    EXPECT_TRUE(proj->CloseFormWithoutQuery());
    EXPECT_TRUE(reco->CloseFormWithoutQuery());
    QApplication::processEvents();
}

TEST(ZQMShellForms, ReconstructionWindowShowsTheSlicesInItsMatrix)
{
    Area a;
    CSafePtr<CImage> volume = dbsample::MakeVolume(96, 96, 12, 3);
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewShellSeries(rqitReconstruction);
    series->AddImage(volume);

    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    ASSERT_NE(reco, nullptr);
    // The series holds one image, yet the count is 12: the window counts the frames of the volume
    // as images.
    EXPECT_EQ(reco->GetImageCount(), 12);
    EXPECT_TRUE(form->ShowsItem(series->GetGuid().GetString()));
    EXPECT_EQ(form->GetImageType(), rqitReconstruction);
    EXPECT_EQ(form->GetViewMode(), 2);
    // The capabilities the shell reads are the window's action rules.
    EXPECT_TRUE(form->GetFormActions().test(static_cast<std::size_t>(FormActionCode("ActionShowCubeView"))));
    EXPECT_FALSE(form->GetFormActions().test(static_cast<std::size_t>(FormActionCode("ActionStartReconstruction"))));
    // Read-only: the caption says so and closing asks nothing.
    EXPECT_NE(reco->GetCaption().find("VTR"), std::string::npos);
    EXPECT_NE(reco->GetCaption().find("Read only"), std::string::npos);

    // The first cell shows slice 1: a bright ring around a dark canal on darker bone.
    TZQMMatrixImageViewer* viewer = reco->GetMatrixViewer();
    ASSERT_NE(viewer, nullptr);
    const QImage picture = GrabImage(viewer);
    SaveScreenshot(picture, "vt-reconstruction-form");
    // The top left quarter of the viewer is taken for the first cell, which expects a matrix of
    // two by two.
    const QRect firstCell(0, 0, picture.width() / 2, picture.height() / 2);
    const int bright = CountPixels(picture, firstCell, QColor(235, 235, 235), 40);
    const int dark = CountPixels(picture, firstCell, QColor(20, 20, 20), 40);
    const int cell = firstCell.width() * firstCell.height();
    // Both shades must cover more than a twentieth of the cell. That tells a drawn slice from an
    // empty cell without depending on the exact scaling.
    EXPECT_GT(bright, cell / 20);
    EXPECT_GT(dark, cell / 20);
    // The disc is in the middle of the cell, the canal in the middle of the disc.
    EXPECT_FALSE(IsUniform(picture, firstCell, nullptr, 20));

    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, ReconstructionWindowShowsTheSlicesWithThePostProcessingBurnedIn)
{
    // Client post-processing with reconstructions loaded as 8 bits: the
    // window's slices hold the burned LUT, the series as opened keeps its
    // 16-bit frames, and the matrix paints the burned slices.
    Area a;
    CSafePtr<CImage> volume = dbsample::MakeVolume(96, 96, 12, 3);
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    // A volume that already had 8 bits would meet the one-byte check below without any conversion,
    // so the start depth is verified first.
    ASSERT_GT(volume->bits, 8u);
    CSafePtr<CImageSeries> series = NewShellSeries(rqitReconstruction);
    series->AddImage(volume);

    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    ASSERT_NE(reco, nullptr);
    TRQPostProcessSettings settings;
    settings.EnableClientPostProcessing = true;
    settings.LoadReconstructionsAs8Bit = true;
    // Given before the load, because the slices found in the view series afterwards depend on
    // these settings.
    reco->SetPostProcessSettings(settings);
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);

    CSafePtr<CImageSeries> view = reco->GetViewSeries();
    ASSERT_TRUE(view.Get());
    ASSERT_EQ(view->GetImageCount(), 12u);
    for (unsigned i = 0; i < 12; ++i) {
        EXPECT_EQ(view->GetImage(i)->bytesPerPixel, 1u) << i;
        EXPECT_EQ(view->GetImage(i)->frameCount, 1u) << i;
    }
    // Compares the objects themselves: the window must still hold the very series it was given,
    // and not a series made of the 8-bit slices.
    EXPECT_EQ(reco->GetSeriesPtr().Get(), series.Get());
    EXPECT_EQ(volume->bytesPerPixel, 2u);
    // Burned in, the bright ring is the LUT's top and the canal its bottom.
    CImage& slice = *view->GetImage(0);
    const std::uint8_t* p = slice.GetFrameBuffer(0);
    // One byte per pixel was established above, so width * height bytes cover the slice. The
    // limits leave some 40 grey steps at either end of the 0 to 255 range.
    const auto [lo, hi] = std::minmax_element(p, p + slice.width * slice.height);
    EXPECT_LT(*lo, 40);
    EXPECT_GT(*hi, 215);

    const QImage picture = GrabImage(reco->GetMatrixViewer());
    const QRect firstCell(0, 0, picture.width() / 2, picture.height() / 2);
    const int cell = firstCell.width() * firstCell.height();
    EXPECT_GT(CountPixels(picture, firstCell, QColor(235, 235, 235), 40), cell / 20);
    EXPECT_GT(CountPixels(picture, firstCell, QColor(20, 20, 20), 40), cell / 20);

    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, AnEightBitReconstructionIsSplitAsItIs)
{
    Area a;
    // 16 x 16 pixels make 256 bytes a frame, so k passes once through every byte value. The XOR
    // with 0, 40 or 80 only reorders them: pixel 1 holds 1, 41 and 81 in the three frames. Since
    // each grey value occurs, a lookup table that altered even one of them would show in the
    // comparison, and so would exchanged frames.
    CSafePtr<CImage> volume(new CImage(16, 16, 8, 1, 3, CImage::TypeGrey));
    for (unsigned f = 0; f < 3; ++f) {
        std::uint8_t* p = volume->GetFrameBuffer(f);
        for (unsigned k = 0; k < 256; ++k) {
            p[k] = static_cast<std::uint8_t>(k ^ (f * 40));
        }
    }
    volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(volume->info, rqitReconstruction);
    CSafePtr<CImageSeries> series = NewShellSeries(rqitReconstruction);
    series->AddImage(volume);
    IRQDocumentForm* form = a.factory.CreateForm(rqfkRecoSeries);
    ASSERT_NE(form, nullptr);
    auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
    // The same settings as in the test with the burned-in table, so the depth of the volume alone
    // makes the difference: an 8-bit volume is split into slices with its bytes unchanged.
    TRQPostProcessSettings settings;
    settings.EnableClientPostProcessing = true;
    settings.LoadReconstructionsAs8Bit = true;
    reco->SetPostProcessSettings(settings);
    ASSERT_TRUE(form->LoadSeries(series, true));
    CSafePtr<CImageSeries> view = reco->GetViewSeries();
    ASSERT_EQ(view->GetImageCount(), 3u);
    for (unsigned f = 0; f < 3; ++f) {
        EXPECT_EQ(std::memcmp(view->GetImage(f)->GetFrameBuffer(0), volume->GetFrameBuffer(f), 256), 0) << f;
    }
    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, ProjectionWindowAsksBeforeClosingAChangedSeries)
{
    Area a;
    CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
    AddProjections(series, 2, 7);
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, false));
    a.Show(form);
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    SaveScreenshot(GrabImage(proj->GetMatrixViewer()), "vt-projection-form");
    EXPECT_NE(proj->GetCaption().find("VTP"), std::string::npos);
    std::string flags;
    EXPECT_TRUE(proj->GetImageUsageFlags(series->GetGuid().GetString(), flags));
    // One character for each of the two projections, both in use.
    EXPECT_EQ(flags, "11");

    // Changed with the database down: the question, and No keeps the window.
    SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
    std::vector<std::string> asked;
    docmsg::SetMessageFunction([&](const std::string& text, int, int) {
        asked.push_back(text);
        return static_cast<int>(docmsg::ResultNo);
    });
    EXPECT_FALSE(form->QuerySave());
    // The message function refers to the local vector, so it is removed before an ASSERT can leave
    // the test.
    docmsg::SetMessageFunction({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("connection to database is down"), std::string::npos);
    EXPECT_TRUE(form->CloseFormWithoutQuery());
    QApplication::processEvents();
}

namespace {

// A widget of a drag's source chain, as the shell's drop target sees it: the
// source control first, each owned by its parent widget.
class CWidgetChain : public IRQOwnedComponent {
public:
    // Builds the whole chain at once by recursion over parentWidget(), ending with a null owner at
    // the top-level widget. Each link owns the next one but not its widget, so the chain may be
    // used only while the widgets live.
    explicit CWidgetChain(QWidget* widget)
        : Widget(widget), Owner(widget->parentWidget() ? std::make_unique<CWidgetChain>(widget->parentWidget()) : nullptr)
    {
    }
    const IRQOwnedComponent* GetOwner() const override { return Owner.get(); }
    // Null for a widget that is not a document window, such as the viewer, which tells a search to
    // go on to the next owner.
    IRQDocumentForm* AsDocumentForm() const override { return dynamic_cast<IRQDocumentForm*>(Widget); }
    // Converted to QObject first, because a void pointer keeps no type: both sides of a comparison
    // must take the address from the same base class.
    const void* GetItem() const override { return static_cast<const QObject*>(Widget); }

private:
    QWidget* Widget;
    std::unique_ptr<CWidgetChain> Owner;
};

}  // namespace

// The projection navigator reads the window's state: the series' imaging
// area (from its first image), its number of projections and the one
// selected. The state answered none of them.
TEST(ZQMShellForms, TheProjectionWindowsStateGivesTheNavigatorItsAreaAndProjections)
{
    // Two different areas, so that a fixed answer cannot pass for one read from the series.
    const TVTImageArea areas[] = {viaUpperRightMolar, viaUpperRightIncisor};
    for (const TVTImageArea area : areas) {
        Area a;
        CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
        AddProjections(series, 3, 5);
        // The area is set on the first image alone and before the load; the other two images carry
        // none.
        SetVTImageArea(series->GetImage(0)->info, area);
        IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
        ASSERT_TRUE(form->LoadSeries(series, true));
        a.Show(form);
        const IRQFormStateSource* state = form->GetFormState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetViewArea(), static_cast<int>(area));
        EXPECT_EQ(state->GetProjectionImageCount(), 3);
        // With three projections the valid indices are 0 to 2. A negative index would mean that
        // nothing is selected.
        EXPECT_GE(state->GetActiveIndex(), 0);
        EXPECT_LT(state->GetActiveIndex(), 3);
        form->CloseFormWithoutQuery();
    }
}

TEST(ZQMShellForms, ACellDraggedOntoAnotherStudyMovesTheProjectionSeries)
{
    Area a;
    // Opens an editable window on an unsaved series of three projections and hands the series back
    // through the reference. It uses EXPECT because ASSERT needs a function that returns void, so
    // the callers check the returned window for null.
    auto open = [&a](CSafePtr<CImageSeries>& series) {
        series = NewShellSeries(rqitProjection);
        SetSeriesSaveStatus(series->GetInfo(), rqsvUnsaved);
        AddProjections(series, 3, 7);
        IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
        EXPECT_TRUE(form && form->LoadSeries(series, false));
        dynamic_cast<TRQCustomImageForm*>(form)->ShowForm();
        QApplication::processEvents();
        return dynamic_cast<TRQShellProjSeriesForm*>(form);
    };
    // The two studies need different guids, or the list of changed studies and the guid in the
    // series could not show the move.
    a.study->GetGuid() = CGuid("11111111-2222-3333-4444-555555555555");
    CSafePtr<CStudy> target(new CStudy());
    target->GetGuid() = CGuid("99999999-2222-3333-4444-555555555555");
    CSafePtr<CImageSeries> draggedSeries, otherSeries;
    TRQShellProjSeriesForm* dragged = open(draggedSeries);
    TRQShellProjSeriesForm* other = open(otherSeries);
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(other, nullptr);
    const std::string otherBefore = otherSeries->GetInfoValue("study_guid");

    // The drag started in the last cell comes from the viewer.
    TZQMMatrixImageViewer* viewer = dragged->GetMatrixViewer();
    ASSERT_FALSE(viewer->UberImages().empty());
    TRQUberImage* cell = viewer->UberImages().back();
    QWidget* control = nullptr;
    // Takes the place of the real drag, which would wait for the mouse, and reads the source
    // control from the drag's data as a drop target would.
    cell->DragExecutor = [&control](QMimeData* data) { control = TRQUberImage::SourceControlFromMimeData(data); };
    cell->DoStartDrag();
    // The drag begins in a cell, but the control it names is the viewer that holds the cells.
    ASSERT_EQ(control, viewer);
    const CWidgetChain source(control);
    // The search climbs from the viewer through its parents to the window. With two windows of the
    // same kind open, it has to find the one the drag came from.
    ASSERT_EQ(TRQFormManager::FindOwnerImageForm(&source), dragged);

    // The other window takes no drag of this viewer; a study is needed.
    EXPECT_FALSE(other->CanDropToStudy(&source, target, a.patient));
    EXPECT_FALSE(dragged->CanDropToStudy(&source, CSafePtr<CStudy>(), a.patient));
    TRQStudyGuidList changed;
    // Called in spite of the refusal above: DropToStudy has to check the source itself and leave
    // both the list and the series alone.
    other->DropToStudy(&source, changed, target, a.patient);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(otherSeries->GetInfoValue("study_guid"), otherBefore);

    ASSERT_TRUE(dragged->CanDropToStudy(&source, target, a.patient));
    dragged->DropToStudy(&source, changed, target, a.patient);
    // The study that was left comes first and the one that was reached second. The first is the
    // fixture's record, which ResolveRecords gave to the window.
    EXPECT_EQ(changed, TRQStudyGuidList({RecordGuidText(a.study), RecordGuidText(target)}));
    EXPECT_EQ(draggedSeries->GetInfoValue("study_guid"), RecordGuidText(target));
    EXPECT_EQ(otherSeries->GetInfoValue("study_guid"), otherBefore);

    EXPECT_TRUE(dragged->CloseFormWithoutQuery());
    EXPECT_TRUE(other->CloseFormWithoutQuery());
    QApplication::processEvents();
}

TEST(ZQMShellForms, ACaptureRunFillsTheAreaAndGivesThePlacementBack)
{
    Area a;
    CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
    // Seven slots, none captured yet.
    for (unsigned i = 0; i < 7; ++i) {
        // A null image is an empty slot: it counts as a position in the series but has no pixels.
        series->AddImage(CSafePtr<CImage>());
    }
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, false));
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    proj->ShowForm();
    QWidget* window = proj->WindowWidget();
    // A known placement that is not maximized, to be compared with the one found after the
    // capture.
    window->setGeometry(30, 20, 300, 250);
    QApplication::processEvents();
    ASSERT_FALSE(window->isMaximized());

    ASSERT_TRUE(proj->StartCapture(5));
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    // Seven slots fit a grid of three by three; two by two would hold only four.
    EXPECT_EQ(proj->GetMatrixViewer()->GetMatrixSize(), QPoint(3, 3));
    // Its placement under the maximized state: the area's square at the top left.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(proj->GetParentClientSize(width, height));
    const TRQSizeInfo fitted = ZQMCaptureAreaSizeInfo(width, height, proj->GetFormFrameRect(), 1.0);
    // The frame's borders are taken off both sides, so it is the inside of the window that is
    // square. The outer width and height may differ by the caption.
    EXPECT_EQ(fitted.Width - (proj->GetFormFrameRect().Left + proj->GetFormFrameRect().Right),
              fitted.Height - (proj->GetFormFrameRect().Top + proj->GetFormFrameRect().Bottom));
    EXPECT_EQ(proj->GetSizeInfo(), fitted);

    ASSERT_TRUE(proj->EndCapture());
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    // The placement from before the capture is back, not the square one that was set under the
    // maximized state.
    EXPECT_EQ(window->geometry(), QRect(30, 20, 300, 250));
    EXPECT_TRUE(form->CloseFormWithoutQuery());
}

TEST(ZQMShellForms, TheClipboardHoldsTheViewerOrTheSelectedImage)
{
    Area a;
    CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
    AddProjections(series, 3, 3);
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    std::vector<TRQError> errors;
    // Collects the errors in place of a report to the user, so the failed copy below can be
    // checked by its text.
    proj->OnError = [&](TRQImageDocument*, const TRQError& error) { errors.push_back(error); };
    TZQMMatrixImageViewer* viewer = proj->GetMatrixViewer();

    // The view: the whole viewer as shown, the images in its cells.
    QApplication::clipboard()->clear();
    // Argument 0 copies the view and 1 the selected image. The clipboard was emptied just before,
    // so the picture found there can only come from this call.
    ASSERT_TRUE(form->CopyToClipboard(0));
    const QImage view = QApplication::clipboard()->image();
    ASSERT_FALSE(view.isNull());
    QImage shown;
    ASSERT_TRUE(viewer->GetWindowImage(shown, false));
    EXPECT_EQ(view.size(), shown.size());
    // Both are brought to one format, so that the pixels decide and not the format in which the
    // clipboard hands the image back.
    EXPECT_EQ(view.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(IsUniform(view, QRect(0, 0, view.width() / 2, view.height() / 2), nullptr, 20));
    // The window capture is the same picture with the window's caption.
    TRQCustomImageForm::TRQPreviewImage capture;
    ASSERT_TRUE(proj->GetStayOnTopImage(capture));
    EXPECT_EQ(capture.Bitmap.size(), shown.size());
    EXPECT_EQ(capture.Form, proj);
    EXPECT_FALSE(capture.Caption.empty());
    SaveScreenshot(view, "vt-projection-clipboard-view");

    // The image without a selected image: the error, the clipboard as it was.
    viewer->SetLastSelectedImageIndex(-1, zqmsivNone, -1, true);
    // A precondition of the next step: a negative index means that no image is selected.
    ASSERT_LT(viewer->GetLastSelectedImageIndex(), 0);
    EXPECT_FALSE(form->CopyToClipboard(1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Cannot copy image to clipboard. Image may be too big.");
    EXPECT_EQ(QApplication::clipboard()->image().size(), view.size());

    // The selected image at its full size.
    viewer->SetLastSelectedImageIndex(1, zqmsivScroll, -1, true);
    ASSERT_EQ(viewer->GetLastSelectedImageIndex(), 1);
    ASSERT_TRUE(form->CopyToClipboard(1));
    const QImage image = QApplication::clipboard()->image();
    // The size that AddProjections gave the image, not the size at which its cell draws it.
    EXPECT_EQ(image.size(), QSize(160, 80));
    EXPECT_FALSE(IsUniform(image, image.rect(), nullptr, 20));
    form->CloseForm();
    QApplication::processEvents();
}

TEST(ZQMShellForms, ShellCommandsReachTheMatrixViewer)
{
    Area a;
    IRQDocumentForm* form = nullptr;
    TRQShellRecoSeriesForm* reco = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSmallShellReconstruction(a, form, reco));
    TZQMMatrixImageViewer* viewer = reco->GetMatrixViewer();
    // Grabbed before the filter, as the reference for the filtered picture.
    const QImage before = GrabImage(viewer);

    // A filter through the shell's port filters the shown slices; undo takes it back.
    form->ApplyFilter(ftEdgeDetectAll);
    QApplication::processEvents();
    EXPECT_TRUE(viewer->IsFiltered());
    const QImage filtered = GrabImage(viewer);
    EXPECT_NE(filtered, before);
    form->Perform("Undo", 0);
    QApplication::processEvents();
    EXPECT_FALSE(viewer->IsFiltered());

    // Printing in the matrix: the window, then the selected slice.
    viewer->SetLastSelectedImageIndex(2, zqmsivScroll, -1, true);
    // The count is the window plus the selected slices, so one selected slice gives 2. The slice
    // has to be selected before this call.
    ASSERT_EQ(form->GetPrintImageCount(), 2);
    TRQPrintBitmap window;
    TRQPrintBitmap slice;
    ASSERT_TRUE(form->GetPrintImage(0, window));
    ASSERT_TRUE(form->GetPrintImage(1, slice));
    // Kind tells the two sorts of picture apart: 2 for the window and 0 for a single slice.
    EXPECT_EQ(window.Kind, 2);
    ASSERT_TRUE(window.Bitmap.Get());
    QImage shown;
    ASSERT_TRUE(viewer->GetWindowImage(shown, false));
    EXPECT_EQ(static_cast<int>(window.Bitmap->width), shown.width());
    EXPECT_EQ(static_cast<int>(window.Bitmap->height), shown.height());
    EXPECT_EQ(slice.Kind, 0);
    ASSERT_TRUE(slice.Bitmap.Get());
    // A 64 x 64 slice is drawn at 256 x 256.
    EXPECT_EQ(slice.Bitmap->width, 256u);
    EXPECT_EQ(slice.Bitmap->height, 256u);
    // The element is searched for under the name as the XML spells it.
    EXPECT_NE(slice.Xml.find("referencies"), std::string::npos);

    // The delete question comes from the window; declined, nothing is listed.
    docmsg::SetMessageFunction([](const std::string&, int, int) { return static_cast<int>(docmsg::ResultNo); });
    std::vector<std::string> drop;
    std::vector<std::string> remove;
    bool close = false;
    EXPECT_FALSE(form->GetSeriesToDelete(drop, remove, close));
    docmsg::SetMessageFunction({});
    EXPECT_TRUE(drop.empty());
    form->CloseForm();
    QApplication::processEvents();
}

// A filter that fails where the filter catalogue hands it out: the window
// reports the failure, leaves its slices unfiltered and keeps working.
TEST(ZQMShellForms, AFailingFilterIsReportedByTheWindow)
{
    // A row pairs a way to fail with the report expected for it. The component shows how far the
    // exception got: the runtime_error is reported under the viewer's name, while the thrown int,
    // which is not a std::exception, is reported under the form's.
    struct Row {
        const char* name;
        std::function<void()> fail;
        const char* message;
        const char* component;
    };
    const Row rows[] = {
        {"failure", [] { throw std::runtime_error("kernel gone"); }, "Unknown error.", "TZQMMatrixImageViewer"},
        {"unknown throw", [] { throw 42; }, "Unexpected error occurred while filtering.", "TRQCustomZQMForm"},
    };
    // A fresh area and window for each row, so the filter applied at the end of one row cannot
    // affect the next.
    for (const Row& row : rows) {
        Area a;
        IRQDocumentForm* form = nullptr;
        TRQShellRecoSeriesForm* reco = nullptr;
        ASSERT_NO_FATAL_FAILURE(ShowSmallShellReconstruction(a, form, reco));
        std::vector<TRQError> errors;
        reco->OnError = [&](TRQImageDocument*, const TRQError& error) { errors.push_back(error); };
        TZQMMatrixImageViewer* viewer = reco->GetMatrixViewer();
        const QImage before = GrabImage(viewer);

        // The source throws for the edge filter alone and gives an empty pointer for other types.
        TRQFilterCatalogue::SetFilterSource([&](TFilterType type) -> CSafePtr<TRQFilter> {
            if (type == ftEdgeDetectAll)
                row.fail();
            return {};
        });
        form->ApplyFilter(ftEdgeDetectAll);
        // Reset at once, because the lambda refers to the current row and the assertions below can
        // leave the test.
        TRQFilterCatalogue::SetFilterSource({});
        QApplication::processEvents();
        ASSERT_EQ(errors.size(), 1u) << row.name;
        EXPECT_EQ(errors[0].ErrorMessage.Message, row.message) << row.name;
        EXPECT_EQ(errors[0].ErrorMessage.Component, row.component) << row.name;
        EXPECT_EQ(errors[0].ErrorMessage.Function, "ApplyFilter") << row.name;
        EXPECT_EQ(errors[0].ErrorMessage.Type, 2) << row.name;
        EXPECT_FALSE(viewer->IsFiltered()) << row.name;
        // The picture is compared as well, since the flag alone would not reveal slices that had
        // been partly changed.
        EXPECT_EQ(GrabImage(viewer), before) << row.name;

        // Once the filter works again, the window filters.
        form->ApplyFilter(ftEdgeDetectAll);
        QApplication::processEvents();
        // Still the one error from the failed attempt: the second attempt reported nothing.
        EXPECT_EQ(errors.size(), 1u) << row.name;
        EXPECT_TRUE(viewer->IsFiltered()) << row.name;
        form->CloseForm();
        QApplication::processEvents();
    }
}

namespace {

// Counts how often the pictures are made.
class CountingProjForm : public TRQShellProjSeriesForm
{
public:
    // Counts and then hands over to the real method. The count is of use because GetPrintImage,
    // which gives out one picture, gets its pictures through this virtual method.
    bool GetPrintImages(std::vector<TRQPrintBitmap>& images) override
    {
        ++Made;
        return TRQShellProjSeriesForm::GetPrintImages(images);
    }
    int Made = 0;
};

}  // namespace

TEST(ZQMShellForms, PrintPicturesAreMadeOncePerPrintRequest)
{
    Area a;
    CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
    for (unsigned i = 0; i < 3; ++i) {
        CSafePtr<CImage> image = dbsample::MakePanoramicImage(120, 60, 11 + i);
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        series->AddImage(image);
    }
    // Created directly, since the factory would make the plain window class. The resolver that the
    // factory would supply is therefore copied over by hand.
    auto* form = new CountingProjForm();
    form->ResolveRecords = a.factory.ResolveRecords;
    ASSERT_TRUE(form->LoadSeries(series, true));
    a.Show(form);
    // The calls below go through the interface, as the shell makes them.
    IRQDocumentForm* port = form;
    port->Perform("SelectAllVTImages", 0);
    const int count = port->GetPrintImageCount();
    // The window and the three selected projections.
    ASSERT_EQ(count, 4);
    // Two requests in a row, as the printing routine makes them: once each.
    for (int request = 1; request <= 2; ++request) {
        std::vector<int> kinds;
        for (int i = 0; i < count; ++i) {
            TRQPrintBitmap picture;
            ASSERT_TRUE(port->GetPrintImage(i, picture)) << i;
            kinds.push_back(picture.Kind);
        }
        // After the count and four calls, Made is 1: neither counting nor the later indices made
        // the set again. After the next four calls it is 2, so the pictures are not carried over
        // from one request to the next.
        EXPECT_EQ(form->Made, request);
        EXPECT_EQ(kinds.front(), 2);
        EXPECT_EQ(kinds.back(), 0);
    }
    TRQPrintBitmap outside;
    // The valid indices are 0 to 3; count itself is one past the end and is refused.
    EXPECT_FALSE(port->GetPrintImage(count, outside));
    form->CloseForm();
    QApplication::processEvents();
}

namespace {

// The DICOM commands of the shell reach the VT windows' refusals: the
// information and the export as information, storing as a warning; each
// once, with OK only.
TEST(ZQMShellForms, TheDicomCommandsAreRefusedByBothVTWindows)
{
    Area a;
    struct Row {
        TRQFormKind kind;
        const char* text;
    };
    const Row rows[] = {
        {rqfkProjSeries, "DICOM features are not supported for VT projection images."},
        {rqfkRecoSeries, "DICOM features are not supported for VT reconstruction images."},
    };
    for (const Row& row : rows) {
        IRQDocumentForm* form = a.factory.CreateForm(row.kind);
        ASSERT_NE(form, nullptr);
        struct Shown {
            std::string text;
            int type;
            int buttons;
        };
        std::vector<Shown> shown;
        // Keeps the type and the buttons along with the text, since the five messages share one
        // text and differ only in type.
        docmsg::SetMessageFunction([&](const std::string& text, int type, int buttons) {
            shown.push_back({text, type, buttons});
            return static_cast<int>(docmsg::ResultOk);
        });
        form->Perform("ShowDICOMImageInfo", 0);
        EXPECT_FALSE(form->ExportDICOM(false));
        EXPECT_FALSE(form->ExportDICOM(true));
        // The export is also reachable as a named operation, and must be refused there just as
        // through the method.
        form->Perform("ExportDICOM", 1);
        form->Perform("StoreImages", 0);
        docmsg::SetMessageFunction({});
        // One type for each of the five calls above, in their order; the last belongs to
        // StoreImages.
        const int types[] = {docmsg::Information, docmsg::Information, docmsg::Information, docmsg::Information,
                             docmsg::Warning};
        // The size is asserted first, so that types[i] stays in range in the loop.
        ASSERT_EQ(shown.size(), std::size(types)) << row.text;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, row.text) << i;
            EXPECT_EQ(shown[i].type, types[i]) << row.text << " " << i;
            EXPECT_EQ(shown[i].buttons, docmsg::Ok) << row.text << " " << i;
        }
        EXPECT_TRUE(form->CloseFormWithoutQuery());
        QApplication::processEvents();
    }
}


// The shell's Save on a changed reconstruction reaches the database with
// the slices' state in the frame XMLs of the series as opened; a refusal
// leaves it changed, a stored series reads saved.
TEST(ZQMShellForms, TheReconstructionWindowSavesItsSlicesIntoTheSeries)
{
    // The first round has the update refused and the second has it stored; the steps are otherwise
    // the same.
    for (const bool stores : {false, true}) {
        Area a;
        IRQDocumentForm* form = nullptr;
        TRQShellRecoSeriesForm* reco = nullptr;
        CSafePtr<CImageSeries> series;
        // Not read-only, so that the window can be saved. The loaded series is handed back to be
        // compared with the one that arrives at the update.
        ASSERT_NO_FATAL_FAILURE(ShowSmallShellReconstruction(a, form, reco, false, &series));
        std::vector<CSafePtr<CXmlTreeNode>> written;
        int updates = 0;
        // Answers the save dialog in code: accepted, with nothing changed in it.
        reco->OnExecuteSaveDialog = [](TRQImageDocument*, const CSafePtr<CImageSeries>&, bool& changed) {
            changed = false;
            return true;
        };
        // Stands where the database update would be. The frame XMLs are collected inside the
        // callback, so they show the state at the moment of saving and not what a later step might
        // add. The series must be the opened object itself.
        reco->OnUpdateSeries = [&](TRQImageDocument*, const CSafePtr<CImageSeries>& saved) {
            ++updates;
            EXPECT_EQ(saved.Get(), series.Get());
            GetSeriesFrameImageXmls(written, 6, saved);
            return stores;
        };
        // The bookmark is set in the viewer and has to find its way into the frame XML of the
        // opened volume. Index 4 is neither the first nor the last of the six slices, so an index
        // that is off by one would show.
        reco->GetMatrixViewer()->SetImageBookmarked(4, true);
        ASSERT_TRUE(reco->MarkSeriesChanged());
        EXPECT_EQ(form->GetSaveStatus(), rqsvChanged);
        EXPECT_EQ(form->SaveImages(rqfsAutoStore), stores);
        // One update in both rounds: a refusal is not tried again.
        EXPECT_EQ(updates, 1) << stores;
        ASSERT_EQ(written.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            // The bookmark is compared with 1, so another answer counts as not set. It has to be
            // found in frame 4 and in no other.
            EXPECT_EQ(GetImageBookmarked(written[static_cast<std::size_t>(i)]) == 1, i == 4) << i;
        }
        EXPECT_EQ(form->GetSaveStatus(), stores ? rqsvSaved : rqsvChanged);
        EXPECT_TRUE(form->CloseFormWithoutQuery());
        QApplication::processEvents();
    }
}

// The shell's fiducial and calibration commands reach the projection
// window, which refuses each while tasks in the queue use its series.
TEST(ZQMShellForms, TheFiducialCommandsReachTheProjectionWindow)
{
    Area a;
    CSafePtr<CImageSeries> series = NewShellSeries(rqitProjection);
    series->SetInfoValue("vt_study_guid", "{5A1C2D3E-0000-4000-8000-00000000B002}");
    AddProjections(series, 5, 3);
    IRQDocumentForm* form = a.factory.CreateForm(rqfkProjSeries);
    ASSERT_TRUE(form->LoadSeries(series, true));
    auto* proj = dynamic_cast<TRQShellProjSeriesForm*>(form);
    ASSERT_NE(proj, nullptr);
    // One running task and none waiting, so running tasks alone must be enough for the refusal.
    proj->OnGetVTStudyTaskCounts = [](TRQImageDocument*, const std::string&, int& waiting, int& running) {
        waiting = 0;
        running = 1;
        return true;
    };
    // Operation name and expected text. The two searches share one text, while the others have
    // their own.
    const std::pair<const char*, const char*> rows[] = {
        {"FindFiducials", "Fiducials cannot be searched while there are any VT reconstruction tasks in the queue "
                          "using this VT projection series."},
        {"FindFiducialsManually", "Fiducials cannot be searched while there are any VT reconstruction tasks in the "
                                  "queue using this VT projection series."},
        {"EditFiducials", "Fiducials cannot be edited while there are any VT reconstruction tasks in the queue using "
                          "this VT projection series."},
        {"UpdateFiducialCalibData", "Calibration data cannot be updated while there are any VT reconstruction tasks "
                                    "in the queue using this VT projection series."},
        {"ResetFiducialCalibData", "Original calibration data cannot be restored while there are any VT "
                                   "reconstruction tasks in the queue using this VT projection series."},
    };
    for (const auto& [operation, refusal] : rows) {
        std::vector<std::string> shown;
        docmsg::SetMessageFunction([&](const std::string& text, int type, int buttons) {
            shown.push_back(text);
            EXPECT_EQ(type, docmsg::Warning) << operation;
            EXPECT_EQ(buttons, docmsg::Ok) << operation;
            return static_cast<int>(docmsg::ResultOk);
        });
        form->Perform(operation, 0);
        docmsg::SetMessageFunction({});
        // Comparing the whole list also proves that the refusal was shown once and that no second
        // message followed.
        EXPECT_EQ(shown, std::vector<std::string>{refusal}) << operation;
    }
    // The refused commands, which include updating and resetting the calibration data, must have
    // left the reconstruction data unmodified.
    EXPECT_FALSE(proj->GetRecoDataModified());
    EXPECT_TRUE(form->CloseFormWithoutQuery());
    QApplication::processEvents();
}

}  // namespace

#endif
