#pragma once
// The windows of the DICOMDIR component: creates the dialog form and the
// progress window, hands them, the DICOM image saver and the series
// thumbnail maker to the plain dialog of a TDcmDir, and binds the form's
// events to the dialog. The file manager of the full workstation creates
// one beside its TDcmDir; the viewer edition creates none.

#include <memory>

class QWidget;
class TDcmDir;
class TDcmDirDialogForm;
class TDcmDirProgressAdapter;

class TDcmDirDialogGui {
public:
    explicit TDcmDirDialogGui(TDcmDir& dir, QWidget* parent = nullptr);
    ~TDcmDirDialogGui();
    TDcmDirDialogGui(const TDcmDirDialogGui&) = delete;
    TDcmDirDialogGui& operator=(const TDcmDirDialogGui&) = delete;

    TDcmDirDialogForm& Form() { return *FormWindow; }
    TDcmDirProgressAdapter& Progress() { return *ProgressWindow; }

private:
    TDcmDir& Dir;
    std::unique_ptr<TDcmDirDialogForm> FormWindow;
    std::unique_ptr<TDcmDirProgressAdapter> ProgressWindow;
};
