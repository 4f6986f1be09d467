#pragma once
// The capture settings of the full workstation in one dialog with a mode:
// "Image Viewer Settings" (the outside 3D viewers, each edited in the
// "Application" form, and the viewer captured 3D images open in) or
// "Default Exposure Values". A confirmed run keeps the edited values until
// Apply takes them over and stores them.

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "options/CaptureSettingsModel.h"
#include "shell/ModalComponentPort.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// "Application": one outside viewer.
class TRQApplicationForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQApplicationForm(QWidget* parent = nullptr);
    // Shows the record (a new one: type "( select type )", empty texts).
    void SetViewer(const TRQImageViewerInfo& viewer);
    // The shown record with the edited type, name, path and parameters.
    TRQImageViewerInfo GetViewer() const;

    QComboBox* ComboType;
    QLineEdit* EditName;
    QLineEdit* EditPath;
    QPushButton* ButtonBrowse;
    QLineEdit* EditParameters;
    QLabel* LabelPlaceholder;
    QLineEdit* EditSample;
    QPushButton *ButtonOK, *ButtonCancel;
    // The program file the Browse button asks for (empty: cancelled).
    std::function<std::string(const std::string& current)> AskProgramFile;

private:
    void Update();
    TRQImageViewerInfo Viewer;
};

// "Image Viewer Settings".
class TRQImageViewerSettingsForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQImageViewerSettingsForm(QWidget* parent = nullptr);
    void SetValues(const TRQCaptureSettingsValues& values);
    TRQCaptureSettingsValues GetValues() const;

    QGroupBox* GroupApplications;
    QTreeWidget* ListViewViewers;
    QPushButton *ButtonAdd, *ButtonEdit, *ButtonDelete;
    QCheckBox* CheckAutoOpen;
    QComboBox* ComboAutoOpenViewer;
    QPushButton *ButtonOK, *ButtonCancel;
    // Edits a viewer in the "Application" form; true when confirmed.
    std::function<bool(TRQImageViewerInfo& viewer)> EditViewer;

private:
    void FillViewers(int selected);
    void FillAutoOpen(const std::string& guid);
    void UpdateButtons();
    int SelectedViewer() const;

    TRQCaptureSettingsValues Values;
};

// "Default Exposure Values".
class TRQDefaultExposureValuesForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQDefaultExposureValuesForm(QWidget* parent = nullptr);
    QTabWidget* PageControl;
    QPushButton *ButtonOK, *ButtonCancel;
};

class TRQCaptureSettingsDialog : public TRQCustomModalDialog, public IRQCaptureSettingsPort {
public:
    TRQCaptureSettingsDialog();
    ~TRQCaptureSettingsDialog() override;

    std::string DictionaryName = "Dictionary1";

    // Set: the default exposure values; clear: the image viewer settings.
    void SetDefaultExposureMode(bool defaultExposure) override { DefaultExposure = defaultExposure; }
    bool GetDefaultExposureMode() const { return DefaultExposure; }
    bool Execute() override { return TRQCustomModalDialog::Execute(); }
    bool Abort() override { return TRQCustomModalDialog::Abort(); }
    // Takes over the values of the last confirmed run and stores them.
    void Apply() override;

    // The viewers are the owner's (set before Execute, read after Apply).
    void SetViewers(const TRQImageViewerInfoVector& viewers);
    const TRQCaptureSettingsValues& GetValues() const { return Values; }
    const TRQCaptureSettingsValues& GetEditedValues() const { return Edited; }

    // The placements of the two modes ("CBCTDialog" and "Dialog") and the
    // automatic-opening keys.
    bool LoadSettings() override;
    bool SaveSettings() override;

    TRQCustomForm* OpenForm() const { return GetForm(); }
    std::function<void(TRQCustomForm& form)> OnFormShown;
    // Replaces the "Application" form (tests).
    std::function<bool(TRQImageViewerInfo& viewer)> EditViewer;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;

private:
    bool DefaultExposure = false;
    TRQCaptureSettingsValues Values;
    TRQCaptureSettingsValues Edited;
    TRQSizeInfo ViewerSizeInfo{515, 484, 578, 263, false};
    TRQSizeInfo ExposureSizeInfo{515, 300, 578, 420, false};
};
