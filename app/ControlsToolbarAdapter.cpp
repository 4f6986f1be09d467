/*
 * Turns the shell's toolbar requests into calls on three helpers. Action states go to the shared
 * actions, looked up by name; groups of alternative actions go to MultiSelects; what the user sees
 * on toolbars and menus goes to Container. MultiSelects reports back through callbacks wired in
 * the constructor, which carry texts, entries and the selected index on to Container. The two XML
 * documents are stored here first and then fetched by Container through its handlers. Container
 * belongs to the main window and may be destroyed before the adapter, so it is held by a QPointer.
 */
#include "ControlsToolbarAdapter.h"

#include <QAction>
#include <QMainWindow>

#include "controls/qt/RQMultiSelectActionContainer.h"
#include "controls/qt/ToolbarContainer.h"
#include "settings/Translator.h"
#include "shell/RQActionContainer.h"
#include "shell/qt/QtActionList.h"

// Actions, QActions and the window are borrowed and have to outlive their use here. MultiSelects
// is owned, while the toolbar container gets the window as its parent.
TRQControlsToolbarAdapter::TRQControlsToolbarAdapter(QMainWindow* window, TRQActionContainer* actions,
                                                     TRQQtActionList* qactions, const std::string& settingsPath)
    : Actions(actions), QActions(qactions), MultiSelects(std::make_unique<TRQMultiSelectActionContainer>()),
      Container(new TRQToolbarContainer(window))
{
    // The multi-select actions' buttons follow the multi-select container:
    // the main action takes the selected sub-action's texts, the drop-downs
    // list the sub-actions and show the selection (without running it).
    MultiSelects->OnChange = [this](TRQMultiSelectActionContainer*, const QString& name, const QString& caption,
                                    const QString& hint) {
        // Caption and hint are translated on the way; the name is passed unchanged because it
        // identifies the action.
        if (Container) {
            Container->ChangeActionTexts(name.toStdString(), Translate(caption.toStdString()),
                                         Translate(hint.toStdString()));
        }
    };
    MultiSelects->OnAddSubAction = [this](TRQMultiSelectActionContainer*, const QString& list, const QString& caption) {
        if (Container) {
            Container->AddMultiSelectItem(list.toStdString(), caption.toStdString());
        }
    };
    MultiSelects->OnSelect = [this](TRQMultiSelectActionContainer*, const QString& list, int index) {
        if (Container) {
            Container->SetMultiSelectIndex(list.toStdString(), index, false);
        }
    };
    Container->SetDock(0, Qt::LeftToolBarArea);
    Container->SetDock(1, Qt::RightToolBarArea);
    Container->SetDock(2, Qt::TopToolBarArea);
    Container->SetDock(3, Qt::BottomToolBarArea);
    QList<QAction*> list;
    for (QAction* action : qactions->GetQActions()) {
        list.append(action);
    }
    Container->SetActionList(list);
    Container->SettingsPath = settingsPath;
    Container->SetDictionary(&GetRQTranslator());
    Container->SetLargeButtons(true);
    // Answers with whatever LoadToolbars stored last, and the next handler does the same for
    // LoadMainMenu; before those calls the text is empty.
    Container->OnGetDefaultToolbarXml = [this](TRQToolbarContainer*, std::string& xml) { xml = ToolbarXml; };
    Container->OnGetDefaultMenuXml = [this](TRQToolbarContainer*, std::string& xml) { xml = MenuXml; };
    Container->OnError = [this](TRQToolbarContainer*, TRQError& error) {
        if (OnError) {
            OnError(this, error);
        }
    };
}

TRQControlsToolbarAdapter::~TRQControlsToolbarAdapter()
{
    // The toolbar container is a child of the main window, which frees it.
    if (Container) {
        // These handlers capture the adapter, and the container can live longer than it does. The
        // callbacks of MultiSelects need no such reset, since that object is destroyed together
        // with the adapter.
        Container->OnGetDefaultToolbarXml = nullptr;
        Container->OnGetDefaultMenuXml = nullptr;
        Container->OnError = nullptr;
    }
}

void TRQControlsToolbarAdapter::SetActionVisibility(const std::string& name, bool visible)
{
    // A name without a shared action is ignored, so callers can pass names that the current build
    // does not have.
    if (TRQAction* action = Actions->FindAction(name)) {
        action->SetVisible(visible);
    }
}

void TRQControlsToolbarAdapter::SetActionCheck(const std::string& name, bool checked)
{
    if (TRQAction* action = Actions->FindAction(name)) {
        action->SetChecked(checked);
    }
}

bool TRQControlsToolbarAdapter::GetActionCheck(const std::string& name)
{
    TRQAction* action = Actions->FindAction(name);
    // An unknown action counts as unchecked.
    return action && action->GetChecked();
}

void TRQControlsToolbarAdapter::SetEnabledActions(const TRQNameList& names)
{
    // The set is the complete list of enabled actions, not a change to the last one: with actions
    // A and B and the set {A}, A is enabled and B is disabled.
    for (int i = 0; i < Actions->GetActionCount(); ++i) {
        TRQAction* action = Actions->GetAction(i);
        action->SetEnabled(names.count(action->GetName()) > 0);
    }
    // Submenus, drop-down buttons and selectors take their state from their
    // entries, which have only now changed.
    Container->UpdateDerivedStates();
}

bool TRQControlsToolbarAdapter::GetToolbarVisible(const std::string& caption)
{
    return Container->GetToolbarVisible(caption);
}

void TRQControlsToolbarAdapter::SetToolbarVisible(const std::string& caption, bool visible)
{
    Container->SetToolbarVisible(caption, visible);
}

void TRQControlsToolbarAdapter::SetToolbarAvailability(const std::string& caption, bool available)
{
    Container->SetToolbarAvailability(caption, available);
}

void TRQControlsToolbarAdapter::SetLanguage(const std::string& language)
{
    // The container is handed a local copy, so the caller's string stays as it was.
    std::string name = language;
    Container->SetLanguage(name);
}

void TRQControlsToolbarAdapter::SetLanguageAndToolbarMenusEnabled(bool enabled)
{
    Container->SetLanguageMenuEnabled(enabled);
    Container->SetToolbarMenuEnabled(enabled);
}

void TRQControlsToolbarAdapter::LoadToolbars(const std::string& toolbarXml)
{
    // Stored before the load, so that the handler set in the constructor answers with the new
    // document.
    ToolbarXml = toolbarXml;
    Container->LoadToolbars();
}

void TRQControlsToolbarAdapter::LoadMainMenu(const std::string& menuXml)
{
    MenuXml = menuXml;
    Container->LoadMenuA();
}

QMenu* TRQControlsToolbarAdapter::GetWindowMenu() const { return Container->WindowMenuItem; }

void TRQControlsToolbarAdapter::AddColor(unsigned color)
{
    if (Container) {
        Container->AddColor(static_cast<TColor>(color));
    }
}

void TRQControlsToolbarAdapter::AddGridSizeSelection(int columns, int rows)
{
    if (Container) {
        Container->AddGridSizeSelection(columns, rows);
    }
}

void TRQControlsToolbarAdapter::AddMultiSelectGroup(const std::string& mainAction, const std::string& listAction,
                                                    const std::vector<std::string>& subActions)
{
    const QString name = QString::fromStdString(mainAction);
    // The group is created before its sub-actions, which are then added under the main action's
    // name.
    MultiSelects->AddAction(name, QString::fromStdString(listAction));
    for (const std::string& sub : subActions) {
        // A sub-action without its QAction is ignored by the container.
        MultiSelects->AddSubAction(name, QActions ? QActions->FindQAction(QString::fromStdString(sub)) : nullptr);
    }
}

void TRQControlsToolbarAdapter::SelectMultiSelectIndex(const std::string& mainAction, int index)
{
    // Unlike SetMultiSelection below, this passes true as the last argument and drops the result.
    MultiSelects->SetSelectedIndex(QString::fromStdString(mainAction), index, true);
}

void TRQControlsToolbarAdapter::NotifyMultiSelections() { MultiSelects->NotifyAllSelections(); }

bool TRQControlsToolbarAdapter::GetMultiSelection(const std::string& mainAction, std::string& action)
{
    QAction* selected = nullptr;
    // False comes back for a failed lookup, for a null selection and for a selected action without
    // an object name. In the last case the output string has already been overwritten with an
    // empty one.
    if (!MultiSelects->GetSelectedObject(QString::fromStdString(mainAction), selected) || !selected) {
        return false;
    }
    action = selected->objectName().toStdString();
    return !action.empty();
}

bool TRQControlsToolbarAdapter::SetMultiSelection(const std::string& mainAction, int index)
{
    return MultiSelects->SetSelectedIndex(QString::fromStdString(mainAction), index, false);
}

void TRQControlsToolbarAdapter::SetMultiSelectIndex(const std::string& action, int index, bool execute)
{
    if (Container) {
        // Goes straight to the container's drop-down list, without touching the selection kept in
        // MultiSelects.
        Container->SetMultiSelectIndex(action, index, execute);
    }
}

void TRQControlsToolbarAdapter::AddMultiSelectItem(const std::string& action, const std::string& text)
{
    if (Container) {
        Container->AddMultiSelectItem(action, text);
    }
}

void TRQControlsToolbarAdapter::SetActionColor(const std::string& action, unsigned color, bool execute)
{
    if (Container) {
        Container->SetActionColor(action, static_cast<TColor>(color), execute);
    }
}

void TRQControlsToolbarAdapter::SetActionLineWidth(const std::string& action, int width, bool execute)
{
    if (Container) {
        Container->SetActionLineWidth(action, width, execute);
    }
}

bool TRQControlsToolbarAdapter::GetMultiSelectIndex(const std::string& action, int& index) const
{
    // With the container gone the answer is false and index keeps the caller's value.
    return Container && Container->GetMultiSelectIndex(action, index);
}
