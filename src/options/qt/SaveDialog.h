#pragma once
// The save dialog: shows, and lets the user complete, the metadata of an
// image or series before it is saved; also the image information and notes
// dialog. TRQSaveDialog is the modal dialog component, TRQSaveDialogForm the
// form it shows while it runs (an "Image" page with the information frames
// and a "Notes" page).

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "metadata/ToothTable.h"
#include "options/SaveDialogModel.h"
#include "shell/FormDialogPorts.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPrintDialog;
class QPrinter;
class QPushButton;
class QTabWidget;
class TRQExposureInfoFrame;
class TRQGeneralImageInfoFrame;
class TRQImagePropertyInfoFrame;
class TRQInfoFrame;
class TRQSeriesInfoFrame;
class TRQToothInfoFrame;

// Prints the notes with the printer's current font: long lines wrap at the
// page width, lines that do not fit go on to a new page. Answers the number
// of pages (0 for empty notes, which print nothing).
int PrintNotesText(QPrinter& printer, const QString& text);

class TRQSaveDialogForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQSaveDialogForm(QWidget* parent = nullptr);
    ~TRQSaveDialogForm() override;

    // Copies of the dialog's options.
    TRQSaveDialogMode Mode = sdmSave;
    bool ReadOnly = false;
    TRQToothNumberSystem ToothNumberSystem = rqtnEuro;
    bool ToothMapChild = false;
    bool LockExistingValues = true;
    bool AllowMissingDateTime = true;
    CSafePtr<CImageSeries> Series;
    std::string PatientName;
    CSafePtr<CImage> FirstImage;
    CSafePtr<CImage> LastImage;
    std::function<void(TRQImageType modality, std::string& dicomModality)> DicomModalityRelay;

    TRQImageType LoadedModality = rqitUnknown;
    TRQImageType Modality = rqitUnknown;
    int ImageCount = 0;

    void SetDictionaryName(const std::string& name);
    // Loads the frames, sets the captions, sizes the form and opens the page
    // of the mode (the form's show step).
    void DoShow();
    bool AbortModal() override;
    // Whether the dialog may close now (not while notes are edited).
    bool CanClose() const { return !EditingNotes; }
    bool GetEditingNotes() const { return EditingNotes; }

    void ApplyModality();
    void ShowInfoPage();
    bool FocusFirstControl();
    void ButtonOKClick();
    void SetNotesEditing(bool editing);
    void PrintNotes();

    // Ends the modal run (set by the dialog): true for OK.
    std::function<void(bool ok)> OnCloseModal;
    // Makes the printer of the print button (tests print to a file); the
    // default asks with the print dialog.
    std::function<bool(QPrinter& printer)> OnConfirmPrint;

    QTabWidget* PageControl;
    QWidget* TabSheetInfo;
    QWidget* TabSheetNotes;
    QPlainTextEdit* MemoNotes;
    QPushButton *ButtonEditNotes, *ButtonSaveNotes, *ButtonCancelNoteEdit, *ButtonPrintNotes;
    QPushButton *ButtonOK, *ButtonCancel;
    TRQGeneralImageInfoFrame* GeneralFrame;
    TRQImagePropertyInfoFrame* ImagePropertyFrame;
    TRQSeriesInfoFrame* SeriesFrame;
    TRQExposureInfoFrame* ExposureFrame;
    TRQToothInfoFrame* ToothFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadFrames();
    void ArrangeFrames();
    void LoadNotes();
    void StoreNotes();
    void UpdatePrintButton();

    CSafePtr<CXmlTreeNode> SeriesXml, FirstImageXml, LastImageXml;
    std::vector<CSafePtr<CXmlTreeNode>> ImageXmls;
    bool EditingNotes = true;
    QPointer<QPrintDialog> PrintDialog;
};

class TRQSaveDialog : public TRQCustomModalDialog, public IRQSaveDialogForm {
public:
    TRQSaveDialog();
    ~TRQSaveDialog() override;

    std::string DictionaryName = "Dictionary1";
    TRQSaveDialogMode Mode = sdmSave;
    bool ReadOnly = false;
    TRQToothNumberSystem ToothNumberSystem = rqtnEuro;
    bool ToothMapChild = false;
    bool LockExistingValues = true;
    bool AllowMissingDateTime = true;
    std::function<void(TRQSaveDialog* sender, TRQImageType modality, std::string& dicomModality)> OnGetDicomModality;

    CSafePtr<CImageSeries> Series;
    std::string PatientName;
    CSafePtr<CImage> FirstImage;
    CSafePtr<CImage> LastImage;
    bool ModalityChanged = false;

    // The shell's port.
    void SetMode(TRQSaveDialogMode mode) override { Mode = mode; }
    void SetToothMapChild(bool child) override { ToothMapChild = child; }
    bool GetToothMapChild() const override { return ToothMapChild; }
    void SetSeries(const CSafePtr<CImageSeries>& series) override { Series = series; }
    bool Execute() override;
    bool GetChanged() const override { return ModalityChanged; }

    bool Abort() override;
    bool FindFirstAndLastImages();
    void ReleaseData();
    TRQSaveDialogForm* OpenForm() const { return static_cast<TRQSaveDialogForm*>(Form); }
    // Called with the open form once it is shown (tests drive it from here).
    std::function<void(TRQSaveDialogForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    bool FreeForm() override;
    int ShowModal() override;
};
