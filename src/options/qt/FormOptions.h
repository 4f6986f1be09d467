#pragma once
// The "Settings" dialog of the settings store: nine pages whose controls are
// bound to TRQOptionsFormModel; OK checks the input, writes every control
// back in one update and saves the settings.

#include "options/OptionsFormModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TRQGridSelector;
class TRQTrackBar;

class TFormOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptions(TRQOptionsDialog& owner, QWidget* parent = nullptr);
    ~TFormOptions() override;

    TRQOptionsFormModel& Model() { return FormModel; }
    // The values the controls show now.
    TRQOptionsFormValues Values() const;

    void ButtonOKClick();
    // Ends the form with the abort result (closes the colour dialog first).
    bool Abort();
    // Folder and file choices; replaceable in tests. Empty: cancelled.
    std::function<std::string(const std::string& start)> BrowseFolder;
    std::function<std::string(const std::string& start)> BrowseLaunchFile;
    std::function<bool(int& colour)> ChooseColour;
    // The warning of a failed check (message boxes unless replaced).
    std::function<void(const std::string& text)> ShowWarning;

    QTabWidget* PageControl;
    QPushButton *ButtonOK, *ButtonCancel;
    // General
    QLineEdit* EditClinicName;
    QComboBox *ComboBoxMeasurementUnit, *ComboBoxPatInfoOnTitle;
    QCheckBox *CheckBoxShowMonitorTest, *CheckBoxOpenFMSIntraLarge, *CheckBoxAmericanTeeth, *CheckBoxBypassSaveDialogs,
        *CheckBoxShowPatIDWarning, *CheckBoxDisablePatientSearch, *CheckBoxShowLaunch;
    QLabel* LabelLaunchFile;
    QLineEdit* EditLaunchFile;
    QPushButton* ButtonBrowseLaunch;
    TRQTrackBar* TrackBarSensitivity;
    // Background
    QRadioButton *RadioButtonGradient, *RadioButtonSingle;
    QPushButton *PanelTopColor, *PanelBottomColor, *PanelSingleColor;
    QCheckBox* CheckBoxShowLogo;
    QComboBox* ComboBoxPrintBackground;
    // Image Dialog
    QCheckBox* CheckBoxShowImageFolder;
    QListWidget* CheckListRows;
    // Image Capturing
    QCheckBox *CheckBoxMirrorLateral, *CheckBoxMirrorPAAP, *CheckBoxTileIntraoral, *CheckBoxAutosaveCaptured,
        *CheckBoxPanCephFullScreen, *CheckBoxAutoSaveCloseFMS;
    // Viewing
    QComboBox* ComboBoxMultilayer;
    QCheckBox* CheckBoxShowChangeMode;
    // VT
    QComboBox *ComboBoxProjView, *ComboBoxRecoView;
    QLineEdit *EditProjMatrix, *EditRecoMatrix;
    TRQGridSelector *GridSelectorProj, *GridSelectorReco;
    QCheckBox *CheckBoxAutoSearchFiducials, *CheckBoxAutoStartReco;
    QLabel* LabelRecoProgram;
    QComboBox* ComboBoxRecoProgram;
    // Quick Import
    QCheckBox *CheckBoxQuickImportEnabled, *CheckBoxQuickImportTime;
    QLineEdit *EditQuickImportPath, *EditQuickImportTime, *EditMinSize, *EditMaxSize;
    QPushButton* ButtonQuickImportPath;
    QComboBox *ComboBoxTimeUnit, *ComboBoxDefaultImageType, *ComboBoxMinSizeUnit, *ComboBoxMaxSizeUnit,
        *ComboBoxImportAutoDelete;
    // Quick Export
    QCheckBox *CheckBoxQuickExportEnabled, *CheckBoxCreatePatientFolder;
    QLineEdit* EditQuickExportPath;
    QPushButton* ButtonQuickExportPath;
    QComboBox *ComboBoxExportType, *ComboBoxNormalFormat, *ComboBoxDicomFormat, *ComboBoxExportAutoDelete;
    QLabel *LabelNormalFormat, *LabelDicomFormat;
    QListWidget* CheckListInstantExport;
    // Export Image
    QCheckBox* CheckBoxExportPatientData;
    QListWidget* CheckListExportData;

private:
    void BuildPages();
    void LoadFromOptions();
    void UpdateStates();
    void UpdateMatrixTexts();
    QWidget* ControlOf(TRQOptionsFormControl control) const;
    void ColorPanelClick(QPushButton* panel);

    TRQOptionsFormModel FormModel;
    TPoint ProjMatrix{3, 3};
    TPoint RecoMatrix{3, 3};
    QPointer<QColorDialog> ColourDialog;
    QList<QWidget*> ImportControls;
    QList<QWidget*> ImportTimeControls;
    QList<QWidget*> ExportControls;
};
