// The template editor with the real status view as its tooth map: the map
// window opens over the modal editor, takes clicks on its teeth into the
// active intraoral slot and its map-type menu into the editor.

#include "fullmouth/qt/StatusViewToothMap.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fullmouth/TemplateRecord.h"
#include "fullmouth/qt/TemplateEditor.h"
#include "patients/RQStatusView.h"
#include "patients/qt/RQStatusViewForm.h"
#include "patients/qt/RQToothMap.h"
#include "support/qt/QtTestSupport.h"

namespace {

// A client point of the map over the tooth, or (-1, -1).
QPoint PointOfTooth(const TRQToothMap* map, int wanted)
{
    for (int y = 0; y < map->height(); y += 2) {
        for (int x = 0; x < map->width(); x += 2) {
            int tooth = 0, quadrant = 0;
            map->GetToothAndQuadrant(x, y, tooth, quadrant);
            if (tooth == wanted) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

}  // namespace

TEST(StatusViewToothMap, EditorToothMapIsTheStatusViewAndTakesClicksUnderTheModalEditor)
{
    qttest::EnsureQtApplication();
    TRQTemplateEditor editor;  // the status view's map by default
    editor.ToothMapEnabled = true;
    char folder[] = "/tmp/fms-toothmap-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    editor.SetSettingsPath(std::string(folder) + "/settings.xml\\Settings\\Editor");
    std::string saved;
    editor.OnSaveButtonClick = [&](TRQTemplateEditor* sender, bool& ok) {
        saved = sender->GetXml();
        ok = true;
    };
    editor.OnFormShown = [&](TRQTemplateEditorForm* form) {
        auto* port = dynamic_cast<TRQStatusViewToothMap*>(form->ToothMap());
        ASSERT_NE(port, nullptr);
        TRQStatusView* view = port->StatusView();
        EXPECT_EQ(view->GetSettingsPath(), std::string(folder) + "/settings.xml\\Settings\\Editor\\StatusViewToothMap");
        EXPECT_EQ(view->GetWindow(), nullptr);  // no intraoral slot yet

        form->Action("ActionNewIntraSlot")->trigger();
        auto* window = dynamic_cast<TRQStatusViewForm*>(view->GetWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(port->GetVisible());
        // A window of the modal editor, so the editor does not block it.
        EXPECT_EQ(window->parentWidget(), form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

        TRQToothMap* map = window->ToothMap();
        const QPoint tooth11 = PointOfTooth(map, 11);
        const QPoint tooth36 = PointOfTooth(map, 36);
        ASSERT_GE(tooth11.x(), 0);
        ASSERT_GE(tooth36.x(), 0);
        QTest::mouseClick(map, Qt::LeftButton, {}, tooth11);
        QTest::mouseClick(map, Qt::LeftButton, {}, tooth36);
        QTest::mouseClick(map, Qt::RightButton, {}, tooth36);  // right button: no toggle
        QTest::mouseClick(map, Qt::LeftButton, {}, tooth36);  // toggled back
        TRQTemplateSlot* slot = form->Template()->GetActiveSlot();
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->GetToothSelected(11));
        EXPECT_FALSE(slot->GetToothSelected(36));
        EXPECT_TRUE(map->GetChecked(11));
        EXPECT_FALSE(map->GetChecked(36));
        qttest::SaveScreenshot(window, "fullmouth-editor-toothmap");

        // The map's own menu chooses the deciduous chart: the editor follows.
        window->DeciduousItem()->trigger();
        EXPECT_TRUE(form->ChildButton()->isChecked());
        EXPECT_EQ(slot->GetToothMapType(), 1);
        // The editor's radio button drives the map.
        form->AdultButton()->click();
        EXPECT_EQ(view->GetMapType(), rqmtAdult);

        form->Action("ActionSetToPhoto")->trigger();
        EXPECT_EQ(view->GetWindow(), nullptr);  // hidden with the intraoral slot gone
        form->Action("ActionSave")->trigger();
        form->done(QDialog::Accepted);
    };
    ASSERT_TRUE(editor.Execute(true));
    const TRQTemplateReadResult read = ReadTemplateXml(saved);
    ASSERT_EQ(read.Slots.size(), 1u);
    EXPECT_TRUE(read.Slots[0].SelectedTeeth.test(11));
    EXPECT_FALSE(read.Slots[0].SelectedTeeth.test(36));
}
