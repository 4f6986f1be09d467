// The page model: cascade and oversize placement, keeping elements on the
// page, header and footer bands, the grid, page and slot bitmaps, printing
// through a recording printer.

#include <gtest/gtest.h>

#include <cmath>

#include "PrintTestSupport.h"
#include "coretal/MessageSink.h"
#include "printing/PreviewDocument.h"
#include "printing/PrintTarget.h"

using namespace printtest;

namespace {

// Gives pixels that are equally wide and high. std::to_string writes six decimals, so 0.1 becomes
// "0.100000" and anything finer than a millionth of a millimetre is lost.
std::string Cal(double mm)
{
    return Calibration("calibration", std::to_string(mm), std::to_string(mm));
}

// Each callback leaves one word in the log and drops its element pointer. Tests can therefore
// compare the order and number of the notifications, but not which element they were about.
struct TRecordingView : IPreviewViewObserver {
    std::vector<std::string> Log;
    void AddElement(TElement*) override { Log.push_back("add"); }
    void AddBackgroundElement(TElement*) override { Log.push_back("background"); }
    void RemoveElement(TElement*) override { Log.push_back("remove"); }
    void ElementModified(TElement*) override { Log.push_back("modified"); }
    void UpdateView() override { Log.push_back("view"); }
    void UpdateComponents() override { Log.push_back("components"); }
};

}  // namespace

TEST(PreviewDocument, NewPageAndCascade)
{
    // A new page is 210 by 297 mm with a 7 mm margin on each side, which leaves 196 by 283 mm.
    TPreviewDocument doc;
    EXPECT_DOUBLE_EQ(doc.PrintableWidth(), 196.0);
    EXPECT_DOUBLE_EQ(doc.PrintableHeight(), 283.0);
    // Each picture is 10 by 10 mm, small enough that no page edge disturbs the cascade. The fourth
    // one lies at 7 + 3 * 4 = 19 mm in both directions.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(doc.AddImage(Record(100, 100, Cal(0.1)), i));
    const TImageElement* fourth = doc.FindImage(3);
    ASSERT_NE(fourth, nullptr);
    EXPECT_DOUBLE_EQ(fourth->Left, 19.0);
    EXPECT_DOUBLE_EQ(fourth->Top, 19.0);
}

TEST(PreviewDocument, OversizeImagesAreNarrowedOrShrunkInProportion)
{
    TPreviewDocument doc;
    ASSERT_TRUE(doc.AddImage(Record(3000, 500, Cal(0.1)), 0));  // 300 x 50 mm
    const TImageElement* wide = doc.FindImage(0);
    // A picture that is too wide loses width alone: 300 mm becomes 189 mm and the height stays at
    // 50 mm. The height case below scales both sides instead, by 283 / 400, which turns the width
    // of 100 mm into 70.75 mm.
    EXPECT_DOUBLE_EQ(wide->Width, 196.0 - 7.0);
    EXPECT_DOUBLE_EQ(wide->Height, 50.0);
    ASSERT_TRUE(doc.AddImage(Record(1000, 4000, Cal(0.1)), 1));  // 100 x 400 mm
    const TImageElement* tall = doc.FindImage(1);
    EXPECT_DOUBLE_EQ(tall->Height, 283.0);
    EXPECT_NEAR(tall->Width, 100.0 * 283.0 / 400.0, 1e-9);
}

TEST(PreviewDocument, RefusesRecordsWithoutPixels)
{
    // The sink must be declared before the scope that points to it, so that it is destroyed after
    // the scope has ended.
    CRecordingMessageSink sink;
    CScopedMessageSink scope(&sink);
    TPreviewDocument doc;
    EXPECT_FALSE(doc.AddImage(TRQBitmapPtr(), 0));
    EXPECT_FALSE(doc.AddImage(Record(0, 0), 0));
    EXPECT_TRUE(doc.Elements().empty());
    EXPECT_EQ(sink.GetMessages().size(), 1u);  // the empty pointer is no picture to refuse
}

TEST(PreviewDocument, MoveElementToPagePullsBackAndShrinks)
{
    TPreviewDocument doc;
    // The raw pointer is handed over to the document and never deleted here. Elements() holds
    // smart pointers, so a delete in the test would free the element twice.
    auto* text = new TTextElement(0xFFFFFF, "t");
    // The element is higher than the printable area and starts left of the page. The height is cut
    // to 283 mm first of all needs, and the position then has to be the top left margin corner at
    // 7, 7.
    text->SetHeight(300);
    text->SetLeft(-5);
    doc.AddElement(text);
    doc.MoveElementToPage(text);
    EXPECT_DOUBLE_EQ(text->Left, 7.0);
    EXPECT_DOUBLE_EQ(text->Top, 7.0);
    EXPECT_DOUBLE_EQ(text->Height, 283.0);

    ASSERT_TRUE(doc.AddImage(Record(1000, 1000, Cal(0.1)), 0));
    TImageElement* image = doc.FindImage(0);
    // The picture is 100 by 100 mm, so at 180, 250 it would reach 280 and 350 mm. It is pulled
    // back until it ends at the margins, 210 - 7 = 203 and 297 - 7 = 290, and keeps its size.
    image->SetLeft(180);
    image->SetTop(250);
    doc.MoveElementToPage(image);
    EXPECT_DOUBLE_EQ(image->Left, 203.0 - 100.0);
    EXPECT_DOUBLE_EQ(image->Top, 290.0 - 100.0);  // placed at its height before the re-layout
}

TEST(PreviewDocument, HeaderAndFooterBands)
{
    TPreviewDocument doc;
    auto* tall = new TTextElement(0xFFFFFF, "tall");
    // A header band is held to 25 mm, so the 40 mm asked for is cut, and the element and the band
    // end up equally high.
    tall->SetHeight(40);
    doc.AddHeaderFooter(tall, TPreviewDocument::HF_HEADER_CENTER);
    EXPECT_DOUBLE_EQ(tall->Height, 25.0);
    EXPECT_DOUBLE_EQ(doc.GetHeaderHeight(), 25.0);
    // The printable width is split into three equal parts of 65.33 mm, and the middle one starts
    // at 72.33 mm. Alignment 1 goes with the centre and 2 with the right.
    EXPECT_NEAR(tall->Left, 7.0 + 196.0 / 3.0, 1e-9);
    EXPECT_EQ(tall->Alignment, 1);
    EXPECT_FALSE(tall->Movable);

    auto* small = new TTextElement(0xFFFFFF, "small");
    // The last argument fixes the band height at 5 mm, while the element keeps the 7 mm floor of
    // its own height. Its top follows the band: 297 - 7 - 5 = 285. Header and footer together
    // leave 253 mm of printable height.
    doc.AddHeaderFooter(small, TPreviewDocument::HF_FOOTER_RIGHT, 5.0);
    EXPECT_DOUBLE_EQ(small->Height, 7.0);
    EXPECT_DOUBLE_EQ(doc.GetFooterHeight(), 5.0);
    EXPECT_DOUBLE_EQ(small->Top, 297.0 - 7.0 - 5.0);
    EXPECT_EQ(small->Alignment, 2);
    EXPECT_DOUBLE_EQ(doc.PrintableHeight(), 283.0 - 25.0 - 5.0);

    TRecordingView view;
    // Attaching a view replays the elements already in the document, hence the two "add" entries.
    // Removing the bands reports each element and then refreshes the view and the components once.
    doc.SetView(&view);
    doc.RemoveHFElements();
    EXPECT_TRUE(doc.Elements().empty());
    EXPECT_DOUBLE_EQ(doc.GetHeaderHeight(), 0.0);
    EXPECT_DOUBLE_EQ(doc.GetFooterHeight(), 0.0);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"add", "add", "remove", "remove", "view", "components"}));
    // The view is declared after the document and so is destroyed before it. Detaching it here
    // keeps the document from holding a pointer to a dead object.
    doc.SetView(nullptr);
}

TEST(PreviewDocument, HeaderFontOnItsOwnPageColourIsInverted)
{
    TPreviewDocument doc(0xFFFFFF);
    TPrintFont font;
    // White text on a white page could not be seen, so the colour is inverted: 0xFFFFFF becomes
    // 0x000000. Text elements made afterwards take the corrected font.
    font.Color = 0xFFFFFF;
    doc.SetHeaderFooterFont(font);
    EXPECT_EQ(doc.GetHeaderFooterFont().Color, 0x000000u);
    doc.AddHFElement("text", TPreviewDocument::HF_HEADER_LEFT);
    // An empty text makes no element, which is why one element is expected after two calls.
    doc.AddHFElement("", TPreviewDocument::HF_HEADER_RIGHT);
    ASSERT_EQ(doc.Elements().size(), 1u);
    EXPECT_EQ(static_cast<TTextElement*>(doc.Elements()[0].get())->Font.Color, 0u);
}

TEST(PreviewDocument, SetViewTellsOnlyOnChange)
{
    TPreviewDocument doc;
    doc.AddImage(Record(10, 10), 0);
    TRecordingView view;
    doc.SetView(&view);
    // Setting the same view again must not replay the elements, or the view would hold each of
    // them twice. Detaching reports a removal for each element instead.
    doc.SetView(&view);
    EXPECT_EQ(view.Log, std::vector<std::string>{"add"});
    doc.SetView(nullptr);
    EXPECT_EQ(view.Log, (std::vector<std::string>{"add", "remove"}));
}

TEST(PreviewDocument, PropertiesSwitchLinesByLayout)
{
    TPreviewDocument doc;
    doc.AddImage(Record(10, 10), 0);
    TImageElement* image = doc.FindImage(0);
    doc.SetPropertiesVisible(0, "Doe", true, II_PATIENT_NAME);
    EXPECT_EQ(image->InfoTexts[II_PATIENT_NAME], "Doe");
    doc.SetPropertiesVisible(0, "Doe", false, II_PATIENT_NAME);
    EXPECT_EQ(image->InfoTexts[II_PATIENT_NAME], "");
    // The physical width has no text to store but a mode: 1 in the free layout, 2 in the grid.
    // Changing the layout converts the mode of images that have it switched on. The loop at the
    // end also confirms that this item leaves no text behind.
    doc.SetPropertiesVisible(0, "", true, II_PHYSICAL_WIDTH);
    EXPECT_EQ(image->PhysicalWidthMode, 1);
    doc.SetLayoutType(LT_GRID_LAYOUT);
    EXPECT_EQ(image->PhysicalWidthMode, 2);
    doc.SetPropertiesVisible(0, "x", true, 25);  // no such item: nothing stored
    for (int i = 0; i < IMAGE_INFORMATION_COUNT; ++i) EXPECT_TRUE(image->InfoTexts[static_cast<std::size_t>(i)].empty());
}

TEST(PreviewDocument, ImagesNearEachOther)
{
    struct Case {
        double width;
        double left, top;
    };
    // The second image goes 10 mm to the right of the first if it fits. At 80 mm wide it starts at
    // 7 + 80 + 10 = 97 and ends at 177, inside 203. At 100 mm it would end at 217, so it is laid
    // over the first one, shifted by 10 mm both ways.
    for (const Case& c : {Case{100, 17, 17}, Case{80, 97, 7}}) {
        TPreviewDocument doc;
        doc.AddImage(Record(static_cast<int>(c.width * 10), 100, Cal(0.1)), 0);
        doc.AddImage(Record(static_cast<int>(c.width * 10), 100, Cal(0.1)), 1);
        doc.FindImage(0)->SetLeft(7);
        doc.FindImage(0)->SetTop(7);
        doc.SetImagesNearEachOther(0, 1);
        EXPECT_DOUBLE_EQ(doc.FindImage(1)->Left, c.left) << c.width;
        EXPECT_DOUBLE_EQ(doc.FindImage(1)->Top, c.top) << c.width;
    }
}

// ---- grid ----

TEST(PreviewGrid, SlotsOfA2x2Grid)
{
    TPreviewDocument doc;
    doc.SetGrid(2, 2);  // free layout: nothing
    EXPECT_FALSE(doc.HasGrid());
    doc.SetLayoutType(LT_GRID_LAYOUT);
    // A grid needs at least one slot in both directions, and a zero leaves the document without
    // one.
    doc.SetGrid(0, 3);
    EXPECT_FALSE(doc.HasGrid());
    doc.SetGrid(2, 2);
    ASSERT_EQ(doc.GridSlots().size(), 4u);
    // Slot edges are whole millimetres. The columns meet at 7 + 98 = 105, and the rows at 7 +
    // 141.5 = 148.5, cut to 148. The last row still ends at the margin, 290, so it is one
    // millimetre higher than the first.
    EXPECT_EQ(doc.GridSlots()[0], (TGridSlot{7, 7, 105, 148}));
    EXPECT_EQ(doc.GridSlots()[1], (TGridSlot{105, 7, 203, 148}));
    EXPECT_EQ(doc.GridSlots()[3], (TGridSlot{105, 148, 203, 290}));
    EXPECT_EQ(doc.GetGridIndexForPoint(105, 50), 1);  // on the shared edge
    // The left and top edges belong to a slot, the right and bottom ones do not. So x = 105 is
    // already the second column, and x = 203 lies outside the grid.
    EXPECT_EQ(doc.GetGridIndexForPoint(104, 147), 0);
    EXPECT_EQ(doc.GetGridIndexForPoint(203, 50), -1);
    // The background lies first, covering the page.
    ASSERT_FALSE(doc.Elements().empty());
    const auto* background = dynamic_cast<TImageElement*>(doc.Elements()[0].get());
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->IsGridBackground);
    // The background bitmap has one pixel per millimetre of the page.
    EXPECT_EQ(background->GetBitmapWidth(), 210);
    EXPECT_EQ(background->GetBitmapHeight(), 297);
}

TEST(PreviewGrid, FillsSlotsInOrderAndHidesTheRest)
{
    TPreviewDocument doc;
    for (int i = 0; i < 5; ++i) doc.AddImage(Record(200, 100, Cal(0.1)), i);
    std::vector<int> hidden;
    // The callback is expected to report hiding and nothing else. A call with true, even for the
    // image that is being shown, fails the test.
    doc.OnImageVisibility = [&](int index, bool visible) {
        EXPECT_FALSE(visible);
        hidden.push_back(index);
    };
    doc.SetLayoutType(LT_GRID_LAYOUT);
    doc.SetGrid(2, 2);
    for (int i = 0; i < 4; ++i) {
        TImageElement* image = doc.FindImage(i);
        EXPECT_EQ(image->GridPosition, i);
        const TGridSlot& slot = doc.GridSlots()[static_cast<std::size_t>(i)];
        // Fitted into the slot and centred.
        EXPECT_LE(image->Width, slot.Right - slot.Left + 1e-9);
        EXPECT_NEAR(image->Left + image->Width / 2, (slot.Left + slot.Right) / 2.0, 1e-9);
        EXPECT_NEAR(image->Top + image->Height / 2, (slot.Top + slot.Bottom) / 2.0, 1e-9);
    }
    EXPECT_EQ(hidden, std::vector<int>{4});
    EXPECT_FALSE(doc.FindImage(4)->Visible);
    EXPECT_EQ(doc.FindImage(4)->GridPosition, -1);

    // Showing it again evicts the image of the last slot.
    hidden.clear();
    // Image 4 has no slot and the grid is full, so it takes slot 3 and the image there is hidden.
    // Images 0 to 2 stay where they are.
    doc.SetImageVisible(4, true);
    EXPECT_EQ(hidden, std::vector<int>{3});
    EXPECT_EQ(doc.FindImage(4)->GridPosition, 3);
    EXPECT_FALSE(doc.FindImage(3)->Visible);
}

TEST(PreviewGrid, DroppingOnAnOccupiedSlotSwapsAndOffTheGridGoesBack)
{
    TPreviewDocument doc;
    doc.AddImage(Record(200, 100, Cal(0.1)), 0);
    doc.AddImage(Record(200, 100, Cal(0.1)), 1);
    doc.SetLayoutType(LT_GRID_LAYOUT);
    doc.SetGrid(2, 2);
    TImageElement* first = doc.FindImage(0);
    TImageElement* second = doc.FindImage(1);
    // Puts the centre of the image at 150, 60, inside slot 1, which spans 105 to 203 and 7 to 148.
    // NotifyMoved comes after both coordinates are set, so that the slot is found from the final
    // place.
    first->SetLeft(150 - first->Width / 2);
    first->SetTop(60 - first->Height / 2);
    first->NotifyMoved();
    EXPECT_EQ(first->GridPosition, 1);
    EXPECT_EQ(second->GridPosition, 0);
    // Taken after the image has been centred in slot 1, so the failed drop below must return it to
    // exactly this place and not just to the slot.
    const double left = first->Left;
    first->SetLeft(-100);
    first->NotifyMoved();
    EXPECT_EQ(first->GridPosition, 1);
    EXPECT_DOUBLE_EQ(first->Left, left);
}

TEST(PreviewGrid, SlotBitmapsAndTheirLimits)
{
    CRecordingMessageSink sink;
    CScopedMessageSink scope(&sink);
    TPreviewDocument doc;
    int warnings = 0;
    // Reducing a bitmap is reported as a silent error of type 1. The counter shows that it happens
    // once, for the large picture, and not for the smaller one.
    doc.OnError = [&](TRQError& error) {
        EXPECT_EQ(error.ErrorMessage.Type, 1);
        EXPECT_TRUE(error.ErrorMessage.Silent);
        ++warnings;
    };
    doc.AddImage(Record(5000, 3000, Cal(0.1)), 0);
    doc.AddImage(Record(2000, 1500, Cal(0.1)), 1);
    doc.SetLayoutType(LT_GRID_LAYOUT);
    doc.SetGrid(2, 1);
    TDcmBitmapPtr big = doc.GetDicomBitmap(0, 0);
    ASSERT_TRUE(big.Get());
    ASSERT_NE(big->Bitmap, nullptr);
    // A slot bitmap is at most 4095 pixels wide, so the 5000 pixels are scaled down. This image is
    // fitted to its slot, so it asks for no physical size and RequestedImageSize stays 0.
    EXPECT_EQ(big->Bitmap->Width, 4095);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(big->Position, (TPoint{0, 0}));
    EXPECT_DOUBLE_EQ(big->RequestedImageSize, 0.0);

    // At scale 1.0 the bitmap keeps its 2000 pixels and asks for its true width: 2000 * 0.1 = 200
    // mm.
    doc.SetImageScale(1.0, 1);
    TDcmBitmapPtr native = doc.GetDicomBitmap(1, 0);
    ASSERT_TRUE(native.Get());
    EXPECT_EQ(native->Bitmap->Width, 2000);
    EXPECT_EQ(warnings, 1);
    EXPECT_DOUBLE_EQ(native->RequestedImageSize, 200.0);
    EXPECT_EQ(native->Position, (TPoint{1, 0}));

    // Column and row count from zero. Positions beyond the grid and slots without a visible image
    // both give an empty pointer, so callers must test it before use.
    EXPECT_FALSE(doc.GetDicomBitmap(2, 0).Get());   // column 2 of 2
    EXPECT_FALSE(doc.GetDicomBitmap(0, 1).Get());   // row 1 of 1
    EXPECT_FALSE(doc.GetDicomBitmap(-1, 0).Get());
    doc.SetImageVisible(1, false);
    EXPECT_FALSE(doc.GetDicomBitmap(1, 0).Get());   // empty slot
}

TEST(PreviewDocument, PageBitmapSizes)
{
    struct Case {
        double w, h;
        int arg;
        int bw, bh;
    };
    // Without an argument the longer side gets 4095 pixels and the other follows the page: 4095 *
    // 210 / 297 = 2895.5, cut to 2895. An argument sets the width instead, and 1000 * 297 / 210
    // gives 1414. Zero in this table selects the call without an argument.
    const Case cases[] = {{210, 297, 0, 2895, 4095}, {297, 210, 0, 4095, 2895}, {210, 297, 1000, 1000, 1414},
                          {200, 200, 0, 4095, 4095}};
    for (const Case& c : cases) {
        TPreviewDocument doc;
        doc.SetPageWidth(c.w);
        doc.SetPageHeight(c.h);
        TDcmBitmapPtr page = c.arg ? doc.GetDicomBitmapPage(c.arg) : doc.GetDicomBitmapPage();
        ASSERT_TRUE(page.Get());
        ASSERT_NE(page->Bitmap, nullptr);
        EXPECT_EQ(page->Bitmap->Width, c.bw);
        EXPECT_EQ(page->Bitmap->Height, c.bh);
        EXPECT_EQ(page->Position, (TPoint{0, 0}));
    }
}

// ---- printing ----

namespace {

// Stands in for an A4 sheet at 600 dpi, where 210 mm is 4961 pixels and 297 mm is 7016, with 100
// pixels at the left and top that cannot be printed. Each flag makes one step fail. A step is
// logged before its result is returned, so a failing step still appears in the log.
struct TRecordingPrinter : IRQPrintTarget {
    int Dpi = 600;
    int PaperW = 4961, PaperH = 7016;
    int Ox = 100, Oy = 100;
    bool BeginOk = true, EndOk = true, CanvasOk = true, PageOk = true;
    std::vector<std::string> Log;
    TRecordingCanvas PageCanvas;
    int ResolutionX() const override { return Dpi; }
    int PhysicalWidth() const override { return PaperW; }
    int PhysicalHeight() const override { return PaperH; }
    int OffsetX() const override { return Ox; }
    int OffsetY() const override { return Oy; }
    bool BeginDocument(const std::string& name) override
    {
        Log.push_back("begin " + name);
        return BeginOk;
    }
    // The same canvas serves each page, so pictures of several pages would add up in it. A null
    // pointer plays the driver that cannot supply a page.
    IPrintCanvas* Canvas() override { return CanvasOk ? &PageCanvas : nullptr; }
    void FillSheet(unsigned) override { Log.push_back("fill"); }
    bool EndPage() override
    {
        Log.push_back("page");
        return PageOk;
    }
    bool EndDocument() override
    {
        Log.push_back("end");
        return EndOk;
    }
    void AbortDocument() override { Log.push_back("abort"); }
};

}  // namespace

TEST(PrintDocument, PlacesElementsRelativeToThePrintableArea)
{
    TPreviewDocument doc;
    doc.ProductName = "QUENTARLITE";
    doc.AddImage(Record(100, 100, Cal(0.1)), 0);
    TRecordingPrinter printer;
    std::vector<std::string> errors;
    doc.OnShowError = [&](const std::string& text) { errors.push_back(text); };
    EXPECT_TRUE(doc.PrintDocument(&printer));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"begin QUENTARLITE Print", "page", "end"}));
    ASSERT_EQ(printer.PageCanvas.Pictures.size(), 1u);
    // The printer's origin is the corner of its printable area, not of the sheet, so the offset is
    // taken off: 7 mm is 165.35 pixels, less 100 is 65.35, cut to 65.
    EXPECT_EQ(printer.PageCanvas.Pictures[0].Left, static_cast<int>(7 * 600 / 25.4 - 100));
    EXPECT_EQ(printer.PageCanvas.Pictures[0].Left, 65);
}

TEST(PrintDocument, FailuresAreReportedAndEndTheJob)
{
    // A null message marks the row that must end with a question and no error text.
    struct Case {
        const char* name;
        std::function<void(TRecordingPrinter&)> setup;
        std::vector<std::string> log;
        const char* message;
        bool askNo;
    };
    // The logs show when a job has to be aborted: after it has begun and a page cannot be prepared
    // or taken. A failed begin leaves nothing to abort, and a failed end is not followed by an
    // abort. The resolution and the paper size are checked before the job begins. A width of 4900
    // pixels is about 207 mm, less than the 210 mm page.
    const Case cases[] = {
        {"no resolution", [](TRecordingPrinter& p) { p.Dpi = 0; }, {}, "Could not retrieve the resolution", false},
        {"begin fails", [](TRecordingPrinter& p) { p.BeginOk = false; }, {"begin QuentarLite Print"}, "Could not start the print job", false},
        {"no page", [](TRecordingPrinter& p) { p.CanvasOk = false; }, {"begin QuentarLite Print", "abort"}, "Could not prepare the printer driver", false},
        {"end fails", [](TRecordingPrinter& p) { p.EndOk = false; }, {"begin QuentarLite Print", "page", "end"}, "Could not end the print job", false},
        {"page not taken", [](TRecordingPrinter& p) { p.PageOk = false; }, {"begin QuentarLite Print", "page", "abort"}, "Could not end printing a page", false},
        {"paper too small, no", [](TRecordingPrinter& p) { p.PaperW = 4900; }, {}, nullptr, true},
    };
    for (const Case& c : cases) {
        TPreviewDocument doc;
        TRecordingPrinter printer;
        c.setup(printer);
        std::vector<std::string> errors, questions;
        doc.OnShowError = [&](const std::string& text) { errors.push_back(text); };
        doc.OnAskYesNo = [&](const std::string& text) {
            questions.push_back(text);
            return !c.askNo;
        };
        EXPECT_FALSE(doc.PrintDocument(&printer)) << c.name;
        EXPECT_EQ(printer.Log, c.log) << c.name;
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors[0].find(c.message), std::string::npos) << c.name;
        } else {
            EXPECT_TRUE(errors.empty()) << c.name;
            EXPECT_EQ(questions.size(), 1u) << c.name;
        }
    }
    TPreviewDocument doc;
    std::string error;
    doc.OnShowError = [&](const std::string& text) { error = text; };
    EXPECT_FALSE(doc.PrintDocument(nullptr));
    EXPECT_NE(error.find("Invalid printer handle value"), std::string::npos);
}

TEST(PrintDocument, ColouredPageFillsTheSheetFirst)
{
    // A page that is not white has its colour laid down before anything else, since a later fill
    // would cover the elements. The document is empty and still prints one page.
    TPreviewDocument doc(0x000000);
    TRecordingPrinter printer;
    EXPECT_TRUE(doc.PrintDocument(&printer));
    EXPECT_EQ(printer.Log, (std::vector<std::string>{"begin QuentarLite Print", "fill", "page", "end"}));
}
