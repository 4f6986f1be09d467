#pragma once
// The file manager's tomography import dialog over Qt: the file dialog of
// the tomography series, full-mouth series and image stack imports. It
// starts in the remembered folder with the given filter, enables its three
// option controls by the option set, and on confirmation gives the file
// manager one record per chosen file, typed and numbered by the export
// description each file carries.

#include <memory>
#include <string>

#include "exchange/FileManager.h"
#include "exchange/VTImportFiles.h"

class QWidget;
class TRQVTImportDialog;

class TRQQtVTImportDialog : public IRQVTImportDialog {
public:
    explicit TRQQtVTImportDialog(QWidget* parent = nullptr);
    ~TRQQtVTImportDialog() override;

    // Empty files and false when cancelled; otherwise the chosen files'
    // records (false when none of them could be read). The folder of the
    // chosen files becomes the remembered folder.
    bool Execute(TRQImportFileInfoVector& files) override;
    void LoadSettings() override;
    void SaveSettings() override;

    // Reads a chosen file's image XML (the file manager's reader, which
    // reports an unreadable file).
    TRQImageXmlReader ReadXml;

    // The window itself (made on first use).
    TRQVTImportDialog& GetDialog();

private:
    QWidget* Parent;
    std::unique_ptr<TRQVTImportDialog> Dialog;
};

// The file manager's reader of chosen files: the image XML without pixels;
// a file that cannot be read is reported through the file manager's error
// event (component "TRQFileManager", function "LoadFile") and gives none.
TRQImageXmlReader MakeFileManagerXmlReader(TRQFileManager& manager);
