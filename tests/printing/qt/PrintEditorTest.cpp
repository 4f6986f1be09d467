// The print editor as a user sees it: images on the page, the image list,
// printing to a PDF file, the component's request cycle.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "controls/qt/Cursors.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/FormSetupDialog.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QPageLayout>
#include "printing/qt/PreviewView.h"
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/QtPrintTarget.h"
#include "printing/qt/RQPrintDialog.h"
#include "settings/IniWrapper.h"
#include "support/qt/QtTestSupport.h"

namespace {

// A w x h 24-bit picture with a gradient, calibrated at pixelMm.
TRQBitmapPtr MakeRecord(int w, int h, double pixelMm, const std::string& guid = "")
{
    // The picture is built row by row from one reused buffer. Samples are stored blue, green, red,
    // so blue grows to the right, green grows downwards and red stays at 40. With red fixed there,
    // no pixel can be white, and the tests rely on that to tell picture from page.
    auto* image = new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 3, CImage::TypeColour);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Multiplying before dividing keeps the integer arithmetic useful: x / w alone would
            // be 0 for every column. For w = 400, column 200 gives 200 * 255 / 400 = 127 and the
            // last column, 399, gives 254, so the value fits a byte.
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(x * 255 / w);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(y * 255 / h);
            row[static_cast<std::size_t>(x) * 3 + 2] = 40;
        }
        // The last argument is where the row starts, counted in pixels of the frame and not in
        // bytes: row 2 of a picture 400 wide starts at 800.
        image->WriteFramePixels(0, row.data(), static_cast<unsigned>(w), static_cast<unsigned>(y * w));
    }
    TRQBitmapPtr record(new TRQBitmap);
    record->Bitmap = CSafePtr<CImage>(image);
    std::string xml = "<image><general><Attribute name=\"image_guid\">" + guid +
                      "</Attribute><Attribute name=\"modality\">panorama</Attribute></general>";
    // A pixelMm of 0 or less leaves the calibration element out altogether, so a caller can have a
    // record without a pixel size by passing 0. Otherwise the same value serves both directions,
    // that is, square pixels.
    if (pixelMm > 0)
        xml += "<calibration><Attribute name=\"pixel_width\">" + std::to_string(pixelMm) +
               "</Attribute><Attribute name=\"pixel_height\">" + std::to_string(pixelMm) + "</Attribute></calibration>";
    record->ImageXml = xml + "</image>";
    return record;
}

// Fixture shared by the tests of both unnamed namespaces below. It holds no state of its own: each
// test makes its own component and form, with the component declared first so that it outlives the
// form that refers to it.
class PrintEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this has to come
        // before a test builds a form.
        qttest::EnsureQtApplication();
        InstallQtPrintCanvas();
    }
};


TEST_F(PrintEditor, ShowsThePageWithTheImagesAndPrintsToPdf)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(MakeRecord(1200, 600, 0.1, "aaaa")));
    ASSERT_TRUE(form.AddImage(MakeRecord(400, 500, 0.1, "bbbb")));
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), "Print Editor");
    EXPECT_EQ(form.ImageSelector()->topLevelItemCount(), 2);
    // Adding an image does not tick it, except for the first one, so two images give a count of 1.
    // The second has to be ticked by hand before it counts as chosen for the page.
    EXPECT_EQ(form.GetCheckedImageCount(), 1);
    form.SetImageChecked(1, true);
    TPreviewView* view = form.View();
    ASSERT_TRUE(view->isVisible());
    const QImage page = qttest::GrabImage(view);
    qttest::SaveScreenshot(&form, "print_editor_free_layout");
    // The page is white where no image lies, and the first image shows its
    // own colours inside its component.
    EXPECT_EQ(qttest::ColorAt(page, QPoint(2, 2)), QColor(Qt::white));
    // ElementRect answers in pixels of the view, the same coordinates as the grabbed picture, so
    // its centre can be looked up there directly. The 1200 x 600 source must come out wider than
    // high.
    const QRect first = view->ElementRect(form.Document()->FindImage(0));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_GT(first.width(), first.height());
    // The centre of the gradient is about half blue, half green and 40 red, far from the page's
    // white. A blank element would fail here even though its rectangle is right.
    const QColor inside = qttest::ColorAt(page, first.center());
    EXPECT_NE(inside, QColor(Qt::white));

    QTemporaryDir dir;
    const std::string pdf = dir.filePath("page.pdf").toStdString();
    auto printer = TQtPrintTarget::MakePdfPrinter(pdf, false, 150);
    EXPECT_TRUE(form.PrintOn(*printer));
    EXPECT_TRUE(form.Printed());
    // The file is read back from disk, so the check covers what was really written and not just
    // the answer of PrintOn. A PDF file begins with the characters %PDF.
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(PrintEditor, RefusesAnImageWithoutPixels)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    TRQBitmapPtr empty(new TRQBitmap);
    // The driver closes a modal dialog that comes up during the test. A message box about the
    // image would otherwise wait for a user and stop the run.
    qttest::ModalDialogDriver driver([](QWidget* box) { box->close(); });
    EXPECT_FALSE(form.AddImage(empty) && form.Images().size() == 1);
    EXPECT_TRUE(form.Images().empty());
}

TEST_F(PrintEditor, ThumbnailsKeep150PixelsOnTheLongerSide)
{
    struct Case {
        int w, h, tw, th;
    };
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    // The longer side becomes 150 and the other follows in proportion: 3000 x 2000 gives 2000 *
    // 150 / 3000 = 100 for the height, and 1000 x 3000 gives 50 for the width. The square case has
    // both sides at 150.
    const Case cases[] = {{3000, 2000, 150, 100}, {1000, 3000, 50, 150}, {640, 640, 150, 150}};
    for (const Case& c : cases) ASSERT_TRUE(form.AddImage(MakeRecord(c.w, c.h, 0.1)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The form's image list holds the reduced picture, while the document's element keeps the
        // size of the source. Both are checked because mixing them up would print a 150 pixel
        // thumbnail enlarged to the page.
        const CImage* thumb = form.Images()[i]->Bitmap.Get();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(static_cast<int>(thumb->width), cases[i].tw) << i;
        EXPECT_EQ(static_cast<int>(thumb->height), cases[i].th) << i;
    }
    // The document prints the full picture, not the thumbnail.
    EXPECT_EQ(form.Document()->FindImage(0)->GetBitmapWidth(), 3000);
}

TEST_F(PrintEditor, SelectByGuidChecksOnlyThatImageIgnoringLetterCase)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    form.AddImage(MakeRecord(100, 100, 0.1, "abc-1"));
    form.AddImage(MakeRecord(100, 100, 0.1, "abc-2"));
    // The first image was ticked when it was added, so the selection has two things to do: tick
    // the second image and untick the first. Unticking must also reach the document, where the
    // element stays but is no longer visible.
    form.SelectImageById("ABC-2");
    EXPECT_FALSE(form.IsImageChecked(0));
    EXPECT_TRUE(form.IsImageChecked(1));
    EXPECT_EQ(form.GetSelectedImage(), 1);
    EXPECT_FALSE(form.Document()->FindImage(0)->Visible);
}

// The component's request cycle with a recording editor.
struct TRecordingEditor : IRQPrintEditor {
    // The log belongs to the test and must outlive the editor, because the destructor still writes
    // to it. The tests declare it before the component, so it is destroyed after the component and
    // any editor that one still holds.
    std::vector<std::string>* Log;
    // Work to do while the editor counts as shown. It stands in for the user's actions in the
    // modal loop: RunModal calls it between its own log entry and its return. Left empty, it is
    // skipped, since calling an empty std::function throws.
    std::function<void()> DuringRun;
    explicit TRecordingEditor(std::vector<std::string>* log) : Log(log) {}
    ~TRecordingEditor() override { Log->push_back("freed"); }
    bool AddImage(const TRQBitmapPtr& record) override
    {
        Log->push_back("add");
        Added.push_back(record);
        return true;
    }
    std::vector<TRQBitmapPtr> Added;
    void SelectImageById(const std::string& g) override { Log->push_back("select " + g); }
    void SetInitialPaperSize(double w, double h) override { Log->push_back("paper " + std::to_string(int(w)) + "x" + std::to_string(int(h))); }
    void SetMaxDicomBitmapSize(int w, int h) override { Log->push_back("max " + std::to_string(w) + "x" + std::to_string(h)); }
    void SetUseReqImageSize(bool) override {}
    bool CloseSetupDialog() override { return false; }
    bool RunModal() override
    {
        Log->push_back("run");
        if (DuringRun) DuringRun();
        // The answer is false even after an undisturbed run, and Execute passes it on. The tests
        // therefore follow the course of a request through the log and not through the result of
        // Execute.
        return false;
    }
    void CloseEditor() override { Log->push_back("close"); }
};

TEST_F(PrintEditor, ComponentRunsOneRequestAtATime)
{
    std::vector<std::string> log;
    TRecordingEditor* current = nullptr;
    TRQPrintDialog component("", [&](TRQPrintDialog&) {
        // The component owns the editor that this factory returns, and current only watches it.
        // The pointer is stale once the editor is freed, so the test uses it only after a new
        // Initialize has set it again.
        auto editor = std::make_unique<TRecordingEditor>(&log);
        current = editor.get();
        return editor;
    });
    EXPECT_FALSE(component.AddImage(MakeRecord(10, 10, 0.1)));  // before Initialize
    EXPECT_FALSE(component.Execute());                          // no editor
    component.Initialize();
    // Had the second call replaced the editor, the log would open with the "freed" of the first
    // one. The exact comparison below shows that this did not happen.
    component.Initialize();  // keeps the editor
    EXPECT_TRUE(component.AddImage(MakeRecord(10, 10, 0.1)));
    component.Execute();
    EXPECT_FALSE(component.HasEditor());
    EXPECT_FALSE(component.Execute());  // second Execute: nothing to show
    // One whole request: the image is passed on at once, the editor runs, and it is freed when
    // Execute is done. The second Execute finds no editor, answers false and adds nothing to the
    // log.
    EXPECT_EQ(log, (std::vector<std::string>{"add", "run", "freed"}));

    // Abort while collecting frees the editor and answers false.
    log.clear();
    component.Initialize();
    EXPECT_FALSE(component.Abort());
    EXPECT_FALSE(component.HasEditor());
    EXPECT_FALSE(component.Execute());

    // Abort while showing closes the editor and answers true.
    log.clear();
    component.Initialize();
    bool aborted = false;
    // This runs inside Execute, so it sees the component in its showing state. The nested Execute
    // must be refused without a second "run" in the log, and Abort must come back while the outer
    // call is still under way.
    current->DuringRun = [&] {
        EXPECT_TRUE(component.IsShowing());
        EXPECT_FALSE(component.Execute());  // already showing
        aborted = component.Abort();
    };
    EXPECT_FALSE(component.Execute());
    EXPECT_TRUE(aborted);
    // Abort only asks the editor to close. "freed" comes after "close" because the editor is still
    // inside RunModal at that moment, and destroying it there would pull the object from under its
    // own running call.
    EXPECT_EQ(log, (std::vector<std::string>{"run", "close", "freed"}));
}

TEST_F(PrintEditor, DicomValuesReachTheEditorOnlyInDicomModeAndAreBounded)
{
    std::vector<std::string> log;
    TRQPrintDialog component("", [&](TRQPrintDialog&) { return std::make_unique<TRecordingEditor>(&log); });
    component.Initialize();
    // The mode is set when the editor already exists, and the DICOM values still arrive. They must
    // therefore be passed on when Execute runs and not when Initialize makes the editor.
    component.PrintMode = PM_DICOM_PRINT_MODE;  // changed after Initialize
    component.SetInitialDICOMPaperSize(356, 432);
    // Only the width is set, well above the bound, and it reaches the editor as 4095. The height
    // is not touched here and arrives as 4095 too.
    component.MaxDICOMBitmapWidth = 9000;
    component.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"paper 356x432", "max 4095x4095", "run", "freed"}));
    log.clear();
    // The same component keeps the paper size and the bitmap width from the first request. That
    // neither "paper" nor "max" is logged now is due to the mode alone.
    component.PrintMode = PM_WINDOWS_PRINT_MODE;
    component.Initialize();
    component.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"run", "freed"}));
}

TEST_F(PrintEditor, ExecuteClearsTheShowingFlagWhenTheEditorThrows)
{
    std::vector<std::string> log;
    TRecordingEditor* current = nullptr;
    TRQPrintDialog component("", [&](TRQPrintDialog&) {
        auto editor = std::make_unique<TRecordingEditor>(&log);
        current = editor.get();
        return editor;
    });
    component.Initialize();
    // The exception starts inside RunModal and has to pass through Execute to the caller. On the
    // way the component must drop both the showing flag and the editor. A flag left set would make
    // later calls of Execute answer false as if an editor were still open.
    current->DuringRun = [] { throw std::runtime_error("broken"); };
    EXPECT_THROW(component.Execute(), std::runtime_error);
    EXPECT_FALSE(component.IsShowing());
    EXPECT_FALSE(component.HasEditor());
    // A new request after the failure shows that the component is usable again and not merely
    // empty.
    component.Initialize();
    EXPECT_TRUE(component.HasEditor());
}

TEST_F(PrintEditor, ShellRecordBecomesAPrintRecordSharingThePicture)
{
    std::vector<std::string> log;
    TRecordingEditor* editor = nullptr;
    TRQPrintDialog component("", [&](TRQPrintDialog&) {
        auto made = std::make_unique<TRecordingEditor>(&log);
        editor = made.get();
        return made;
    });
    component.Initialize();
    TRQPrintBitmap picture;
    picture.Kind = 4;
    // Only the picture of this helper record is used. The 0 leaves out the calibration, and the
    // XML of the helper is dropped in favour of the one set on the next line.
    picture.Bitmap = MakeRecord(20, 10, 0)->Bitmap;
    picture.Xml = "<image/>";
    picture.Label = "Grid";
    picture.Number = 3;
    EXPECT_TRUE(component.AddImage(picture));
    EXPECT_EQ(log.back(), "add");
    // All five fields reach the print record; the picture is shared, not copied.
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Added.size(), 1u);
    const TRQBitmap& record = *editor->Added[0];
    // The fields change their names and types on the way: Kind 4 becomes BT_MEASUREMENT_SCOUT, Xml
    // becomes ImageXml and Label becomes SelectionXml. The number keeps its name.
    EXPECT_EQ(record.BitmapType, BT_MEASUREMENT_SCOUT);
    EXPECT_EQ(record.ImageXml, "<image/>");
    // Comparing the pointers, and not the pixels, is what tells a shared picture from an equal
    // copy.
    EXPECT_EQ(record.Bitmap.Get(), picture.Bitmap.Get());
    EXPECT_EQ(record.SelectionXml, "Grid");
    EXPECT_EQ(record.Number, 3);
}

// ---- the printed page, rasterised ----


TRQBitmapPtr UniformRecord(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // One row is filled once and written h times, as all rows are alike. The colour comes in as
    // red, green, blue but is stored in the reverse order. The pixel size is fixed at 0.1 mm, so
    // 600 x 400 pixels stand for 60 x 40 mm.
    auto* image = new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 3, CImage::TypeColour);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[static_cast<std::size_t>(x) * 3] = b;
        row[static_cast<std::size_t>(x) * 3 + 1] = g;
        row[static_cast<std::size_t>(x) * 3 + 2] = r;
    }
    for (int y = 0; y < h; ++y) image->WriteFramePixels(0, row.data(), static_cast<unsigned>(w), static_cast<unsigned>(y * w));
    TRQBitmapPtr record(new TRQBitmap);
    record->Bitmap = CSafePtr<CImage>(image);
    record->ImageXml = "<image><calibration><Attribute name=\"pixel_width\">0.1</Attribute>"
                       "<Attribute name=\"pixel_height\">0.1</Attribute></calibration></image>";
    return record;
}

// Bounding box of the pixels near the colour.
QRect ColourBox(const QImage& image, QColor colour)
{
    // The edges start beyond the opposite sides, so the first matching pixel sets all four. A
    // single match at (5, 7) ends with left and right 5, top and bottom 7, a box of one pixel.
    // With no match right stays -1 and the result is an empty rectangle, which callers must check.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // The line is read as 32-bit pixels, so the image must be in such a format. The PDF test
        // converts its page to RGB32 for this reason before it calls here.
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(line[x]);
            // Each channel may be off by up to 39, which allows for the smoothing of edges and the
            // scaling done in printing. Colours searched for on one page must therefore lie
            // further apart than that in at least one channel.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}


// The selected image's handles are drawn in the complement of the page
// colour (filled with the page colour), so that they show on any page.
TEST_F(PrintEditor, SelectionHandlesTakeTheComplementOfThePageColour)
{
    // White and black are each other's complement, and the third colour has three different
    // channels, so a mix-up of red and blue would show. Its complement is 0xFFFFFF - 0x103050 =
    // 0xEFCFAF.
    for (const unsigned page : {0xFFFFFFu, 0x103050u, 0x000000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "page colour 0x" << page);
        TRQPrintDialog component;
        component.BackGroundColor = page;
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(UniformRecord(600, 400, 120, 120, 120)));
        form.show();
        QApplication::processEvents();
        TPreviewView* view = form.View();
        view->SetSelection(0);
        const QRect b = view->ElementRect(form.Document()->FindImage(0));
        ASSERT_GT(b.width(), 10);
        ASSERT_GT(b.height(), 10);
        const QImage shown = qttest::GrabImage(view);
        const QColor pageColour = TQtPrintCanvas::ToQColor(page);
        const QColor graphic = TQtPrintCanvas::ToQColor(~page & 0xFFFFFFu);
        // A handle is 4 x 4 pixels. QRect::right() is the last column inside the rectangle, so
        // right() - 3 is where the handle at that side begins; the bottom works the same way.
        for (const QPoint& corner : {b.topLeft(), QPoint(b.right() - 3, b.top()), QPoint(b.left(), b.bottom() - 3),
                                     QPoint(b.right() - 3, b.bottom() - 3)}) {
            SCOPED_TRACE(testing::Message() << "handle at " << corner.x() << "," << corner.y());
            EXPECT_EQ(qttest::ColorAt(shown, corner), graphic);
            // Offsets 0 and 3 lie on the handle's outline and offset 1 lies in its filling.
            // Together the three points show an outline one pixel wide around the page colour, not
            // a solid square.
            EXPECT_EQ(qttest::ColorAt(shown, corner + QPoint(3, 3)), graphic);
            EXPECT_EQ(qttest::ColorAt(shown, corner + QPoint(1, 1)), pageColour);
        }
    }
}

TEST_F(PrintEditor, PrintedPdfPlacesTheImagesOnTheColouredPageWithItsHeader)
{
    // The shell answers with a status other than 0 when the program cannot be found, and the test
    // is then skipped instead of failed. The output goes to /dev/null to keep the test log
    // readable.
    if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TRQPrintDialog component;
    component.BackGroundColor = 0xE0F0FF;  // TColor: red FF, green F0, blue E0
    component.PracticeName = "ACME DENTAL CLINIC";
    component.SetSettingsXml("<print_settings><Attribute name=\"header_left\">Clinic Name</Attribute></print_settings>");
    TFormPrintDialog form(component);
    const QColor colours[4] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220), QColor(200, 0, 200)};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(form.AddImage(UniformRecord(600, 400, colours[i].red(), colours[i].green(), colours[i].blue())));
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.GetCheckedImageCount(), 1);  // the first image starts ticked
    for (int i = 1; i < 4; ++i) form.SetImageChecked(i, true);
    TPreviewDocument* doc = form.Document();
    ASSERT_GT(doc->GetHeaderHeight(), 0.0) << "no header band";
    // Four images of 60 x 40 mm in two rows and two columns.
    for (int i = 0; i < 4; ++i) {
        TImageElement* image = doc->FindImage(i);
        // The index gives column i % 2 and row i / 2, so the images start at (20, 60), (110, 60),
        // (20, 140) and (110, 140) mm. With 60 x 40 mm each they do not overlap, which ColourBox
        // needs to find each one whole.
        image->SetLeft(20 + (i % 2) * 90);
        image->SetTop(60 + (i / 2) * 80);
        // Setting the width brings the height along: at the picture's ratio of 3 to 2, 60 mm wide
        // means 40 mm high. The bottom edge is checked against that 40 further down.
        image->SetWidthAndUpdate(60);
    }
    qttest::SaveScreenshot(&form, "print_editor_four_images");
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("page.pdf").toStdString();
    auto printer = TQtPrintTarget::MakePdfPrinter(pdf, false, 300);
    ASSERT_TRUE(form.PrintOn(*printer));
    printer.reset();
    const std::string prefix = dir.filePath("page").toStdString();
    // With -singlefile pdftoppm adds no page number to the name, so the result is exactly the
    // prefix with .png. The PDF was made for 300 dots per inch and is read at 150, which shows
    // that positions hold in millimetres whatever the resolution.
    ASSERT_EQ(std::system(("pdftoppm -r 150 -png -singlefile '" + pdf + "' '" + prefix + "'").c_str()), 0);
    QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    page = page.convertToFormat(QImage::Format_RGB32);
    qttest::SaveScreenshot(page, "print_pdf_page_150dpi");
    // An inch is 25.4 mm, so 150 dots per inch are about 5.91 pixels per millimetre. The 210 mm of
    // the sheet should give about 1240 pixels.
    const double px = 150 / 25.4;  // pixels per millimetre
    EXPECT_NEAR(page.width(), 210 * px, 2);
    // The page colour covers the sheet, its corners included.
    for (QPoint corner : {QPoint(3, 3), QPoint(page.width() - 4, page.height() - 4)}) {
        const QColor c = page.pixelColor(corner);
        EXPECT_NEAR(c.red(), 255, 4);
        EXPECT_NEAR(c.green(), 240, 4);
        EXPECT_NEAR(c.blue(), 224, 4);
    }
    for (int i = 0; i < 4; ++i) {
        const TImageElement* image = doc->FindImage(i);
        const QRect box = ColourBox(page, colours[i]);
        ASSERT_FALSE(box.isEmpty()) << "image " << i << " not printed";
        EXPECT_NEAR(box.left() / px, image->Left, 1.0) << i;
        EXPECT_NEAR(box.top() / px, image->Top, 1.0) << i;
        // The box names the last coloured column, and the edge of the image lies one pixel after
        // it, hence the + 1. The allowance of 1 mm is about six pixels.
        EXPECT_NEAR((box.right() + 1) / px, image->Left + 60, 1.0) << i;
        EXPECT_NEAR((box.bottom() + 1) / px, image->Top + 40, 1.0) << i;
    }
    // The header text: dark pixels in the band, none in the margin above it.
    const QRect band(static_cast<int>(7 * px), static_cast<int>(7 * px), static_cast<int>(65 * px),
                     static_cast<int>(doc->GetHeaderHeight() * px));
    // Each comparison counts as 0 or 1. The page colour has a grey value of about 242, so only
    // text can fall below 100; counting pixels avoids depending on the font in use.
    int dark = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50) << "no header text";
}

TEST_F(PrintEditor, InformationListPrintsTheCheckedTextsOfTheSelectedImage)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    TRQBitmapPtr record = MakeRecord(400, 200, 0.1, "g1");
    record->ImageXml =
        "<image><general><Attribute name=\"image_guid\">g1</Attribute><Attribute name=\"image_notes\">left side</Attribute>"
        "</general><calibration><Attribute name=\"pixel_width\">0.1</Attribute><Attribute name=\"pixel_height\">0.1"
        "</Attribute></calibration><referencies><patient_data><patient><Attribute name=\"last_name\">Doe</Attribute>"
        "<Attribute name=\"first_name\">Jane</Attribute><Attribute name=\"patient_id\">P-7</Attribute></patient>"
        "</patient_data></referencies></image>";
    ASSERT_TRUE(form.AddImage(record));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    // Which rows the list has depends on the record, so a row's position says nothing certain. The
    // item number kept in the row's user data identifies it, and the map makes it available under
    // that number.
    QTreeWidget* list = form.InformationList();
    std::map<int, QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows[list->topLevelItem(i)->data(0, Qt::UserRole).toInt()] = list->topLevelItem(i);
    // The rows are those the XML holds, found by item number.
    ASSERT_TRUE(rows.count(II_PATIENT_NAME));
    ASSERT_TRUE(rows.count(II_PATIENT_ID));
    ASSERT_TRUE(rows.count(II_NOTES));
    ASSERT_TRUE(rows.count(II_PHYSICAL_WIDTH));
    // The record holds no dose, so there must be no row for it. count is used because the index
    // operator of a map would insert an empty entry for a missing number, and a later use would
    // then go through a null pointer.
    EXPECT_FALSE(rows.count(II_DOSE_VALUE));
    EXPECT_EQ(rows[II_PHYSICAL_WIDTH]->text(0).toStdString(), "Physical Width (Uncalibrated)");
    const TImageElement* element = form.Document()->FindImage(0);
    const double before = element->Height;
    // Ticking the row in code takes the same path as a user's click: the form reacts to the
    // changed item, puts the text into the element and notes the choice in its own record.
    rows[II_PATIENT_NAME]->setCheckState(0, Qt::Checked);
    rows[II_PHYSICAL_WIDTH]->setCheckState(0, Qt::Checked);
    EXPECT_EQ(element->InfoTexts[II_PATIENT_NAME], "Doe, Jane");
    EXPECT_EQ(element->PhysicalWidthMode, 1);
    EXPECT_GT(element->Height, before);  // the lines take room above the image
    // The choice is written to the record in the form's list. The caller's record must stay as it
    // was, so the form has to work on a copy of it.
    EXPECT_NE(form.Images()[0]->SelectionXml.find("<Attribute name=\"patient_name\">1</Attribute>"), std::string::npos);
    EXPECT_TRUE(record->SelectionXml.empty()) << "the caller's record is not changed";
    rows[II_PATIENT_NAME]->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(element->InfoTexts[II_PATIENT_NAME], "");
    qttest::SaveScreenshot(&form, "print_editor_information");
}

TEST_F(PrintEditor, PageSetupLandscapeTurnsThePageAndThePrinter)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(MakeRecord(400, 200, 0.1)));
    form.show();
    QApplication::processEvents();
    // The driver has to exist before PageSetup is called, because that call returns only when the
    // dialog has closed.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* setup = qobject_cast<TFormSetupDialog*>(modal);
        // An ASSERT inside this function leaves only the function and not the test. The check of
        // Ran() after PageSetup makes sure that the steps for the dialog were reached at all.
        ASSERT_NE(setup, nullptr);
        qttest::SaveScreenshot(setup, "print_page_setup_dialog");
        setup->LandscapeButton()->click();
        // The click swaps the sides at once, before OK: the field shows the 297 mm of the long
        // side in centimetres. The document takes the new size over from the dialog, in
        // millimetres.
        EXPECT_EQ(setup->WidthEdit()->text().toStdString(), "29.7 cm");
        setup->PositionBox(1)->setEditText("Room 2");
        setup->PressOk();
    });
    form.PageSetup();
    EXPECT_TRUE(driver.Ran());
    EXPECT_EQ(form.Orientation(), "Landscape");
    EXPECT_DOUBLE_EQ(form.Document()->PageWidth, 297.0);
    EXPECT_DOUBLE_EQ(form.Document()->PageHeight, 210.0);
    // The free text heads the page.
    bool header = false;
    for (const auto& element : form.Document()->Elements()) {
        auto* text = dynamic_cast<TTextElement*>(element.get());
        header = header || (text && text->IsHeaderFooter && text->Text == "Room 2");
    }
    EXPECT_TRUE(header);
    QTemporaryDir dir;
    auto printer = TQtPrintTarget::MakePdfPrinter(dir.filePath("l.pdf").toStdString(), false, 150);
    EXPECT_TRUE(form.PrintOn(*printer));
    // The printer is made with the same arguments as the one in the first PDF test, so the
    // landscape layout can only come from PrintOn, which carries the page's orientation over to
    // the printer.
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrintEditor, ZoomStepsAndOriginalSize)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(MakeRecord(400, 200, 0.1)));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    form.FitPage();
    // At its original size the picture is 40 x 20 mm, from 400 x 200 pixels of 0.1 mm. Fitting it
    // to the page must enlarge it clearly, and OriginalSize must then bring the scale back to 1.
    EXPECT_GT(form.GetSelectedImageScale(), 1.5);
    form.OriginalSize();
    EXPECT_NEAR(form.GetSelectedImageScale(), 1.0, 1e-9);
    EXPECT_EQ(form.ScaleBox()->currentText().toStdString(), "1");
    const int width = form.View()->width();
    form.ZoomBox()->setCurrentIndex(6);  // 100%
    // One step up from 100% gives a factor of 1.1, and the zoom box follows to the entry after it.
    // The view itself has to grow as well, as its size is that of the page at the current zoom.
    form.Action("ActionZoomIn")->trigger();
    EXPECT_DOUBLE_EQ(form.View()->GetZoomFactor(), 1.1);
    EXPECT_EQ(form.ZoomBox()->currentIndex(), 7);
    EXPECT_GT(form.View()->width(), width);
}

TEST_F(PrintEditor, TheZoomModeShowsTheZoomCursor)
{
    LoadCustomCursors();
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(MakeRecord(400, 200, 0.1)));
    form.show();
    QApplication::processEvents();
    QAction* zoom = form.Action("ActionZoom");
    ASSERT_NE(zoom, nullptr);
    ASSERT_TRUE(zoom->isCheckable());
    const QImage expected = CursorFromNumber(crZoom).pixmap().toImage();
    // Two null images compare as equal, so without this check a cursor that failed to load could
    // still pass the comparison below.
    ASSERT_FALSE(expected.isNull());
    zoom->trigger();
    ASSERT_TRUE(zoom->isChecked());
    EXPECT_EQ(form.View()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(form.View()->cursor().pixmap().toImage(), expected);
    zoom->trigger();
    EXPECT_EQ(form.View()->cursor().shape(), Qt::ArrowCursor);
}

// ---- DICOM film through the component's events ----


struct TDicomRecorder {
    std::vector<std::string> Log;
    bool InitAnswer = true;
    int FailAt = -1;  // the add event (counted from 0) that answers false
    void Bind(TRQPrintDialog& component, bool withAdd = true)
    {
        // The handlers keep a pointer to this recorder, so it must stay where it is and live for
        // as long as the form can raise events. The tests declare it before the form, which is
        // therefore destroyed first.
        component.OnInitializeDicomPrint = [this](int mode, int rows, int columns, bool& ok) {
            Log.push_back("init " + std::to_string(mode) + " " + std::to_string(rows) + "x" + std::to_string(columns));
            ok = InitAnswer;
        };
        if (withAdd) {
            component.OnAddDicomPrintImage = [this](const TDcmBitmapPtr& image, bool& ok) {
                // The answer must come in as true, so that a handler which does not touch it
                // agrees. The free layout test relies on this with an add handler that ignores its
                // second parameter.
                EXPECT_TRUE(ok);
                // The index is the number of add entries already in the log, taken before the new
                // one is written. With FailAt = 1 the first image finds none and passes; the
                // second finds one and is refused. The default of -1 matches no image.
                const int index = static_cast<int>(std::count_if(Log.begin(), Log.end(), [](const std::string& l) {
                    return l.rfind("add", 0) == 0;
                }));
                Log.push_back("add " + std::to_string(image->Position.X) + "," + std::to_string(image->Position.Y));
                ok = index != FailAt;
            };
        }
        component.OnCancelDicomPrint = [this] { Log.push_back("cancel"); };
        component.OnExecuteDicomPrint = [this](bool& ok) {
            EXPECT_TRUE(ok);
            Log.push_back("execute");
        };
    }
};

std::unique_ptr<TFormPrintDialog> GridForm(TRQPrintDialog& component)
{
    component.PrintMode = PM_DICOM_PRINT_MODE;
    // Two slots across and three down. The settings must be in place before the form is made,
    // since it starts in grid mode from them.
    component.SetSettingsXml("<print_settings><Attribute name=\"horizontal_slots\">2</Attribute>"
                             "<Attribute name=\"vertical_slots\">3</Attribute>"
                             "<Attribute name=\"grid_mode_on\">true</Attribute></print_settings>");
    auto form = std::make_unique<TFormPrintDialog>(component);
    for (int i = 0; i < 5; ++i) form->AddImage(MakeRecord(300, 200, 0.1));
    form->show();
    QApplication::processEvents();
    // The first image is ticked from the start and the loop ticks the other four. Unticking
    // numbers 2 and 3 then empties the middle row, so the slots in use are not consecutive.
    for (int i = 1; i < 5; ++i) form->SetImageChecked(i, true);
    form->SetImageChecked(2, false);
    form->SetImageChecked(3, false);
    return form;
}


TEST_F(PrintEditor, DicomGridSendsTheFilledSlotsRowByRow)
{
    TRQPrintDialog component;
    TDicomRecorder recorder;
    recorder.Bind(component);
    auto form = GridForm(component);
    ASSERT_TRUE(form->IsGridMode());
    qttest::SaveScreenshot(form.get(), "print_editor_grid_layout");
    EXPECT_TRUE(form->PrintDicom());
    // The init event names rows before columns, the positions name the column first. Image i lies
    // in column i % 2 and row i / 2: images 0, 1 and 4 give 0,0 then 1,0 then 0,2. The empty row
    // is left out, but the image after it does not move up.
    EXPECT_EQ(recorder.Log, (std::vector<std::string>{"init 1 3x2", "add 0,0", "add 1,0", "add 0,2", "execute"}));
    EXPECT_TRUE(form->Printed());
}

TEST_F(PrintEditor, DicomPrintStopsOnAFalseAnswer)
{
    {
        TRQPrintDialog component;
        TDicomRecorder recorder;
        recorder.FailAt = 1;
        recorder.Bind(component);
        auto form = GridForm(component);
        EXPECT_FALSE(form->PrintDicom());
        // The refused second image ends the job: the third is not offered, and cancel takes the
        // place of execute.
        EXPECT_EQ(recorder.Log, (std::vector<std::string>{"init 1 3x2", "add 0,0", "add 1,0", "cancel"}));
    }
    {
        TRQPrintDialog component;
        TDicomRecorder recorder;
        recorder.InitAnswer = false;
        recorder.Bind(component);
        auto form = GridForm(component);
        EXPECT_FALSE(form->PrintDicom());
        // A refusal at the start brings no cancel, as no job was begun that would have to be
        // undone.
        EXPECT_EQ(recorder.Log, (std::vector<std::string>{"init 1 3x2"}));
    }
    {
        TRQPrintDialog component;
        TDicomRecorder recorder;
        // Without an add handler there is nobody to take the images. The print must fail after the
        // init event, without reaching cancel or execute.
        recorder.Bind(component, false);
        auto form = GridForm(component);
        EXPECT_FALSE(form->PrintDicom());
        EXPECT_EQ(recorder.Log, (std::vector<std::string>{"init 1 3x2"}));
    }
}

TEST_F(PrintEditor, DicomFreeLayoutSendsOnePageWithItsWidth)
{
    TRQPrintDialog component;
    component.PrintMode = PM_DICOM_PRINT_MODE;
    std::vector<TDcmBitmapPtr> pages;
    component.OnInitializeDicomPrint = [](int mode, int, int, bool& ok) {
        // Mode 0 is the free layout; the grid tests get mode 1 from the same event.
        EXPECT_EQ(mode, 0);
        ok = true;
    };
    component.OnAddDicomPrintImage = [&](const TDcmBitmapPtr& image, bool&) { pages.push_back(image); };
    bool executed = false;
    component.OnExecuteDicomPrint = [&](bool&) { executed = true; };
    TFormPrintDialog form(component);
    form.AddImage(MakeRecord(300, 200, 0.1));
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.PrintDicom());
    ASSERT_EQ(pages.size(), 1u);
    // The whole page is sent as one bitmap with its longer side at the limit of 4095 pixels. The
    // width follows from the 210 x 297 mm sheet: 4095 * 210 / 297 = 2895.45, cut to 2895. The
    // requested size is the width of the sheet in millimetres.
    EXPECT_EQ(pages[0]->Bitmap->Width, 2895);
    EXPECT_EQ(pages[0]->Bitmap->Height, 4095);
    EXPECT_DOUBLE_EQ(pages[0]->RequestedImageSize, 210.0);
    EXPECT_TRUE(executed);
}

TEST_F(PrintEditor, ClosingStoresTheGridInDicomModeOnly)
{
    for (TRQPrintMode mode : {PM_DICOM_PRINT_MODE, PM_WINDOWS_PRINT_MODE}) {
        TRQPrintDialog component;
        component.PrintMode = mode;
        component.SetSettingsXml("<print_settings><Attribute name=\"horizontal_slots\">4</Attribute>"
                                 "<Attribute name=\"vertical_slots\">2</Attribute></print_settings>");
        TFormPrintDialog form(component);
        form.show();
        QApplication::processEvents();
        form.reject();
        CXmlTreeNode root;
        root.ParseXml(component.GetSettingsXml());
        // The slot counts were in the settings from the beginning, so they alone would not prove
        // that closing stored anything. grid_mode_on was not, and its presence or absence is what
        // tells the two modes apart.
        if (mode == PM_DICOM_PRINT_MODE) {
            EXPECT_EQ(root.GetAttributeChildValue("horizontal_slots"), "4");
            EXPECT_EQ(root.GetAttributeChildValue("vertical_slots"), "2");
            EXPECT_EQ(root.GetAttributeChildValue("grid_mode_on"), "false");
        } else {
            EXPECT_EQ(root.GetAttributeChildValue("grid_mode_on"), "");
            EXPECT_EQ(root.GetAttributeChildValue("xml_version"), "1");  // completed when the editor was made
        }
    }
}

TEST_F(PrintEditor, PageSetupOpensWhereItWasLastClosed)
{
    TRQPrintDialog component;
    // A settings file of its own (a settings path names the file, then the
    // elements inside): nothing stored yet.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile file(folder.filePath("settings.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<Settings><PrintDialog/></Settings>");
    }
    // The path goes on with backslashes from the file name into the elements, and it ends with one
    // because the name of the entry is added to it.
    component.SettingsPath = folder.filePath("settings.xml").toStdString() + "\\Settings\\PrintDialog\\";
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    ASSERT_TRUE(ini.Get());
    // Nothing stored: centred on the screen at the design size.
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(MakeRecord(400, 200, 0.1)));
    form.show();
    QApplication::processEvents();
    QPoint shownAt;
    QSize design;
    qttest::ModalDialogDriver first([&](QWidget* modal) {
        auto* setup = qobject_cast<TFormSetupDialog*>(modal);
        ASSERT_NE(setup, nullptr);
        design = setup->DesignSize();
        const QSize screen = setup->screen()->size();
        EXPECT_EQ(setup->OpeningPosition(),
                  QPoint((screen.width() - design.width()) / 2, (screen.height() - design.height()) / 2));
        // The user moves it and cancels: the place is kept all the same.
        setup->move(setup->OpeningPosition() + QPoint(37, 23));
        shownAt = setup->pos();
        setup->reject();
    });
    form.PageSetup();
    ASSERT_TRUE(first.Ran());
    TRQSizeInfo stored;
    // The test reads the entry through the settings wrapper itself, with an empty size as the
    // default. It thus sees what was stored and does not depend on the dialog to report it.
    ASSERT_TRUE(ini->ReadSizeInfo(component.SettingsPath, "SetupDialog", stored, TRQSizeInfo()));
    EXPECT_EQ(stored.Left, shownAt.x());
    EXPECT_EQ(stored.Top, shownAt.y());
    // The dialog was moved but not resized, so the size stored next to the new place must still be
    // the design size.
    EXPECT_EQ(stored.Width, design.width());
    EXPECT_EQ(stored.Height, design.height());
    EXPECT_FALSE(stored.Maximized);

    // The next opening starts there.
    qttest::ModalDialogDriver second([&](QWidget* modal) {
        auto* setup = qobject_cast<TFormSetupDialog*>(modal);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->OpeningPosition(), shownAt);
        EXPECT_EQ(setup->pos(), shownAt);
        setup->reject();
    });
    form.PageSetup();
    EXPECT_TRUE(second.Ran());
}

TEST_F(PrintEditor, PatientIdsThatDifferOnlyInCaseAreTwoPatients)
{
    // The header names the patient only when every ticked image is of the
    // same patient ID, compared as it is written.
    auto patientRecord = [](const std::string& guid, const std::string& id) {
        // Both records carry the name Doe, Jane, so the patient ID alone can decide whether the
        // header shows it. For p-7 and P-7 the name must be missing, although a comparison without
        // regard to case would call them the same.
        TRQBitmapPtr record = MakeRecord(300, 200, 0.1, guid);
        record->ImageXml = "<image><general><Attribute name=\"image_guid\">" + guid +
                           "</Attribute></general><referencies><patient_data><patient>"
                           "<Attribute name=\"last_name\">Doe</Attribute><Attribute name=\"first_name\">Jane"
                           "</Attribute><Attribute name=\"patient_id\">" + id +
                           "</Attribute></patient></patient_data></referencies></image>";
        return record;
    };
    auto headerNamesThePatient = [](TFormPrintDialog& form) {
        for (const auto& element : form.Document()->Elements()) {
            auto* text = dynamic_cast<TTextElement*>(element.get());
            if (text && text->IsHeaderFooter && text->Text == "Doe, Jane")
                return true;
        }
        return false;
    };
    struct Row {
        const char* first;
        const char* second;
        bool same;
    };
    for (const Row& row : {Row{"P-7", "P-7", true}, Row{"p-7", "P-7", false}, Row{"P-7", "P-8", false}}) {
        TRQPrintDialog component;
        component.SetSettingsXml(
            "<print_settings><Attribute name=\"header_left\">Patient Name</Attribute></print_settings>");
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(patientRecord("g1", row.first)));
        ASSERT_TRUE(form.AddImage(patientRecord("g2", row.second)));
        form.show();
        QApplication::processEvents();
        form.SelectImage(0);
        // Ticking the second image again lays out the header anew.
        form.SetImageChecked(1, false);
        form.SetImageChecked(1, true);
        // With fewer than two ticked images the header would have just one patient to name, and
        // the rows that expect no name would test nothing.
        ASSERT_EQ(form.GetCheckedImageCount(), 2);
        EXPECT_EQ(headerNamesThePatient(form), row.same) << row.first << " / " << row.second;
    }
}

}  // namespace

namespace {

// The element drawn as the printed page draws it, without the preview's
// cache: a page-sized picture at the preview's resolution.
QImage UnclippedPage(const TPreviewView& view, TElement& element)
{
    QImage page(view.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it must be filled before the dark pixels are
    // counted. White is also the page colour of the preview it is compared with.
    page.fill(Qt::white);
    QPainter painter(&page);
    TQtPrintCanvas canvas(&painter, false);
    // The element is placed where the view has it, so both pictures can be compared pixel by pixel
    // at the same coordinates. The resolution is that of the preview for the same reason.
    const QRect bounds = view.ElementRect(&element);
    element.Paint(canvas, bounds.left(), bounds.top(), TPreviewScreen::Resolution());
    return page;
}

// The record of an image of the patient Jane Doe, width x height pixels of
// 0.1 mm.
TRQBitmapPtr JaneDoeRecord(int width, int height)
{
    TRQBitmapPtr record = MakeRecord(width, height, 0.1, "g1");
    // This replaces the whole XML of MakeRecord, so the pixel size and the guid have to be given
    // again; only the picture is kept from that call.
    record->ImageXml =
        "<image><general><Attribute name=\"image_guid\">g1</Attribute></general><calibration><Attribute "
        "name=\"pixel_width\">0.1</Attribute><Attribute name=\"pixel_height\">0.1</Attribute></calibration>"
        "<referencies><patient_data><patient><Attribute name=\"last_name\">Doe</Attribute><Attribute "
        "name=\"first_name\">Jane</Attribute></patient></patient_data></referencies></image>";
    return record;
}

// Shows the form with Jane Doe's image (JaneDoeRecord) alone, selected, its
// caption lines the patient's name and the scale: the image's element, whose
// caption has those two lines.
void ShowJaneDoeWithNameAndScale(TFormPrintDialog& form, int width, int height, TImageElement*& element)
{
    // A function with ASSERT checks must return void, so the element is handed back through the
    // parameter. A failed check leaves only this function, which is why the callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE before they use the pointer.
    ASSERT_TRUE(form.AddImage(JaneDoeRecord(width, height)));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    QTreeWidget* list = form.InformationList();
    std::map<int, QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows[list->topLevelItem(i)->data(0, Qt::UserRole).toInt()] = list->topLevelItem(i);
    ASSERT_TRUE(rows.count(II_PATIENT_NAME));
    ASSERT_TRUE(rows.count(II_SCALE));
    rows[II_PATIENT_NAME]->setCheckState(0, Qt::Checked);
    rows[II_SCALE]->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    element = form.Document()->FindImage(0);
    ASSERT_NE(element, nullptr);
    // The tests measure the height of the caption, so both lines must really be there before they
    // start.
    ASSERT_EQ(element->InfoLines().size(), 2u);
}

// Dark (text) pixels per row of a band.
std::vector<int> DarkRows(const QImage& image, const QRect& band)
{
    std::vector<int> rows;
    // Both ends are included, as bottom() and right() of a QRect are its last row and column. The
    // result has one entry for each row of the band, the first for its top. The band must lie
    // inside the image, so the caller cuts it to the view first.
    for (int y = band.top(); y <= band.bottom(); ++y) {
        int dark = 0;
        for (int x = band.left(); x <= band.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        rows.push_back(dark);
    }
    return rows;
}

TEST_F(PrintEditor, ThePreviewShowsTheCaptionLinesAsThePageHasThem)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    TImageElement* element = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowJaneDoeWithNameAndScale(form, 400, 200, element));
    TPreviewView* view = form.View();
    // At several zoom factors: each row of the caption band (from a little
    // above the element down to its picture, the selection's corner marks
    // left out) has as much text as the page has there, give or take the
    // smoothing of the lighter image background.
    for (const double zoom : {1.0, 1.5, 2.0, 0.75}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        view->ZoomManual(zoom);
        QApplication::processEvents();
        // The element's rectangle has to be asked for again at each zoom, since the view changes
        // its size with the factor.
        const QRect b = view->ElementRect(element);
        const int h = static_cast<int>(element->GetInfoTextHeight() * TPreviewScreen::Resolution()) + 2;
        // The band starts 12 pixels above the element, or at the top of the view, and leaves out 5
        // pixels at each side. With the element's top at 100 and h = 30 it covers rows 88 to 129,
        // so text drawn too high is caught as well as text cut off.
        const QRect band = QRect(b.left() + 5, std::max(0, b.top() - 12), b.width() - 10, h + 12).intersected(view->rect());
        const QImage shown = qttest::GrabImage(view);
        const std::vector<int> want = DarkRows(UnclippedPage(*view, *element), band), got = DarkRows(shown, band);
        int wanted = 0;
        for (int n : want) wanted += n;
        // Two empty pictures would agree in every row. This makes sure that the reference has text
        // to compare with.
        EXPECT_GT(wanted, 20) << "the page has no caption text";
        for (std::size_t row = 0; row < want.size(); ++row)
            EXPECT_LE(std::abs(got[row] - want[row]), 3)
                << "row " << row << " of the caption band: " << got[row] << " text pixels, the page has " << want[row];
        if (zoom == 1.0) qttest::SaveScreenshot(shown, "print_editor_caption_preview");
    }
}

// The page as the printer gets it, at the preview's resolution: every
// visible element in list order, none clipped and none filling its box.
QImage PrintedPage(const TPreviewView& view, TPreviewDocument& document)
{
    QImage page(view.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    TQtPrintCanvas canvas(&painter, false);
    // The order of the list is the order of drawing, so a later element covers an earlier one
    // where they meet. Hidden elements and the grid's background are part of the editor and not of
    // the print, so they are left out.
    for (const auto& element : document.Elements())
        if (element->Visible && !element->IsGridBackground) {
            const QRect bounds = view.ElementRect(element.get());
            element->Paint(canvas, bounds.left(), bounds.top(), TPreviewScreen::Resolution());
        }
    return page;
}

TEST_F(PrintEditor, AHeaderAboveTheImageCoversNoneOfItsCaptionOrPicture)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    TImageElement* element = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowJaneDoeWithNameAndScale(form, 1500, 400, element));
    TPreviewDocument* document = form.Document();
    // A header of one line in each third of the band: the band is as high as
    // the text, its elements at least 7 mm, so they reach down over the
    // image's top.
    document->RemoveHFElements();
    for (const auto position : {TPreviewDocument::HF_HEADER_LEFT, TPreviewDocument::HF_HEADER_CENTER,
                                TPreviewDocument::HF_HEADER_RIGHT})
        document->AddHFElement("Clinic", position);
    // The header elements are made first and placed by this call. The header's height is read only
    // after that, because the image is put directly below the band.
    document->MoveElementsToPage();
    element->SetLeft(document->LeftMargin);
    element->SetTop(document->TopMargin + document->GetHeaderHeight());
    // The position was changed on the element itself, so the view has to be told; otherwise it
    // could go on showing the element as it was before the move.
    document->GetView()->ElementModified(element);
    // Nothing may be selected here: the handles would add dark and white pixels that the printed
    // page does not have.
    form.SelectImage(-1);
    TPreviewView* view = form.View();
    for (const double zoom : {1.0, 0.74, 1.5}) {
        SCOPED_TRACE(testing::Message() << "zoom " << zoom);
        view->ZoomManual(zoom);
        QApplication::processEvents();
        const QRect b = view->ElementRect(element);
        ASSERT_FALSE(b.isEmpty());
        const QImage shown = qttest::GrabImage(view), printed = PrintedPage(*view, *document);
        // Each row of the element's upper part (caption lines and the
        // picture's top) has the printed page's dark pixels and no more of
        // the page's white than the printed page has.
        const int rows = static_cast<int>((element->GetInfoTextHeight() + 5.0) * TPreviewScreen::Resolution());
        int text = 0;
        for (int y = b.top(); y < b.top() + rows; ++y) {
            int wantDark = 0, gotDark = 0, wantWhite = 0, gotWhite = 0;
            for (int x = b.left() + 5; x < b.right() - 5; ++x) {
                // Two kinds of pixels are counted, as one would not be enough. A header box that
                // covers caption text takes dark pixels away; one that covers the picture, which
                // has no white of its own, adds white ones.
                wantDark += qGray(printed.pixel(x, y)) < 128;
                gotDark += qGray(shown.pixel(x, y)) < 128;
                wantWhite += qGray(printed.pixel(x, y)) > 250;
                gotWhite += qGray(shown.pixel(x, y)) > 250;
            }
            text += wantDark;
            EXPECT_LE(std::abs(gotDark - wantDark), 3)
                << "row " << y - b.top() << " of the image: " << gotDark << " dark pixels, the page has " << wantDark;
            // This limit works in one direction only. More white than on the printed page means
            // that something was painted over the image, while less white is accepted.
            EXPECT_LE(gotWhite, wantWhite + 3)
                << "row " << y - b.top() << " of the image: " << gotWhite << " white pixels, the page has " << wantWhite;
        }
        EXPECT_GT(text, 20) << "the page has no caption text";
        if (zoom == 1.0) qttest::SaveScreenshot(shown, "print_editor_header_over_image");
    }
}

}  // namespace
