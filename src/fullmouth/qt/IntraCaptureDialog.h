#pragma once
// The intraoral capture selection: before an intraoral capture the user
// chooses a capture template (a new full-mouth series), one of the single
// exposures, or to continue the active series. The dialog gets the
// templates and the active series' template from its owner, may take the
// stored default choice without asking, and keeps its window's placement
// and splitter position in the settings.

#include <QDialog>

#include <functional>
#include <list>
#include <string>

#include "fullmouth/qt/TemplateSelector.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"
#include "shell/CapturePorts.h"

class QPushButton;
class QWidget;

using TIntraTemplateList = std::list<TTemplatePtr>;

class TRQIntraCaptureForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQIntraCaptureForm(QWidget* parent = nullptr);
    ~TRQIntraCaptureForm() override;

    TRQTemplateSelector* Selector() const { return FSelector; }
    QPushButton* ContinueButton() const { return btnContinue; }
    QPushButton* CancelButton() const { return btnCancel; }
    void LoadSettings();
    void SaveSettings();
    void SetDefaultTemplate(const TRQSelectorDefault& info);
    void btnContinueClick();
    void btnCancelClick();
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::function<void(TRQError& error)> OnError;
    std::function<void(TRQIntraCaptureFormat format, long orientation, TTemplatePtr& templ)> OnContinue;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateConstraints();
    void KeepPlacement();

    QWidget* Panel = nullptr;
    TRQTemplateSelector* FSelector = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* btnCancel = nullptr;
    TRQSizeInfo SizeInfo{0, 0, 640, 480, true};
    // The splitter position the window opens with (the stored one, else 100).
    int SplitterPosition = 100;
};

class TRQIntraCaptureDialog : public IRQIntraCaptureDialog {
public:
    TRQIntraCaptureDialog();
    ~TRQIntraCaptureDialog() override;

    // True when a choice was made (the results below hold it).
    bool Execute();
    TIntraTemplateList GetTemplateList();
    TTemplatePtr GetContinueTemplate();
    // The first listed template whose GUID text is the ID (with case).
    bool GetTemplate(const std::string& id, TTemplatePtr& templ);
    void SetSettingsPath(const std::string& path);
    const std::string& GetSettingsPath() const { return SettingsPath; }
    void SetShowSingleIntras(bool value);
    void SetSensorImageSetName(const std::string& name);
    void SetCaption(const std::string& caption);
    const std::string& GetCaption() const { return Caption; }
    // Ends a running Execute with false.
    bool Abort();

    // IRQIntraCaptureDialog
    CSafePtr<CFMSTemplate> GetSelectedTemplate() const override { return SelectedTemplate; }
    void ReleaseTemplates() override;

    TRQIntraCaptureForm* Form() const { return form; }

    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    TRQIntraCaptureFormat SelectedFormat = icfNone;
    // The single orientation code; -1 for entries that are no single exposure.
    long SelectedOrientation = 7;
    TTemplatePtr SelectedTemplate;
    TRQSelectorDefault DefaultTemplate;
    bool AutoSelectDefault = false;

    std::function<void(TIntraTemplateList& list)> OnGetTemplateList;
    std::function<void(TTemplatePtr& templ)> OnGetContinueTemplate;
    std::function<void(TRQError& error)> OnError;
    // Runs once the window is up (tests drive the modal window from it).
    std::function<void(TRQIntraCaptureForm*)> OnFormShown;

private:
    void HandleErrorMessage(TRQError& error);

    TRQIntraCaptureForm* form = nullptr;
    std::string SettingsPath;
    std::string Caption;
    bool ShowSingleIntras = true;
    std::string SensorImageSetName = "Zenta";
};
