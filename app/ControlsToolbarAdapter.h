#pragma once
// The shell's toolbar-container port over the controls' toolbar container:
// action states go to the shared actions (their QActions mirror them and the
// container's menu and toolbar entries follow the QActions), toolbars and
// menus are the container's, built from the documents the shell hands over.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "shell/ShellPorts.h"

class QMainWindow;
class QMenu;
class TRQActionContainer;
class TRQQtActionList;
class TRQToolbarContainer;
class TRQMultiSelectActionContainer;

class TRQControlsToolbarAdapter : public IRQToolbarContainer {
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
