#pragma once
// The import dialog: a small file browser (location list, back, up, view
// style), a list of the current folder's entries, the file-name field, the
// file-type filter, a preview of the selected file with its size and, on
// request, its patient data, and the "Import as" choice. It imports
// nothing: Execute leaves the chosen files, the type and the folder.

#include "database/Patient.h"
#include "options/ImportDialogModel.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TRQImportDialog;

class TFormImportDialog : public QDialog {
    Q_OBJECT
public:
    TFormImportDialog(TRQImportDialog& owner, IRQImportBrowser& browser, QWidget* parent = nullptr);
    ~TFormImportDialog() override;

    QComboBox* ComboBoxDir;
    QToolButton *SpeedButtonBack, *SpeedButtonLevelUp, *SpeedButtonView;
    QTreeWidget* ListView;
    QLineEdit* EditFilename;
    QComboBox* ComboBoxFilter;
    QPushButton *ButtonImport, *ButtonCancel;
    QGroupBox* GroupBoxPreview;
    QLabel* ImageNoPreview;
    QLabel* PreviewView;
    QLabel *LabelWidth, *LabelHeight;
    QCheckBox* CheckBoxShowPreview;
    QGroupBox* GroupBoxPatient;
    QLineEdit *EditPatientName, *EditPatientID, *EditDateOfBirth, *EditGender;
    QComboBox* ComboBoxImportAs;

    // The error boxes (replaceable in tests).
    std::function<void(const std::string& text)> ShowError;

    void Refresh();
    void ButtonImportClick();
    // Shows the file's preview at once (empty: clears it).
    void PreviewFile(const std::string& fileName);
    void SetViewStyle(int style);
    void ColumnClick(int column);

    TRQImportColumnSet GetColumnSet() const { return ColumnSet; }
    const std::vector<TRQImportListEntry>& Entries() const { return Listed; }
    const std::vector<std::string>& SelectedFiles() const { return Selected; }
    const std::string& PreviewedFile() const { return Previewed; }
    const TRQImportPreviewQueue& PreviewQueue() const { return Queue; }
    const TRQImportDialogSettings& Settings() const { return Stored; }
    // Whether the preview shows an image (else "No image").
    bool ShowsImage() const;
    // How often the caller was asked for a preview.
    int PreviewRequests() const { return Requests; }

    // Closing writes the settings (Cancel too).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void SelectionChanged();
    void ItemDoubleClicked(QTreeWidgetItem* item);
    void Navigate(const std::function<void()>& step);
    void UpdateFileNameField();
    void UpdateSortMarks();
    void FillList();
    void RecordPlacement();
    void ImportAsChanged();
    void ShowNoImage();
    TRQImageType ChosenType() const;

    TRQImportDialog& Owner;
    IRQImportBrowser& Browser;
    TRQImportDialogSettings Stored;
    TRQImportAsEntries ImportAs;
    TRQImportColumnSet ColumnSet = icsFolder;
    std::vector<TRQImportListEntry> Listed;
    std::vector<std::string> Selected;
    std::string SelectedFolder;
    std::string CurrentFolder;
    std::string Previewed;
    bool TrackEdits = true;
    bool NameTyped = false;
    bool Shown = false;
    bool Closing = false;
    bool PreviewGrey = false;
    bool PreviewColour = false;
    int Requests = 0;
    TRQImportPreviewQueue Queue;
    QTimer PreviewTimer;
};

class TRQImportDialog {
public:
    TRQImportDialog();
    ~TRQImportDialog();

    TRQImageType ImportAsType = rqitPhoto;
    TRQImageTypes AvailableTypes{rqitPanorama, rqitCephalo, rqitIntra, rqitPhoto};
    std::string Directory;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    bool ImportPatientData = false;
    std::string DictionaryName;
    bool MultiSelect = true;
    bool AllowModalityAutoDetect = false;
    // Out: the chosen files (full paths, in selection order).
    std::vector<std::string> Files;
    // In: "description|*.ext;*.ext" per file type.
    std::vector<std::string> Filters;

    std::function<void(TRQImportDialog* sender, const std::string& fileName, bool& valid)> OnCheckImagePatientData;
    std::function<void(TRQImportDialog* sender)> OnBeginValidation;
    std::function<void(TRQImportDialog* sender)> OnEndValidation;
    std::function<void(TRQImportDialog* sender, const std::string& fileName, CSafePtr<CImage>& image)>
        OnGetPreviewImage;
    std::function<void(TRQImportDialog* sender, const std::string& fileName, CSafePtr<CImage>& image,
                       TPatientPtr& patient)>
        OnGetPreviewImageWithPatient;
    std::function<void(TRQImportDialog* sender)> OnBusyStart;
    std::function<void(TRQImportDialog* sender)> OnBusyEnd;

    // The browser the form drives (made for each run).
    std::function<std::unique_ptr<IRQImportBrowser>()> CreateBrowser;
    // The folder used when neither the caller's nor the stored one exists.
    std::string ProgramFolder;

    // False at once when a form is open; true when the files were chosen.
    bool Execute();
    bool Abort();
    TFormImportDialog* Form() const { return form_; }
    std::function<void(TFormImportDialog& form)> OnFormShown;
    // The settings store (tests); null: the one of SaveSettingsTo.
    void SetIniWrapper(const TRQIniWrapperPtr& wrapper) { IniWrapperOverride = wrapper; }
    TRQIniWrapperPtr Store() const;

    void BusyStart();
    void BusyEnd();

private:
    TFormImportDialog* form_ = nullptr;
    TRQIniWrapperPtr IniWrapperOverride;
};

// The preview of an image: 8-bit grey, deeper grey reduced to its top 8
// bits, colour; a null picture for an image it cannot show.
QImage ImportPreviewPicture(CImage* image);
