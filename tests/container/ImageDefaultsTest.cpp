/*
 * Checks how the container picks defaults for a newly shown image: whether its border is ignored,
 * how it is windowed, and which automatic operations run. CPresetOptions supplies the settings,
 * small grey images with known pixel values supply the content, and CDefaultsView records what is
 * applied to a view. The border decision is tested directly through a static method, while the
 * other cases go through a container whose options dialog is the fake. Tests change the fake's
 * fields between calls, so the container has to read the settings afresh each time.
 */
#include "container/RQComponentContainer.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "metadata/XmlFields.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using xmlfields::AddElementPath;
using xmlfields::WriteAttr;

// Each windowing getter adds the preset to its own base, so a mixed-up getter or preset shows in
// the number: preset 3 gives priority 13, brightness 23, contrast 33 and gamma 4.5. The first
// argument is ignored, so these tests do not check which image type was asked for.
class CPresetOptions : public IRQOptionsDialog {
public:
    void LoadSettings() override {}
    bool Execute(int) override { return false; }
    int GetModeSelection() const override { return 0; }
    void SetModeSelection(int) override {}
    bool GetHIPAAMode() const override { return false; }
    bool GetShowImageFolder() const override { return false; }
    int GetIgnoreImageBorderWidth() const override { return BorderWidth; }
    int GetIgnoreImageBorderStyle() const override { return Style; }
    int GetAutoOperationCount(int) const override { return static_cast<int>(Operations.size()); }
    // The index is not checked here, so the caller has to stay below GetAutoOperationCount; with
    // two operations only 0 and 1 are allowed.
    int GetAutoOperation(int, int index) const override { return Operations[static_cast<std::size_t>(index)]; }
    int GetPresetType(int) const override { return Preset; }
    int GetWindowingPriority(int, int preset) const override { return 10 + preset; }
    int GetBrightness(int, int preset) const override { return 20 + preset; }
    int GetContrast(int, int preset) const override { return 30 + preset; }
    double GetGamma(int, int preset) const override { return 1.5 + preset; }
    int GetImageOriginalityPixelAverageLimit(int) const override { return AverageLimit; }
    int BorderWidth = 2;
    int Style = 1;
    std::vector<int> Operations;
    int Preset = 0;
    // At 0 the originality rule stays out of the way for the test images, whose average is well
    // above 0.
    int AverageLimit = 0;
};

// A grey 8 x 8 image: inner pixels at inner, the 2-pixel border at border.
CSafePtr<CImage> GreyImage(int inner, int border)
{
    CSafePtr<CImage> image(new CImage(8, 8, 8, 1, 1, CImage::TypeGrey));
    // Rows are addressed with a stride of 8 bytes, one byte per pixel, matching the 8 x 8 image
    // with 8 bits and one channel.
    unsigned char* pixels = image->GetFrameBuffer(0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Leaves a 4 x 4 centre, x and y from 2 to 5, which is 16 inner pixels against 48 in
            // the border.
            bool edge = x < 2 || y < 2 || x >= 6 || y >= 6;
            pixels[y * 8 + x] = static_cast<unsigned char>(edge ? border : inner);
        }
    }
    SetImageModality(image->info, rqitIntra);
    return image;
}

// Stores the message as an attribute on device_data. Each test makes a fresh image first, so a
// message does not leak into another case.
void SetProgram(const CSafePtr<CImage>& image, const char* message)
{
    WriteAttr(AddElementPath(image->info, {"device_data"}), "program_msg", message);
}

// Stands for the window that receives the defaults. Both setters write to one list, so the test
// can see that the width arrives before the correction is switched on.
class CDefaultsView : public IRQImageDefaultsView {
public:
    bool ShowsGrayscale() const override { return Grey; }
    CSafePtr<CImage> GetImage() const override { return Image; }
    CSafePtr<CImageSeries> GetSeries() const override { return Series; }
    void SetBadPixelCorrectionWidth(int width) override { Calls.push_back("width:" + std::to_string(width)); }
    void SetBadPixelCorrection(bool value) override { Calls.push_back(value ? "on" : "off"); }
    bool Grey = true;
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
    std::vector<std::string> Calls;
};

// Holds a container with nothing but an options dialog, which is all these defaults need. The
// creator keeps a raw pointer, so a test can change settings after the container has taken
// ownership.
struct ImageDefaultsFixture {
    ImageDefaultsFixture()
    {
        container.Creators.OptionsDialog = [this](TRQComponentContainer&, const TRQComponentKeys&) {
            auto made = std::make_unique<CPresetOptions>();
            options = made.get();
            return made;
        };
        container.CreateOptionsDialog();
    }
    TRQComponentContainer container;
    CPresetOptions* options = nullptr;
};

}  // namespace

TEST(ImageDefaults, BorderIgnoringByStyleSourceAndPixelRatios)
{
    struct Row {
        const char* name;
        int inner, border;
        int source, style;
        bool expected;
    };
    // The pixel rows sit close to the limits: a border minimum of 9 is below a tenth of 100 and
    // counts, while exactly 10 does not. On the bright side 200 against 100 counts and 140 does
    // not. The rows with equal inner and border values show decisions that come from the style or
    // source and not from the pixels.
    const Row rows[] = {
        {"imported, border twice the inner maximum", 100, 200, rqcsImport, 1, true},
        {"imported, border 1.4 times the maximum", 100, 140, rqcsImport, 1, false},
        {"imported, border minimum below a tenth", 100, 9, rqcsImport, 1, true},
        {"imported, border minimum at a tenth", 100, 10, rqcsImport, 1, false},
        {"style 0 never", 100, 200, rqcsImport, 0, false},
        {"style 2 always, any source", 100, 100, rqcsZORV, 2, true},
        {"automatic database image", 100, 100, rqcsDatabase, 1, true},
        {"automatic captured image", 100, 200, rqcsZORV, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument, 2, equals the width of the border that GreyImage paints, so the
        // compared regions match the two values in the row.
        EXPECT_EQ(
            TRQComponentContainer::ShouldIgnoreImageBorder(GreyImage(row.inner, row.border), row.source, row.style, 2),
            row.expected);
    }
    // A database image is left alone for a QA or "/E" exposure or with an
    // image element of its own.
    CSafePtr<CImage> qa = GreyImage(100, 100);
    // The leading blanks and the trailing word are deliberate: the QA exposure must be recognised
    // although the message is not an exact match.
    SetProgram(qa, "  P0PanQA test");
    EXPECT_FALSE(TRQComponentContainer::ShouldIgnoreImageBorder(qa, rqcsDatabase, 1, 2));
    CSafePtr<CImage> element = GreyImage(100, 100);
    // The same pixels, source and style gave true in the table, so the added element alone turns
    // the answer to false.
    AddElementPath(element->info, {"image_processing", "image_element"});
    EXPECT_FALSE(TRQComponentContainer::ShouldIgnoreImageBorder(element, rqcsDatabase, 1, 2));
    // Both stored border elements: left alone whatever the style.
    AddElementPath(element->info, {"image_processing", "image_element", "image_ignore_borders"});
    // Style 2 with this source gave true in the table for equal pixels, so false here shows that
    // the stored border elements outrank even the style that otherwise applies to any source.
    AddElementPath(element->info, {"image_processing", "image_element", "image_ignore_border_width"});
    EXPECT_FALSE(TRQComponentContainer::ShouldIgnoreImageBorder(element, rqcsZORV, 2, 2));
}

TEST(ImageDefaults, ApplyingSetsTheWidthThenSwitchesTheCorrectionOn)
{
    ImageDefaultsFixture f;
    // Style 2 applies whatever the pixels are, so in the steps below only the missing series and
    // the colour display can hold the correction back.
    f.options->Style = 2;
    f.options->BorderWidth = 3;
    CDefaultsView view;
    view.Image = GreyImage(100, 100);
    f.container.RQFormManagerApplyImageDefaults(&view);
    EXPECT_TRUE(view.Calls.empty());  // no series
    view.Series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
    view.Grey = false;
    f.container.RQFormManagerApplyImageDefaults(&view);
    EXPECT_TRUE(view.Calls.empty());  // colour display
    view.Grey = true;
    f.container.RQFormManagerApplyImageDefaults(&view);
    // Width 3 comes from the options rather than from the image's 2-pixel border, and it must be
    // set before the correction goes on.
    EXPECT_EQ(view.Calls, (std::vector<std::string>{"width:3", "on"}));
    f.options->Style = 0;
    // Clears the earlier calls, since otherwise the check below would still see "width:3" and
    // "on".
    view.Calls.clear();
    f.container.RQFormManagerApplyImageDefaults(&view);
    EXPECT_TRUE(view.Calls.empty());  // nothing is switched off here either
}

TEST(ImageDefaults, DisplayDefaults)
{
    ImageDefaultsFixture f;
    // The two series differ only in their source, so any difference between their results below
    // comes from that source.
    CSafePtr<CImageSeries> imported(new CImageSeries(CGuid())), captured(new CImageSeries(CGuid()));
    SetSeriesReceivedFrom(imported->GetInfo(), rqcsImport);
    SetSeriesReceivedFrom(captured->GetInfo(), rqcsZORV);
    const TRQImageDisplayDefaults neutral;

    // A QA exposure: neutral with QA windowing, also when not initialising.
    CSafePtr<CImage> qa = GreyImage(100, 100);
    SetProgram(qa, "P0CephQA");
    TRQImageDisplayDefaults qaDefaults = neutral;
    // One flag is changed on a copy of the neutral defaults and the whole struct is compared, so a
    // preset value slipping into a QA image would fail the test.
    qaDefaults.UseQAWindowing = true;
    EXPECT_EQ(f.container.RQFormManagerGetImageDisplayDefaults(false, captured, qa), qaDefaults);

    struct Row {
        int preset;
        int baseOp;
        double squeeze;
    };
    // Presets 2, 3 and 4 share base operation 2 and differ only in the squeeze: 0, 0.2 and 0.4.
    const Row rows[] = {{0, 0, 0.0}, {1, 1, 0.0}, {2, 2, 0.0}, {3, 2, 0.2}, {4, 2, 0.4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset);
        f.options->Preset = row.preset;
        TRQImageDisplayDefaults d =
            f.container.RQFormManagerGetImageDisplayDefaults(true, captured, GreyImage(100, 100));
        EXPECT_EQ(d.BaseOp, row.baseOp);
        EXPECT_DOUBLE_EQ(d.Squeeze, row.squeeze);
        EXPECT_EQ(d.WindowingPriority, 10 + row.preset);
        EXPECT_EQ(d.Brightness, 20 + row.preset);
        EXPECT_EQ(d.Contrast, 30 + row.preset);
        EXPECT_DOUBLE_EQ(d.Gamma, 1.5 + row.preset);
        EXPECT_FALSE(d.UseQAWindowing);
    }

    // An imported image keeps its look while it is being opened, not later.
    f.options->Preset = 4;
    EXPECT_EQ(f.container.RQFormManagerGetImageDisplayDefaults(true, imported, GreyImage(100, 100)), neutral);
    // With initialising false the import no longer matters and preset 4 is used, which the table
    // maps to base operation 2.
    EXPECT_EQ(f.container.RQFormManagerGetImageDisplayDefaults(false, imported, GreyImage(100, 100)).BaseOp, 2);

    // An 8-bit X-ray image whose average stays at the originality limit keeps its look.
    f.options->AverageLimit = 100;
    // Every pixel is 100, so the average is exactly 100. A limit of 100 still keeps the look,
    // which makes the comparison inclusive.
    EXPECT_EQ(f.container.RQFormManagerGetImageDisplayDefaults(false, captured, GreyImage(100, 100)), neutral);
    f.options->AverageLimit = 99;
    // One below the average is enough to bring the preset back.
    EXPECT_EQ(f.container.RQFormManagerGetImageDisplayDefaults(false, captured, GreyImage(100, 100)).BaseOp, 2);
}

// Callers step through the operations by index and stop at the first one that is not handled.
// Index -1 has to be rejected as well as 2, the first index past the two entries.
TEST(ImageDefaults, AutomaticOperationsEndPastTheList)
{
    ImageDefaultsFixture f;
    f.options->Operations = {7, 3};
    struct Row {
        int index;
        bool handled;
        unsigned char operation;
    };
    const Row rows[] = {{-1, false, 99}, {0, true, 7}, {1, true, 3}, {2, false, 99}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        unsigned char operation = 99;
        // Starts as the opposite of the expected answer, so a handler that forgets to set it fails
        // in each row. The 99 serves the same purpose for operation.
        bool handled = !row.handled;
        f.container.RQFormManagerGetAutoOperation(1, row.index, operation, handled);
        EXPECT_EQ(handled, row.handled);
        EXPECT_EQ(operation, row.operation);  // untouched past the end
    }
    // Through the form manager's list.
    CFakeArea area;
    // The fixture does not create a form manager, so it is made here, after the operations are
    // set.
    f.container.CreateFormManager(&area, nullptr, nullptr);
    std::vector<unsigned char> list;
    f.container.GetFormManager()->FormGetAutoOperations(nullptr, 1, list);
    // Both operations come back in order, with nothing added for the unhandled index that ends the
    // list.
    EXPECT_EQ(list, (std::vector<unsigned char>{7, 3}));
}
