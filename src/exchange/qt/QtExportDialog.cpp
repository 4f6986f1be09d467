/*
 * Runs the export save dialog around the state kept in the file manager's dialog object. Execute
 * turns the filter text into Qt name filters, Fill copies the state and the optional export record
 * into the window, and after confirmation ReadBack copies the answers out again. One window is
 * made on first use and reused, so Fill has to set each option anew on every run. Without a record
 * only the general fields travel back.
 */
#include "exchange/qt/QtExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "options/qt/ImportExportFileDialogs.h"
#include "settings/Translator.h"

namespace {

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one element, which DefaultExtension needs when it calls front().
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string Trim(const std::string& text)
{
    // Only blanks count as white space here; tabs and line ends stay.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The name's extension with its dot ("" without one, or for a bare dot).
std::string ExtensionOfName(const std::string& name)
{
    // The last dot decides: "a.tar.gz" gives ".gz".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return std::string();
    }
    return name.substr(dot);
}

}  // namespace

TRQQtExportDialog::TRQQtExportDialog(QWidget* parent) : Parent(parent) {}

TRQQtExportDialog::~TRQQtExportDialog() = default;

TRQExportDialog& TRQQtExportDialog::GetDialog()
{
    // The window is created late, so LoadSettings or Execute, whichever comes first, pays for it
    // and later calls get the same one.
    if (!Dialog) {
        Dialog = std::make_unique<TRQExportDialog>(Parent);
        Dialog->Options.OptionAreaLive = true;
    }
    return *Dialog;
}

void TRQQtExportDialog::LoadSettings() { GetDialog().Options.LoadSettings(); }

std::vector<std::string> TRQQtExportDialog::ToNameFilters(const std::string& filter)
{
    std::vector<std::string> filters;
    if (filter.empty()) {
        return filters;
    }
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts come in pairs of caption and patterns; a last caption without patterns is dropped.
    // "JPEG (*.jpg)|*.jpg;*.jpeg" gives the single entry "JPEG (*.jpg *.jpeg)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // The caption without its own pattern list, then the patterns as Qt
        // reads them (separated by blanks).
        std::string caption = Trim(parts[i]);
        const std::size_t open = caption.rfind('(');
        if (open != std::string::npos && caption.back() == ')') {
            caption = Trim(caption.substr(0, open));
        }
        std::string patterns;
        for (const std::string& pattern : Split(parts[i + 1], ';')) {
            const std::string trimmed = Trim(pattern);
            if (!trimmed.empty()) {
                patterns += (patterns.empty() ? "" : " ") + trimmed;
            }
        }
        filters.push_back(caption + " (" + patterns + ")");
    }
    return filters;
}

std::string TRQQtExportDialog::DefaultExtension(const std::string& filter, int filterIndex)
{
    const std::vector<std::string> parts = Split(filter, '|');
    // The index counts from 1, so entry 1 has its patterns in part 1 and entry 2 in part 3. For an
    // index below 1 this value is meaningless, and the next test rejects it before it is used.
    const std::size_t at = static_cast<std::size_t>(filterIndex - 1) * 2 + 1;
    if (filterIndex < 1 || at >= parts.size()) {
        return std::string();
    }
    std::string first = Trim(Split(parts[at], ';').front());
    if (!first.empty() && first.front() == '*') {
        first.erase(0, 1);
    }
    // "*.jpg" yields ".jpg". "*.*" leaves ".*", "*" leaves nothing and "readme" has no leading
    // dot, so these three yield an empty text.
    return first == ".*" || first.size() < 2 || first.front() != '.' ? std::string() : first;
}

void TRQQtExportDialog::Fill(const std::vector<std::string>& filters)
{
    TRQExportDialog& dialog = GetDialog();
    dialog.setWindowTitle(QString::fromStdString(Title.empty() ? Translate("Export") : Title));
    QStringList names;
    for (const std::string& entry : filters) {
        names << QString::fromStdString(entry);
    }
    dialog.setNameFilters(names);
    // FilterIndex counts from 1 and the name list from 0. An index outside the list selects
    // nothing here.
    if (FilterIndex >= 1 && static_cast<std::size_t>(FilterIndex) <= filters.size()) {
        dialog.selectNameFilter(names[FilterIndex - 1]);
    }

    // The folder: the record's, else the one in the proposed name, else the
    // dialog's default folder.
    const QFileInfo proposed(QString::fromStdString(FileName));
    QString folder;
    if (Params && !Params->Folder.empty()) {
        folder = QString::fromStdString(Params->Folder);
    } else if (FileName.find('/') != std::string::npos) {
        folder = proposed.path();
    } else if (!dialog.Options.DefaultDir.empty()) {
        folder = QString::fromStdString(dialog.Options.DefaultDir);
    }
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    // Only the bare name is passed, so that a path inside the proposed name cannot override the
    // folder chosen above.
    dialog.selectFile(proposed.fileName());

    TRQExportDialogOptions& options = dialog.Options;
    options.ExportKind = static_cast<std::uint8_t>(Kind);
    TRQExportParams none;
    // Without a record a default one supplies the values, which also clears what an earlier export
    // left in the reused window.
    const TRQExportParams& record = Params ? *Params : none;
    options.SetAdditionalEnabled(record.DialogOptionSetA);
    options.SetAdditionalChosen(record.DialogOptionSetB);
    options.SetOptionA(record.DialogFlagA);
    options.SetOptionB(BurnGraphicsToFmsImages);
    options.SetOptionC(record.OneFilePerImage);
    options.SetChoiceTexts(record.DicomExportTypes);
    options.SetChoiceIndex(record.DicomExportTypeIndex);
    options.SetOptionD(record.Anonymous);
    // This option shows the opposite of DialogFlagC.
    options.SetOptionE(!record.DialogFlagC);
    dialog.PatientData->setChecked(InfoOptions.export_patient_data_enabled);

    // Only what the kind of export uses is shown: the full-mouth series its
    // two picture options, the stack its one-file-per-picture option, every
    // export with a record the anonymising, the save-as the information
    // band, and a choice of DICOM export types its list.
    dialog.OptionBoxes[0]->setVisible(Kind == 1);
    dialog.OptionBoxes[1]->setVisible(Kind == 1);
    dialog.OptionBoxes[2]->setVisible(Kind == 3);
    dialog.OptionBoxes[3]->setVisible(Params != nullptr);
    dialog.PatientData->setVisible(Kind == 5);
    // A list with one type or none offers no choice; ReadBack uses the same limit and then leaves
    // the record's index alone.
    const bool choices = record.DicomExportTypes.size() > 1;
    dialog.ChoiceLabel->setVisible(choices);
    dialog.Choices->setVisible(choices);
}

void TRQQtExportDialog::ReadBack(const std::vector<std::string>& filters)
{
    TRQExportDialog& dialog = GetDialog();
    const QStringList chosen = dialog.selectedFiles();
    const std::string path = chosen.isEmpty() ? std::string() : chosen.front().toStdString();
    FileName = path;
    const std::string selected = dialog.selectedNameFilter().toStdString();
    // Finds the entry by its text, so the list must be the one Fill was given. Of two equal
    // entries the first wins, and without a match FilterIndex keeps its value. This has to happen
    // before DefaultExtension uses the index below.
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filters[i] == selected) {
            FilterIndex = static_cast<int>(i) + 1;
            break;
        }
    }
    BurnGraphicsToFmsImages = dialog.Options.GetOptionB();
    if (Kind == 5) {
        InfoOptions.export_patient_data_enabled = dialog.PatientData->isChecked();
    }
    if (!Params) {
        return;
    }
    // The callers build their file names from folder, base name and
    // extension; a name typed without extension takes the entry's.
    const QFileInfo file(QString::fromStdString(path));
    std::string folder = file.path().toStdString();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    const std::string name = file.fileName().toStdString();
    std::string extension = ExtensionOfName(name);
    std::string stem = name.substr(0, name.size() - extension.size());
    // With "*.jpg" selected, both "scan" and "scan." end up as stem "scan" and extension ".jpg",
    // while "scan.dcm" keeps ".dcm". FileName above still holds the path as the dialog returned
    // it.
    if (extension.empty()) {
        if (!stem.empty() && stem.back() == '.') {
            stem.pop_back();
        }
        extension = DefaultExtension(Filter, FilterIndex);
    }
    Params->Folder = folder;
    Params->FileName = stem;
    Params->Extension = extension;
    // Only what the dialog offered can be chosen. The window is used again:
    // the options remember the ticks as left, so that the next export's
    // own choice replaces them.
    std::uint8_t additional = 0;
    // Each box owns one bit: the first and third ticked give 1 + 4 = 5. A ticked but disabled box
    // adds nothing.
    for (int bit = 0; bit < 3; ++bit) {
        QCheckBox* box = dialog.Additional[static_cast<std::size_t>(bit)];
        if (box->isEnabled() && box->isChecked()) {
            additional |= static_cast<std::uint8_t>(1u << bit);
        }
    }
    dialog.Options.SetAdditionalChosen(additional);
    Params->DialogOptionSetB = additional;
    Params->DialogFlagA = dialog.OptionBoxes[0]->isChecked();
    // Without DialogFlagC the record keeps its own value, whatever the box shows.
    if (Params->DialogFlagC) {
        Params->OneFilePerImage = dialog.OptionBoxes[2]->isChecked();
    }
    Params->Anonymous = dialog.OptionBoxes[3]->isChecked();
    if (Params->DicomExportTypes.size() > 1) {
        Params->DicomExportTypeIndex = dialog.Choices->currentIndex();
    }
}

bool TRQQtExportDialog::Execute()
{
    // The same list serves Fill and ReadBack, which matches the selected entry by text.
    const std::vector<std::string> filters = ToNameFilters(Filter);
    Fill(filters);
    // After a cancel nothing is read back, so the file name, the filter index and the record stay
    // as they were.
    if (GetDialog().exec() != QDialog::Accepted) {
        return false;
    }
    ReadBack(filters);
    return true;
}
