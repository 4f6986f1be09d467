// Placement, work-area fitting, touch layout and icons of the image
// adjustment form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <map>

#include "settings/IniWrapper.h"
#include "support/qt/QtTestSupport.h"
#include "view/ImageControlFormModel.h"
#include "view/qt/ImageControlForm.h"
#include "view/qt/ImageController.h"

namespace {

// A settings store in memory.
class TMemoryIni : public TRQIniWrapper {
public:
    // Section and key are joined with a bar into one map key. A missing entry yields the default
    // and false, so the caller can tell it from a stored value that equals the default.
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    // The default is in place before the lookup, so a missing key leaves it in value. Stored text
    // has to begin with a number, since std::stoi throws otherwise.
    bool ReadInteger(const std::string& section, const std::string& key, int& value, int defaultValue) override
    {
        std::string text;
        value = defaultValue;
        if (!ReadString(section, key, text, ""))
            return false;
        value = std::stoi(text);
        return true;
    }
    // Flags are stored as integers, so any number but 0 reads as true; the default makes the same
    // trip through 1 or 0 and comes back unchanged.
    bool ReadBool(const std::string& section, const std::string& key, bool& value, bool defaultValue) override
    {
        int number = 0;
        const bool found = ReadInteger(section, key, number, defaultValue ? 1 : 0);
        value = number != 0;
        return found;
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + "|" + key] = value;
        return true;
    }
    bool WriteInteger(const std::string& section, const std::string& key, int value) override
    {
        return WriteString(section, key, std::to_string(value));
    }
    bool WriteBool(const std::string& section, const std::string& key, bool value) override
    {
        return WriteInteger(section, key, value ? 1 : 0);
    }
    // A test reads this directly to check the exact keys written.
    std::map<std::string, std::string> Values;
};

// The image control's settings path in a settings store, still without tool
// settings, written into the folder.
std::string ImageControlInEmptySettingsStore(const QTemporaryDir& dir)
{
    const std::string file = QDir(dir.path()).filePath(QStringLiteral("settings.xml")).toStdString();
    {
        // The inner block closes the stream, so the content is written out before the path is
        // returned.
        std::ofstream out(file);
        out << "<Settings><Tools/></Settings>";
    }
    // A settings path is the file name followed by the element path with backslashes. Settings and
    // Tools exist in the file, ImageControl does not, so a first load finds no values there.
    return file + "\\Settings\\Tools\\ImageControl\\";
}

}  // namespace

TEST(ImageControlFormPlacement, LoadsDefaultsAndRoundTrips)
{
    TMemoryIni store;
    TImageControlFormModel model;
    // A fresh model is maximised at 640 x 480; loading from an empty store replaces this with 220
    // x 420, not maximised, so the defaults of loading differ from those of construction.
    EXPECT_EQ(model.SizeInfo, TRQSizeInfo(0, 0, 640, 480, true));
    model.LoadSettings(store, "Tools\\ImageControl\\");
    EXPECT_EQ(model.SizeInfo, TRQSizeInfo(0, 0, 220, 420, false));

    model.SizeInfo = TRQSizeInfo(30, 40, 260, 500, false);
    ASSERT_TRUE(model.SaveSettings(store, "Tools\\ImageControl\\"));
    // Keys without a prefix under the section.
    EXPECT_EQ(store.Values.count("Tools\\ImageControl\\|Width"), 1u);
    TImageControlFormModel other;
    other.LoadSettings(store, "Tools\\ImageControl\\");
    EXPECT_EQ(other.SizeInfo, TRQSizeInfo(30, 40, 260, 500, false));
}

TEST(ImageControlFormPlacement, ResizeRecordsTheFormWithoutTheAdvancedPanel)
{
    struct TCase {
        int Left, Top, Width, HeightWithoutAdvanced, ScreenWidth;
        TRQSizeInfo Expected;
    };
    const TCase cases[] = {
        {10, 20, 203, 177, 1920, TRQSizeInfo(10, 20, 203, 177, false)},
        {10, 20, 1919, 400, 1920, TRQSizeInfo(10, 20, 1919, 400, false)},
        // As wide as the screen: maximised, the rest kept.
        {0, 0, 1920, 1000, 1920, TRQSizeInfo(5, 6, 220, 420, true)},
    };
    for (const TCase& c : cases) {
        TImageControlFormModel model;
        model.SizeInfo = TRQSizeInfo(5, 6, 220, 420, false);
        // The switch is at a width equal to the screen's: 1919 of 1920 is recorded as an ordinary
        // size, while 1920 sets the maximised flag and leaves 5, 6, 220, 420 as the placement to
        // go back to.
        model.FormResized(c.Left, c.Top, c.Width, c.HeightWithoutAdvanced, c.ScreenWidth);
        EXPECT_EQ(model.SizeInfo, c.Expected) << c.Width;
    }
}

TEST(ImageControlFormPlacement, ForceRectToWorkArea)
{
    // Left, top, right, bottom. A rectangle at 900 with width 200 ends at 1100, so it moves left
    // by 100 to 800; one at top 700 with height 300 ends at 1000 and moves up to 500.
    const TRQRect area{0, 30, 1000, 800};
    struct TCase {
        int Left, Top, Width, Height, ExpectedLeft, ExpectedTop;
    };
    const TCase cases[] = {
        {100, 100, 200, 300, 100, 100},  // inside: unchanged
        {900, 100, 200, 300, 800, 100},  // beyond the right edge
        {100, 700, 200, 300, 100, 500},  // beyond the bottom
        {-50, 10, 200, 300, 0, 30},      // beyond the left and top
        {500, 0, 1200, 900, 0, 30},      // larger than the area: left and top edges win
    };
    for (const TCase& c : cases) {
        int left = c.Left, top = c.Top;
        // The position is updated in place. In the last case, fitting the right edge alone would
        // give 1000 - 1200 = -200, so the left edge has to have the final say and yields 0.
        ForceRectToWorkArea(left, top, c.Width, c.Height, area);
        EXPECT_EQ(left, c.ExpectedLeft) << c.Left << "," << c.Top;
        EXPECT_EQ(top, c.ExpectedTop) << c.Left << "," << c.Top;
    }
}

TEST(ImageControlFormPlacement, TouchLayoutWidensTheBars)
{
    const TImageControlLayout touch = TouchLayout(TImageControlLayout());
    // Gamma bar 23 high: a = 34, d = 11.
    EXPECT_EQ(touch.Contrast.Left, 159);
    EXPECT_EQ(touch.Contrast.Width, 34);
    EXPECT_EQ(touch.Contrast.Height, 69);  // trunc(85 - 15.4)
    EXPECT_EQ(touch.Gamma.Top, 97);
    EXPECT_EQ(touch.Brightness.Top, 66);
    EXPECT_EQ(touch.Gamma.Height, 34);
    EXPECT_EQ(touch.Brightness.Right(), touch.Contrast.Left);
    EXPECT_EQ(touch.Gamma.Right(), touch.Contrast.Left);
    EXPECT_EQ(touch.MarkerWidth, 15);
    EXPECT_EQ(touch.MarkerHeight, 24);
    EXPECT_EQ(touch.AutoBrightness.Top, 71);
    EXPECT_EQ(touch.GammaLabel.Top, 105);
    EXPECT_EQ(touch.ContrastImage.Left, 164);
    EXPECT_EQ(touch.Views.Width, 159);
    EXPECT_EQ(touch.Views.Height, 66);
}

TEST(ImageControlFormWidget, TouchPanelModeLaysOutTheBarsOnce)
{
    qttest::EnsureQtApplication();
    TRQImageControlForm plain;
    EXPECT_FALSE(plain.IsTouchLayoutApplied());
    EXPECT_EQ(plain.ContrastBar().geometry(), QRect(170, 24, 22, 85));
    EXPECT_EQ(plain.LutView().size(), QSize(170, 88));

    // The second constructor argument turns on touch mode. The expected numbers are those of one
    // pass of TouchLayout; a second pass would move the contrast bar further left than 159.
    TRQImageControlForm touch(nullptr, true);
    EXPECT_TRUE(touch.IsTouchLayoutApplied());
    EXPECT_EQ(touch.ContrastBar().geometry(), QRect(159, 24, 34, 69));
    EXPECT_EQ(touch.BrightnessBar().geometry(), QRect(25, 66, 134, 34));
    EXPECT_EQ(touch.GammaBar().geometry(), QRect(25, 97, 134, 34));
    EXPECT_EQ(touch.LutView().size(), QSize(159, 66));
    EXPECT_EQ(touch.HistogramView().size(), QSize(159, 66));
}

TEST(ImageControlFormWidget, PresetButtonsShowTheirCurves)
{
    qttest::EnsureQtApplication();
    TRQImageControlForm form;
    std::vector<QImage> icons;
    for (int preset = 0; preset < 5; ++preset) {
        const QImage icon = form.PresetButton(preset).icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(icon.isNull());
        icons.push_back(icon);
    }
    for (std::size_t a = 0; a < icons.size(); ++a)
        for (std::size_t b = a + 1; b < icons.size(); ++b)
            EXPECT_NE(icons[a], icons[b]) << a << " " << b;
    // Linear runs through the centre; the logarithmic curve is above it there.
    const QColor centre = icons[0].pixelColor(16, 16);
    // Strong red with weak green is the curve's colour, while strong green at the same pixel means
    // that the curve runs elsewhere and the background shows.
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 120);
    const QColor logCentre = icons[1].pixelColor(16, 16);
    EXPECT_GT(logCentre.green(), 200);
    EXPECT_FALSE(form.ContrastImage().pixmap().isNull());
}

TEST(ImageControlFormWidget, ForceToScreenMovesTheFormIntoTheWorkArea)
{
    qttest::EnsureQtApplication();
    TRQImageControlForm form;
    // A fixed work area replaces the screen's, so the result does not depend on the machine. The
    // form would reach from 950 to 1170 and start at -40, past both the right and the top edge.
    form.WorkArea = [] { return TRQRect{0, 0, 1000, 700}; };
    form.resize(220, 300);
    form.move(950, -40);
    form.ForceToScreen();
    const QRect frame = form.frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1 for the edge itself.
    EXPECT_LE(frame.right() + 1, 1000);
    EXPECT_GE(frame.left(), 0);
    EXPECT_EQ(frame.top(), 0);
}

TEST(ImageController, FormPlacementSurvivesThroughTheSettingsStore)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRQImageController controller;
    // The path is set before the form is first shown, because the placement is loaded on showing
    // and saved to the same path on hiding.
    controller.SettingsPath = ImageControlInEmptySettingsStore(dir);
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    // No stored placement: 220 x 420 at the origin.
    EXPECT_EQ(controller.GetForm()->size(), QSize(220, 420));
    controller.GetForm()->setGeometry(40, 50, 260, 430);
    controller.SetVisible(false);

    TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml);
    int width = 0;
    ASSERT_TRUE(settings->ReadInteger(controller.SettingsPath, "Width", width, 0));
    EXPECT_EQ(width, 260);
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    EXPECT_EQ(controller.GetForm()->size(), QSize(260, 430));
    // Closed by its close box, it saves as well.
    controller.GetForm()->resize(300, 430);
    controller.GetForm()->close();
    ASSERT_TRUE(settings->ReadInteger(controller.SettingsPath, "Width", width, 0));
    EXPECT_EQ(width, 300);
    // The settings store is released while the temporary folder still exists; dir removes the
    // folder at the end of the test.
    ReleaseIniWrapper();
}

TEST(ImageControlFormWidget, HistogramMenuShowsTheOptionsInForce)
{
    qttest::EnsureQtApplication();
    TRQImageController controller;
    controller.SetLogarithmicHistogramScale(true);
    controller.SetLimitHistogramLeftEndValueCount(5);
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    QMenu& menu = controller.GetForm()->HistogramMenu();
    // Emitting the signal by hand stands in for opening the menu, so the check marks are brought
    // up to date without a popup.
    Q_EMIT menu.aboutToShow();
    std::vector<bool> checked;
    std::vector<QAction*> items;
    // Separators are left out, so the indices below count options only: 0 linear, 1 logarithmic, 2
    // peak limit, 3 left end limit.
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) {
            checked.push_back(action->isChecked());
            items.push_back(action);
        }
    EXPECT_EQ(checked, (std::vector<bool>{false, true, false, true, false}));
    // The peak item toggles the controller's count between 0 and 5.
    items[2]->trigger();
    EXPECT_EQ(controller.GetLimitHistogramPeakValueCount(), 5);
    items[2]->trigger();
    EXPECT_EQ(controller.GetLimitHistogramPeakValueCount(), 0);
    // The linear item changes the scale back.
    int scaleChanges = 0;
    // Connected only now, so the switch to logarithmic at the start is not counted.
    controller.OnHistogramScaleChange = [&](TRQImageController*) { ++scaleChanges; };
    items[0]->trigger();
    EXPECT_FALSE(controller.GetLogarithmicHistogramScale());
    EXPECT_EQ(scaleChanges, 1);
    controller.SetVisible(false);
}

TEST(ImageController, ColoursReachTheBarsOfEveryForm)
{
    qttest::EnsureQtApplication();
    TRQImageController controller;
    // Set before any form exists, so the form must pick the colour up on creation; the setters
    // further down must reach a form already open.
    controller.SetTrackBarMarkerColor(clRed);
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    EXPECT_EQ(controller.GetForm()->BrightnessBar().MarkerColor, clRed);
    EXPECT_EQ(controller.GetForm()->GammaBar().BackGroundColor, clBtnFace);
    controller.SetBackGroundColor(clYellow);
    controller.SetTrackBarMarkerColor(clBlue);
    for (TRQTrackBar* bar : {&controller.GetForm()->BrightnessBar(), &controller.GetForm()->ContrastBar(),
                             &controller.GetForm()->GammaBar()}) {
        EXPECT_EQ(bar->MarkerColor, clBlue);
        EXPECT_EQ(bar->BackGroundColor, clYellow);
    }
    controller.SetVisible(false);
}

// A window the user only moved (no resize) comes back at the same place after
// it was hidden: the move is recorded too.
TEST(ImageController, AMovedFormComesBackWhereItWas)
{
    qttest::EnsureQtApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRQImageController controller;
    controller.SettingsPath = ImageControlInEmptySettingsStore(dir);
    controller.SetVisible(true);
    ASSERT_NE(controller.GetForm(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.GetForm()));
    const QSize size = controller.GetForm()->size();
    // Two places in turn, so the second pass has to replace a position that was already recorded.
    for (const QPoint place : {QPoint(300, 120), QPoint(610, 45)}) {
        controller.GetForm()->move(place);
        QApplication::processEvents();
        // Read back instead of using place: move() positions the window frame, geometry() leaves
        // the frame out, and a window manager may adjust the position.
        const QPoint expected = controller.GetForm()->geometry().topLeft();
        controller.SetVisible(false);
        controller.SetVisible(true);
        ASSERT_NE(controller.GetForm(), nullptr);
        EXPECT_EQ(controller.GetForm()->geometry().topLeft(), expected);
        // A size that grew or shrank by the frame on each round would show here.
        EXPECT_EQ(controller.GetForm()->size(), size);
    }
    controller.SetVisible(false);
    ReleaseIniWrapper();
}
