#pragma once
// The template select dialog: the capture templates listed in a selector,
// created, edited, copied, deleted, imported from and exported to template
// files, and one marked as the default for new series. The dialog stores
// nothing itself: its owner lists, saves and deletes templates through its
// events (the database's template operations in the full workstation).

#include <QDialog>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fullmouth/qt/TemplateEditor.h"
#include "shell/CapturePorts.h"
#include "fullmouth/qt/TemplateSelector.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"

class QMenu;
class QPushButton;

using TTemplatePtrList = std::list<TTemplatePtr>;

class TRQTemplateSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQTemplateSelectForm(QWidget* parent = nullptr);

    TRQTemplateSelector* Selector() const { return SelectorControl; }
    QMenu* PopupMenu() const { return Popup; }
    QAction* MenuAction(const std::string& name) const;
    // Enables the popup entries for the selection, as a right click does.
    void UpdatePopupMenu();
    // Delete: asks first, then hands the selected template on.
    void DeleteClick();
    // Marks the default entry in the selector.
    void SetDefaultTemplate(const TRQSelectorDefault& info);

    // The window's placement and the splitter, in the section of the
    // settings path.
    void LoadSettings();
    void SaveSettings();
    const TRQSizeInfo& GetPlacement() const { return Placement; }

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;

    std::function<void(const TTemplatePtr&)> OnEditClick;
    std::function<void(const TTemplatePtr&)> OnDeleteClick;
    std::function<void(const TTemplatePtr&)> OnExportClick;
    std::function<void(const TTemplatePtr&)> OnCopyClick;
    std::function<void()> OnImportClick;
    std::function<void()> OnNewClick;
    std::function<void(const TRQSelectorDefault&)> OnSetDefaultClick;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdatePlacement();

    TRQSizeInfo Placement{0, 0, 640, 480, true};
    TRQTemplateSelector* SelectorControl = nullptr;
    QMenu* Popup = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnClose = nullptr;
};

class TRQTemplateSelectDialog : public IRQTemplateSelectDialog {
public:
    TRQTemplateSelectDialog();
    ~TRQTemplateSelectDialog() override;

    // Shows the templates modally until the user closes the window.
    bool Execute() override;
    void ReleaseTemplates() override;
    void LoadSettings();
    void SaveSettings();
    // Stored with a closing backslash; the editor's settings lie under
    // "TemplateEditor", the window's under "TemplateSelector".
    void SetSettingsPath(const std::string& path);
    const std::string& GetSettingsPath() const { return SettingsPath; }
    const TRQSelectorDefault& GetDefaultTemplate() const { return DefaultTemplate; }
    TRQTemplateEditor& Editor() { return TemplateEditor; }
    TRQTemplateSelectForm* Form() const { return SelectForm; }
    const TTemplatePtr& GetEditedTemplate() const { return EditedTemplate; }

    // The operations of the form's buttons and popup entries.
    void NewTemplate();
    void EditTemplate(const TTemplatePtr& templ);
    void CopyTemplate(const TTemplatePtr& templ);
    void DeleteTemplate(const TTemplatePtr& templ);
    void ExportTemplate(const TTemplatePtr& templ);
    void ImportTemplates();
    void SetDefault(const TRQSelectorDefault& info);

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string InitialOpenDir;
    std::string InitialSaveDir;

    std::function<void(TTemplatePtrList& list)> OnGetTemplateList;
    std::function<void(TTemplatePtr& templ, bool& success)> OnSaveTemplate;
    std::function<void(TTemplatePtr templ, bool& result)> OnDeleteTemplate;
    std::function<void(TTemplatePtrList& list)> OnImportTemplates;
    std::function<void(TTemplatePtrList list)> OnExportTemplates;
    std::function<void(TTemplatePtr& templ)> OnBeforeEditTemplate;
    std::function<void(TTemplatePtr& templ)> OnAfterEditTemplate;
    std::function<void(TRQError& error)> OnError;
    // The file choices (the system's file dialogs unless replaced): the
    // files to import, the file to export to (empty: cancelled).
    std::function<std::vector<std::string>(const std::string& folder)> ChooseImportFiles;
    std::function<std::string(const std::string& folder)> ChooseExportFile;
    // Runs once the window is up (tests drive the modal window from it).
    std::function<void(TRQTemplateSelectForm*)> OnFormShown;

private:
    TTemplatePtrList GetTemplateList();
    void ReloadList();
    void HandleError(TRQError error);
    void ReportNoTemplate(const std::string& function, const std::string& details);

    TRQTemplateSelectForm* SelectForm = nullptr;
    TRQTemplateEditor TemplateEditor;
    TTemplatePtr EditedTemplate;
    std::string SettingsPath;
    TRQSelectorDefault DefaultTemplate;
};
