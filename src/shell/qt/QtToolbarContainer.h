#pragma once
// A small toolbar container for the main window (owned by the component
// container, not by the window): builds the menu bar and the
// toolbars from their XML documents with the shared QActions, and keeps the
// action states and toolbar visibility set by name. It stands in until the
// full toolbar container of the controls is wired in.

#include <QObject>
#include <QString>
#include <map>
#include <string>

#include "shell/ShellPorts.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class TRQActionContainer;
class TRQQtActionList;
class CXmlTreeNode;

class TRQQtToolbarContainer : public QObject, public IRQToolbarContainer {
    Q_OBJECT
public:
    TRQQtToolbarContainer(QMainWindow* window, TRQActionContainer* actions, TRQQtActionList* qactions);
    ~TRQQtToolbarContainer() override;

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

    // The Window menu (type 3) once the menu is built.
    QMenu* GetWindowMenu() const { return WindowMenu; }
    QToolBar* FindToolbar(const QString& caption) const;
    std::string GetLanguage() const { return Language; }

private:
    void AddMenuItems(QMenu* menu, const CXmlTreeNode& parent);
    QAction* ActionFor(const std::string& name);
    void ReportUnidentified(const std::string& name);

    QMainWindow* Window;
    TRQActionContainer* Actions;
    TRQQtActionList* QActions;
    QMenu* WindowMenu = nullptr;
    QMenu* LanguageMenu = nullptr;
    QMenu* ToolbarMenu = nullptr;
    std::string Language = "English";
    // Visibility and availability of the toolbars by caption, also of those
    // the toolbar document does not define.
    std::map<std::string, bool> Visible;
    std::map<std::string, bool> Available;
};
