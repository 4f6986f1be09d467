/*
 * Runs one print request on an editor that the factory makes: InitializeRequest creates it,
 * AddImage and SetActiveImage prepare it, and Execute shows it and frees it however the modal run
 * ends. Lock guards Editor and Showing. The modal run, the closing calls and the editor's
 * destruction happen outside the lock, because the mutex is not recursive and Abort must be able
 * to take it during the run.
 */
#include "printing/qt/RQPrintDialog.h"

#include <algorithm>

#include "controls/qt/RQErrorDialog.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/QtPrintCanvas.h"

namespace {

// The largest bitmap side the DICOM print front end takes.
constexpr int MaxDicomSide = 4095;

}  // namespace

TRQPrintDialog::TRQPrintDialog(const std::string& settingsPath, TEditorFactory factory)
    : SettingsPath(settingsPath), Factory(std::move(factory))
{
    if (!Factory) {
        Factory = [](TRQPrintDialog& component) -> std::unique_ptr<IRQPrintEditor> {
            return std::make_unique<TFormPrintDialog>(component);
        };
    }
}

TRQPrintDialog::~TRQPrintDialog()
{
    // Declared outside the guarded block, so the editor is destroyed after the lock is released
    // and its destructor may still ask the component something.
    std::unique_ptr<IRQPrintEditor> editor;
    {
        std::lock_guard<std::mutex> guard(Lock);
        editor = std::move(Editor);
    }
}

void TRQPrintDialog::SetMaxDICOMBitmapSize(int width, int height)
{
    // Each side is cut on its own, without keeping the proportions: 5000 x 3000 becomes 4095 x
    // 3000.
    MaxDICOMBitmapWidth = std::min(width, MaxDicomSide);
    MaxDICOMBitmapHeight = std::min(height, MaxDicomSide);
}

bool TRQPrintDialog::InitializeRequest()
{
    std::lock_guard<std::mutex> guard(Lock);
    // A second call keeps the open editor and its images. The factory runs under the lock, so it
    // must not call methods of the component that take the lock.
    if (!Editor) Editor = Factory(*this);
    return true;
}

bool TRQPrintDialog::AddImage(const TRQBitmapPtr& image)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (!Editor) return false;
    return Editor->AddImage(image);
}

bool TRQPrintDialog::AddImage(const TRQPrintBitmap& picture)
{
    TRQBitmapPtr record(new TRQBitmap);
    // The cast checks no range, so the caller's kind numbers must match those of TRQBitmapType.
    record->BitmapType = static_cast<TRQBitmapType>(picture.Kind);
    record->ImageXml = picture.Xml;
    record->Bitmap = picture.Bitmap;
    // The record's second text and the measurement number travel with it.
    record->SelectionXml = picture.Label;
    record->Number = picture.Number;
    return AddImage(record);
}

void TRQPrintDialog::SetActiveImage(const std::string& guid)
{
    IRQPrintEditor* editor = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock);
        editor = Editor.get();
    }
    if (editor) editor->SelectImageById(guid);
}

void TRQPrintDialog::SetInitialDICOMPaperSize(double width, double height)
{
    PaperWidth = width;
    PaperHeight = height;
}

bool TRQPrintDialog::Execute()
{
    IRQPrintEditor* editor = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Editor || Showing) return false;
        // Paper and bitmap sizes reach the editor for DICOM film only. The limits are cut again
        // here because the fields are public and can be set without SetMaxDICOMBitmapSize.
        if (PrintMode == PM_DICOM_PRINT_MODE) {
            Editor->SetInitialPaperSize(PaperWidth, PaperHeight);
            Editor->SetMaxDicomBitmapSize(std::min(MaxDICOMBitmapWidth, MaxDicomSide),
                                          std::min(MaxDICOMBitmapHeight, MaxDicomSide));
            Editor->SetUseReqImageSize(UseReqImageSize);
        }
        Showing = true;
        editor = Editor.get();
    }
    bool ok = false;
    std::unique_ptr<IRQPrintEditor> done;
    try {
        ok = editor->RunModal();
    } catch (...) {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Showing = false;
            done = std::move(Editor);
        }
        // The request is over after a failure as well: InitializeRequest has to run again before
        // the next Execute.
        throw;
    }
    {
        std::lock_guard<std::mutex> guard(Lock);
        Showing = false;
        done = std::move(Editor);
    }
    return ok;
}

bool TRQPrintDialog::Abort()
{
    std::unique_ptr<IRQPrintEditor> freed;
    IRQPrintEditor* toClose = nullptr;
    bool result = false;
    {
        std::lock_guard<std::mutex> guard(Lock);
        // A showing editor is only told to close, and Execute frees it once RunModal returns. An
        // idle one is moved out and destroyed on return; the result is then false, just as when no
        // request was open.
        if (Showing) {
            if (Editor) {
                toClose = Editor.get();
                result = true;
            }
        } else {
            freed = std::move(Editor);
        }
    }
    if (toClose) {
        toClose->CloseSetupDialog();
        toClose->CloseEditor();
    }
    return result;
}

void TRQPrintDialog::HandleErrorMessage(TRQError& error)
{
    if (OnError)
        OnError(this, error);
    else
        ShowErrorDialog(error);
}

bool TRQPrintDialog::HasEditor() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Editor != nullptr;
}

bool TRQPrintDialog::IsShowing() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Showing;
}

std::unique_ptr<TRQPrintDialog> MakeQtPrintDialog(const std::string& settingsPath)
{
    InstallQtPrintCanvas();
    return std::make_unique<TRQPrintDialog>(settingsPath);
}
