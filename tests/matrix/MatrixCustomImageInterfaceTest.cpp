// The image interface of the slice matrix: settings to all or selected cells,
// adjustments reaching the images not shown on release, and the matrix-wide undo.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "coretal/Clock.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/ImageMatrixPanel.h"
#include "matrix/qt/MatrixCustomImageIFImpl.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/ScrollBarEx.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

namespace matrix_custom_image_interface_test {

namespace
{
// Builds grey slices of 12 bits in 2-byte pixels, which is why the buffer is filled as unsigned
// short. Values stay below 4000 and so fit into 12 bits. The z * 7 makes neighbouring slices
// differ: pixel 0 is 0 in slice 0 and 21 in slice 3.
CSafePtr<CImageSeries> MakeSlices(int slices, int size = 24)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int z = 0; z < slices; ++z)
    {
        CSafePtr<CImage> image(new CImage(unsigned(size), unsigned(size), 12, 2, CImage::TypeGrey));
        image->orientation = 7;
        auto* data = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
        for (int i = 0; i < size * size; ++i)
            data[i] = static_cast<unsigned short>((i * 53 + z * 7) % 4000);
        series->AddImage(image);
    }
    return series;
}

// Reads a setting from the image's own info tree, not from a view, so it also works for images no
// cell shows. A missing node gives an empty string, so the EXPECT_NE checks below also pass for an
// image that was never written to.
std::string Element(const CSafePtr<CImage>& image, const char* key)
{
    const tXmlTreeNodePtr processing = image->info->GetChild("image_processing");
    const tXmlTreeNodePtr element = processing.IsValid() ? processing->GetChild("image_element") : tXmlTreeNodePtr();
    return element.IsValid() ? element->GetAttributeChildValue(key) : std::string();
}

// A Qt widget can't be created before the application object exists. Doing this in a constructor
// lets the declaration order guarantee it.
struct AppFirst
{
    AppFirst() { qttest::EnsureQtApplication(); }
};

// Members are constructed in the order declared, so App must stay ahead of Viewer. Face points
// into Viewer and is not owned here.
struct CustomImageRig
{
    AppFirst App;
    CManualClock Clock;
    TZQMMatrixImageViewer Viewer;
    CSafePtr<CImageSeries> Series;
    TRQCustomImageInterface* Face = nullptr;
    explicit CustomImageRig(int count, bool common)
    {
        Viewer.resize(300, 316);
        Viewer.SetCommonLutForAllImages(common);
        Series = MakeSlices(count);
        Viewer.SetSeries(Series);
        Face = Viewer.GetCustomImageInterface();
    }
    // p is the position of a view in the matrix. It equals the image index only while the matrix
    // is not scrolled, and it must be below the number of views, as nothing checks it.
    TRQCustomImageInterface& View(int p) { return *Viewer.UberImages()[std::size_t(p)]->GetCustomImageInterface(); }
};
} // namespace

// With no selection and no common LUT there is no cell to change. The value is only kept as the
// pending operation, and GetGamma goes on reporting what the first view has.
TEST(MatrixImageInterface, WithoutSelectionOnlyThePendingStepChanges)
{
    CustomImageRig rig(8, false);
    const int before = rig.View(0).GetContrast();
    rig.Face->SetGamma(CurrencyFromInt(2));
    EXPECT_EQ(rig.Face->GetGamma(), rig.View(0).GetGamma());
    EXPECT_NE(rig.View(0).GetGamma(), CurrencyFromInt(2));
    // The pending operation is not part of the general interface, hence the cast to the matrix's
    // own class.
    auto* matrix = static_cast<TZQMMatrixCustomImageIFImpl*>(rig.Face);
    EXPECT_EQ(matrix->PendingOperation().Kind, pokGamma);
    EXPECT_EQ(matrix->PendingOperation().Gamma, CurrencyFromInt(2));
    EXPECT_EQ(rig.View(0).GetContrast(), before);
}

TEST(MatrixImageInterface, CommonLutReachesEveryCellPseudoColourOnlySelected)
{
    CustomImageRig rig(8, true);
    rig.Viewer.Panel().SetSelected(1, true);
    rig.Face->SetContrast(37);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(rig.View(p).GetContrast(), 37) << p;
    // The common LUT setting covers contrast but not this offset, which goes to the selected cell
    // 1 alone.
    rig.Face->SetPseudoColorWindowOffset(123);
    EXPECT_EQ(rig.View(1).GetPseudoColorWindowOffset(), 123);
    EXPECT_NE(rig.View(0).GetPseudoColorWindowOffset(), 123);
    // Read from the active cell, or the first cell showing a grey image.
    EXPECT_EQ(rig.Face->GetContrast(), 37);
    EXPECT_EQ(rig.Face->GetImageControl(), &rig.Viewer);
}

TEST(MatrixImageInterface, AdjustmentReachesImagesNotShownOnRelease)
{
    CustomImageRig rig(8, false);
    // Three selected images, two of them in visible cells.
    for (int cell : {1, 2, 6})
        rig.Viewer.Panel().SetSelected(cell, true);
    rig.Face->SetContrast(41);
    EXPECT_EQ(rig.View(1).GetContrast(), 41);
    EXPECT_EQ(rig.View(2).GetContrast(), 41);
    EXPECT_NE(rig.View(0).GetContrast(), 41);
    // Image 6 is selected but not shown, so until the release the contrast exists only in the
    // visible views and as the pending operation.
    EXPECT_NE(Element(rig.Series->GetImage(6), "image_contrast"), "41");
    // A second adjustment replaces the first before release.
    rig.Face->SetBrightness(60);
    // This call stands for the release and writes the pending operation to the images not shown.
    // Only one operation is kept, so image 6 gets brightness 60 and never sees the earlier
    // contrast of 41.
    rig.Face->LazyLaunchOnUndoEventGenerated();
    EXPECT_EQ(Element(rig.Series->GetImage(6), "image_brightness"), "60");
    EXPECT_NE(Element(rig.Series->GetImage(6), "image_contrast"), "41");
    EXPECT_NE(Element(rig.Series->GetImage(7), "image_brightness"), "60"); // not selected
    auto* matrix = static_cast<TZQMMatrixCustomImageIFImpl*>(rig.Face);
    EXPECT_EQ(matrix->PendingOperation().Kind, pokNone);
    // Nothing pending: nothing written.
    EXPECT_FALSE(matrix->ApplyPendingOperation(nullptr, pokNone));
}

// One step covers many images, so undo must restore a value per image. Writing a single old value
// back to all of them would pass for visible cells but fail for the two stored contrasts.
TEST(MatrixImageInterface, MatrixUndoGivesEveryImageItsOwnPreviousValue)
{
    CustomImageRig rig(8, true);
    // Two images not shown with different stored contrasts.
    for (int i : {5, 6})
    {
        // The contrasts are written straight into the info trees, so they create no undo step of
        // their own.
        tXmlTreeNodePtr& processing = rig.Series->GetImage(unsigned(i))->info->GetOrAddChild("image_processing");
        processing->GetOrAddChild("image_element")->SetAttributeChildValue("image_contrast", i == 5 ? "11" : "22");
    }
    const int visibleBefore = rig.View(2).GetContrast();
    // The clock is moved before and after the change so that set-up, step and undo have different
    // times; the matrix picks the latest step to undo.
    rig.Clock.Advance(std::chrono::milliseconds(1));
    rig.Face->SetContrast(70);
    rig.Face->LazyLaunchOnUndoEventGenerated();
    EXPECT_EQ(Element(rig.Series->GetImage(5), "image_contrast"), "70");
    EXPECT_EQ(Element(rig.Series->GetImage(6), "image_contrast"), "70");
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.Undo());
    EXPECT_EQ(Element(rig.Series->GetImage(5), "image_contrast"), "11");
    EXPECT_EQ(Element(rig.Series->GetImage(6), "image_contrast"), "22");
    // The same step is undone in every view.
    for (int p = 0; p < 4; ++p)
        EXPECT_NE(rig.View(p).GetContrast(), 70) << p;
    EXPECT_EQ(rig.View(2).GetContrast(), visibleBefore);
}

TEST(MatrixImageInterface, UndoOfAViewOnlyStepStaysInThatView)
{
    CustomImageRig rig(6, true);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    TRQUberImage* view = rig.Viewer.UberImages()[1];
    TRQUberImage* other = rig.Viewer.UberImages()[0];
    const int before = view->GetShownImageOrientation();
    const int otherBefore = other->GetShownImageOrientation();
    // The rotation is made on one view directly, bypassing the matrix interface, so just that view
    // has a step to take back.
    ASSERT_TRUE(view->RotateLeft());
    ASSERT_NE(view->GetShownImageOrientation(), before);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.Undo());
    EXPECT_EQ(view->GetShownImageOrientation(), before);
    EXPECT_EQ(other->GetShownImageOrientation(), otherBefore);
    // Once the rotation is undone no view has a step left, which also shows that the set-up leaves
    // none behind.
    EXPECT_EQ(rig.Viewer.GetUberImageWithLatestUndo(), nullptr);
}

TEST(MatrixImageInterface, QualityWindowingIsNotUndoneInTheMatrix)
{
    CustomImageRig rig(6, true);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    // The windowing depends on the image, so a refusal skips the test: without a step, the undo
    // check below would prove nothing.
    if (!rig.Viewer.UberImages()[0]->SetQAWindowing())
        GTEST_SKIP() << "this image gives no quality-assurance windowing";
    rig.Clock.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(rig.Viewer.Undo());
}

TEST(MatrixImageInterface, InversionReachesEveryImageAndIsUndone)
{
    CustomImageRig rig(8, false);
    rig.Clock.Advance(std::chrono::milliseconds(1));
    // Inversion needs neither a selection nor the common LUT. It also reaches image 7, which is
    // not shown, at once, without the release call that contrast and brightness need.
    rig.Face->SetInverted(true);
    for (TRQUberImage* view : rig.Viewer.UberImages())
        EXPECT_TRUE(view->GetInverted());
    EXPECT_EQ(Element(rig.Series->GetImage(7), "image_inverted"), "1");
    EXPECT_TRUE(rig.Face->GetInverted());
    rig.Clock.Advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(rig.Viewer.Undo());
    EXPECT_NE(Element(rig.Series->GetImage(7), "image_inverted"), "1");
    EXPECT_FALSE(rig.Viewer.UberImages()[0]->GetInverted());
}

// The handler that the matrix installed in the cell is called directly, as a mouse press would do,
// and downs counts what is passed on to the handler set on Face.
TEST(MatrixImageInterface, MouseEventsFollowSelectionExceptForPanAndZoom)
{
    CustomImageRig rig(6, true);
    int downs = 0;
    rig.Face->SetOnImageMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; });
    TRQCustomImageInterface& cell = rig.View(2);
    TObject* display = cell.GetImageControl();
    rig.Viewer.SetActiveTool(rqatLine); // view-bound: other views get the point tool
    cell.GetOnImageMouseDown()(display, mbLeft, 0, 1, 1);
    EXPECT_EQ(downs, 0); // cell 2 is not selected
    rig.Viewer.Panel().SetSelected(2, true);
    cell.GetOnImageMouseDown()(display, mbLeft, 0, 1, 1);
    EXPECT_EQ(downs, 1);
    rig.Viewer.Panel().SetSelected(2, false);
    // With the pan tool the press is passed on although cell 2 is no longer selected, because
    // panning does not depend on the selection.
    rig.Viewer.SetActiveTool(rqatPan);
    cell.GetOnImageMouseDown()(display, mbLeft, 0, 1, 1);
    EXPECT_EQ(downs, 2);
}

TEST(MatrixImageInterface, PseudoColourOffsetOfAReplacedViewIsZero)
{
    CustomImageRig rig(6, true);
    rig.Viewer.Panel().SetSelected(3, true);
    rig.Face->SetOnImageMouseDown([](TObject*, TMouseButton, TShiftState, int, int) {});
    TRQCustomImageInterface& cell = rig.View(3);
    // The press makes view 3 the clicked view, which the offset calculation refers to later.
    cell.GetOnImageMouseDown()(cell.GetImageControl(), mbLeft, 0, 2, 2);
    // After this, cell refers to a view that is gone and must not be used. The matrix must notice
    // that too and answer 0.
    rig.Viewer.SetMatrixSize(1, 1); // the clicked view is gone
    EXPECT_EQ(rig.Face->GetNewPseudoColorWindowOffset(5, 5), 0);
}

TEST(MatrixImageInterface, ExpectedPanelSizesAndZoomFactorsComeFromTheFirstImage)
{
    // No rig is used here, so the application object has to be created explicitly before the first
    // viewer.
    AppFirst app;
    // Without a viewer, and a viewer without a series: no size, no factor.
    TZQMMatrixCustomImageIFImpl alone(nullptr);
    EXPECT_EQ(alone.CalculateExpectedHeight(CurrencyFromInt(1)), -1);
    EXPECT_EQ(alone.CalculateExpectedWidth(CurrencyFromInt(1)), -1);
    EXPECT_EQ(alone.CalculateExpectedZoomFactorByHeight(512), 0);
    EXPECT_EQ(alone.CalculateExpectedZoomFactorByWidth(512), 0);
    TZQMMatrixImageViewer empty;
    EXPECT_EQ(empty.CalculateExpectedHeight(CurrencyFromInt(1)), -1);
    EXPECT_EQ(empty.CalculateExpectedWidth(CurrencyFromInt(1)), -1);
    EXPECT_EQ(empty.CalculateExpectedZoomFactorByHeight(512), 0);

    // Slices 1024 pixels high and wide.
    TZQMMatrixImageViewer viewer;
    viewer.resize(400, 416);
    viewer.SetSeries(MakeSlices(2, 1024));
    auto* face = static_cast<TZQMMatrixCustomImageIFImpl*>(viewer.GetCustomImageInterface());
    ASSERT_NE(face, nullptr);
    // The factor is the wanted size divided by the image size, 512 / 1024 = 0.5. Currency counts
    // in units of 1 / 10000, so the rounded factor checked below as 9766 means 0.9766.
    EXPECT_EQ(face->CalculateExpectedZoomFactorByHeight(512), CurrencyFromDouble(0.5));
    EXPECT_EQ(face->CalculateExpectedZoomFactorByWidth(256), CurrencyFromDouble(0.25));
    // To four decimals: 1000 / 1024 = 0.9765625.
    EXPECT_EQ(face->CalculateExpectedZoomFactorByHeight(1000), 9766);

    // Matrix, gap and scroll bar sizes are read from the viewer, so the expected sums don't depend
    // on its defaults.
    const int rows = viewer.Panel().GetRowCount();
    const int columns = viewer.Panel().GetColumnCount();
    const int gap = viewer.Panel().Model().Spacing();
    const int bar = viewer.ScrollBar().height();
    ASSERT_GT(rows, 0);
    ASSERT_GT(columns, 0);
    struct Row {
        Currency zoom;
        int cell;  // the image's pixels at that zoom, truncated
    };
    // At 0.3333 an image is 1024 x 0.3333 = 341.3 pixels, cut to 341 before it is multiplied by
    // the number of cells. Truncating only the total could give a different size.
    for (const Row& r : {Row{CurrencyFromDouble(0.5), 512}, Row{CurrencyFromDouble(0.3333), 341},
                         Row{CurrencyFromInt(1), 1024}}) {
        // There is one more gap than there are rows, since the outer edges have one too. The
        // scroll bar adds to the height only.
        EXPECT_EQ(face->CalculateExpectedHeight(r.zoom), rows * r.cell + (rows + 1) * gap + bar) << r.zoom;
        EXPECT_EQ(face->CalculateExpectedWidth(r.zoom), columns * r.cell + (columns + 1) * gap) << r.zoom;
    }
}

}  // namespace matrix_custom_image_interface_test
