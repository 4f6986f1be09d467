/*
 * Builds two Qt file dialogs, one for opening and one for saving, each with a row of extra
 * controls added below the standard ones. The constructors create the controls and put them in
 * place through AddRow. On the import side, Settings feeds Run its start folder and extension, and
 * switches the check boxes through a callback. On the export side, callers set and read the boxes
 * by index, while each edit of the file name refreshes the list of files to be created.
 */
#include "options/qt/ImportExportFileDialogs.h"

#include "controls/qt/QtText.h"
#include "settings/Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {


// Adds a row of our own below the dialog's controls.
void AddRow(QFileDialog& dialog, QWidget* row)
{
    // The widget-based QFileDialog uses a grid layout. rowCount() is one past the last row, so the
    // new row lands below everything and spans the full width.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(row);
}

}  // namespace

TRQVTImportDialog::TRQVTImportDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName("TRQVTImportDialog");
    // Must come before AddRow: this option makes Qt build the dialog from widgets, and without
    // them there is no layout to add the row to.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    auto* row = new QWidget(this);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* captions[] = {"Import projection series", "Import reconstruction series", "Import scout image"};
    for (int i = 0; i < 3; ++i) {
        Options[static_cast<std::size_t>(i)] = new QCheckBox(TranslatedText(captions[i]), row);
        // The boxes start disabled; ApplyOption below enables them one at a time.
        Options[static_cast<std::size_t>(i)]->setEnabled(false);
        layout->addWidget(Options[static_cast<std::size_t>(i)]);
    }
    AddRow(*this, row);
    // The index follows the order of captions, 0 to 2. The callback holds this dialog's pointer,
    // so a copy of it must not be called after the dialog is gone.
    Settings.ApplyOption = [this](int index, bool enabled) {
        Options[static_cast<std::size_t>(index)]->setEnabled(enabled);
    };
}

// Shows the dialog modally and returns the chosen paths; an empty list means it was cancelled.
QStringList TRQVTImportDialog::Run(const QString& filter)
{
    setNameFilter(filter);
    // With no default folder the dialog stays in the directory it already has.
    if (!Settings.DefaultDir.empty())
        setDirectory(QString::fromStdString(Settings.DefaultDir));
    QString extension = QString::fromStdString(Settings.DefaultFileExtension);
    // Strips all leading dots, so ".dcm" and "..dcm" both become "dcm".
    while (extension.startsWith('.'))
        extension.remove(0, 1);
    setDefaultSuffix(extension);
    selectFile(QString());
    return exec() == QDialog::Accepted ? selectedFiles() : QStringList();
}

TRQExportDialog::TRQExportDialog(QWidget* parent) : QFileDialog(parent)
{
    setObjectName("TRQExportDialog");
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setWindowTitle(TranslatedText("Export"));
    auto* row = new QWidget(this);
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    AdditionalLabel = new QLabel(TranslatedText("In addition to the selected series export:"), row);
    layout->addWidget(AdditionalLabel, 0, 0, 1, 2);
    const char* additional[] = {"Associated panoramic image", "All associated VT projection series",
                                "All associated VT reconstruction series"};
    for (int i = 0; i < 3; ++i) {
        Additional[static_cast<std::size_t>(i)] = new QCheckBox(TranslatedText(additional[i]), row);
        layout->addWidget(Additional[static_cast<std::size_t>(i)], 1 + i, 0, 1, 2);
    }
    const char* options[] = {"Export individual images", "24-bit image format", "Export complete stack",
                             "Anonymize files"};
    for (int i = 0; i < 4; ++i) {
        OptionBoxes[static_cast<std::size_t>(i)] = new QCheckBox(TranslatedText(options[i]), row);
        // Fills two columns from row 4, below the label and the three boxes above: i = 1 gives row
        // 4, column 1, and i = 2 gives row 5, column 0.
        layout->addWidget(OptionBoxes[static_cast<std::size_t>(i)], 4 + i / 2, i % 2);
    }
    PatientData = new QCheckBox(TranslatedText("Include patient data in image"), row);
    layout->addWidget(PatientData, 6, 0, 1, 2);
    ChoiceLabel = new QLabel(TranslatedText("DICOM modality"), row);
    layout->addWidget(ChoiceLabel, 7, 0);
    Choices = new QComboBox(row);
    layout->addWidget(Choices, 7, 1);
    FilesLabel = new QLabel(TranslatedText("Following files will be created:"), row);
    layout->addWidget(FilesLabel, 8, 0, 1, 2);
    FilesList = new QLabel(row);
    FilesList->setObjectName("FilesList");
    // The text comes from what the user types, so markup in a name is shown literally.
    FilesList->setTextFormat(Qt::PlainText);
    layout->addWidget(FilesList, 9, 0, 1, 2);
    AddRow(*this, row);
    SetAdditionalVisible(false);
    // Looks up Qt's own name field by its object name, which exists in the widget-based dialog. If
    // it is not found, the list stays empty.
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        connect(name, &QLineEdit::textChanged, this, &TRQExportDialog::ShowCreatedFiles);
}

void TRQExportDialog::ShowCreatedFiles(const QString& typed)
{
    QString name = typed.trimmed();
    const QString suffix = defaultSuffix();
    // With the suffix "dcm", "scan" becomes "scan.dcm", but "scan.v2" stays as it is because "v2"
    // already counts as a suffix.
    if (!name.isEmpty() && !suffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += '.' + suffix;
    FilesList->setText(name);
}

void TRQExportDialog::SetAdditionalVisible(bool visible)
{
    AdditionalLabel->setVisible(visible);
    for (QCheckBox* box : Additional)
        box->setVisible(visible);
}

// The index runs from 0 to 2, in the order of the captions in the constructor.
void TRQExportDialog::SetAdditionalEnabled(int index, bool enabled)
{
    Additional[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void TRQExportDialog::SetAdditionalChecked(int index, bool checked)
{
    Additional[static_cast<std::size_t>(index)]->setChecked(checked);
}

// The index runs from 0 to 3: individual images, 24-bit, complete stack, anonymize.
void TRQExportDialog::SetOptionChecked(int index, bool checked)
{
    OptionBoxes[static_cast<std::size_t>(index)]->setChecked(checked);
}

bool TRQExportDialog::GetOptionChecked(int index) const
{
    return OptionBoxes[static_cast<std::size_t>(index)]->isChecked();
}

void TRQExportDialog::SetOptionEnabled(int index, bool enabled)
{
    OptionBoxes[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

void TRQExportDialog::SetChoices(const std::vector<std::string>& texts)
{
    // Keeps listeners of the combo box from reacting to the half-built list. Afterwards the first
    // entry is current, or none if texts is empty.
    QSignalBlocker block(Choices);
    Choices->clear();
    for (const std::string& text : texts)
        Choices->addItem(QString::fromStdString(text));
}

// Call after SetChoices, which resets the selection. Unlike there, signals are not blocked, so a
// changed index reaches listeners; -1 selects nothing.
void TRQExportDialog::SetChoiceIndex(int index) { Choices->setCurrentIndex(index); }
