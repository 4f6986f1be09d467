/*
 * Builds the main window's toolbars and menu bar from XML and keeps the state of the shared
 * actions and toolbars. XML entries name actions, which are looked up in the action list, so a
 * button and a menu item of the same name share one QAction. Whether a bar shows depends on two
 * separate flags per caption, the wanted visibility and the availability, and both must be true.
 * The toolbars have to be loaded before the main menu, because the toolbar menu lists the bars
 * that exist when it is built.
 */
#include "shell/qt/QtToolbarContainer.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "coretal/XmlTreeNode.h"
#include "shell/RQActionContainer.h"
#include "shell/qt/QtActionList.h"

namespace {

std::string ChildText(const CXmlTreeNode& node, const char* name)
{
    return node.GetChildValue(name);
}

// Text that is empty, not a number or out of range gives 0, so callers treat such a node as style
// 0 or type 0. Trailing characters are ignored: "5x" gives 5.
int ChildInt(const CXmlTreeNode& node, const char* name)
{
    try {
        return std::stoi(ChildText(node, name));
    } catch (...) {
        return 0;
    }
}

// The built-in toolbar captions and whether each shows at start.
const std::pair<const char*, bool> kToolbars[] = {
    {"System", true},          {"Diagnose", true},
    {"Select", true},          {"Drawing", false},
    {"Measure", false},        {"ROI tools", true},
    {"Orientation", true},     {"DICOM", false},
    {"Image capturing", true}, {"Volumetric Tomography", false},
};

} // namespace

TRQQtToolbarContainer::TRQQtToolbarContainer(QMainWindow* window, TRQActionContainer* actions,
                                             TRQQtActionList* qactions)
    : QObject(nullptr), Window(window), Actions(actions), QActions(qactions)
{
    // Filled before any bar exists, so that LoadToolbars finds the start state, or whatever was
    // set in the meantime, under the caption.
    for (const auto& [caption, visible] : kToolbars) {
        Visible[caption] = visible;
        Available[caption] = true;
    }
}

TRQQtToolbarContainer::~TRQQtToolbarContainer() = default;

void TRQQtToolbarContainer::SetActionVisibility(const std::string& name, bool visible)
{
    if (TRQAction* action = Actions->FindAction(name)) {
        action->SetVisible(visible);
    }
}

void TRQQtToolbarContainer::SetActionCheck(const std::string& name, bool checked)
{
    if (TRQAction* action = Actions->FindAction(name)) {
        action->SetChecked(checked);
    }
}

bool TRQQtToolbarContainer::GetActionCheck(const std::string& name)
{
    TRQAction* action = Actions->FindAction(name);
    return action && action->GetChecked();
}

// The names are the complete set: an action that is not listed gets disabled, and an empty list
// disables them all.
void TRQQtToolbarContainer::SetEnabledActions(const TRQNameList& names)
{
    for (int i = 0; i < Actions->GetActionCount(); ++i) {
        TRQAction* action = Actions->GetAction(i);
        action->SetEnabled(names.count(action->GetName()) > 0);
    }
}

// Bars are found by window title, ignoring case; null as long as no bar of that caption is loaded.
QToolBar* TRQQtToolbarContainer::FindToolbar(const QString& caption) const
{
    for (QToolBar* bar : Window->findChildren<QToolBar*>()) {
        if (bar->windowTitle().compare(caption, Qt::CaseInsensitive) == 0) {
            return bar;
        }
    }
    return nullptr;
}

bool TRQQtToolbarContainer::GetToolbarVisible(const std::string& caption)
{
    auto it = Visible.find(caption);
    // An unknown caption counts as hidden, and the test order keeps the look-up from adding an
    // entry for it.
    return it != Visible.end() && it->second && Available[caption];
}

void TRQQtToolbarContainer::SetToolbarVisible(const std::string& caption, bool visible)
{
    // The wish is kept even when the bar is missing or unavailable. With Available false, setting
    // true here leaves the bar hidden, and SetToolbarAvailability(caption, true) shows it later.
    Visible[caption] = visible;
    if (QToolBar* bar = FindToolbar(QString::fromStdString(caption))) {
        bar->setVisible(visible && Available[caption]);
    }
}

void TRQQtToolbarContainer::SetToolbarAvailability(const std::string& caption, bool available)
{
    Available[caption] = available;
    if (QToolBar* bar = FindToolbar(QString::fromStdString(caption))) {
        bar->setVisible(available && Visible[caption]);
        // Takes the bar's entry out of the toolbar menu too, so the user cannot switch on an
        // unavailable bar there.
        bar->toggleViewAction()->setVisible(available);
    }
}

void TRQQtToolbarContainer::SetLanguage(const std::string& language)
{
    // Only stored here. The language menu reads it while it is built, so it has to be set before
    // LoadMainMenu to appear there.
    Language = language;
}

void TRQQtToolbarContainer::SetLanguageAndToolbarMenusEnabled(bool enabled)
{
    if (LanguageMenu) {
        LanguageMenu->setEnabled(enabled);
    }
    if (ToolbarMenu) {
        ToolbarMenu->setEnabled(enabled);
    }
}

QAction* TRQQtToolbarContainer::ActionFor(const std::string& name)
{
    return QActions ? QActions->FindQAction(QString::fromStdString(name)) : nullptr;
}

// Reporting does not stop the loading: the callers skip the entry and go on with the next one.
void TRQQtToolbarContainer::ReportUnidentified(const std::string& name)
{
    TRQError error("Unidentified action", 2, "TRQToolbarContainer", "LoadMainMenu", "action=" + name, false);
    if (OnError) {
        OnError(this, error);
    }
}

void TRQQtToolbarContainer::LoadToolbars(const std::string& toolbarXml)
{
    CXmlTreeNode root;
    if (toolbarXml.empty() || !root.ParseXml(toolbarXml)) {
        return;
    }
    for (std::size_t i = 0; i < root.GetChildCount(); ++i) {
        tXmlTreeNodePtr node = root.GetChildAt(i);
        if (!node.Get() || node->GetName() != "Toolbar") {
            continue;
        }
        std::string caption = ChildText(*node, "Caption");
        auto* bar = new QToolBar(QString::fromStdString(caption), Window);
        // QMainWindow tells toolbars apart by object name when it saves and restores their layout.
        bar->setObjectName(QString::fromStdString(caption));
        for (std::size_t b = 0; b < node->GetChildCount(); ++b) {
            tXmlTreeNodePtr button = node->GetChildAt(b);
            if (!button.Get() || button->GetName() != "Button") {
                continue;
            }
            // Only the low byte counts, read as signed: 258 becomes 2, a separator, and 255
            // becomes -1, a plain button.
            int style = static_cast<signed char>(ChildInt(*button, "Style") & 0xFF);
            std::string name = ChildText(*button, "ActionName");
            if (style == 2) {
                bar->addSeparator();
                continue;
            }
            // Looked up after the separator case, since a separator needs no action name.
            QAction* action = ActionFor(name);
            if (!action) {
                ReportUnidentified(name);
                continue;
            }
            // Style 5 is a split button: its main part triggers the action, its arrow opens the
            // list of items. Item names without an action are left out without a report.
            if (style == 5) {
                auto* tool = new QToolButton(bar);
                tool->setDefaultAction(action);
                tool->setPopupMode(QToolButton::MenuButtonPopup);
                auto* menu = new QMenu(tool);
                for (std::size_t k = 0; k < button->GetChildCount(); ++k) {
                    tXmlTreeNodePtr item = button->GetChildAt(k);
                    if (!item.Get() || item->GetName() != "Item") {
                        continue;
                    }
                    std::string text = item->GetValue();
                    if (text == "-") {
                        menu->addSeparator();
                    } else if (QAction* sub = ActionFor(text)) {
                        menu->addAction(sub);
                    }
                }
                tool->setMenu(menu);
                // The bar takes over the tool button, and the menu is the button's child, so both
                // are freed with the bar.
                bar->addWidget(tool);
            } else {
                bar->addAction(action);
            }
        }
        Window->addToolBar(Qt::TopToolBarArea, bar);
        // A caption outside the built-in table starts visible and available.
        if (!Visible.count(caption)) {
            Visible[caption] = true;
            Available[caption] = true;
        }
        bar->setVisible(Visible[caption] && Available[caption]);
    }
}

// A null menu stands for the top level, where entries go to the menu bar itself. Sub-menus are
// filled by recursion, so the nesting follows the XML.
void TRQQtToolbarContainer::AddMenuItems(QMenu* menu, const CXmlTreeNode& parent)
{
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        tXmlTreeNodePtr item = parent.GetChildAt(i);
        if (!item.Get() || item->GetName() != "Item") {
            continue;
        }
        // As with the button style only the low byte counts; a missing or unreadable number ends
        // up as type 0, an action.
        int type = ChildInt(*item, "Type") & 0xFF;
        std::string value = ChildText(*item, "Value");
        QString caption = QString::fromStdString(value);
        switch (type) {
        case 0:
        case 6:
            if (QAction* action = ActionFor(value)) {
                menu ? menu->addAction(action) : Window->menuBar()->addAction(action);
            } else {
                ReportUnidentified(value);
            }
            break;
        case 1:
            if (menu) {
                menu->addSeparator();
            }
            break;
        case 2:
        case 3: {
            QMenu* sub = menu ? menu->addMenu(caption) : Window->menuBar()->addMenu(caption);
            // Types 2 and 3 are filled alike; type 3 is also remembered as the window menu.
            AddMenuItems(sub, *item);
            if (type == 3) {
                WindowMenu = sub;
            }
            break;
        }
        case 4: {
            LanguageMenu = menu ? menu->addMenu(caption) : Window->menuBar()->addMenu(caption);
            // The menu holds a single checked entry, the current language.
            QAction* language = LanguageMenu->addAction(QString::fromStdString(Language));
            language->setCheckable(true);
            language->setChecked(true);
            break;
        }
        case 5: {
            ToolbarMenu = menu ? menu->addMenu(caption) : Window->menuBar()->addMenu(caption);
            for (QToolBar* bar : Window->findChildren<QToolBar*>()) {
                // The toggle action belongs to the bar and follows its visibility, so the check
                // marks need no upkeep here.
                ToolbarMenu->addAction(bar->toggleViewAction());
            }
            break;
        }
        default:
            break;
        }
    }
}

void TRQQtToolbarContainer::LoadMainMenu(const std::string& menuXml)
{
    CXmlTreeNode root;
    if (menuXml.empty() || !root.ParseXml(menuXml)) {
        return;
    }
    // Cleared only after the XML was parsed, so empty or broken text leaves the present menu in
    // place.
    Window->menuBar()->clear();
    AddMenuItems(nullptr, root);
}
