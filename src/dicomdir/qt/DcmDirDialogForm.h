#pragma once
// TDcmDirDialogForm: the window of the DICOMDIR dialog, for import (choose a
// DICOMDIR file, pick records, import them) and export (collect patients,
// pick records, write a DICOMDIR). It holds the browser, the file name field
// and the buttons, keeps its placement, splitters and column widths in the
// settings and offers the "3D modality" choice. It decides nothing: buttons
// and the browser's loading requests go out as events; the dialog (the plain
// TDcmDirDialog) drives it through IDcmDirForm.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "dicomdir/DcmDirDialog.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDcmDirBrowser;
class TRQHint;
class TRQSizeGrip;

class TDcmDirDialogForm : public QDialog, public IDcmDirForm {
    Q_OBJECT
public:
    explicit TDcmDirDialogForm(QWidget* parent = nullptr);
    ~TDcmDirDialogForm() override;

    // ---- IDcmDirForm ----
    void SetXml(const std::string& xml) override;
    void SetXmlTree(const CSafePtr<CXmlTreeNode>& tree) override;
    void SetDicomDirRecords(const TDicomDirRecordsPtr& records) override;
    void AddPatient(const std::string& xml) override { AddPatientXml(xml); }
    void UpdatePatientCheckBoxes() override;
    std::vector<std::string> GetModalityNames() const override { return ModalityNames; }
    void SetModalityNames(const std::vector<std::string>& names) override;
    void SetDefaultModality(const std::string& name) override { DefaultModality = name; }
    int GetModalityIndex() const override;
    void SetModalityIndex(int index) override;
    bool IsAnonymizeChecked() const override;
    void SetDialogMode(TDcmDirDialogMode mode) override;
    void Clear() override;
    std::string GetResultXml() const override;
    void SetModeTexts(const std::string& caption, const std::string& label, const std::string& perform) override;
    void SetAddPatientsVisible(bool visible) override;
    void SetAnonymizeState(bool visible, bool checked) override;
    void SetPerformEnabled(bool enabled) override;
    bool IsPerformEnabled() const override;
    std::string GetDirText() const override;
    void SetDirText(const std::string& text) override;
    void SetColorMode(bool color) override;
    void SetBreakUpSeries(bool value) override;
    bool InsertThumbnail(const TImagePtr& image, int index, int colorMode) override;
    void SetSettings(const std::string& section, TRQIniWrapperType type) override;
    void LoadSettings() override;
    void SaveSettings() override;
    int ShowModal() override;
    void ShowModeless() override { show(); }
    void HideWindow() override { hide(); }
    void CloseWindow() override { close(); }
    void AbortModal() override;
    void Repaint() override { repaint(); }
    bool ChooseFile(bool save, const std::string& folder, const std::string& fileName, std::string& chosen) override;
    void ShowReadingHint(bool visible, const std::string& text) override;
    void SetReadingHintPosition(int position) override;
    int GetReadingHintMax() const override;
    int ShowMessage(const std::string& text, bool yesNo) override;

    bool AddPatientXml(const std::string& xml);
    void UpdateModalities();
    std::string GetDictionaryName() const { return DictionaryName; }
    void SetDictionaryName(const std::string& name) { DictionaryName = name; }

    // Events (the dialog binds them).
    std::function<void(TDcmDirDialogForm* sender)> OnSelectDirClick;
    std::function<void(TDcmDirDialogForm* sender)> OnDirChange;
    std::function<void(TDcmDirDialogForm* sender)> OnPerformClick;
    std::function<void(TDcmDirDialogForm* sender)> OnAddPatientsClick;
    std::function<void(TDcmDirDialogForm* sender, const TDirItemList& images)> OnStartLoadingImages;
    std::function<void(TDcmDirDialogForm* sender)> OnStopLoadingImages;
    std::function<void(TDcmDirDialogForm* sender, TRQError& error)> OnError;
    std::function<void(TDcmDirDialogForm* sender)> OnClose;

    // The parts (public for the dialog and tests).
    QLabel* LabelDir;
    QLineEdit* EditDir;
    QToolButton* btnSelectDir;
    QPushButton* btnAddPatients;
    QWidget* Panel;
    QPushButton* btnPerform;
    QCheckBox* cbAnonymize;
    QLabel* LabelModalities;
    QComboBox* ComboBoxModalities;
    QPushButton* btnClose;
    TRQSizeGrip* SizeGrip;
    TDcmDirBrowser* Browser;
    TRQHint* Hint;
    // The file dialog open at the moment (Abort closes it).
    QPointer<QFileDialog> OpenFileDialog;

    std::string SettingsSection;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    TRQSizeInfo SizeInfo{0, 0, 640, 480, true};
    std::vector<std::string> ModalityNames;
    TDcmDirDialogMode DialogMode = dddmImport;
    std::string DefaultModality;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void AdjustButtonWidths();
    void PlaceControls();
    void FormCanResize();

    std::string DictionaryName = "Dictionary1";
    int PerformWidth = 130;
    int CloseWidth = 75;
    bool Closing = false;
};
