/*
 * Runs the tomography import's file dialog and turns the chosen files into import records. Execute
 * opens the window that GetDialog makes and passes the chosen paths with ReadXml to
 * MakeImportFileInfos. MakeFileManagerXmlReader makes such a reader, one that reports failures to
 * the file manager and returns an empty node instead of throwing.
 */
#include "exchange/qt/QtVTImportDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "coretal/Exceptions.h"
#include "exchange/qt/QtExportDialog.h"
#include "options/qt/ImportExportFileDialogs.h"

TRQQtVTImportDialog::TRQQtVTImportDialog(QWidget* parent) : Parent(parent) {}

TRQQtVTImportDialog::~TRQQtVTImportDialog() = default;

TRQVTImportDialog& TRQQtVTImportDialog::GetDialog()
{
    // The window is made once and kept, so settings loaded before Execute are still there when it
    // runs.
    if (!Dialog) {
        Dialog = std::make_unique<TRQVTImportDialog>(Parent);
    }
    return *Dialog;
}

void TRQQtVTImportDialog::LoadSettings() { GetDialog().Settings.LoadSettings(); }

void TRQQtVTImportDialog::SaveSettings() { GetDialog().Settings.SaveSettings(); }

bool TRQQtVTImportDialog::Execute(TRQImportFileInfoVector& files)
{
    files.clear();
    TRQVTImportDialog& dialog = GetDialog();
    // Only the low three bits pass on: 0x0D becomes 0x05.
    dialog.Settings.SetEnabledOptions(static_cast<std::uint8_t>(Options & 0x07u));
    QStringList filters;
    for (const std::string& entry : TRQQtExportDialog::ToNameFilters(Filter)) {
        filters << QString::fromStdString(entry);
    }
    const QStringList chosen = dialog.Run(filters.join(";;"));
    if (chosen.isEmpty()) {
        return false;
    }
    std::vector<std::string> paths;
    for (const QString& path : chosen) {
        paths.push_back(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString());
    }
    // The folder is remembered even when no record can be built from the files.
    dialog.Settings.DefaultDir = QFileInfo(chosen.front()).absolutePath().toStdString();
    files = MakeImportFileInfos(paths, ImportKind, ReadXml);
    return !files.empty();
}

TRQImageXmlReader MakeFileManagerXmlReader(TRQFileManager& manager)
{
    // The returned function keeps this pointer, so the manager has to outlive it.
    TRQFileManager* owner = &manager;
    return [owner](const std::string& path) -> tXmlTreeNodePtr {
        try {
            return ReadImportFileXml(path);
        } catch (const eExcptAnyWithDescStack& exception) {
            TRQError error(exception, 2, "TRQFileManager", "LoadFile", "", false);
            owner->ReportError(error);
        } catch (const eExcptAny& exception) {
            TRQError error(exception, 2, "TRQFileManager", "LoadFile", "", false);
            owner->ReportError(error);
        } catch (...) {
            TRQError error("Unknown exception.", 2, "TRQFileManager", "LoadFile", "", false);
            owner->ReportError(error);
        }
        return tXmlTreeNodePtr();
    };
}
