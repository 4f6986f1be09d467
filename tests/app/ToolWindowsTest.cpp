// The viewer's tool windows in the main window, offscreen: the "Image
// control" and "Navigator" actions show and hide real windows, the image
// control window windows the active image with the mouse, the
// contrast/brightness tool windows it by a drag over the image, and in both
// cases the image shows the look-up table's greys; the navigator shows the
// active image and moves its view.

#include "AppTestFolders.h"
#include "EndToEndSteps.h"
#include "FormMain.h"
#include "OptionsEventsBinding.h"
#include "ToolWindowCreators.h"

#include "container/RQComponentContainer.h"
#include "container/qt/ToolWindowComponents.h"
#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "formats/FormatCommon.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)
#include "documents/qt/RQImageForm.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "processing/Currency.h"
#include "view/RQImageStubInterface.h"
#include "view/RQImageToolSelector.h"
#include "view/qt/ImageControlForm.h"
#include "view/qt/ImageController.h"
#include "view/qt/NavigatorPanel.h"
#include "volume/qt/RQScout.h"

#endif

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

#if defined(QL_APP_WITH_DOCUMENTS) && defined(QL_APP_WITH_SAMPLE_WRITER)

namespace {

fs::path OnePanoramaFolder()
{
    fs::path folder = apptest::FreshFolder("ql-toolwindows-", "images");
    dbsample::CExportFolderWriter writer(folder.string());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Rui", "Costa", "P-11", "1975-08-02", "M");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-06-12", "Check-up");
    dbsample::ExportSeries series =
        dbsample::MakeExportSeries(rqitPanorama, {dbsample::MakePanoramicImage(1600, 800, 3)}, "2024-06-12");
    writer.WriteSingle("Costa_panorama.d32", series, patient, study);
    return folder;
}

// How well the shown greys follow the look-up table: at points spread over
// the middle of the view, the original pixel value under the pointer (as the
// window reports it) is put through the display's complete LUT; the share of
// points whose screen grey is within a few levels of trunc(LUT / 256) is
// returned, with the mean expected grey.
struct LutAgreement {
    double Share = 0;
    std::vector<int> Expected;  // per point, -1 where the pointer was off the image
};

// The mean difference of the expected greys of two measurements.
double MeanChange(const LutAgreement& a, const LutAgreement& b)
{
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < a.Expected.size() && i < b.Expected.size(); ++i) {
        if (a.Expected[i] >= 0 && b.Expected[i] >= 0) {
            sum += std::abs(a.Expected[i] - b.Expected[i]);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

LutAgreement AgreementWithLut(QWidget* view, TRQImageForm* document, TRQCustomImageInterface* face)
{
    const QImage shot = qttest::GrabImage(view);
    TLutPtr lut = face->GetCompleteLut();
    LutAgreement result;
    if (!lut.Get()) {
        return result;
    }
    int points = 0;
    int agreeing = 0;
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            const QPoint p(view->width() * (2 + i) / 9, view->height() * (2 + j) / 9);
            QMouseEvent move(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            if (!document->GetCursorPixelValid()) {
                result.Expected.push_back(-1);
                continue;
            }
            const int value = document->GetCursorPixelValue();
            const int expected = static_cast<int>(std::trunc(lut->GetValue(static_cast<std::uint16_t>(value)) / 256.0));
            const int shown = qGray(shot.pixel(p));
            ++points;
            result.Expected.push_back(expected);
            if (std::abs(shown - expected) <= 6) {
                ++agreeing;
            }
        }
    }
    if (points > 0) {
        result.Share = static_cast<double>(agreeing) / points;
    }
    return result;
}

// The main window with the tool windows, started on a folder of one
// panorama, once its start has ended; its messages go to messages.
void StartToolWindowsOnOnePanorama(CFakeMessages& messages, std::unique_ptr<TFormMain>& form)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePanoramaFolder();
    const fs::path program = apptest::ProgramFolder("ql-toolwindows-");
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    options.FillCreators = FillToolWindowCreators;
    form = std::make_unique<TFormMain>(options);
    ASSERT_FALSE(form->StartupFailed());
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StartEnded() || form->TerminationRequested(); }, 60000));
    ASSERT_TRUE(form->StartEnded());
}

// The mean grey of the navigator's picture as the panel paints it.
double NavigatorMeanGrey(TRQScout* navigator)
{
    const QImage shot = qttest::GrabImage(navigator->Panel());
    double sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += qGray(shot.pixel(x, y));
    return shot.isNull() ? 0 : sum / (double(shot.width()) * shot.height());
}

}  // namespace

TEST(ViewerToolWindows, ImageControlAndNavigatorShowAndWindowTheActiveImage)
{
    qttest::EnsureQtApplication();
    RegisterAllImageFormats();
    const fs::path images = OnePanoramaFolder();
    const fs::path program = apptest::ProgramFolder("ql-toolwindows-");
    CFakeMessages messages;
    TRQMainFormOptions options;
    options.ProgramFolder = program.string() + "/";
    options.Parameters = {"-p" + images.string()};
    options.Messages = &messages;
    // The tool windows and the settings store (the presets come from it).
    options.FillCreators = [](TRQComponentCreators& creators) {
        FillToolWindowCreators(creators);
        creators.OptionsDialog = [](TRQComponentContainer& container,
                                    const TRQComponentKeys& keys) -> std::unique_ptr<IRQOptionsDialog> {
            return CreateBoundOptionsComponent(container, keys.Path);
        };
    };

    TFormMain form(options);
    ASSERT_FALSE(form.StartupFailed());
    form.resize(1100, 760);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StartEnded() || form.TerminationRequested(); }, 60000));
    ASSERT_TRUE(form.StartEnded());
    TRQComponentContainer* container = form.GetContainer();
    IRQToolbarContainer* toolbars = container->Components.Toolbars;
    ASSERT_NE(toolbars, nullptr);

    // The colour maps of the settings are there for the pseudo-colour choice.
    EXPECT_TRUE(container->LoadPseudoColorItems());

    // Both tool windows exist and start shown, as their checked toggles say.
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    auto* navigator = dynamic_cast<TRQScout*>(container->GetNavigator());
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(container->GetPseudoController(), nullptr);
    EXPECT_TRUE(toolbars->GetActionCheck("ActionToggleImageController"));
    EXPECT_TRUE(controller->GetVisible());
    ASSERT_NE(controller->Controller().GetForm(), nullptr);
    EXPECT_TRUE(controller->Controller().GetForm()->isVisible());
    ASSERT_NE(navigator->Window(), nullptr);
    EXPECT_TRUE(navigator->Window()->isVisible());

    // The toggles hide and show the windows, with their check marks.
    for (bool shown : {false, true}) {
        ASSERT_TRUE(container->ExecuteActionByName("ActionToggleImageController", true));
        ASSERT_TRUE(container->ExecuteActionByName("ActionToggleNavigator", true));
        QApplication::processEvents();
        EXPECT_EQ(toolbars->GetActionCheck("ActionToggleImageController"), shown);
        EXPECT_EQ(toolbars->GetActionCheck("ActionToggleNavigator"), shown);
        EXPECT_EQ(controller->Controller().GetForm() != nullptr && controller->Controller().GetForm()->isVisible(),
                  shown);
        EXPECT_EQ(navigator->Window() != nullptr && navigator->Window()->isVisible(), shown);
    }

    // The panorama opens; the tool windows turn to it.
    CSafePtr<CImageSeries> series = apptest::FirstSeries(container, [](const CSafePtr<CImageSeries>& one) {
        return GetSeriesModality(one->GetInfo()) == rqitPanorama;
    });
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    auto* area = reinterpret_cast<QMdiArea*>(form.GetMDIParent());
    TRQImageForm* document = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (sub->isVisible() && dynamic_cast<IRQDocumentForm*>(sub->widget()) == opened) {
                    document = dynamic_cast<TRQImageForm*>(sub->widget());
                }
            }
            return document && document->GetViewWidget() && document->GetViewWidget()->isVisible();
        },
        180000));
    QWidget* view = document->GetViewWidget();
    TRQCustomImageInterface* face = document->GetView()->GetCustomImageInterface();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->GetImageInterface() == face; }, 180000));
    TRQImageControlForm* controlForm = controller->Controller().GetForm();
    ASSERT_NE(controlForm, nullptr);
    EXPECT_TRUE(controlForm->PresetButton(0).isEnabled());
    EXPECT_EQ(navigator->GetMode(), IRQNavigator::smNavigator);
    EXPECT_TRUE(navigator->Panel()->isVisible());
    QApplication::processEvents();
    // The navigator's picture fills its panel: no button face inside the
    // corners of the rectangle that stands for the whole image.
    {
        TRQNavigatorPanel* panel = navigator->Panel();
        const QImage shot = qttest::GrabImage(panel);
        const int w = panel->width();
        const int h = panel->height();
        for (QPoint p : {QPoint(4, 4), QPoint(w - 5, 4), QPoint(4, h - 5), QPoint(w - 5, h - 5), QPoint(w / 2, h / 2)}) {
            EXPECT_FALSE(qttest::SameColor(qttest::ColorAt(shot, p), QColor(0xF0, 0xF0, 0xF0), 6))
                << p.x() << "," << p.y();
        }
    }
    qttest::SaveScreenshot(&form, "tool_windows_open");

    // The picture shows the greys of the LUT before anything changes.
    face->SetWindowingPriority(wpKeepContrastBrightness);
    face->Update();
    QApplication::processEvents();
    const LutAgreement start = AgreementWithLut(view, document, face);
    EXPECT_GE(start.Share, 0.8);

    // A drag up on the image control window's LUT curve raises the contrast;
    // the image shows the new LUT's greys.
    const int contrast = face->GetContrast();
    QWidget* lut = &controlForm->LutView();
    apptest::Drag(lut, lut->rect().center(), lut->rect().center() + QPoint(0, -40));
    EXPECT_GT(face->GetContrast(), contrast);
    const LutAgreement afterControl = AgreementWithLut(view, document, face);
    EXPECT_GE(afterControl.Share, 0.8);
    EXPECT_GT(MeanChange(afterControl, start), 2.0);

    // The contrast/brightness tool: a drag over the image to the left lowers
    // the brightness, and the image again shows the LUT's greys.
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBTool", true));
    EXPECT_EQ(container->GetState()->GetActiveTool(), rqatCB);
    EXPECT_TRUE(toolbars->GetActionCheck("ActionCBTool"));
    const int brightness = face->GetBrightness();
    const double navigatorBefore = NavigatorMeanGrey(navigator);
    apptest::Drag(view, view->rect().center(), view->rect().center() - QPoint(60, 0));
    EXPECT_LT(face->GetBrightness(), brightness);
    // The navigator's picture darkens with the image.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NavigatorMeanGrey(navigator) < navigatorBefore - 3.0; }, 180000))
        << navigatorBefore << " -> " << NavigatorMeanGrey(navigator);
    {
        // And back with the brightness raised again through the image control.
        const double darkened = NavigatorMeanGrey(navigator);
        const int lowered = face->GetBrightness();
        face->SetBrightness(brightness);
        face->Update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return NavigatorMeanGrey(navigator) > darkened + 3.0; }, 180000))
            << darkened << " -> " << NavigatorMeanGrey(navigator);
        face->SetBrightness(lowered);
        face->Update();
        QApplication::processEvents();
    }
    const LutAgreement afterTool = AgreementWithLut(view, document, face);
    EXPECT_GE(afterTool.Share, 0.8);
    EXPECT_GT(MeanChange(afterTool, afterControl), 2.0);
    qttest::SaveScreenshot(&form, "tool_windows_windowed");

    // A preset button of the image control window: the window applies the
    // preset to its image, as the preset's action does.
    const LutAgreement beforePreset = AgreementWithLut(view, document, face);
    controlForm->PresetButton(1).click();
    QApplication::processEvents();
    const LutAgreement afterPreset = AgreementWithLut(view, document, face);
    EXPECT_GE(afterPreset.Share, 0.8);
    EXPECT_GT(MeanChange(afterPreset, beforePreset), 2.0);
    const auto settings = [face] {
        return std::vector<int>{static_cast<int>(face->GetBaseOperation()), face->GetContrast(), face->GetBrightness(),
                                static_cast<int>(CurrencyToDouble(face->GetGamma()) * 100)};
    };
    const std::vector<int> byButton = settings();
    face->SetContrast(face->GetContrast() + 30);
    face->Update();
    ASSERT_TRUE(container->ExecuteActionByName("ActionImagePresetLog", true));
    EXPECT_EQ(settings(), byButton);

    // The isodensity tool shows the pseudo-colour window over the image;
    // going back to the point tool hides it.
    auto* pseudo = dynamic_cast<TRQPseudoControllerComponent*>(container->GetPseudoController());
    ASSERT_NE(pseudo, nullptr);
    EXPECT_FALSE(pseudo->GetVisible());
    ASSERT_TRUE(container->ExecuteActionByName("ActionColorPickTool", true));
    QApplication::processEvents();
    EXPECT_TRUE(pseudo->GetVisible());
    EXPECT_EQ(pseudo->GetImageInterface(), face);
    ASSERT_TRUE(container->ExecuteActionByName("ActionPointTool", true));
    QApplication::processEvents();
    EXPECT_FALSE(pseudo->GetVisible());

    // The navigator: zoomed in, the view shows a part; dragging the
    // rectangle moves the view's top-left image pixel with it.
    document->GetView()->SetFitToView(false);
    document->GetView()->SetZoomPercentage(200);
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->widget() == document) {
            sub->resize(500, 350);
        }
    }
    QApplication::processEvents();
    const TRect before = navigator->Panel()->GetViewArea();
    ASSERT_GT(before.Right - before.Left, 0);
    const TRect r = navigator->Panel()->Model().ImageRectToPanel(before);
    const QPoint grab((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    apptest::Drag(navigator->Panel(), grab, grab + QPoint(15, 8));
    const TRect moved = navigator->Panel()->GetViewArea();
    EXPECT_NE(moved.Left, before.Left);
    const TRQFormPoint topLeft = document->GetView()->GetTopLeftPixelPosition();
    EXPECT_NEAR(topLeft.x, moved.Left, 2);
    EXPECT_NEAR(topLeft.y, moved.Top, 2);
    qttest::SaveScreenshot(&form, "tool_windows_navigated");

    // The window closes: the tool windows let go of its image.
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->widget() == document) {
            sub->close();
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().isEmpty(); }, 180000));
    QApplication::processEvents();
    EXPECT_EQ(controller->GetImageInterface(), nullptr);
    EXPECT_EQ(navigator->GetMode(), IRQNavigator::smClear);
    EXPECT_TRUE(navigator->EmptyText()->isVisible());
}


// The program ends with an image open and both tool windows on it: the tool
// windows let go of the image before its window goes (no use of the freed
// display).
TEST(ViewerToolWindows, TheProgramEndsWithAnImageOpenInTheToolWindows)
{
    CFakeMessages messages;
    std::unique_ptr<TFormMain> form;
    ASSERT_NO_FATAL_FAILURE(StartToolWindowsOnOnePanorama(messages, form));
    TRQComponentContainer* container = form->GetContainer();
    CSafePtr<CImageSeries> series = apptest::FirstSeries(container, [](const CSafePtr<CImageSeries>&) { return true; });
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->GetImageInterface() != nullptr; }, 180000));
    ASSERT_NE(controller->Controller().GetForm(), nullptr);
    // Before the fix this use of the freed display ended the run.
    form.reset();
}

// The tool windows' first places in the main window: with the settings'
// built-in places both windows show inside the document area (above the
// status bar), the navigator beside the Image control window, not over it.
TEST(ViewerToolWindows, TheToolWindowsFirstShowApartInsideTheDocumentArea)
{
    CFakeMessages messages;
    std::unique_ptr<TFormMain> form;
    ASSERT_NO_FATAL_FAILURE(StartToolWindowsOnOnePanorama(messages, form));
    TRQComponentContainer* container = form->GetContainer();
    CSafePtr<CImageSeries> series = apptest::FirstSeries(container, [](const CSafePtr<CImageSeries>& one) {
        return GetSeriesModality(one->GetInfo()) == rqitPanorama;
    });
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    auto* controller = dynamic_cast<TRQImageControllerComponent*>(container->GetImageController());
    auto* navigator = dynamic_cast<TRQScout*>(container->GetNavigator());
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(navigator, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->GetImageInterface() != nullptr; }, 180000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->GetMode() == IRQNavigator::smNavigator; }, 180000));
    QApplication::processEvents();
    TRQImageControlForm* control = controller->Controller().GetForm();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    ASSERT_TRUE(navigator->Window()->isVisible());

    auto* area = reinterpret_cast<QMdiArea*>(form->GetMDIParent());
    const QRect document(area->mapToGlobal(QPoint(0, 0)), area->size());
    const QRect controlPlace = control->geometry();
    const QRect navigatorPlace = navigator->Window()->geometry();
    EXPECT_TRUE(document.contains(controlPlace)) << "Image control at " << controlPlace.x() << ","
                                                 << controlPlace.y() << " outside the document area";
    EXPECT_TRUE(document.contains(navigatorPlace)) << "Navigator at " << navigatorPlace.x() << ","
                                                   << navigatorPlace.y() << " outside the document area";
    EXPECT_FALSE(controlPlace.intersects(navigatorPlace))
        << "Image control " << controlPlace.x() << "," << controlPlace.y() << " " << controlPlace.width() << "x"
        << controlPlace.height() << ", Navigator " << navigatorPlace.x() << "," << navigatorPlace.y() << " "
        << navigatorPlace.width() << "x" << navigatorPlace.height();
    // Both near the area's bottom right corner.
    EXPECT_GT(controlPlace.right(), document.right() - 40);
    EXPECT_GT(controlPlace.bottom(), document.bottom() - 40);
    EXPECT_GT(navigatorPlace.bottom(), document.bottom() - 40);
    form.reset();
}

// The image tool selector and the navigator in the viewer: the selector
// starts without a tool, without zooming by the wheel and with the zoom
// rate 1.3 and follows the tool actions; the options' mouse sensitivity
// reaches the selector and their measurement unit the navigator.
TEST(ViewerToolWindows, TheToolSelectorAndTheNavigatorFollowTheToolsAndTheOptions)
{
    CFakeMessages messages;
    std::unique_ptr<TFormMain> form;
    ASSERT_NO_FATAL_FAILURE(StartToolWindowsOnOnePanorama(messages, form));
    TRQComponentContainer* container = form->GetContainer();

    auto* tools = dynamic_cast<TRQImageToolzComponent*>(container->GetImageToolz());
    ASSERT_NE(tools, nullptr);
    EXPECT_FALSE(tools->Selector().GetMouseWheelZoom());
    EXPECT_EQ(tools->Selector().GetZoomRate(), 13000);
    const struct {
        const char* action;
        TRQToolzTool tool;
    } actions[] = {{"ActionPanTool", atPan}, {"ActionCBTool", atCB}, {"ActionZoomTool", atZoom},
                   {"ActionPointTool", atNone}};
    for (const auto& row : actions) {
        ASSERT_TRUE(container->ExecuteActionByName(row.action, true)) << row.action;
        QApplication::processEvents();
        EXPECT_EQ(tools->GetActiveTool(), row.tool) << row.action;
    }

    auto* navigator = dynamic_cast<TRQScout*>(container->GetNavigator());
    ASSERT_NE(navigator, nullptr);
    for (const auto& [sensitivity, unit] : {std::pair{0.15, 1}, std::pair{0.8, 0}}) {
        TRQOptionsSnapshot snapshot;
        snapshot.CBSensitivity = sensitivity;
        snapshot.MeasurementUnit = unit;
        container->RQOptionsDialogSettingsChanged(snapshot);
        EXPECT_DOUBLE_EQ(tools->Selector().GetMouseSensitivity(), sensitivity);
        EXPECT_EQ(navigator->GetMeasurementUnit(), unit);
    }

    // The image window's own contrast/brightness drags follow the option: a
    // drag of 50 pixels up raises the contrast by 50 times the sensitivity.
    CSafePtr<CImageSeries> series = apptest::FirstSeries(container, [](const CSafePtr<CImageSeries>& one) {
        return GetSeriesModality(one->GetInfo()) == rqitPanorama;
    });
    ASSERT_TRUE(series.Get());
    IRQDocumentForm* opened = nullptr;
    ASSERT_TRUE(container->OpenDatabaseSeriesToForm(series, &opened));
    auto* document = dynamic_cast<TRQImageForm*>(opened);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->GetViewWidget() && document->GetViewWidget()->isVisible(); }, 180000));
    QWidget* view = document->GetViewWidget();
    TRQCustomImageInterface* face = document->GetView()->GetCustomImageInterface();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(container->ExecuteActionByName("ActionCBTool", true));
    for (const auto& [sensitivity, change] : {std::pair{0.2, 10}, std::pair{1.0, 50}}) {
        TRQOptionsSnapshot snapshot;
        snapshot.CBSensitivity = sensitivity;
        container->RQOptionsDialogSettingsChanged(snapshot);
        face->SetWindowingPriority(wpKeepContrastBrightness);
        face->SetContrast(0);
        face->Update();
        QApplication::processEvents();
        const int before = face->GetContrast();
        apptest::Drag(view, view->rect().center(), view->rect().center() - QPoint(0, 50));
        EXPECT_EQ(face->GetContrast() - before, change) << sensitivity;
    }
    form.reset();
}

#endif
