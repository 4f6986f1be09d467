#pragma once
// The file manager's export file dialog over Qt: the save dialog with the
// program's option area, filled from the file manager's state before it
// opens and, when the user confirms, read back into that state and into the
// working export record.

#include <memory>
#include <string>
#include <vector>

#include "exchange/FileManager.h"

class QWidget;
class TRQExportDialog;

class TRQQtExportDialog : public IRQExportDialog {
public:
    explicit TRQQtExportDialog(QWidget* parent = nullptr);
    ~TRQQtExportDialog() override;

    bool Execute() override;
    void LoadSettings() override;

    // The window itself (made on first use).
    TRQExportDialog& GetDialog();

    // The Qt name filters of a filter text "caption|patterns|caption|..."
    // (patterns separated by ";"), one per entry, in order.
    static std::vector<std::string> ToNameFilters(const std::string& filter);
    // The extension (with its dot) of an entry's first pattern; "" for the
    // all-files entry or a pattern without one.
    static std::string DefaultExtension(const std::string& filter, int filterIndex);

private:
    void Fill(const std::vector<std::string>& filters);
    void ReadBack(const std::vector<std::string>& filters);

    QWidget* Parent;
    std::unique_ptr<TRQExportDialog> Dialog;
};
