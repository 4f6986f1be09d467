// Runs after the main-window tests in the program: the shared translator keeps
// the first dictionary loaded, and those tests load a damaged one first.
// Before any Qt header: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include "AboutBox.h"
#include "FormMain.h"

#include "settings/AppInfo.h"
#include "settings/DateTimeConv.h"
#include "shell/RQActionHandler.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "tools/MldWriter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Month-first short dates with "/" for the whole test, put back afterwards.
class FixedDateFormat {
public:
    // The initializer list copies the shared settings before the body replaces them. The
    // replacement starts from a default object, so only the separator and the short date pattern
    // are set here.
    FixedDateFormat() : Saved(GetDateFormatSettings())
    {
        TRQDateFormatSettings settings;
        settings.DateSeparator = '/';
        settings.ShortDateFormat = "mm/dd/yyyy";
        SetDateFormatSettings(settings);
    }
    // Runs on an early return from a failed ASSERT too, so the next test still finds the saved
    // format.
    ~FixedDateFormat() { SetDateFormatSettings(Saved); }

private:
    TRQDateFormatSettings Saved;
};

// Switches the shared application information to one brand for a test.
class Brand {
public:
    // Both flags are copied before either is changed. The test then runs with exactly one of them
    // on.
    explicit Brand(bool quentar) : Quentar(GetRQAppInfo().IsQuentar), Requant(GetRQAppInfo().IsRequant)
    {
        GetRQAppInfo().IsQuentar = quentar;
        GetRQAppInfo().IsRequant = !quentar;
    }
    // Each flag comes back from its own copy, so even a state with both flags equal is restored as
    // it was.
    ~Brand()
    {
        GetRQAppInfo().IsQuentar = Quentar;
        GetRQAppInfo().IsRequant = Requant;
    }

private:
    bool Quentar;
    bool Requant;
};

}  // namespace

TEST(AboutBox, ReleaseDateTextIsTheConfiguredDateInTheShortDateForm)
{
    FixedDateFormat format;
    // The other tests' expected "11/14/2014" is this configured date run through the month-first
    // format.
    EXPECT_EQ(GetBuildDateString(), "Nov 14 2014");
    struct Case {
        const char* text;
        const char* display;
    } cases[] = {
        {"Nov 14 2014", "11/14/2014"}, {"Jan  1 2015", "01/01/2015"},  // a one-digit day is padded with a blank
        {"dec 31 1999", "12/31/1999"}, {"Feb 30 2014", ""},            // no such day
        {"Mai 14 2014", ""},                                           // month names are the English ones only
        {"14 Nov 2014", ""},           {"", ""},
    };
    // Text that does not parse as an English month, a day and a year, or that names an impossible
    // day, gives an empty string and not an error.
    for (const Case& c : cases) {
        EXPECT_EQ(BuildDateToDisplayText(c.text), c.display) << c.text;
    }
}

TEST(AboutBox, CompanyGoesAfterTheFirstCopyrightSign)
{
    EXPECT_EQ(InsertCompanyAfterCopyrightSign("Copyright \xC2\xA9 2014", "Maker"), "Copyright \xC2\xA9 Maker 2014");
    EXPECT_EQ(InsertCompanyAfterCopyrightSign("\xC2\xA9\xC2\xA9", "M"), "\xC2\xA9 M\xC2\xA9");
    // Without the sign the result is empty, not the unchanged input, so "(c)" does not count as a
    // sign.
    EXPECT_EQ(InsertCompanyAfterCopyrightSign("Copyright (c) 2014", "Maker"), "");
    EXPECT_EQ(InsertCompanyAfterCopyrightSign("", "Maker"), "");
}

TEST(AboutBox, ShowsBuildDateAndCopyrightOnTheBrandsPanelOnly)
{
    qttest::EnsureQtApplication();
    FixedDateFormat format;
    for (bool quentar : {true, false}) {
        // Set before the box is built and put back at the end of each pass, so the second pass
        // starts from the original flags.
        Brand brand(quentar);
        // The box deletes itself once closed, so the test holds it in a QPointer, which turns null
        // at that moment, and never deletes it.
        QPointer<TFormAbout> box = new TFormAbout;
        box->SetReleaseDate(BuildDateToDisplayText(GetBuildDateString()));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->GetPanelQuentar()->isVisible(), quentar);
        EXPECT_EQ(box->GetPanelRequant()->isVisible(), !quentar);
        QWidget* panel = quentar ? box->GetPanelQuentar() : box->GetPanelRequant();
        EXPECT_EQ(box->GetBuildLabel()->parentWidget(), panel);
        EXPECT_EQ(box->GetPictureLabel()->text(), quentar ? QStringLiteral("Quentar") : QStringLiteral("Requant"));
        // The title names the running brand, never the other one.
        EXPECT_EQ(box->windowTitle(), quentar ? QStringLiteral("Quentar") : QStringLiteral("Requant"));
        EXPECT_EQ(box->GetBuildLabel()->text().toStdString(), "Build " + GetRQAppInfo().GetFullVersionText());
        EXPECT_EQ(box->GetReleaseDateLabel()->text(), QStringLiteral("Release date 11/14/2014"));
        // No copyright text from the program: the built-in line stays.
        EXPECT_EQ(box->GetCopyrightLabel()->text(), QString::fromUtf8(TFormAbout::kDesignCopyright));
        EXPECT_TRUE(box->GetBuildLabel()->isVisible());
        EXPECT_FALSE(box->GetCloseTimer()->isActive());
        EXPECT_EQ(box->size(), QSize(496, 296));
        EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
        qttest::SaveScreenshot(box, quentar ? "about_box_quentar" : "about_box_requant");
        // The text is painted: the build label's area holds text-coloured pixels.
        QImage image = qttest::GrabImage(box);
        // geometry() is relative to the label's parent panel. The scan and the click use it as box
        // coordinates, which holds while the panel starts at the box's top left corner.
        QRect area = box->GetBuildLabel()->geometry();
        QRgb textColour = quentar ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        // Smoothed glyphs reach the text colour only at their cores: count
        // the pixels near it (the background lies far from it).
        auto nearText = [textColour](QRgb pixel) {
            // Each channel must lie within 79 of the text colour: 176 to 255 passes for white
            // text, 0 to 79 for black.
            return std::abs(qRed(pixel) - qRed(textColour)) < 80 && std::abs(qGreen(pixel) - qGreen(textColour)) < 80 &&
                   std::abs(qBlue(pixel) - qBlue(textColour)) < 80;
        };
        int textPixels = 0;
        // QRect's bottom() is the last row inside the rectangle, hence <=. Across, only the
        // label's first 120 columns are scanned.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x < area.left() + 120; ++x) {
                textPixels += nearText(image.pixel(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(textPixels, 10);
        // A click on a label closes the box, which frees itself.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->GetBuildLabel()->geometry().center());
        // The wait keeps events running, so a deletion that is put off until the event loop can
        // still happen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 180000));
    }
}

TEST(AboutBox, ProgramCopyrightAndMissingDate)
{
    qttest::EnsureQtApplication();
    QPointer<TFormAbout> box = new TFormAbout;
    box->LegalCopyrightSource = [] { return std::string("Copyright \xC2\xA9 2014"); };
    // The unreadable date becomes an empty string, and the label must then drop its "Release date"
    // prefix as well.
    box->SetReleaseDate(BuildDateToDisplayText("not a date"));
    box->show();
    EXPECT_EQ(box->GetCopyrightLabel()->text().toStdString(),
              "Copyright \xC2\xA9 " + GetRQAppInfo().GetCompanyName() + " 2014");
    EXPECT_TRUE(box->GetReleaseDateLabel()->text().isEmpty());
    box->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 180000));
}

TEST(AboutBox, SplashHidesTheTextsAndClosesAtTheTimersTick)
{
    qttest::EnsureQtApplication();
    bool destroyed = false;
    // In splash mode the call returns with the box still open and hands out no pointer, so the
    // test looks for it among the top-level widgets.
    ASSERT_TRUE(ExecuteAboutBox(nullptr, true, "11/14/2014", [&] { destroyed = true; }));
    TFormAbout* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The visibility check passes over an about box that is closed but not yet deleted.
        if (auto* about = qobject_cast<TFormAbout*>(widget); about && about->isVisible()) {
            box = about;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetSplash());
    EXPECT_FALSE(box->GetBuildLabel()->isVisible());
    EXPECT_FALSE(box->GetReleaseDateLabel()->isVisible());
    EXPECT_FALSE(box->GetCopyrightLabel()->isVisible());
    ASSERT_TRUE(box->GetCloseTimer()->isActive());
    EXPECT_EQ(box->GetCloseTimer()->interval(), 3000);
    // Calling the handler directly spares the test the 3000 ms interval.
    box->TimerCloseTimer();  // the first tick
    EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed; }, 180000));
}

TEST(AboutBox, ModalBoxReturnsOnceClicked)
{
    qttest::EnsureQtApplication();
    bool destroyed = false;
    bool wasAbout = false;
    // The driver has to exist before the call below, which blocks until the box closes. The click
    // at (250, 150) lands near the middle of the 496 by 296 box.
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        wasAbout = qobject_cast<TFormAbout*>(modal) != nullptr;
        QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(250, 150));
    });
    EXPECT_TRUE(ExecuteAboutBox(nullptr, false, "11/14/2014", [&] { destroyed = true; }));
    EXPECT_TRUE(driver.Ran());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(wasAbout);
    // Checked without waiting: the box must already be gone when the modal call returns.
    EXPECT_TRUE(destroyed);
}

TEST(AboutBox, TheAboutActionOfTheMainWindowOpensIt)
{
    qttest::EnsureQtApplication();
    FixedDateFormat format;
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path program = fs::temp_directory_path() / ("ql-about-program-" + std::to_string(getpid()));
    fs::create_directories(program);
    CMldWriter writer;
    // The translation file has to be in the program folder before the main window starts from it.
    ASSERT_TRUE(CMldWriter::WriteFile((program / "Translations.mld").string(), writer.Build()));
    {
        // Declared before the form, which is given a pointer to it, and so destroyed after it. The
        // inner block ends both before the folder is removed.
        CFakeMessages messages;
        TRQMainFormOptions options;
        options.ProgramFolder = program.string() + "/";
        options.Messages = &messages;
        TFormMain form(options);
        ASSERT_FALSE(form.StartupFailed());
        std::string releaseText;
        qttest::ModalDialogDriver driver([&](QWidget* modal) {
            if (auto* about = qobject_cast<TFormAbout*>(modal)) {
                // The text is copied out while the box is open, as the box does not outlive the
                // modal call.
                releaseText = about->GetReleaseDateLabel()->text().toStdString();
            }
            // The click is sent to whatever dialog came up. If it was not the about box,
            // releaseText stays empty and the comparison below fails.
            QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(250, 150));
        });
        form.GetActionHandler()->ExecuteShowAboutBox();
        EXPECT_TRUE(driver.Ran());
        EXPECT_EQ(releaseText, "Release date 11/14/2014");
        EXPECT_TRUE(messages.Messages.empty());
    }
    fs::remove_all(program);
}
