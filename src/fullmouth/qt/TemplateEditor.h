#pragma once
// The template editor: one capture template edited in a modal window on a
// template control in edit mode. Slots are added by type, moved and sized
// with the mouse, turned, flipped, retyped, titled and given their teeth;
// the template is named and saved. The editor stores nothing itself: Save
// asks OnSaveButtonClick (the template select dialog) to store it.

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fullmouth/qt/RQTemplate.h"
#include "fullmouth/qt/ToothMapPort.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"

class QAction;
class QActionGroup;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QToolBar;

class TRQTemplateEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQTemplateEditorForm(TRQToothMapFactory toothMaps, QWidget* parent = nullptr);
    ~TRQTemplateEditorForm() override;

    TRQTemplate* Template() const { return TemplateControl; }
    // The action of the name (ActionRotateLeft ...); null for another name.
    QAction* Action(const std::string& name) const;
    QLineEdit* TemplateNameEdit() const { return EditTemplateName; }
    QLineEdit* SlotTitleEdit() const { return EditSlotTitle; }
    QRadioButton* AdultButton() const { return RadioButtonAdult; }
    QRadioButton* ChildButton() const { return RadioButtonChild; }
    IRQTemplateToothMap* ToothMap() const { return StatusView.get(); }

    void SetTemplateName(const std::string& name);
    std::string GetTemplateName() const;
    void SetSettingsPath(const std::string& path);
    void SetSaveSettingsTo(TRQIniWrapperType type) { SaveSettingsTo = type; }
    void SetToothMapEnabled(bool enabled);
    void LoadSettings();
    void SaveSettings();
    bool SaveTemplate();
    bool IsSaved() const { return Saved; }
    bool IsChanged() const { return Changed; }
    void SetSaved(bool saved) { Saved = saved; }
    void SetChanged(bool changed) { Changed = changed; }

    std::function<void(TRQTemplateEditorForm*, bool& cleanSuccess)> OnSaveClick;
    std::function<void(TRQTemplateEditorForm*, TRQError& error)> OnError;

    // Closes with the result; any result but OK and abort (3) asks first.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void UpdateSlotActivity();
    void SetSlotType(TRQSlotType type);
    void NewSlot(TRQSlotType type);
    void ShowToothMap(bool show);
    void CopySlotTeeth();
    void SetMapType(int type);
    void HandleErrorMessage(TRQError& error);
    void ResizeTemplate();
    // The close question; true when the window may close.
    bool CloseQuery();

    TRQTemplate* TemplateControl = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QStatusBar* StatusBar = nullptr;
    QToolBar* TBEditTools = nullptr;
    QToolBar* TBSlotTypes = nullptr;
    QToolBar* TBTemplateName = nullptr;
    QToolBar* TBSlotTitle = nullptr;
    QToolBar* TBToothMapType = nullptr;
    QAction* tbShowGrid = nullptr;
    QLineEdit* EditTemplateName = nullptr;
    QLineEdit* EditSlotTitle = nullptr;
    QRadioButton* RadioButtonAdult = nullptr;
    QRadioButton* RadioButtonChild = nullptr;
    std::map<std::string, QAction*> Actions;
    std::map<std::string, std::string> Categories;
    std::unique_ptr<IRQTemplateToothMap> StatusView;
    std::string SettingsPath;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    int ToothMapType = 0;
    bool Saved = true;
    bool Changed = false;
    bool ToothMapEnabled = false;
    bool Closing = false;
};

class TRQTemplateEditor {
public:
    TRQTemplateEditor();
    ~TRQTemplateEditor();

    // Edits Xml in the modal window; true when it closed with OK (the
    // edited template is then in Xml). False at once while it is open.
    bool Execute(bool newTemplate);
    bool Abort();
    void SetXml(const std::string& xml);
    std::string GetXml();
    std::string GetTmplName() const;
    void SetTemplateName(const std::string& name);
    static std::string GetTemplateName(const std::string& xml);
    void SetSaveSettingsTo(TRQIniWrapperType type);
    void SetSettingsPath(const std::string& path);
    void HandleErrorMessage(TRQError& error);

    std::string Xml;
    std::string TemplateName = "Unnamed";
    TRQIniWrapperType SaveSettinsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName;
    bool ToothMapEnabled = false;
    TRQToothMapFactory ToothMaps;
    std::function<void(TRQTemplateEditor*, bool& cleanSuccess)> OnSaveButtonClick;
    std::function<void(TRQTemplateEditor*, TRQError& error)> OnError;
    // Runs once the window is up (tests drive the modal window from it).
    std::function<void(TRQTemplateEditorForm*)> OnFormShown;

    TRQTemplateEditorForm* Form() const { return EditorForm; }

private:
    TRQTemplateEditorForm* EditorForm = nullptr;
};
