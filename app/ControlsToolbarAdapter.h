#pragma once
// The shell's toolbar-container port over the controls' toolbar container:
// action states go to the shared actions (their QActions mirror them and the
// container's menu and toolbar entries follow the QActions), toolbars and
// menus are the container's, built from the documents the shell hands over.
// The tool selectors on the toolbars (drawing colour, line width, the
// drop-down lists) mirror the choices the shell sets by action name.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "shell/FormStatePort.h"
#include "shell/ShellPorts.h"

class QMainWindow;
class QMenu;
class TRQActionContainer;
class TRQQtActionList;
class TRQToolbarContainer;
class TRQMultiSelectActionContainer;

class TRQControlsToolbarAdapter : public IRQToolbarContainer, public IRQToolbarSelections {
public:
    TRQControlsToolbarAdapter(QMainWindow* window, TRQActionContainer* actions, TRQQtActionList* qactions,
                              const std::string& settingsPath);
    ~TRQControlsToolbarAdapter() override;

    void SetActionVisibility(const std::string& name, bool visible) override;
    void SetActionCheck(const std::string& name, bool checked) override;
    bool GetActionCheck(const std::string& name) override;
    void SetEnabledActions(const TRQNameList& names) override;
    bool GetToolbarVisible(const std::string& caption) override;
    void SetToolbarVisible(const std::string& caption, bool visible) override;
    void SetToolbarAvailability(const std::string& caption, bool available) override;
    void SetLanguage(const std::string& language) override;
    void SetLanguageAndToolbarMenusEnabled(bool enabled) override;
    void LoadToolbars(const std::string& toolbarXml) override;
    void LoadMainMenu(const std::string& menuXml) override;
    void AddColor(unsigned color) override;
    void AddGridSizeSelection(int columns, int rows) override;
    void AddMultiSelectGroup(const std::string& mainAction, const std::string& listAction,
                             const std::vector<std::string>& subActions) override;
    void SelectMultiSelectIndex(const std::string& mainAction, int index) override;
    void NotifyMultiSelections() override;
    bool GetMultiSelection(const std::string& mainAction, std::string& action) override;
    bool SetMultiSelection(const std::string& mainAction, int index) override;
    // The drop-down lists of list actions (the colour maps under the
    // pseudo-colour action): entries added and checked by the shell.
    void SetMultiSelectIndex(const std::string& action, int index, bool execute) override;
    void AddMultiSelectItem(const std::string& action, const std::string& text) override;

    // Tool selections: the colour and width selectors of the action show the
    // value (and hand it to the action, which runs when execute is set); the
    // checked entry of the action's drop-down list.
    void SetActionColor(const std::string& action, unsigned color, bool execute) override;
    void SetActionLineWidth(const std::string& action, int width, bool execute) override;
    bool GetMultiSelectIndex(const std::string& action, int& index) const override;
    TRQMultiSelectActionContainer& GetMultiSelects() { return *MultiSelects; }

    QMenu* GetWindowMenu() const;
    TRQToolbarContainer* GetContainer() const { return Container; }

private:
    TRQActionContainer* Actions;
    TRQQtActionList* QActions;
    std::unique_ptr<TRQMultiSelectActionContainer> MultiSelects;
    QPointer<TRQToolbarContainer> Container;
    std::string ToolbarXml;
    std::string MenuXml;
};
