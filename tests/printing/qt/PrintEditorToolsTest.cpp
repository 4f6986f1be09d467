// The print editor's scale box with the scales typed per modality, the
// information list's tooltips, the pairing of images with their slice
// scouts, the stored placements of its tool windows and tool bar, the grid
// size picker of the DICOM layout and the copy of the page to the clipboard.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "controls/qt/GridSelector.h"
#include "image/Image.h"
#include "printing/PreviewElements.h"
#include "printing/ScaleBox.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/PreviewView.h"
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/RQPrintDialog.h"
#include "settings/IniWrapper.h"
#include "support/qt/QtTestSupport.h"

namespace {

std::string AttributeXml(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}

// A w x h picture of one colour with the given XML inside "image".
TRQBitmapPtr Picture(int w, int h, const std::string& inner, TRQBitmapType kind = BT_IMAGE,
                     unsigned char red = 30, unsigned char green = 60, unsigned char blue = 200)
{
    auto* image = new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 3, CImage::TypeColour);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        // Stored blue, green, red.
        row[static_cast<std::size_t>(x) * 3] = blue;
        row[static_cast<std::size_t>(x) * 3 + 1] = green;
        row[static_cast<std::size_t>(x) * 3 + 2] = red;
    }
    for (int y = 0; y < h; ++y) image->WriteFramePixels(0, row.data(), static_cast<unsigned>(w), static_cast<unsigned>(y * w));
    TRQBitmapPtr record(new TRQBitmap);
    record->BitmapType = kind;
    record->Bitmap = CSafePtr<CImage>(image);
    record->ImageXml = "<image>" + inner + "</image>";
    return record;
}

std::string Modality(const std::string& modality)
{
    return "<general>" + AttributeXml("modality", modality) + "</general><calibration>" + AttributeXml("pixel_width", "0.1") +
           AttributeXml("pixel_height", "0.1") + "</calibration>";
}

// The program's settings document served from memory for the test's life.
struct InMemorySettings {
    std::string Document = "<Settings/>";
    InMemorySettings()
    {
        ReleaseIniWrapper();
        SetIniWrapperHooks(
            [this](TRQIniWrapper*, const std::string&, bool& handled, const std::string& xml) {
                Document = xml;
                handled = true;
            },
            [this](TRQIniWrapper*, const std::string&, bool& handled, std::string& xml) {
                xml = Document;
                handled = true;
            });
    }
    ~InMemorySettings()
    {
        ReleaseIniWrapper();
        SetIniWrapperHooks(nullptr, nullptr);
    }
    static std::string Read(const std::string& section, const std::string& key)
    {
        std::string value;
        GetIniWrapper(rqiwXml)->ReadString(section, key, value, "");
        return value;
    }
};

constexpr const char* kPath = "s.xml\\Settings\\PrintDialog\\";

std::vector<std::string> BoxItems(const QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

void TypeScale(TFormPrintDialog& form, const QString& text)
{
    form.ScaleBox()->lineEdit()->setFocus();
    form.ScaleBox()->setEditText(text);
    QTest::keyClick(form.ScaleBox()->lineEdit(), Qt::Key_Return);
}

class PrintEditorTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        InstallQtPrintCanvas();
        // A button an earlier test pressed through the window system and let
        // go of by an event sent straight to a widget still counts as held
        // for the process (the editor leaves a floating window alone while
        // one is held): let it go through the window system.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            QWidget spot;
            spot.resize(20, 20);
            spot.show();
            QApplication::processEvents();
            for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
                if (QGuiApplication::mouseButtons() & button) QTest::mouseRelease(&spot, button, {}, QPoint(5, 5));
            QApplication::processEvents();
        }
        ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    }
};


TEST_F(PrintEditorTools, TypedScalesJoinTheListOfTheirModalityBelowTheSeparator)
{
    InMemorySettings settings;
    TRQPrintDialog component;
    component.SettingsPath = kPath;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("intra"))));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    QComboBox* box = form.ScaleBox();
    // The editor completed the empty settings: the built-in factors, no typed scales.
    const std::vector<std::string> base = BoxItems(box);
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(std::count(base.begin(), base.end(), std::string(kScaleSeparator)), 0);

    TypeScale(form, "3");
    EXPECT_NEAR(form.GetSelectedImageScale(), 3.0, 1e-9);
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale0"), "3");
    EXPECT_EQ(InMemorySettings::Read(kPath, "Scale\\panorama"), "3");
    TypeScale(form, "1:4");  // a ratio reads 4 and joins as the box shows it
    EXPECT_NEAR(form.GetSelectedImageScale(), 4.0, 1e-9);
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale0"), "4");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale1"), "3");
    std::vector<std::string> expected = base;
    expected.insert(expected.end(), {kScaleSeparator, "3", "4"});
    EXPECT_EQ(BoxItems(box), expected);
    // The separator can be neither chosen nor stepped onto.
    const int separator = static_cast<int>(base.size());
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->item(separator)->isEnabled());
    // A value the list holds is applied but not added.
    TypeScale(form, "2");
    EXPECT_NEAR(form.GetSelectedImageScale(), 2.0, 1e-9);
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale2"), "");
    EXPECT_EQ(BoxItems(box), expected);

    // Another modality has its own list.
    form.SelectImage(1);
    EXPECT_EQ(BoxItems(box), base);
    TypeScale(form, "5");
    form.SelectImage(0);
    EXPECT_EQ(BoxItems(box), expected);
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\intra\\scale0"), "5");
    // Two more panorama values push the oldest out.
    TypeScale(form, "1.25");
    TypeScale(form, "1.75");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale0"), "1.75");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale2"), "4");
    expected = base;
    expected.insert(expected.end(), {kScaleSeparator, "1.25", "1.75", "4"});
    EXPECT_EQ(BoxItems(box), expected);
    // A scale too large for the page: the image takes it all the same (the
    // page shows what lies on the paper), and the list keeps it.
    TypeScale(form, "8");
    EXPECT_NEAR(form.GetSelectedImageScale(), 8.0, 1e-9);
    EXPECT_EQ(form.ScaleBox()->currentText(), "8");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\panorama\\scale0"), "8");
}

// A modality with characters earlier versions dropped from the keys: the
// scales they wrote are still read, and new ones go under the modality as it is.
TEST_F(PrintEditorTools, ScalesStoredUnderEarlierKeysAreReadAndNewOnesKeepTheModality)
{
    InMemorySettings settings;
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    ASSERT_TRUE(ini->WriteString(kPath, "AddScale\\VTslice\\scale0", "6"));
    ASSERT_TRUE(ini->WriteFloat(kPath, "Scale\\VTslice", 2.5));
    TRQPrintDialog component;
    component.SettingsPath = kPath;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("VT-slice"))));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    EXPECT_NEAR(form.GetSelectedImageScale(), 2.5, 1e-9);
    std::vector<std::string> items = BoxItems(form.ScaleBox());
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2], kScaleSeparator);
    EXPECT_EQ(items.back(), "6");

    TypeScale(form, "7");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\VT-slice\\scale0"), "7");
    EXPECT_EQ(InMemorySettings::Read(kPath, "AddScale\\VT-slice\\scale1"), "6");
    EXPECT_EQ(InMemorySettings::Read(kPath, "Scale\\VT-slice"), "7");
}

TEST_F(PrintEditorTools, ScaleBoxRefusesBadScalesWithItsMessages)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    struct Case {
        const char* text;
        const char* message;
        double scale;
    };
    const Case cases[] = {
        {"1:x", "Given scale factor is invalid.", 1.0},
        {"0", "Scale factor must be higher than 0.\nImage is set to original size.", 1.0},
        {"-2", "Scale factor must be higher than 0.\nImage is set to original size.", 1.0},
    };
    for (const Case& c : cases) {
        form.Document()->SetImageScale(2.5, 0);
        std::string shown;
        {
            qttest::ModalDialogDriver driver([&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text().toStdString();
                w->close();
            });
            TypeScale(form, c.text);
        }
        EXPECT_EQ(shown, c.message) << c.text;
        EXPECT_NEAR(form.GetSelectedImageScale(), c.scale, 1e-9) << c.text;
    }
    // A full-mouth series has no scale to choose.
    ASSERT_TRUE(form.AddImage(Picture(300, 200, "", BT_FULL_MOUTH_SERIES)));
    form.SelectImage(1);
    EXPECT_FALSE(form.ScaleBox()->isEnabled());
    EXPECT_TRUE(form.ScaleBox()->currentText().isEmpty());
    form.SelectImage(0);
    EXPECT_TRUE(form.ScaleBox()->isEnabled());
}

TEST_F(PrintEditorTools, InformationTooltipsShowTheTextsOfTheSelectedImage)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, "<general>" + AttributeXml("modality", "panorama") + AttributeXml("image_notes", "mesial caries") +
                                                   "</general><calibration>" + AttributeXml("pixel_width", "0.1") +
                                                   AttributeXml("pixel_height", "0.1") + "</calibration>")));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    form.Document()->SetImageScale(1.5, 0);
    QTreeWidget* list = form.InformationList();
    int notes = -1, scale = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const int item = list->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        if (item == II_NOTES) notes = i;
        if (item == II_SCALE) scale = i;
    }
    ASSERT_GE(notes, 0);
    ASSERT_GE(scale, 0);
    EXPECT_EQ(form.InfoTip(notes).toStdString(), "mesial caries");
    EXPECT_EQ(form.InfoTip(scale).toStdString(), "1:1.500");
    // Hovering the row shows the same text.
    const QRect rect = list->visualItemRect(list->topLevelItem(notes));
    QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "mesial caries");
    QToolTip::hideText();
}

TEST_F(PrintEditorTools, CheckingAnImageChecksItsSliceScoutsBesideIt)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    auto series = [](const std::string& guid) {
        return "<general>" + AttributeXml("modality", "VT_reconstruction") + "</general><referencies><series_data><image_series>" +
               AttributeXml("guid", guid) + "</image_series></series_data></referencies>";
    };
    ASSERT_TRUE(form.AddImage(Picture(200, 200, Modality("panorama"))));        // 0
    ASSERT_TRUE(form.AddImage(Picture(300, 200, series("{S-1}"))));             // 1
    ASSERT_TRUE(form.AddImage(Picture(100, 100, series("{s-1}"), BT_SLICE_SCOUT)));  // 2
    ASSERT_TRUE(form.AddImage(Picture(100, 100, series("{S-2}"), BT_SLICE_SCOUT)));  // 3
    form.show();
    QApplication::processEvents();
    form.SetImageChecked(0, false);
    form.SetImageChecked(1, true);
    EXPECT_TRUE(form.IsImageChecked(2)) << "the scout of the series is checked with the image";
    EXPECT_FALSE(form.IsImageChecked(3)) << "a scout of another series stays out";
    const TImageElement* image = form.Document()->FindImage(1);
    const TImageElement* scout = form.Document()->FindImage(2);
    ASSERT_TRUE(image && scout);
    EXPECT_TRUE(scout->Visible);
    // Side by side: the scout starts right of the image, on the same top.
    EXPECT_NEAR(scout->Top, image->Top, 1.0);
    EXPECT_GE(scout->Left, image->Left + image->Width - 1.0);

    // While the image stays checked the scout may go; checking the image
    // again brings it back.
    form.SetImageChecked(2, false);
    EXPECT_FALSE(form.IsImageChecked(2));
    form.SetImageChecked(1, false);
    form.SetImageChecked(1, true);
    EXPECT_TRUE(form.IsImageChecked(2));
}

TEST_F(PrintEditorTools, ToolWindowAndToolBarPlacementsComeBack)
{
    InMemorySettings settings;
    TRQPrintDialog component;
    component.SettingsPath = kPath;
    {
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
        form.show();
        QApplication::processEvents();
        // Defaults: both tool windows on the right, the tools on top.
        auto* main = form.findChild<QMainWindow*>();
        ASSERT_TRUE(main);
        EXPECT_EQ(main->dockWidgetArea(form.ImagesWindow()), Qt::RightDockWidgetArea);
        EXPECT_EQ(main->toolBarArea(form.ToolsToolBar()), Qt::TopToolBarArea);
        main->addDockWidget(Qt::LeftDockWidgetArea, form.ImagesWindow());
        form.InformationWindow()->hide();
        main->addToolBar(Qt::BottomToolBarArea, form.ToolsToolBar());
        form.reject();
    }
    EXPECT_EQ(InMemorySettings::Read(kPath, "ImagesToolBarDocking"), "2");
    EXPECT_EQ(InMemorySettings::Read(kPath, "ImageInformationToolBarVisible"), "0");
    EXPECT_EQ(InMemorySettings::Read(kPath, "ToolsToolBarDocking"), "4");
    {
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
        form.show();
        QApplication::processEvents();
        auto* main = form.findChild<QMainWindow*>();
        EXPECT_EQ(main->dockWidgetArea(form.ImagesWindow()), Qt::LeftDockWidgetArea);
        EXPECT_FALSE(form.InformationWindow()->isVisible());
        EXPECT_FALSE(form.Action("ActionToggleImageInfo")->isChecked());
        EXPECT_EQ(main->toolBarArea(form.ToolsToolBar()), Qt::BottomToolBarArea);
        qttest::SaveScreenshot(&form, "print_editor_restored_placements");
        form.reject();
    }
}

// The View menu's two entries show and hide the tool windows, for a panorama
// as for any image, and their check marks follow the windows also when a
// window is closed by its own title button.
TEST_F(PrintEditorTools, ViewEntriesShowAndHideTheToolWindows)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 100, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    const std::pair<const char*, QDockWidget*> entries[] = {{"ActionToggleImageList", form.ImagesWindow()},
                                                            {"ActionToggleImageInfo", form.InformationWindow()}};
    for (const auto& [name, window] : entries) {
        SCOPED_TRACE(name);
        QAction* action = form.Action(name);
        ASSERT_NE(action, nullptr);
        // In the View menu, enabled and checked while the window shows.
        auto* main = form.findChild<QMainWindow*>();
        ASSERT_NE(main, nullptr);
        bool inViewMenu = false;
        for (QAction* menu : main->menuBar()->actions())
            if (menu->menu() && menu->text().remove('&') == "View")
                inViewMenu = menu->menu()->actions().contains(action);
        EXPECT_TRUE(inViewMenu);
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(window->isVisible());
        action->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(action->isChecked());
        // The window's own close button hides it; the entry's mark follows.
        EXPECT_TRUE(window->features().testFlag(QDockWidget::DockWidgetClosable));
        window->close();
        QApplication::processEvents();
        EXPECT_FALSE(action->isChecked());
        action->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
    }
    form.reject();
}

// A panorama wider than the printable width: Original Size, a scale typed
// and a scale chosen from the list each give the image that scale, also where
// it then reaches beyond the page; the scale box and the page show it, and the
// image is neither pulled back nor shrunk. Ticking its scale line keeps it.
TEST_F(PrintEditorTools, AWidePanoramaTakesTheScaleAskedForAlsoBeyondThePage)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    // 3000 pixels of 0.1 mm: 300 mm wide, wider than any A4 page.
    ASSERT_TRUE(form.AddImage(Picture(3000, 1000, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    TPreviewDocument* page = form.Document();
    TImageElement* image = page->FindImage(0);
    ASSERT_TRUE(image);
    form.OriginalSize();
    EXPECT_NEAR(form.GetSelectedImageScale(), 1.0, 1e-9);
    EXPECT_NEAR(image->Width, 300.0, 1e-6);
    EXPECT_EQ(form.ScaleBox()->currentText(), "1");
    TypeScale(form, "2");
    EXPECT_NEAR(form.GetSelectedImageScale(), 2.0, 1e-9);
    EXPECT_NEAR(image->Width, 600.0, 1e-6);
    EXPECT_EQ(form.ScaleBox()->currentText(), "2");
    TypeScale(form, "0.5");
    EXPECT_NEAR(form.GetSelectedImageScale(), 0.5, 1e-9);
    EXPECT_EQ(form.ScaleBox()->currentText(), "0.5");
    // A base factor chosen from the list, as the box's activation gives it.
    QComboBox* box = form.ScaleBox();
    const int item = box->findText("1.5");
    ASSERT_GE(item, 0);
    box->setCurrentIndex(item);
    emit box->activated(item);
    EXPECT_NEAR(form.GetSelectedImageScale(), 1.5, 1e-9);
    EXPECT_NEAR(image->Width, 450.0, 1e-6);
    // The scale line ticked in the information list keeps the scale.
    QTreeWidget* info = form.InformationList();
    for (int row = 0; row < info->topLevelItemCount(); ++row)
        if (info->topLevelItem(row)->data(0, Qt::UserRole).toInt() == II_SCALE)
            info->topLevelItem(row)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(image->ScaleMode, 1);
    EXPECT_NEAR(form.GetSelectedImageScale(), 1.5, 1e-9);
    // The page shows the picture up to its right edge.
    const QImage shown = form.View()->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    const QColor edge = shown.pixelColor(shown.width() - 2, shown.height() / 8);
    EXPECT_EQ(edge, QColor(30, 60, 200)) << "the page does not show the image at its right edge";
    form.reject();
}

// An image list that floated when the editor closed (let go over the page, or
// still under the pointer while it was dragged) comes back the next time
// where it floated, shown, and in the editor's layer: the modal editor stays
// above the program's windows, so a list of the normal layer would lie
// behind it, out of reach. A list floated during the run goes there too.
TEST_F(PrintEditorTools, AFloatingImageListComesBackAboveTheEditor)
{
    InMemorySettings settings;
    TRQPrintDialog component;
    component.SettingsPath = kPath;
    QPoint floatedAt;
    {
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
        // As the modal run shows it.
        form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form.show();
        QApplication::processEvents();
        QDockWidget* list = form.ImagesWindow();
        list->setFloating(true);
        const QRect screen = list->screen()->availableGeometry();
        list->setGeometry(screen.x() + 30, screen.y() + 40, 240, 300);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            << "a list floated during the run lies behind the editor";
        floatedAt = list->pos();
        form.reject();
    }
    EXPECT_EQ(InMemorySettings::Read(kPath, "ImagesToolBarDocking"), "0");
    EXPECT_EQ(InMemorySettings::Read(kPath, "ImagesToolBarVisible"), "1");
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form.show();
    QApplication::processEvents();
    QApplication::processEvents();
    QDockWidget* list = form.ImagesWindow();
    EXPECT_TRUE(list->isFloating());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->pos(), floatedAt);
    EXPECT_TRUE(list->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the list comes back behind the editor";
    ASSERT_NE(list->windowHandle(), nullptr);
    EXPECT_EQ(list->windowHandle()->transientParent(), form.windowHandle());
    EXPECT_TRUE(form.Action("ActionToggleImageList")->isChecked());
    // Left partly beyond the screen's edge, it comes back inside it.
    const QRect screen = list->screen()->availableGeometry();
    list->move(screen.right() - 40, screen.bottom() - 30);
    QApplication::processEvents();
    form.reject();
    {
        TFormPrintDialog again(component);
        ASSERT_TRUE(again.AddImage(Picture(300, 200, Modality("panorama"))));
        again.show();
        QApplication::processEvents();
        EXPECT_TRUE(again.ImagesWindow()->isFloating());
        EXPECT_TRUE(screen.contains(again.ImagesWindow()->geometry()))
            << again.ImagesWindow()->geometry().x() << "," << again.ImagesWindow()->geometry().y();
        again.reject();
    }
    form.show();
    QApplication::processEvents();
    // Docked again, it is part of the editor's window.
    auto* main = form.findChild<QMainWindow*>();
    main->addDockWidget(Qt::RightDockWidgetArea, list);
    list->setFloating(false);
    QApplication::processEvents();
    EXPECT_FALSE(list->isWindow());
    EXPECT_TRUE(list->isVisible());
    form.reject();
}

TEST_F(PrintEditorTools, GridPickerSetsTheFilmGridInTheGridLayoutOnly)
{
    TRQPrintDialog component;
    component.PrintMode = PM_DICOM_PRINT_MODE;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    TRQGridSelector* picker = form.GridSelector();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(picker->isEnabled()) << "the free layout has no grid";
    form.Action("ActionGridMode")->trigger();
    ASSERT_TRUE(form.IsGridMode());
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(form.Document()->GridColumns(), 3);
    // Drag out a grid from the button as the user does.
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(5, 5));
    TFormGridSelector* popup = picker->GetPopup();
    ASSERT_TRUE(popup) << "pressing the picker opens its grid";
    const TRect first = popup->Model().CellRect(0, 0);
    const int cell = first.Right - first.Left;
    // Move to the fourth column and second row of the pop-up.
    const QPoint target = popup->mapToGlobal(QPoint(first.Left + cell * 3 + cell / 2, first.Top + cell + cell / 2));
    QMouseEvent move(QEvent::MouseMove, picker->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picker, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, picker->mapFromGlobal(target), target, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(picker, &release);
    EXPECT_EQ(form.GridColumnCount(), 4);
    EXPECT_EQ(form.GridRowCount(), 2);
    EXPECT_EQ(form.Document()->GridColumns(), 4);
    EXPECT_EQ(form.Document()->GridRows(), 2);
    qttest::SaveScreenshot(&form, "print_editor_grid_picker");
    form.Action("ActionGridMode")->trigger();
    EXPECT_FALSE(picker->isEnabled());
}

TEST_F(PrintEditorTools, CopyPutsThePageWithItsImageOnTheClipboard)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(400, 300, Modality("panorama"), BT_IMAGE, 200, 20, 20)));
    form.show();
    QApplication::processEvents();
    QGuiApplication::clipboard()->clear();
    form.Action("ActionCopyToClipboard")->trigger();
    const QImage page = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(page.isNull()) << "nothing on the clipboard";
    // A4 portrait, as wide as the view.
    EXPECT_NEAR(static_cast<double>(page.height()) / page.width(), 297.0 / 210.0, 0.02);
    int red = 0, white = 0;
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            white += c.red() > 245 && c.green() > 245 && c.blue() > 245;
        }
    EXPECT_GT(red, 50) << "the image is not on the copied page";
    EXPECT_GT(white, red) << "the page around the image is not white";
    EXPECT_TRUE(form.Printed());
}

TEST_F(PrintEditorTools, TheModalEditorStaysAboveTheProgramsToolWindows)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    bool onTop = false;
    qttest::ModalDialogDriver driver([&](QWidget* w) {
        onTop = w == &form && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        form.CloseEditor();
    });
    form.RunModal();
    EXPECT_TRUE(driver.Ran());
    EXPECT_TRUE(onTop);
}

TEST_F(PrintEditorTools, InitialZoomFitsThePageAreaAndTypedZoomsAreChecked)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    // The first zoom fits the page to the page area the editor has when shown.
    auto* area = form.findChild<QScrollArea*>("ScrollBoxEditor");
    ASSERT_TRUE(area);
    // (A new view starts at the zoom factor 1.)
    const double fit = area->height() / (TPreviewScreen::FScreenDPI * form.Document()->PageHeight / 25.4);
    EXPECT_NEAR(form.LastZoom() * 100.0, fit * 90.0, 1.0);

    QComboBox* zoom = form.ZoomBox();
    // Types the text and Enter; answers the message shown (a message is
    // expected only for the texts out of range).
    auto type = [&](const QString& text, bool message = false) {
        std::string shown;
        std::unique_ptr<qttest::ModalDialogDriver> driver;
        if (message)
            driver = std::make_unique<qttest::ModalDialogDriver>([&](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) shown = box->text().toStdString();
                w->close();
            });
        zoom->lineEdit()->setFocus();
        zoom->setEditText(text);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        return shown;
    };
    EXPECT_EQ(type("105"), "");
    EXPECT_DOUBLE_EQ(form.LastZoom(), 1.05);
    EXPECT_EQ(zoom->currentText().toStdString(), "105%");
    EXPECT_EQ(zoom->currentIndex(), 6);  // 100%
    EXPECT_EQ(type("501", true), "The number must be between 10 and 500.");
    EXPECT_DOUBLE_EQ(form.LastZoom(), 1.05);
    EXPECT_EQ(zoom->currentText().toStdString(), "105%");
    EXPECT_EQ(zoom->currentIndex(), 6);
    EXPECT_EQ(type("5", true), "The number must be between 10 and 500.");
    EXPECT_EQ(zoom->currentIndex(), -1);
    EXPECT_EQ(zoom->currentText().toStdString(), "105%");
    EXPECT_EQ(type("500"), "");
    EXPECT_DOUBLE_EQ(form.LastZoom(), 5.0);
    EXPECT_EQ(type("12,5"), "");
    EXPECT_DOUBLE_EQ(form.LastZoom(), 0.125);
    EXPECT_EQ(zoom->currentIndex(), -1);
}

TEST_F(PrintEditorTools, APressBelowTheLastImageSelectsIt)
{
    TRQPrintDialog component;
    TFormPrintDialog form(component);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(form.AddImage(Picture(300, 200, Modality("panorama"))));
    form.show();
    QApplication::processEvents();
    form.SelectImage(0);
    ASSERT_EQ(form.GetSelectedImage(), 0);
    QTreeWidget* list = form.ImageSelector();
    const QRect last = list->visualItemRect(list->topLevelItem(2));
    const QPoint below(last.center().x(), last.bottom() + 20);
    ASSERT_EQ(list->itemAt(below), nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(form.GetSelectedImage(), 2);
    // The page selects it too.
    EXPECT_EQ(form.View()->GetSelectedImage(), 2);
}

}  // namespace
