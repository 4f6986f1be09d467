/*
 * Drives a TRQToolbarContainer inside a real QMainWindow. A placement text in a settings file says
 * where the toolbars go, while layout texts handed over by callbacks say which buttons and menu
 * entries are built from the window's shared actions. SetUp registers actions, colours, grid sizes
 * and callbacks, and Load() then builds toolbars and menus, so whatever the building depends on
 * has to be set before it. The tests then operate buttons, menus, selectors and dialogs, and read
 * the effect from the shared actions and from counters that the callbacks keep in the fixture.
 */
#include "controls/qt/ToolbarContainer.h"

#include "ControlsFixtureFiles.h"

#include "controls/ToolSelectors.h"
#include "controls/qt/ActionProperties.h"
#include "support/qt/QtTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace toolbar_container_tests {

namespace {

// The names serve as object names, as keys of actions_ and as the references used in the layout
// texts. Their order sets the icon colours: the first one gets hue 0, which the screenshot test
// looks for, so a new name belongs further down.
const char* const kActionNames[] = {
    "ActionOpenPatient", "ActionShowGrid",  "ActionTools",      "ActionZoom",      "ActionPan",     "ActionContrast",
    "ActionInvert",      "ActionFlip",      "ActionRotate",     "ActionFilter",    "ActionFilterList",
    "ActionDrawColor",   "ActionLineWidth", "ActionLayout",     "ActionMeasure",   "ActionAngle",   "ActionCapture",
    "ActionPrint",       "ActionExit",      "ActionPatientList", "ActionCascade",  "ActionAbout"};

// A single flat colour lets a test recognise an action's icon from one pixel of a screenshot.
QIcon SolidIcon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A main window with the shell's actions and a toolbar container, loaded from
// the fixtures (ActionUndo is missing on purpose).
class ToolbarContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget or pixmap is created.
        qttest::EnsureQtApplication();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder for its settings.
        ASSERT_TRUE(dir_.isValid());
        window_ = std::make_unique<QMainWindow>();
        window_->resize(900, 500);
        window_->setCentralWidget(new QWidget());
        int hue = 0;
        for (const char* name : kActionNames) {
            // The window is the parent and deletes the action; actions_ holds plain pointers.
            // mid(6) drops the "Action" prefix, so "ActionZoom" gets the text "Zoom".
            auto* action = new QAction(QString::fromLatin1(name).mid(6), window_.get());
            action->setObjectName(QString::fromLatin1(name));
            action->setIcon(SolidIcon(QColor::fromHsv(hue, 200, 220)));
            // 37 and 360 have no common divisor, so the hues 0, 37, 74 and so on do not repeat
            // within this list.
            hue = (hue + 37) % 360;
            actions_[name] = action;
            // The captured name points to a string literal and therefore outlives the connection.
            QObject::connect(action, &QAction::triggered, [this, name]() { ++executed_[name]; });
        }
        // The group operations find their actions by this category. The tests on
        // DisableActionGroup and SetActionGroupVisibility rely on these four belonging to "Image"
        // and on ActionExit staying out of it.
        SetActionCategory(actions_["ActionZoom"], "Image");
        SetActionCategory(actions_["ActionInvert"], "Image");
        SetActionCategory(actions_["ActionFlip"], "Image");
        SetActionCategory(actions_["ActionRotate"], "Image");
        container_ = new TRQToolbarContainer(window_.get());
        // The dock index differs from the number saved in the settings: there the top dock, index
        // 2, is written as 3 and the left dock, index 0, as 1, because 0 means floating.
        container_->SetDock(0, Qt::LeftToolBarArea);
        container_->SetDock(1, Qt::RightToolBarArea);
        container_->SetDock(2, Qt::TopToolBarArea);
        container_->SetDock(3, Qt::BottomToolBarArea);
        QList<QAction*> list;
        for (auto& entry : actions_) {
            // The map hands the actions over sorted by name, not in the order of kActionNames.
            list.append(entry.second);
        }
        container_->SetActionList(list);
        // A fixed work area makes the result of ForceToolbarsToScreen independent of the screen
        // the tests run on.
        container_->WorkArea = []() { return TRQWorkArea{0, 0, 1000, 800}; };
        // Preset widths equal their index, so a test can tell a width from an index only where no
        // preset fits, as with width 7.
        container_->LineWidthOf = [](int i) { return i; };
        // With this handler installed, errors are collected; without one the container opens a
        // modal dialog, which would hold up an unattended run.
        container_->OnError = [this](TRQToolbarContainer*, TRQError& error) { errors_.push_back(error); };
        // The member is read at the time of the call, so a test may replace toolbarLayout_ after
        // SetUp as long as it does so before LoadToolbars.
        container_->OnGetDefaultToolbarXml = [this](TRQToolbarContainer*, std::string& xml) {
            ++toolbarXmlRequests_;
            xml = toolbarLayout_;
        };
        container_->OnGetDefaultMenuXml = [this](TRQToolbarContainer*, std::string& xml) { xml = menuLayout_; };
        // The order counts: swatches are named by their zero-based position, and the first colour
        // is the one a selector starts with.
        for (TColor colour : {TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000), TColor(0x00FFFF)}) {
            container_->AddColor(colour);
        }
        // The grid-size submenu lists the sizes in this order, and MenuLayout picks 3 x 3 by its
        // position.
        for (auto size : {std::pair{1, 2}, {2, 1}, {2, 2}, {3, 3}, {4, 4}}) {
            container_->AddGridSizeSelection(size.first, size.second);
        }
    }

    // Members are destroyed in reverse order of declaration, so left alone the window would
    // outlive executed_ and errors_, which its actions and the container's callbacks write to.
    // Resetting it here deletes it while they still exist.
    void TearDown() override { window_.reset(); }

    std::string WriteSettings(const std::string& placement)
    {
        // Static, so that a second call, also from another test of the same process, gets a file
        // name of its own.
        static int counter = 0;
        const std::string file =
            QDir(dir_.path()).filePath(QStringLiteral("settings%1.xml").arg(++counter)).toStdString();
        std::ofstream out(file);
        out << "<Settings><Main>" << placement << "</Main></Settings>";
        // A settings path is the file name followed by the element path inside it, separated by
        // backslashes; it points at the Main element written above.
        return file + "\\Settings\\Main";
    }

    void Load(const std::string& placement = controlstest::ReadFixture("toolbars_placement.xml"))
    {
        // The path has to be in place before loading, because LoadToolbars neither asks for a
        // layout nor builds anything while it is cleared.
        container_->SettingsPath = WriteSettings(placement);
        container_->LoadToolbars();
        container_->LoadMenuA();
    }

    // Looks an entry up by its original caption rather than its text, so it finds "File" whether
    // the bar shows "&File" or, in Russian, "File". The result is null for an unknown caption, and
    // most callers use it unchecked, so they must name an entry of the menu layout.
    QAction* TopMenu(const std::string& caption) const
    {
        for (QAction* entry : container_->GetMenuBar()->actions()) {
            if (container_->GetItemsOriginalCaption(entry) == caption) {
                return entry;
            }
        }
        return nullptr;
    }

    // Removes the folder and the settings files in it when the fixture is destroyed.
    QTemporaryDir dir_;
    std::unique_ptr<QMainWindow> window_;
    TRQToolbarContainer* container_ = nullptr;
    std::map<std::string, QAction*> actions_;
    // Runs counted per action name. Reading with [] creates a missing counter as 0, so an action
    // that has not run can be checked the same way.
    std::map<std::string, int> executed_;
    std::vector<TRQError> errors_;
    int toolbarXmlRequests_ = 0;
    // Read anew for each test's fixture, so a test that replaces the text does not affect the
    // others.
    std::string toolbarLayout_ = controlstest::ReadFixture("toolbars_layout.xml");
    std::string menuLayout_ = controlstest::ReadFixture("menu_layout.xml");
};


TEST_F(ToolbarContainerTest, BuildsToolbarsWherePlaced)
{
    Load();
    // Fatal, because the lookups below use the toolbars found without checking each one.
    ASSERT_EQ(container_->GetToolbars().size(), 4u);
    // "system" in the placement matches the layout caption "System".
    TRQToolbar* system = container_->FindToolbar("SYSTEM");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetCurrentArea(), Qt::TopToolBarArea);
    EXPECT_TRUE(container_->GetToolbarVisible("System"));
    EXPECT_TRUE(container_->GetToolbarDocked("system"));
    EXPECT_EQ(system->GetDockRow(), 1);
    TRQToolbar* graphics = container_->FindToolbar("Graphics");
    EXPECT_EQ(graphics->GetCurrentArea(), Qt::TopToolBarArea);
    EXPECT_EQ(graphics->GetDockRow(), 2);
    // Measure floats in its own tool window at its floating position.
    TRQToolbar* measure = container_->FindToolbar("Measure");
    EXPECT_FALSE(container_->GetToolbarDocked("Measure"));
    // A floating toolbar has a tool window to live in; the position and caption below are read
    // from that window, not from the toolbar.
    ASSERT_NE(measure->GetToolWindow(), nullptr);
    EXPECT_EQ(measure->GetToolWindow()->pos(), QPoint(300, 200));
    EXPECT_EQ(measure->GetToolWindow()->GetCaption(), QStringLiteral("Measure"));
    // <Visible>true</Visible> reads as hidden; the toolbar docks on the left.
    EXPECT_FALSE(container_->GetToolbarVisible("Image capturing"));
    // A hidden toolbar still reports the area it belongs to.
    EXPECT_EQ(container_->FindToolbar("Image capturing")->GetCurrentArea(), Qt::LeftToolBarArea);
    // The toolbar menu lists every toolbar, checked by visibility.
    QMenu* menu = container_->GetToolbarMenuItem();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[3]->isChecked());
    // The one unknown multi-action item was reported.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].ErrorMessage.Message, "Unidentified action");
    EXPECT_EQ(errors_[0].ErrorMessage.Function, "NewMultiAction");
    // ActionUndo is the name that kActionNames leaves out.
    EXPECT_EQ(errors_[0].ErrorMessage.Details, "value=ActionUndo");
    EXPECT_EQ(errors_[0].ErrorMessage.Type, 2);
}

TEST_F(ToolbarContainerTest, MainWindowScreenshot)
{
    Load();
    container_->FindToolbar("Measure")->SetFloatingPosition(520, 320);
    window_->move(0, 0);
    window_->show();
    // Qt settles the layout of toolbars while handling events; before that the positions compared
    // below would not be final.
    QApplication::processEvents();
    TRQToolbar* system = container_->FindToolbar("System");
    TRQToolbar* graphics = container_->FindToolbar("Graphics");
    // Two docked rows: Graphics below System, both under the menu bar.
    EXPECT_GT(system->y(), container_->GetMenuBar()->y());
    // One pixel of tolerance lets the two rows share a border.
    EXPECT_GE(graphics->y(), system->y() + system->height() - 1);
    const QImage shot = qttest::GrabImage(window_.get());
    EXPECT_FALSE(qttest::SaveScreenshot(shot, "toolbar_container_main_window").empty());
    // The first button of System shows its action's icon.
    QWidget* first = system->widgetForAction(system->actions()[0]);
    ASSERT_NE(first, nullptr);
    // The button's centre is converted to window coordinates, because the screenshot shows the
    // whole window.
    const QPoint centre = first->mapTo(window_.get(), first->rect().center());
    // Hue 0 belongs to ActionOpenPatient, the first name in kActionNames. The tolerance of 8
    // allows for small differences in drawing.
    EXPECT_TRUE(qttest::SameColor(shot.pixelColor(centre), QColor::fromHsv(0, 200, 220), 8));
    // The floating toolbar's own window shows its caption strip and buttons.
    TRQFloatingToolWindow* floating = container_->FindToolbar("Measure")->GetToolWindow();
    ASSERT_TRUE(floating->isVisible());
    const QImage floatShot = qttest::GrabImage(floating);
    EXPECT_FALSE(qttest::SaveScreenshot(floatShot, "toolbar_container_floating").empty());
    const QColor stripColour = floating->CaptionStrip()->palette().color(QPalette::Window);
    // Looks at the top 16 pixel rows only and asks for more than 50 pixels in the strip's colour,
    // so the check does not depend on how the caption text is drawn.
    EXPECT_GT(qttest::CountPixels(floatShot, QRect(0, 0, floatShot.width(), 16), stripColour, 2), 50);
    // Accelerators on the first letters of the menu bar.
    QStringList captions;
    for (QAction* entry : container_->GetMenuBar()->actions()) {
        captions << entry->text();
    }
    // The six initials differ, so each caption can use its first letter.
    EXPECT_EQ(captions.join(','), QStringLiteral("&File,&Patient,&Image,&View,&Window,&Help"));
}

TEST_F(ToolbarContainerTest, FloatingAndDockingAgain)
{
    Load();
    TRQToolbar* measure = container_->FindToolbar("Measure");
    std::vector<std::pair<std::string, bool>> changes;
    // The flag tells the new state, true for floating; docking therefore reports false.
    container_->OnToolbarDockStateChanging = [&changes](TRQToolbarContainer*, const std::string& caption,
                                                        bool floating) { changes.emplace_back(caption, floating); };
    // A double-click on the caption strip docks the toolbar again.
    QTest::mouseDClick(measure->GetToolWindow()->CaptionStrip(), Qt::LeftButton);
    EXPECT_EQ(measure->GetCurrentArea(), Qt::TopToolBarArea);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(std::string("Measure"), false));
    // A placement floats it again.
    TRQToolbarSizeInfo info;
    measure->SetCurrentArea(Qt::NoToolBarArea);
    // Both coordinates lie outside the work area, which starts at (0, 0). ForceToolbarsToScreen
    // moves the toolbar to the nearest corner inside, from (-50, -10) to (0, 0).
    measure->SetFloatingPosition(-50, -10);
    EXPECT_TRUE(measure->IsToolbarFloating());
    container_->ForceToolbarsToScreen();
    EXPECT_EQ(measure->GetFloatingLeft(), 0);
    EXPECT_EQ(measure->GetFloatingTop(), 0);
    // Closing the tool window unchecks the menu entry and reports the change.
    int visibilityChanges = 0;
    container_->OnToolbarVisibilityChanged = [&visibilityChanges](TRQToolbarContainer*) { ++visibilityChanges; };
    measure->GetToolWindow()->show();
    // Clicks the real button, so the whole way from the tool window through the toolbar's
    // visibility to the menu entry and the callback is covered.
    measure->GetToolWindow()->CloseButton()->click();
    EXPECT_FALSE(container_->GetToolbarVisible("Measure"));
    QAction* entry = nullptr;
    ASSERT_TRUE(container_->FindToolbarMenuItem(measure, entry));
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(visibilityChanges, 1);
    // The toolbar menu shows it again.
    entry->trigger();
    EXPECT_TRUE(container_->GetToolbarVisible("Measure"));
    EXPECT_EQ(visibilityChanges, 2);
    // The floating bracket hides and restores visible floating toolbars only.
    container_->BeginFloatingToolbarsHiding();
    EXPECT_FALSE(measure->IsToolbarVisible());
    EXPECT_TRUE(container_->GetToolbarVisible("System"));
    container_->EndFloatingToolbarsHiding();
    EXPECT_TRUE(measure->IsToolbarVisible());
}

TEST_F(ToolbarContainerTest, SavedPlacementReadsBack)
{
    Load();
    ASSERT_TRUE(container_->SaveToolbars());
    std::string saved;
    TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml);
    // Reads through a separate settings wrapper instead of asking the container, so the check
    // covers what was really stored.
    ASSERT_TRUE(settings->ReadString(container_->SettingsPath, "Toolbars", saved, ""));
    CSafePtr<CXmlTreeNode> tree = ParseToolbarXml(saved);
    tXmlTreeNodePtr system = FindToolbarPlacement(*tree, "System");
    ASSERT_TRUE(system.Get());
    // 3 is the top dock, index 2 raised by one.
    EXPECT_EQ(ChildText(*system, "Docking"), "3");
    EXPECT_EQ(ChildText(*system, "DockRow"), "1");
    EXPECT_EQ(ChildText(*system, "Visible"), "1");
    tXmlTreeNodePtr measure = FindToolbarPlacement(*tree, "Measure");
    // 0 stands for floating; the position saved next to it is the one the fixture placed the
    // toolbar at.
    EXPECT_EQ(ChildText(*measure, "Docking"), "0");
    EXPECT_EQ(ChildText(*measure, "FloatLeft"), "300");
    EXPECT_EQ(ChildText(*measure, "FloatWidth"), "120");
    // Being hidden and being docked are saved separately, so the toolbar keeps its left dock, 1,
    // for the next time it is shown.
    EXPECT_EQ(ChildText(*FindToolbarPlacement(*tree, "Image capturing"), "Visible"), "0");
    EXPECT_EQ(ChildText(*FindToolbarPlacement(*tree, "Image capturing"), "Docking"), "1");
    // The menu bar keeps the placement it was given (defaults here).
    ASSERT_TRUE(container_->SaveMenu());
    int docking = 0;
    // Both the variable and the fallback are 0, so a 3 can only come from the stored value.
    ASSERT_TRUE(settings->ReadInteger(container_->SettingsPath + "MainMenu", "Docking", docking, 0));
    EXPECT_EQ(docking, 3);
}

TEST_F(ToolbarContainerTest, UnknownButtonsAndEmptySettingsPath)
{
    // Six buttons for the limits of the loader: two unknown actions in styles that report them, a
    // known action with the styles 256 and -1, and two unknown actions in the multi-select and
    // grid styles, which are skipped without a report. One button and two errors remain.
    toolbarLayout_ =
        "<Toolbars><Toolbar><Caption>T</Caption>"
        "<Button><ActionName>Nope</ActionName><Style>0</Style></Button>"
        "<Button><ActionName>Nada</ActionName><Style>1</Style></Button>"
        "<Button><ActionName>ActionZoom</ActionName><Style>256</Style></Button>"
        "<Button><ActionName>ActionZoom</ActionName><Style>-1</Style></Button>"
        "<Button><ActionName>Nope</ActionName><Style>6</Style><ListActionName>ActionZoom</ListActionName></Button>"
        "<Button><ActionName>Nope</ActionName><Style>7</Style></Button>"
        "</Toolbar></Toolbars>";
    // The item without a type names an unknown action and is reported; the one of type -1 is
    // passed over silently although its action exists. The File menu therefore ends up with no
    // entries.
    menuLayout_ = "<MainMenu><Item><Type>2</Type><Value>File</Value><Item><Value>Gone</Value></Item>"
                  "<Item><Type>-1</Type><Value>ActionZoom</Value></Item></Item></MainMenu>";
    container_->SettingsPath.clear();
    container_->LoadToolbars();
    // Without a settings path the loader returns before it even asks for the layout.
    EXPECT_EQ(toolbarXmlRequests_, 0);
    EXPECT_TRUE(container_->GetToolbars().empty());
    container_->SettingsPath = WriteSettings("");
    container_->LoadToolbars();
    EXPECT_EQ(toolbarXmlRequests_, 1);
    ASSERT_EQ(container_->GetToolbars().size(), 1u);
    TRQToolbar* toolbar = container_->GetToolbars()[0].Toolbar;
    // Missing from the placement: hidden and floating at (0, 0).
    EXPECT_FALSE(toolbar->IsToolbarVisible());
    EXPECT_TRUE(toolbar->IsToolbarFloating());
    EXPECT_EQ(toolbar->GetFloatingLeft(), 0);
    // Style 256 is style 0: one button; the silent multi-select and grid are not built.
    EXPECT_EQ(toolbar->actions().size(), 1);
    ASSERT_EQ(errors_.size(), 2u);
    // The details give the style by name, style 0 as rqtbsNormal and style 1 as rqtbsCheck.
    EXPECT_EQ(errors_[0].ErrorMessage.Details, "value=Nope / buttontype=rqtbsNormal");
    EXPECT_EQ(errors_[0].ErrorMessage.Function, "LoadToolbars");
    EXPECT_EQ(errors_[0].ErrorMessage.Component, "TRQToolbarContainer");
    EXPECT_EQ(errors_[1].ErrorMessage.Details, "value=Nada / buttontype=rqtbsCheck");
    container_->LoadMenuA();
    // The list keeps growing: two errors come from the toolbars, so index 2 is the first one from
    // the menu.
    ASSERT_EQ(errors_.size(), 3u);
    EXPECT_EQ(errors_[2].ErrorMessage.Function, "LoadMenuItem");
    EXPECT_EQ(errors_[2].ErrorMessage.Details, "value=Gone");
    QMenu* file = TopMenu("File")->menu();
    EXPECT_TRUE(file->actions().isEmpty());
}

TEST_F(ToolbarContainerTest, ProxiesMirrorAndTriggerTheirActions)
{
    Load();
    TRQToolbar* system = container_->FindToolbar("System");
    QAction* open = system->actions()[0];
    QAction* grid = system->actions()[1];
    // A button holds an action of its own that follows the shared one. Changes made to the shared
    // action show on the button, and triggering the button runs the shared action.
    EXPECT_NE(open, actions_["ActionOpenPatient"]);
    // The key stays the shared action's alone: its button registers none
    // (two owners in one window make the key ambiguous).
    actions_["ActionOpenPatient"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_TRUE(open->shortcut().isEmpty());
    actions_["ActionOpenPatient"]->setEnabled(false);
    EXPECT_FALSE(open->isEnabled());
    actions_["ActionOpenPatient"]->setEnabled(true);
    open->trigger();
    // Exactly one run: the button's trigger must not reach the shared action twice.
    EXPECT_EQ(executed_["ActionOpenPatient"], 1);
    // A check button toggles its action's check mark on every click.
    grid->trigger();
    EXPECT_TRUE(actions_["ActionShowGrid"]->isChecked());
    EXPECT_TRUE(grid->isChecked());
    grid->trigger();
    EXPECT_FALSE(actions_["ActionShowGrid"]->isChecked());
    // Both clicks also ran the action, the one that cleared the check mark included.
    EXPECT_EQ(executed_["ActionShowGrid"], 2);
    // Texts changed through the container reach every linked entry until the
    // next translation.
    EXPECT_FALSE(container_->ChangeActionTexts("ActionUndoo", "x", "y"));
    EXPECT_TRUE(container_->ChangeActionTexts("ActionZoom", "Zoom & Pan", "Zoom|Zoom the image"));
    QMenu* image = TopMenu("Image")->menu();
    // Qt takes a single & in a menu text as an accelerator mark, so the one in the caption is
    // doubled to be shown.
    EXPECT_EQ(image->actions()[0]->text(), QStringLiteral("Zoom && Pan"));
    // Of a hint in two parts, the entry's tool tip uses the part before the bar.
    EXPECT_EQ(image->actions()[0]->toolTip(), QStringLiteral("Zoom"));
    container_->TranslateMenus();
    // The new translation starts from the original caption, so "Zoom & Pan" is gone.
    EXPECT_EQ(TRQToolbarContainer::GetPlainCaption(image->actions()[0]), "Zoom");
    // A menu entry shows its action's key in the key column without owning it,
    // through texts changed later and new translations.
    actions_["ActionZoom"]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    QAction* zoomEntry = image->actions()[0];
    EXPECT_TRUE(zoomEntry->shortcut().isEmpty());
    // Qt menus draw the part after a tab in the key column. The shortcut itself stays unset, as it
    // would otherwise have two owners.
    EXPECT_TRUE(zoomEntry->text().endsWith(QStringLiteral("\tCtrl+Shift+Z"))) << zoomEntry->text().toStdString();
    container_->TranslateMenus();
    EXPECT_TRUE(zoomEntry->text().endsWith(QStringLiteral("\tCtrl+Shift+Z"))) << zoomEntry->text().toStdString();
    // The plain caption leaves out both the accelerator mark and the key column, so it can be
    // compared with the original.
    EXPECT_EQ(TRQToolbarContainer::GetPlainCaption(zoomEntry), "Zoom");
    actions_["ActionZoom"]->setShortcut(QKeySequence());
    // Taking the key away removes the tab too, not just the key's name.
    EXPECT_FALSE(zoomEntry->text().contains(QLatin1Char('\t')));
}

TEST_F(ToolbarContainerTest, DerivedStatesAfterEnablingAndHiding)
{
    Load();
    // An empty list disables the shared actions one and all; the derived entries below are then
    // worked out from them.
    container_->SetEnabledActions({});
    for (auto& entry : actions_) {
        EXPECT_FALSE(entry.second->isEnabled()) << entry.first;
    }
    QAction* imageEntry = TopMenu("Image");
    QAction* viewEntry = TopMenu("View");
    // A menu of the menu bar stays enabled with nothing enabled in it, while the submenu inside it
    // is greyed but remains visible.
    EXPECT_TRUE(imageEntry->isEnabled());
    QAction* transform = imageEntry->menu()->actions()[2];
    EXPECT_FALSE(transform->isEnabled());
    EXPECT_TRUE(transform->isVisible());
    // The list of toolbars does not depend on the enabled actions.
    EXPECT_TRUE(container_->GetToolbarMenuItem()->menuAction()->isEnabled());
    EXPECT_FALSE(container_->GetColorSelectors()[0]->Item->isEnabled());
    EXPECT_FALSE(container_->GetMultiActions()[0]->Item->isEnabled());
    // A listed name (any letter case) enables its action and the derived entries.
    container_->SetEnabledActions({"actionflip", "ActionDrawColor", "ActionZoom"});
    EXPECT_TRUE(actions_["ActionFlip"]->isEnabled());
    // One enabled action inside, here ActionFlip, is enough for the submenu.
    EXPECT_TRUE(transform->isEnabled());
    EXPECT_TRUE(container_->GetColorSelectors()[0]->Item->isEnabled());
    EXPECT_TRUE(container_->GetMultiActions()[0]->Item->isEnabled());
    // Hiding every action of the Image menu hides the entry; one back brings it back.
    for (const char* name : {"ActionZoom", "ActionInvert", "ActionFlip", "ActionRotate"}) {
        container_->SetActionVisibility(name, false);
    }
    EXPECT_FALSE(imageEntry->isVisible());
    container_->SetActionVisibility("ActionZoom", true);
    EXPECT_TRUE(imageEntry->isVisible());
    // ActionZoom sits directly in the Image menu, so its return says nothing for this submenu. The
    // submenu comes back when the group call shows the other three.
    EXPECT_FALSE(transform->isVisible());
    EXPECT_TRUE(container_->SetActionGroupVisibility("Image", true));
    EXPECT_TRUE(transform->isVisible());
    // SetMenuVisibility holds only until the next enabling operation.
    EXPECT_TRUE(container_->SetMenuVisibility("view", false));
    EXPECT_FALSE(viewEntry->isVisible());
    container_->EnableAllActions();
    EXPECT_TRUE(viewEntry->isVisible());
    // Group operations by category.
    EXPECT_TRUE(container_->DisableActionGroup("Image"));
    EXPECT_FALSE(actions_["ActionRotate"]->isEnabled());
    EXPECT_TRUE(actions_["ActionExit"]->isEnabled());
    // No action carries this category, and the call says so with false instead of reporting an
    // error.
    EXPECT_FALSE(container_->DisableActionGroup("Nothing"));
    // A check on the grid selector's action draws it pressed at once.
    TRQGridSelector* selector = container_->GetGridSelectors()[0]->Selector;
    container_->SetActionCheck("ActionLayout", true);
    EXPECT_TRUE(selector->GetForcedDown());
    EXPECT_TRUE(container_->GetActionCheck("ActionLayout"));
    container_->SetActionCheck("ActionLayout", false);
    EXPECT_FALSE(selector->GetForcedDown());
}

TEST_F(ToolbarContainerTest, ToolbarsByCaption)
{
    Load();
    container_->SetToolbarVisible("system", false);
    EXPECT_FALSE(container_->GetToolbarVisible("System"));
    container_->SetToolbarVisible("SYSTEM", true);
    EXPECT_TRUE(container_->GetToolbarVisible("System"));
    // An unavailable toolbar stays hidden when shown by caption.
    EXPECT_TRUE(container_->SetToolbarAvailability("image capturing", false));
    // The request is remembered although the toolbar stays hidden: as soon as it becomes available
    // again, it shows without being asked a second time.
    container_->SetToolbarVisible("Image capturing", true);
    EXPECT_FALSE(container_->GetToolbarVisible("Image capturing"));
    EXPECT_TRUE(container_->SetToolbarAvailability("Image capturing", true));
    EXPECT_TRUE(container_->GetToolbarVisible("Image capturing"));
    EXPECT_FALSE(container_->SetToolbarAvailability("Nothing", true));
    // Queries for an unknown caption answer false, the same as for a hidden or a floating toolbar.
    EXPECT_FALSE(container_->GetToolbarVisible("Nothing"));
    EXPECT_FALSE(container_->GetToolbarDocked("Nothing"));
    // Large and small buttons.
    container_->SetLargeButtons(false);
    // The toolbar's own icon size changes at once; the entries already built keep theirs, as a
    // later test shows.
    EXPECT_EQ(container_->FindToolbar("System")->iconSize(), QSize(16, 16));
}

TEST_F(ToolbarContainerTest, MenuLayout)
{
    Load();
    ASSERT_NE(container_->WindowMenuItem, nullptr);
    EXPECT_EQ(container_->GetItemsOriginalCaption(container_->WindowMenuItem->menuAction()), "Window");
    // Type 4 ignores its nested items (no dictionary: no languages).
    EXPECT_TRUE(container_->GetLanguageMenuItem()->actions().isEmpty());
    QMenu* grid = container_->GetGridSizeMenuItem();
    ASSERT_NE(grid, nullptr);
    QStringList captions;
    for (QAction* entry : grid->actions()) {
        captions << QString::fromStdString(TRQToolbarContainer::GetPlainCaption(entry));
    }
    EXPECT_EQ(captions.join(','), QStringLiteral("1 x 2,2 x 1,2 x 2,3 x 3,4 x 4"));
    grid->actions()[3]->trigger();
    // The fourth entry is 3 x 3. The tag holds the columns in the high and the rows in the low 16
    // bits, 3 x 65536 + 3 = 196611.
    EXPECT_EQ(ActionTag(actions_["ActionLayout"]), static_cast<std::int32_t>((3 << 16) | 3));
    EXPECT_EQ(executed_["ActionLayout"], 1);
    // The grid-size submenu follows its action.
    container_->DisableAction("ActionLayout");
    EXPECT_FALSE(grid->menuAction()->isEnabled());
    EXPECT_FALSE(grid->actions()[0]->isEnabled());
    // Sizes that do not fit 16 bits are refused.
    EXPECT_FALSE(container_->AddGridSizeSelection(2, 65536));
    // Sub-levels get accelerators of their own.
    QMenu* file = TopMenu("File")->menu();
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&OpenPatient"));
    // Each level starts afresh: P is already taken by Patient in the menu bar and is still free
    // here.
    EXPECT_EQ(file->actions()[1]->text(), QStringLiteral("&Print"));
    EXPECT_EQ(file->actions()[3]->text(), QStringLiteral("&Exit"));
    // Showing a plain submenu reports it.
    QMenu* shown = nullptr;
    container_->OnShowMenu = [&shown](QMenu* menu) { shown = menu; };
    // Emitting the signal stands in for opening the menu, so the test needs no visible window.
    emit file->aboutToShow();
    EXPECT_EQ(shown, file);
}

TEST_F(ToolbarContainerTest, SelectorsHandTheirChoiceToTheAction)
{
    Load();
    // Colour swatches.
    TRQColorSelectInfo* colour = container_->GetColorSelectors()[0].get();
    EXPECT_EQ(colour->Color, 0x0000FFu);
    // The number in the name counts from 0, so this is the third colour added in SetUp, 0xFF0000.
    QToolButton* swatch = colour->Item->menu()->findChild<QToolButton*>(QStringLiteral("RQColorSwatch2"));
    ASSERT_NE(swatch, nullptr);
    swatch->click();
    EXPECT_EQ(colour->Color, 0xFF0000u);
    EXPECT_EQ(ActionTag(actions_["ActionDrawColor"]), 0xFF0000);
    EXPECT_EQ(executed_["ActionDrawColor"], 1);
    // Stands in for the colour dialog: returning true accepts the colour written to c, returning
    // false cancels.
    container_->PickColor = [](TColor& c) {
        c = 0x123456;
        return true;
    };
    colour->Item->defaultAction()->trigger();
    EXPECT_EQ(ActionTag(actions_["ActionDrawColor"]), 0x123456);
    container_->PickColor = [](TColor&) { return false; };
    colour->Item->defaultAction()->trigger();
    // One run from the swatch and one from the accepted colour; the cancelled choice adds none.
    EXPECT_EQ(executed_["ActionDrawColor"], 2);
    // The last argument says whether to run the action as well. With false the counter stays where
    // it was.
    EXPECT_TRUE(container_->SetActionColor("ActionDrawColor", 0x00FFFF, false));
    EXPECT_EQ(executed_["ActionDrawColor"], 2);
    // This lookup is exact about letter case, unlike SetEnabledActions.
    EXPECT_FALSE(container_->SetActionColor("actiondrawcolor", 0, false));
    // A colour added later gets a swatch in no existing selector.
    container_->AddColor(0);
    EXPECT_EQ(colour->Item->property("RQColorCount").toInt(), 4);

    // Line widths.
    TRQWidthSelectInfo* width = container_->GetWidthSelectors()[0].get();
    EXPECT_TRUE(container_->SetActionLineWidth("ActionLineWidth", 7, false));
    // The presets are 1 to 5, so 5 is the nearest one to mark in the menu. The action still gets
    // the true width, 7.
    EXPECT_EQ(width->WidthIndex, 5);
    EXPECT_EQ(width->LineWidth, 7);
    EXPECT_EQ(ActionTag(actions_["ActionLineWidth"]), 7);
    EXPECT_EQ(executed_["ActionLineWidth"], 0);
    // Menu entries count from 0 and presets from 1, so entry 1 is preset 2. A choice in the menu
    // also runs the action.
    width->Item->menu()->actions()[1]->trigger();
    EXPECT_EQ(width->WidthIndex, 2);
    EXPECT_EQ(ActionTag(actions_["ActionLineWidth"]), 2);
    EXPECT_EQ(executed_["ActionLineWidth"], 1);

    // Multi-select.
    EXPECT_TRUE(container_->AddMultiSelectItem("ActionFilterList", "Sharpen"));
    EXPECT_TRUE(container_->AddMultiSelectItem("ActionFilterList", "Smooth"));
    EXPECT_TRUE(container_->AddMultiSelectItem("ActionFilterList", "Edges"));
    // ActionFilter has no multi-select entry to add to; only ActionFilterList does.
    EXPECT_FALSE(container_->AddMultiSelectItem("ActionFilter", "x"));
    TRQMultiSelectInfo* multi = container_->GetMultiSelectors()[0].get();
    multi->Menu->actions()[1]->trigger();
    int index = -9;
    EXPECT_TRUE(container_->GetMultiSelectIndex("ActionFilterList", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ActionTag(actions_["ActionFilterList"]), 1);
    // The list has three items, so 5 is out of range. The call still succeeds, but it clears the
    // selection to -1 and runs the action with that tag.
    EXPECT_TRUE(container_->SetMultiSelectIndex("ActionFilterList", 5, true));
    EXPECT_EQ(multi->SelectedIndex, -1);
    EXPECT_EQ(ActionTag(actions_["ActionFilterList"]), -1);
    EXPECT_EQ(executed_["ActionFilterList"], 2);
    for (QAction* entry : multi->Menu->actions()) {
        EXPECT_FALSE(entry->isChecked());
    }
    EXPECT_FALSE(container_->GetMultiSelectIndex("Nothing", index));

    // Grid selector.
    TRQGridSelectInfo* grid = container_->GetGridSelectors()[0].get();
    // Calls the selector's callbacks directly, as if the user had dragged over the grid: 3 columns
    // and 2 rows give 3 x 65536 + 2 = 196610.
    grid->Selector->OnSizeSelected(grid->Selector, 3, 2);
    EXPECT_EQ(ActionTag(actions_["ActionLayout"]), 196610);
    grid->Selector->OnSizeSelected(grid->Selector, 70000, 1);
    // 70000 columns are clamped to 65535, which sets the tag's sign bit; the cast makes the
    // comparison unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(ActionTag(actions_["ActionLayout"])), (65535u << 16) | 1u);
    grid->Selector->OnSelectionCancelled(grid->Selector);
    EXPECT_EQ(ActionTag(actions_["ActionLayout"]), 0);
    // Cancelling counts as a run too: it hands the action a tag of 0, after the two sizes chosen
    // before.
    EXPECT_EQ(executed_["ActionLayout"], 3);
}

TEST_F(ToolbarContainerTest, LineWidthDialog)
{
    Load();
    int width = 3;
    // Has to exist before the dialog opens, because RunLineWidthDialog does not return until the
    // dialog is closed.
    qttest::ModalDialogDriver driver([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setText(QStringLiteral("150"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // Finds the accepting button by its default flag, so the test does not depend on the
            // button's caption.
            if (button->isDefault()) {
                button->click();
            }
        }
    });
    EXPECT_TRUE(container_->RunLineWidthDialog(width));
    EXPECT_EQ(width, 150);
}


// An in-memory dictionary for the language menu. Index 0 is the source language and the entries of
// languages follow from 1, so index i reads languages[i - 1] and the count is one more than the
// vector's size. The accessors do not check for an index beyond the count, so callers must stay
// within it.
class FakeDictionary : public IRQLanguageDictionary {
public:
    struct Language {
        std::string english, native, iso, country;
        std::uint16_t id;
        bool supported;
    };
    std::vector<Language> languages = {
        {"English", "English", "en", "US", 0x0409, true},   {"German", "Deutsch", "de", "DE", 0x0407, true},
        {"Finnish", "Suomi", "fi", "FI", 0x040B, true},     {"Serbo-Croatian, Latin", "Srpski", "sr", "SP", 0x081A, true},
        {"Russian", "Russkij", "ru", "RU", 0x0419, true},   {"Thai", "Thai", "th", "TH", 0x041E, false}};
    int current = 0;
    bool Open() override { return true; }
    int GetLanguageCount() const override { return static_cast<int>(languages.size()) + 1; }
    std::string GetEnglishName(int i) const override { return i > 0 ? languages[i - 1].english : "Source"; }
    std::string GetNativeName(int i) const override { return i > 0 ? languages[i - 1].native : ""; }
    std::string GetIsoLanguage(int i) const override { return i > 0 ? languages[i - 1].iso : ""; }
    std::string GetIsoCountry(int i) const override { return i > 0 ? languages[i - 1].country : ""; }
    std::uint16_t GetLanguageId(int i) const override { return i > 0 ? languages[i - 1].id : 1033; }
    int GetCurrentIndex() const override { return current; }
    void SetCurrentIndex(int i) override { current = i; }
    // The source language, index 0, counts as supported.
    bool IsSystemSupported(int i) const override { return i <= 0 || languages[i - 1].supported; }
};


TEST_F(ToolbarContainerTest, LanguageMenu)
{
    FakeDictionary dictionary;
    dictionary.current = 1;
    // Set before Load(), because the language entries are made from the dictionary while the menu
    // is built.
    container_->SetDictionary(&dictionary);
    container_->SetHideUnsupportedLanguages(false);
    std::vector<std::string> changes;
    int vktChanges = 0;
    container_->OnLanguageChanged = [&changes](TRQToolbarContainer*, std::string language) {
        changes.push_back(language);
    };
    container_->OnVKTLanguageChanged = [&vktChanges](TRQToolbarContainer*) { ++vktChanges; };
    Load();
    QMenu* menu = container_->GetLanguageMenuItem();
    QStringList captions;
    for (QAction* entry : menu->actions()) {
        captions << QString::fromStdString(TRQToolbarContainer::GetPlainCaption(entry));
    }
    // Entries are sorted by their English names and leave out the source language, so menu
    // positions differ from dictionary indexes: German is entry 2 with index 2, but Finnish is
    // entry 1 with index 3 and Russian entry 3 with index 5. "Serbo-Croatian, Latin" is listed as
    // Serbian.
    EXPECT_EQ(captions.join(','), QStringLiteral("English (English),Finnish (Suomi),German (Deutsch),"
                                                 "Russian (Russkij),Serbian (Srpski),Thai (Thai)"));
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // The unsupported language stays listed (unsupported ones are not hidden).
    EXPECT_TRUE(menu->actions()[5]->isVisible());
    container_->SetHideUnsupportedLanguages(true);
    EXPECT_FALSE(menu->actions()[5]->isVisible());
    container_->SetHideUnsupportedLanguages(false);

    // Passed by reference: the name is matched without regard to case and comes back in the
    // dictionary's spelling.
    std::string name = "german";
    EXPECT_TRUE(container_->SetLanguage(name));
    EXPECT_EQ(name, "German");
    EXPECT_EQ(dictionary.current, 2);
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_EQ(container_->GetCurrentLangID(), 0x0407);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], "German");
    // Setting the language from code raises OnLanguageChanged alone; a choice in the menu, further
    // below, raises both callbacks.
    EXPECT_EQ(vktChanges, 0);
    // Unknown names fall back to the default language; without it nothing changes.
    name = "Klingon";
    EXPECT_TRUE(container_->SetLanguage(name));
    EXPECT_EQ(name, "English");
    // With a default that is unknown too, the call fails and leaves both the name and the current
    // language, English at index 1, as they were.
    container_->DefaultLanguage = "Vulcan";
    name = "Klingon";
    EXPECT_FALSE(container_->SetLanguage(name));
    EXPECT_EQ(name, "Klingon");
    EXPECT_EQ(dictionary.current, 1);
    // The system's locale, by ISO codes; the C locale has none.
    EXPECT_TRUE(container_->SetSystemLanguage("fi", "FI"));
    EXPECT_EQ(dictionary.current, 3);
    EXPECT_FALSE(container_->SetSystemLanguage("", ""));
    // Russian: no accelerators anywhere.
    menu->actions()[3]->trigger();
    EXPECT_EQ(dictionary.current, 5);
    EXPECT_EQ(vktChanges, 1);
    EXPECT_EQ(changes.back(), "Russian");
    EXPECT_EQ(TopMenu("File")->text(), QStringLiteral("File"));
    // An unsupported language shows the message and keeps the current one.
    qttest::ModalDialogDriver driver([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    menu->actions()[5]->trigger();
    EXPECT_EQ(dictionary.current, 5);
    // The click on the other entry must not move the check mark away from the language still in
    // use.
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    EXPECT_FALSE(menu->actions()[5]->isChecked());
    // The language submenu greys while it is switched off.
    container_->SetLanguageMenuEnabled(false);
    container_->UpdateDerivedStates();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(menu->menuAction()->isVisible());
    // The dictionary is a local of this test and is gone before TearDown deletes the window, so
    // the container has to let go of it here.
    container_->SetDictionary(static_cast<IRQLanguageDictionary*>(nullptr));
    // Without a dictionary the language id falls back to 1033, the same value as 0x0409.
    EXPECT_EQ(container_->GetCurrentLangID(), 1033);
}

TEST_F(ToolbarContainerTest, UnknownActionOpensTheErrorDialogWithoutHandler)
{
    // Takes away the handler from SetUp, so the error for the unknown action goes to the dialog.
    container_->OnError = nullptr;
    toolbarLayout_ = "<Toolbars><Toolbar><Caption>T</Caption>"
                     "<Button><ActionName>Missing</ActionName></Button></Toolbar></Toolbars>";
    container_->SettingsPath = WriteSettings("");
    bool shown = false;
    // Closes the dialog as soon as it appears; LoadToolbars would otherwise wait for a user.
    qttest::ModalDialogDriver driver([&shown](QWidget* dialog) {
        shown = true;
        dialog->close();
    });
    container_->LoadToolbars();
    EXPECT_TRUE(shown);
}

TEST_F(ToolbarContainerTest, HoverReportForgetsTheEntryWhenDeselected)
{
    Load();
    window_->show();
    // Mouse moves are delivered reliably only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    std::vector<QString> reports;
    container_->OnMouseOverItem = [&reports](QAction* item) { reports.push_back(item->objectName()); };
    TRQToolbar* toolbar = container_->FindToolbar("System");
    ASSERT_NE(toolbar, nullptr);
    QWidget* open = toolbar->widgetForAction(toolbar->actions()[0]);
    QWidget* grid = toolbar->widgetForAction(toolbar->actions()[1]);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(grid, nullptr);
    const QString openName = toolbar->actions()[0]->objectName();
    // Toolbar: entering reports once; leaving the button forgets it, so coming back reports again.
    // Start from a plain pointer over the window, no button held.
    QTest::mouseClick(window_->centralWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(window_->centralWidget(), QPoint(24, 24));
    QTest::mouseMove(open, QPoint(4, 4));
    // Still inside the same button, so this second move adds no report.
    QTest::mouseMove(open, QPoint(6, 6));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], openName);
    QTest::mouseMove(grid, QPoint(4, 4));  // a check button does not report
    EXPECT_EQ(reports.size(), 1u);
    QTest::mouseMove(open, QPoint(4, 4));
    // Passing over the check button made the container forget the first one, so coming back counts
    // as entering it anew.
    EXPECT_EQ(reports.size(), 2u);

    // Menus: moving between entries reports each; closing the menu forgets.
    QMenu* file = TopMenu("File")->menu();
    ASSERT_NE(file, nullptr);
    // popup() returns at once, whereas exec() would block the test until the menu closes.
    file->popup(window_->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QAction* openEntry = file->actions()[0];
    QAction* printEntry = file->actions()[1];
    struct Step {
        QAction* entry;
        int dx;
        std::size_t reports;
    } steps[] = {{openEntry, 0, 3}, {openEntry, 3, 3}, {printEntry, 0, 4}, {openEntry, 0, 5}};
    for (const Step& step : steps) {
        QTest::mouseMove(file, file->actionGeometry(step.entry).center() + QPoint(step.dx, 0));
        EXPECT_EQ(reports.size(), step.reports) << step.entry->text().toStdString();
    }
    file->hide();
    QApplication::processEvents();
    file->popup(window_->mapToGlobal(QPoint(250, 120)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(openEntry).center());
    // The pointer was last on the same entry before the menu closed, so a sixth report shows that
    // closing cleared the memory of it.
    EXPECT_EQ(reports.size(), 6u);
    file->hide();
}

TEST_F(ToolbarContainerTest, EntriesKeepTheImageSizeTheyWereBuiltWith)
{
    Load();
    TRQToolbar* system = container_->FindToolbar("System");
    ASSERT_NE(system, nullptr);
    // Collects the buttons the container has marked with their built size. Others, such as the
    // extension button QToolBar makes for itself, are passed over.
    auto sizes = [system]() {
        std::vector<QSize> result;
        for (QToolButton* button : system->findChildren<QToolButton*>()) {
            if (button->property(TRQToolbarContainer::kBuiltIconSizeProperty).isValid()) {
                result.push_back(button->iconSize());
            }
        }
        return result;
    };
    // Normal, check, multi-action and multi-select entries.
    ASSERT_EQ(sizes().size(), 4u);
    // Goes from the large setting to small, back to large and to small again. The toolbar's own
    // size follows each time, while the entries stay at the 32 pixels they were built with.
    for (bool large : {false, true, false}) {
        container_->SetLargeButtons(large);
        EXPECT_EQ(system->iconSize(), large ? QSize(32, 32) : QSize(16, 16));
        for (const QSize& size : sizes()) {
            EXPECT_EQ(size, QSize(32, 32));
        }
    }
}

TEST_F(ToolbarContainerTest, SmallEntriesStaySmallAfterLargeButtons)
{
    // Called before Load(), because entries take the size in force when they are built, here 16
    // pixels.
    container_->SetLargeButtons(false);
    Load();
    TRQToolbar* system = container_->FindToolbar("System");
    ASSERT_NE(system, nullptr);
    container_->SetLargeButtons(true);
    EXPECT_EQ(system->iconSize(), QSize(32, 32));
    int checked = 0;
    for (QToolButton* button : system->findChildren<QToolButton*>()) {
        if (button->property(TRQToolbarContainer::kBuiltIconSizeProperty).isValid()) {
            EXPECT_EQ(button->iconSize(), QSize(16, 16));
            ++checked;
        }
    }
    // Guards the loop in the same way: four entries must really have been compared.
    EXPECT_EQ(checked, 4);
}

}  // namespace

}  // namespace toolbar_container_tests
