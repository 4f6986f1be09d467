// The save dialog over Qt Widgets: captions and buttons by mode, frames by
// modality, validation, the notes page and printing.

#include "options/qt/ImageInfoFrames.h"
#include "options/qt/SaveDialog.h"

#include "controls/qt/DateEdits.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "support/qt/QtTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace save_dialog_test {

namespace {

// A chart that records what the frame shows on it.
class TFakeToothMap : public TRQToothInfoMapView {
public:
    using TRQToothInfoMapView::TRQToothInfoMapView;
    // The fields keep what the frame last set on the chart, so the tests can read it without
    // looking at pixels.
    bool Child = false;
    bool Tomography = false;
    // Indexed directly by the two-digit tooth number, such as 21 or 48. SetToothChecked does not
    // check the range, so numbers have to lie between 0 and 99.
    std::array<bool, 100> Checked{};
    void SetChildMap(bool child) override { Child = child; }
    bool GetChildMap() const override { return Child; }
    void SetNumberSystem(TRQToothNumberSystem) override {}
    void SetTomographyDisplay(bool tomography) override { Tomography = tomography; }
    void SetToothChecked(int tooth, bool checked) override { Checked[static_cast<std::size_t>(tooth)] = checked; }
    void SetAreaHighlighted(int, bool) override {}
    QSize OriginalMapSize() const override { return {580, 240}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::black);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so without the adjustment the right and bottom edges would fall outside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Takes the place of message boxes, which would hold up the test: warnings are collected,
// questions are answered from a queue.
struct TRecordingMessages : IRQInfoFrameMessages {
    std::vector<std::string> Warnings;
    std::deque<bool> Answers;
    void Warning(const std::string& text) override { Warnings.push_back(text); }
    bool Question(const std::string&) override
    {
        // An empty queue answers yes, so a test has to queue an answer only where it wants a no.
        // With one false queued, the first question gets no and later ones yes.
        bool answer = Answers.empty() || Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return answer;
    }
};

// Builds a complete intraoral image whose values come back in the checks: voltage 66, dose index
// 120, notes of two lines, and tooth 21 unless the test names another.
CSafePtr<CImage> IntraImage(const char* teeth = "21")
{
    CSafePtr<CImage> image(new CImage(8, 6, 12, 2, CImage::TypeGrey));
    image->Fill(100);
    image->info = tXmlTreeNodePtr(new CXmlTreeNode("image"));
    SetImageModality(image->info, rqitIntra);
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "exposure");
    std::vector<std::string> list{teeth};
    SetImageTeeth(image->info, &list, rqtnEuro);
    // The node is created if it is missing. device refers to the entry in the tree, so the values
    // set through it end up in image->info.
    tXmlTreeNodePtr& device = image->info->GetOrAddChild("device_data");
    device->SetAttributeChildValue("X_ray_tube_kV", "66");
    device->SetAttributeChildValue("dose_category", "3");
    device->SetAttributeChildValue("dose_index", "120");
    SetImageNotes(image->info, "first line\nsecond line");
    return image;
}

// The order of the images matters, because the dialog works on the first usable one. The save
// status affects the captions and whether saving is offered.
CSafePtr<CImageSeries> SeriesOf(std::initializer_list<CSafePtr<CImage>> images, TRQSaveStatus status)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    // The series gets the same image object, not a copy, so a test that keeps its own pointer sees
    // what the dialog writes back.
    for (const auto& image : images)
        series->AddImage(image);
    SetSeriesSaveStatus(series->GetInfo(), status);
    return series;
}

struct DialogFixture : ::testing::Test {
    DialogFixture()
    {
        qttest::EnsureQtApplication();
        // Has to be set before Execute builds the form, because the tooth frame gets its chart
        // from this factory.
        ToothInfoMapFactory() = [](QWidget* parent) { return new TFakeToothMap(parent); };
    }
    // The factory is shared by the process, so it is reset to keep the fake chart out of later
    // tests.
    ~DialogFixture() override { ToothInfoMapFactory() = nullptr; }
    TRQSaveDialog Dialog;
    TRecordingMessages Messages;

    // Runs the dialog; the action drives the open form, then the dialog is
    // closed with Cancel unless the action closed it.
    bool Run(const std::function<void(TRQSaveDialogForm&)>& action)
    {
        bool ran = false;
        // The handler refers to locals of this call and is valid only until Run returns. The next
        // Run replaces it before it opens the form.
        Dialog.OnFormShown = [&](TRQSaveDialogForm& form) {
            ran = true;
            // The frames get the recorder before the action runs, since a failed validation would
            // otherwise not reach Messages.
            for (TRQInfoFrame* frame : std::initializer_list<TRQInfoFrame*>{
                     form.GeneralFrame, form.ImagePropertyFrame, form.SeriesFrame, form.ExposureFrame, form.ToothFrame})
                frame->Messages = &Messages;
            action(form);
            // The action may already have closed the form, so it is looked up again. If it is
            // still open it must be aborted here, or Execute would go on waiting for a user.
            if (Dialog.GetForm() && Dialog.GetForm()->isVisible())
                Dialog.Abort();
        };
        bool result = Dialog.Execute();
        // The checks of a test sit inside the action. If the form never opened they would be
        // skipped without notice, so that case fails here.
        EXPECT_TRUE(ran);
        return result;
    }
};


TEST_F(DialogFixture, ReadOnlyInfoOnASavedIntraoralImage)
{
    Dialog.Series = SeriesOf({IntraImage()}, rqsvSaved);
    Dialog.Mode = sdmInfo;
    Dialog.ReadOnly = true;
    Dialog.PatientName = "Doe, Jane";
    bool closed = Run([](TRQSaveDialogForm& form) {
        EXPECT_EQ(form.window()->windowTitle(), "Info - Patient: Doe, Jane");
        EXPECT_FALSE(form.ButtonOK->isVisibleTo(&form));
        EXPECT_EQ(form.ButtonCancel->text(), "Close");
        EXPECT_FALSE(form.ButtonEditNotes->isVisibleTo(&form));
        EXPECT_FALSE(form.ButtonPrintNotes->isVisibleTo(&form));
        EXPECT_TRUE(form.ExposureFrame->isVisibleTo(&form));
        EXPECT_TRUE(form.ToothFrame->isVisibleTo(&form));
        EXPECT_FALSE(form.SeriesFrame->isVisibleTo(&form));
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetInfo);
        EXPECT_FALSE(form.GeneralFrame->ComboBoxModality->isEnabled());
        EXPECT_EQ(form.GeneralFrame->ComboBoxModality->currentText(), "intra");
        EXPECT_EQ(form.ExposureFrame->EditVoltage->text(), "66");
        EXPECT_TRUE(form.ExposureFrame->EditVoltage->isReadOnly());
        // The text is put together from the dose category and the dose index 120 that IntraImage
        // stores.
        EXPECT_EQ(form.ExposureFrame->EditWideInfo->text(), "Exposure Level: OK (120)");
        // The cast holds because the fixture's factory made this chart.
        auto* map = static_cast<TFakeToothMap*>(form.ToothFrame->Map);
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(map->Checked[21]);
        // A click on the chart of a read-only dialog changes nothing.
        map->OnToothMouseDown(true, 11);
        // The fake chart handles no mouse events, so its handler is called directly. Checked would
        // change only if the frame answered with SetToothChecked.
        EXPECT_FALSE(map->Checked[11]);
        // The memo is as wide as the notes page allows.
        EXPECT_EQ(form.MemoNotes->width(), form.TabSheetInfo->width() - 16);
        qttest::SaveScreenshot(form.window(), "save_dialog_info");
        QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
    });
    // Closing with the Close button counts as not saved.
    EXPECT_FALSE(closed);
}

TEST_F(DialogFixture, CaptionsOfSaveAndOfInfoOnAnUnsavedSeries)
{
    Dialog.Series = SeriesOf({IntraImage()}, rqsvUnsaved);
    Dialog.Mode = sdmInfo;
    Run([](TRQSaveDialogForm& form) {
        // An unsaved series can be saved even from the info mode, so the button is there and the
        // other one reads Cancel, not Close.
        EXPECT_EQ(form.ButtonOK->text(), "Save");
        // No patient name is set in this test, so the title has no patient part.
        EXPECT_EQ(form.window()->windowTitle(), "Info");
        EXPECT_EQ(form.ButtonCancel->text(), "Cancel");
    });
    Dialog.Mode = sdmSave;
    // The reverse case: the series is saved already, but the mode still decides the title.
    Dialog.Series = SeriesOf({IntraImage()}, rqsvSaved);
    Run([](TRQSaveDialogForm& form) {
        EXPECT_EQ(form.ButtonOK->text(), "Save");
        EXPECT_EQ(form.window()->windowTitle(), "Save");
    });
}

TEST_F(DialogFixture, ModalityChangeResizesAndSaveWritesItBack)
{
    // The test keeps its own pointer to look at the image after the dialog has written to it.
    auto image = IntraImage();
    Dialog.Series = SeriesOf({image}, rqsvUnsaved);
    Dialog.Mode = sdmSave;
    bool saved = Run([](TRQSaveDialogForm& form) {
        const QSize before = form.size();
        QComboBox* combo = form.GeneralFrame->ComboBoxModality;
        ASSERT_EQ(combo->count(), 6);
        const int panorama = combo->findText("panorama");
        combo->setCurrentIndex(panorama);
        // setCurrentIndex does not send activated, which Qt emits only for a choice by the user,
        // so the signal is sent by hand.
        emit combo->activated(panorama);
        EXPECT_FALSE(form.ToothFrame->isVisibleTo(&form));
        EXPECT_TRUE(form.ExposureFrame->isVisibleTo(&form));
        EXPECT_EQ(form.ExposureFrame->LabelInfo1->text(), "Occl. correction (mm)");
        // The tooth frame is gone for a panorama, and the form gives its space back instead of
        // leaving a gap.
        EXPECT_LT(form.height(), before.height());
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(Dialog.ModalityChanged);
    EXPECT_EQ(GetImageModality(image->info), rqitPanorama);
    // The new modality is written to the series as well as to the image.
    EXPECT_EQ(GetSeriesModality(Dialog.Series->GetInfo()), rqitPanorama);
    // IntraImage set tooth 21. The save as a panorama has to remove it, because that modality
    // shows no tooth chart.
    EXPECT_EQ(GetImageTeethText(image->info, rqtnEuro, true), "");
}

TEST_F(DialogFixture, ValidationStopsAtTheFirstFrameAndKeepsTheDialogOpen)
{
    auto image = IntraImage();
    SetImageDateTime(image->info, "2024-03-05", "10:11:12", "import");
    Dialog.Series = SeriesOf({image}, rqsvUnsaved);
    bool saved = Run([this](TRQSaveDialogForm& form) {
        form.GeneralFrame->DateEdit->Edit()->setText("not a date");
        // Two wrong fields in two frames: a single warning proves that the general frame is
        // checked first and that the check stops there.
        form.ExposureFrame->EditCurrent->setText("abc");
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        ASSERT_EQ(Messages.Warnings.size(), 1u);
        EXPECT_EQ(Messages.Warnings[0], "Invalid date.");
        EXPECT_TRUE(form.window()->isVisible());
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetInfo);

        // With the date valid, the next click gets as far as the exposure frame and adds the
        // second warning.
        form.GeneralFrame->DateEdit->SetDate(QDate(2024, 3, 6));
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        ASSERT_EQ(Messages.Warnings.size(), 2u);
        EXPECT_EQ(Messages.Warnings[1], "Value must be a number.");
        // A widget can have the focus only in an active window, which a test display may not
        // provide. In that case the focus is not checked.
        EXPECT_TRUE(form.ExposureFrame->EditCurrent->hasFocus() || !QApplication::activeWindow());

        // A decimal comma is accepted and stored with a point: "7,5" becomes "7.5".
        form.ExposureFrame->EditCurrent->setText("7,5");
        // A tooth clicked on the chart is saved with the others.
        static_cast<TFakeToothMap*>(form.ToothFrame->Map)->OnToothMouseDown(true, 36);
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    EXPECT_TRUE(saved);
    std::string date, time, type;
    GetImageDateTime(image->info, date, time, type);
    EXPECT_EQ(date, "2024-03-06");
    EXPECT_EQ(image->info->GetChild("device_data")->GetAttributeChildValue("X_ray_tube_mA"), "7.5");
    EXPECT_EQ(GetImageTeethText(image->info, rqtnEuro, true), "21, 36");
}

TEST_F(DialogFixture, NotesPageLocksWhileEditingAndSavedNotesSurviveCancel)
{
    auto image = IntraImage();
    Dialog.Series = SeriesOf({image}, rqsvSaved);
    Dialog.Mode = sdmNotes;
    bool result = Run([](TRQSaveDialogForm& form) {
        EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetNotes);
        EXPECT_EQ(form.MemoNotes->toPlainText(), "first line\nsecond line");
        EXPECT_TRUE(form.MemoNotes->isReadOnly());
        EXPECT_TRUE(form.ButtonPrintNotes->isEnabled());
        QTest::mouseClick(form.ButtonEditNotes, Qt::LeftButton);
        EXPECT_FALSE(form.MemoNotes->isReadOnly());
        // While the notes are edited, the buttons of the dialog and the tabs are locked, so the
        // edit has to be saved or discarded before the dialog can be left.
        EXPECT_FALSE(form.ButtonOK->isEnabled());
        EXPECT_FALSE(form.ButtonCancel->isEnabled());
        EXPECT_FALSE(form.PageControl->tabBar()->isEnabled());
        // Escape and the window's close are refused while editing.
        QTest::keyClick(form.window(), Qt::Key_Escape);
        form.window()->close();
        EXPECT_TRUE(form.window()->isVisible());
        form.MemoNotes->setPlainText("");
        // An empty memo leaves nothing to print, so the print button follows the text while it is
        // typed.
        EXPECT_FALSE(form.ButtonPrintNotes->isEnabled());
        form.MemoNotes->setPlainText("typed and discarded");
        QTest::mouseClick(form.ButtonCancelNoteEdit, Qt::LeftButton);
        // Discarding brings back the text from before the edit, not the empty text set in between.
        EXPECT_EQ(form.MemoNotes->toPlainText(), "first line\nsecond line");
        QTest::mouseClick(form.ButtonEditNotes, Qt::LeftButton);
        form.MemoNotes->setPlainText("kept note");
        // Saving the notes writes them to the image at once and unlocks the dialog.
        QTest::mouseClick(form.ButtonSaveNotes, Qt::LeftButton);
        EXPECT_TRUE(form.ButtonCancel->isEnabled());
        EXPECT_TRUE(form.PageControl->tabBar()->isEnabled());
        QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(result);
    // The dialog was cancelled and answered false, yet the note stays, because it had its own save
    // step.
    EXPECT_EQ(GetImageNotes(image->info), "kept note");
}

TEST_F(DialogFixture, NoSeriesIsAnErrorNoUsableImageEndsQuietly)
{
    std::vector<std::string> errors;
    Dialog.OnError = [&](TRQCustomDialog*, const TRQError& error) { errors.push_back(error.ErrorMessage.Message); };
    // Execute is called directly because Run expects the form to open, which must not happen here.
    EXPECT_FALSE(Dialog.Execute());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Dialog cannot be opened. Series is missing.");

    auto missing = IntraImage();
    SetNonExistingImage(missing->info, true);
    Dialog.Series = SeriesOf({missing}, rqsvSaved);
    EXPECT_FALSE(Dialog.Execute());
    // Still the one error from the missing series: a series without a usable image ends with false
    // but reports nothing.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(Dialog.Series.Get());  // released
}

TEST_F(DialogFixture, FirstUsableImageSkipsANonExistingOne)
{
    // The tooth numbers tell the images apart: 11 on the chart would mean that the missing image
    // was used, 48 that it was skipped.
    auto missing = IntraImage("11");
    SetNonExistingImage(missing->info, true);
    auto second = IntraImage("48");
    Dialog.Series = SeriesOf({missing, second}, rqsvSaved);
    Dialog.ReadOnly = true;
    Run([](TRQSaveDialogForm& form) {
        auto* map = static_cast<TFakeToothMap*>(form.ToothFrame->Map);
        EXPECT_TRUE(map->Checked[48]);
        EXPECT_FALSE(map->Checked[11]);
        // Two images: the date belongs to the series.
        EXPECT_EQ(form.ImageCount, 2);
    });
    // Compares the pointers, so it has to be the very image of the series and not an equal copy.
    EXPECT_EQ(Dialog.FirstImage.Get(), second.Get());
}

TEST(SaveDialogPrinting, LongNotesWrapAndContinueOnANewPage)
{
    qttest::EnsureQtApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath("notes.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // Output goes to a PDF file, so no printer is needed and the pages can be examined below.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QStringList lines;
    // The line has no blanks, so wrapping at words alone could not break it.
    lines << QString("W").repeated(400);  // far wider than the page
    for (int i = 1; i <= 80; ++i)
        lines << QString("line %1").arg(i);
    // The result is the number of pages: the wrapped line and the 80 short ones take two.
    EXPECT_EQ(PrintNotesText(printer, lines.join('\n')), 2);
    // Blank text must not start a print job. The printer still points at the same file, so a job
    // would replace the PDF that is read next.
    EXPECT_EQ(PrintNotesText(printer, "  \n "), 0);

    const QString prefix = folder.filePath("page");
    QProcess raster;
    // 60 dots per inch keep the images small: an A4 page is about 496 pixels wide.
    raster.start("pdftoppm", {"-r", "60", "-png", pdf, prefix});
    ASSERT_TRUE(raster.waitForFinished(30000)) << "pdftoppm (poppler-utils) is needed";
    ASSERT_EQ(raster.exitCode(), 0);
    // pdftoppm adds the page number to the prefix, so sorting by name gives the page order that
    // pages[0] relies on.
    QStringList pages = QDir(folder.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 2);
    for (const QString& name : pages) {
        QImage page(folder.filePath(name));
        ASSERT_FALSE(page.isNull());
        qttest::SaveScreenshot(page, "save_dialog_notes_print_" + QFileInfo(name).completeBaseName().toStdString());
        // Dark ink on both pages, and nothing in the rightmost strip of the
        // paper: the long line is wrapped inside the printable width.
        int dark = 0, rightmostInk = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) {
                    // Pixels darker than middle grey count as ink. The count shows that the page
                    // is not blank, the position how far right the text goes.
                    ++dark;
                    rightmostInk = std::max(rightmostInk, x);
                }
        EXPECT_GT(dark, 20) << name.toStdString();
        // At 60 dots per inch, 8 pixels are a strip of a little over 3 mm at the paper's edge.
        EXPECT_LT(rightmostInk, page.width() - 8) << name.toStdString();
    }
    // The first page carries the wrapped long line: ink in many rows at its top.
    QImage first(folder.filePath(pages[0]));
    int inkRowsTop = 0;
    // Looks at the right half of the top quarter, about 175 rows. The short lines end in the left
    // half, so ink here comes from the wrapped line.
    for (int y = 0; y < first.height() / 4; ++y)
        for (int x = first.width() / 2; x < first.width(); ++x)
            if (qGray(first.pixel(x, y)) < 128) {
                ++inkRowsTop;
                // One dark pixel is enough, so a row is counted once however much ink it has.
                break;
            }
    EXPECT_GT(inkRowsTop, 10);
}

TEST_F(DialogFixture, TheNextRunOpensWhereTheUserLeftTheWindow)
{
    Dialog.Series = SeriesOf({IntraImage()}, rqsvSaved);
    Dialog.ReadOnly = true;
    QPoint first;
    Run([&](TRQSaveDialogForm& form) {
        // Read before the move, so it is the place where the window opened on its own.
        first = form.window()->pos();
        form.window()->move(240, 170);
    });
    EXPECT_EQ(first, QPoint(100, 100));
    QPoint second;
    Run([&](TRQSaveDialogForm& form) { second = form.window()->pos(); });
    // The same dialog object runs twice. The first run ended through Abort in Run, so the position
    // is remembered even when nothing was saved.
    EXPECT_EQ(second, QPoint(240, 170));
}

}  // namespace

}  // namespace save_dialog_test
