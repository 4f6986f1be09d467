/*
 * Builds the settings form in code, fills its controls from one values snapshot and turns them
 * back into such a snapshot on demand. The constructor installs the replaceable dialog hooks,
 * creates the pages and then loads them, in that order, because loading writes through widget
 * pointers that BuildPages() sets. Controls that govern others call UpdateStates(), which sends
 * the current Values() to the model and applies the enabled and visible flags it returns. OK takes
 * the same snapshot through validation and saving, so the rules stay in the model and this code
 * handles widgets.
 */
#include "options/qt/FormOptions.h"

#include "controls/qt/QtText.h"
#include "controls/qt/GridSelector.h"
#include "controls/qt/QtColors.h"
#include "controls/qt/RQDialogs.h"
#include "controls/qt/TrackBar.h"
#include "metadata/ImageEnums.h"
#include "settings/FileFormatManager.h"
#include "settings/Translator.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {


// The position of an item is its meaning: loading selects by index and Values() reports
// currentIndex(), so reordering or inserting texts changes what a stored index selects. With
// translate false the texts are shown as given.
QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items, bool translate = true)
{
    auto* combo = new QComboBox(parent);
    for (const char* item : items)
        combo->addItem(translate ? TranslatedText(item) : QString(item));
    return combo;
}

// Selects an entry without telling listeners. An index outside the list clears the selection
// instead of picking a neighbour: in a box with five entries, 4 selects the last one, while 5 or
// -2 gives -1. Values() then reports that -1 as well.
void SetIndex(QComboBox* combo, int index)
{
    // Several boxes run UpdateStates() when their index changes. Without the blocker that would
    // happen in the middle of loading, with later controls still holding their old contents.
    QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Sets the box without emitting toggled(), which for some boxes would run UpdateStates() on a
// half-loaded form. LoadFromOptions() makes that call itself once everything is in place.
void SetChecked(QCheckBox* box, bool checked)
{
    QSignalBlocker block(box);
    box->setChecked(checked);
}

// Replaces all rows, pairing texts and checked by index. A short checked vector is allowed and
// missing flags count as unticked: three texts with the single flag true give one ticked row
// followed by two unticked ones.
void FillCheckList(QListWidget* list, const std::vector<std::string>& texts, const std::vector<bool>& checked)
{
    // Setting a check state emits itemChanged, which the instant export list has connected to
    // UpdateStates(). The blocker keeps the refill from triggering it once per row.
    QSignalBlocker block(list);
    list->clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Passing the list as parent appends the item and hands over ownership, so the clear()
        // above also deletes the items of an earlier fill.
        auto* item = new QListWidgetItem(ToQString(texts[i]), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(i < checked.size() && checked[i] ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns one flag per row in row order, the counterpart of FillCheckList(). Callers match flags
// to texts purely by position, so the rows must stay in the order in which they were filled.
std::vector<bool> CheckedItems(const QListWidget* list)
{
    std::vector<bool> checked;
    for (int i = 0; i < list->count(); ++i)
        checked.push_back(list->item(i)->checkState() == Qt::Checked);
    return checked;
}

// The button doubles as storage: the full colour value goes into the dynamic property "tcolor",
// and the style sheet is just its picture. PanelColour() reads the property, so a value passes
// from load to save unchanged unless a new colour is chosen.
void SetPanelColour(QPushButton* panel, int colour)
{
    panel->setProperty("tcolor", colour);
    // The low 24 bits hold the colour to draw, so a value such as 0x02FF0000 is shown as 0xFF0000
    // while the property keeps the high byte.
    const QColor shown = TColorToQColor(static_cast<TColor>(colour) & 0xFFFFFF);
    panel->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(shown.name()));
}

// The property name must match the one in SetPanelColour(). A panel that was never given a colour
// yields 0, since an invalid QVariant converts to that.
int PanelColour(const QPushButton* panel) { return panel->property("tcolor").toInt(); }

// A code without a name is shown as its number rather than skipped. Every code therefore gets an
// entry, and the combo box index stays in step with the model's format list.
QString FormatItem(TRQFileFormatManager& formats, TRQFileFormat code)
{
    const std::string name = formats.GetFormatName(code, true);
    return name.empty() ? QString::number(code) : ToQString(name);
}

// Adds a tab and hands its layout back through form, replacing the pointer of the page before.
// Tabs are numbered in call order, and the model's page constants as well as the page of a failed
// check are used as tab indexes, so the order of the calls matters. The tab widget takes ownership
// of the page.
QWidget* Page(QTabWidget* tabs, const char* caption, QFormLayout*& form)
{
    auto* page = new QWidget();
    form = new QFormLayout(page);
    tabs->addTab(page, TranslatedText(caption));
    return page;
}

}  // namespace

// The hooks are plain members that the click handlers look up when they run, so a caller can
// replace them after construction.
TFormOptions::TFormOptions(TRQOptionsDialog& owner, QWidget* parent) : QDialog(parent), FormModel(owner)
{
    setObjectName("FormOptions");
    setWindowTitle(TranslatedText("Settings"));
    // Naming the flags explicitly replaces the default set, which leaves the title bar without
    // minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A cancelled dialog gives an empty string, which the Browse handlers take as "keep the
    // present path".
    BrowseFolder = [this](const std::string& start) {
        return ToStdString(QFileDialog::getExistingDirectory(this, TranslatedText("Select path"), ToQString(start)));
    };
    BrowseLaunchFile = [this](const std::string& start) {
        const QFileInfo info(ToQString(start));
        QString filter = TranslatedText("All files (*.*)") + ";;" + TranslatedText("Executable files (*.exe)");
        // The preselected filter has to equal one of the entries in the filter string. Both come
        // from the same translated text, so they match in any language.
        QString selected = TranslatedText("Executable files (*.exe)");
        // An empty start is passed on as an empty path, while any other start is made absolute, so
        // the dialog can open at the present launch file.
        return ToStdString(QFileDialog::getOpenFileName(this, TranslatedText("Select launch file"),
                                              start.empty() ? QString() : info.absoluteFilePath(), filter, &selected));
    };
    // The parameter carries the start colour in and the chosen one out. It is written only after
    // the dialog was accepted, and the return value tells the caller whether that happened.
    ChooseColour = [this](int& colour) {
        QColorDialog dialog(TColorToQColor(static_cast<TColor>(colour) & 0xFFFFFF), this);
        // exec() runs a nested event loop, during which Abort() may be called. Publishing the
        // dialog here lets Abort() close it, and the pointer is cleared again as soon as exec()
        // returns.
        ColourDialog = &dialog;
        const bool ok = dialog.exec() == QDialog::Accepted;
        ColourDialog = nullptr;
        if (ok)
            colour = static_cast<int>(QColorToTColor(dialog.selectedColor()));
        return ok;
    };
    ShowWarning = [](const std::string& text) { ShowMessageDialog(text, mtWarning, ButtonBit(mbOK)); };

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);
    BuildPages();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    // Makes Enter press OK in the dialog.
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    // OK does not go straight to accept(), since ButtonOKClick() may refuse to close the form.
    // Cancel rejects directly, so edits are dropped without reaching the model.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to follow BuildPages(), because the widget pointers have no usable value before it.
    LoadFromOptions();
    PageControl->setCurrentIndex(TRQOptionsFormModel::kPageGeneral);
}

// The widgets need no deletion here, as they belong to the dialog through Qt's parent chain.
TFormOptions::~TFormOptions() = default;

// Creates the widgets and their connections but sets no option values. It is meant to run once,
// from the constructor. A control is connected to UpdateStates() when its value decides whether
// other controls are enabled or shown.
void TFormOptions::BuildPages()
{
    // Shared by all pages: each Page() call points it at the new page's layout, so rows must be
    // added before the next call.
    QFormLayout* f = nullptr;
    // General
    QWidget* page = Page(PageControl, "General", f);
    EditClinicName = new QLineEdit(page);
    // The limit also applies to setText(), so a longer name coming from the options is cut to 29
    // characters on loading and read back in that form.
    EditClinicName->setMaxLength(29);
    f->addRow(TranslatedText("Clinic name"), EditClinicName);
    ComboBoxMeasurementUnit = Combo(page, {"mm", "inch"});
    f->addRow(TranslatedText("Measurement unit"), ComboBoxMeasurementUnit);
    ComboBoxPatInfoOnTitle = Combo(page, {"None", "Name only", "Name and Social Security Number",
                                          "Name and Patient ID", "Name and PatID (Bridge)"});
    f->addRow(TranslatedText("Patient information shown on title bar"), ComboBoxPatInfoOnTitle);
    CheckBoxShowMonitorTest = new QCheckBox(TranslatedText("Show monitor test image at startup"), page);
    CheckBoxOpenFMSIntraLarge = new QCheckBox(TranslatedText("Intraoral images in FMS open in large (3/4) size"), page);
    CheckBoxAmericanTeeth = new QCheckBox(TranslatedText("Show american numbering on teeth"), page);
    CheckBoxBypassSaveDialogs = new QCheckBox(TranslatedText("Bypass save dialogs"), page);
    CheckBoxShowPatIDWarning = new QCheckBox(TranslatedText("Show warning if patient ID is not given"), page);
    CheckBoxDisablePatientSearch = new QCheckBox(TranslatedText("Disable patient search when bridge is used"), page);
    CheckBoxShowLaunch = new QCheckBox(TranslatedText("Show launch button"), page);
    for (QCheckBox* box : {CheckBoxShowMonitorTest, CheckBoxOpenFMSIntraLarge, CheckBoxAmericanTeeth,
                           CheckBoxBypassSaveDialogs, CheckBoxShowPatIDWarning, CheckBoxDisablePatientSearch,
                           CheckBoxShowLaunch})
        f->addRow(box);
    // The label is kept as a member because UpdateStates() enables and disables it together with
    // the edit and the button.
    LabelLaunchFile = new QLabel(TranslatedText("Launch file"), page);
    EditLaunchFile = new QLineEdit(page);
    ButtonBrowseLaunch = new QPushButton(TranslatedText("Browse..."), page);
    auto* launch = new QHBoxLayout();
    launch->addWidget(EditLaunchFile, 1);
    launch->addWidget(ButtonBrowseLaunch);
    f->addRow(LabelLaunchFile, launch);
    TrackBarSensitivity = new TRQTrackBar(page);
    // The range is set here, ahead of SetPosition() in LoadFromOptions(). Values() returns the
    // position in the same 10 to 100 scale, with no conversion.
    TrackBarSensitivity->SetMinValue(10);
    TrackBarSensitivity->SetMaxValue(100);
    TrackBarSensitivity->setMinimumSize(200, 40);
    auto* sensitivity = new QHBoxLayout();
    sensitivity->addWidget(new QLabel(TranslatedText("low"), page));
    sensitivity->addWidget(TrackBarSensitivity, 1);
    sensitivity->addWidget(new QLabel(TranslatedText("high"), page));
    f->addRow(TranslatedText("Contrast/brightness sensitivity"), sensitivity);
    connect(CheckBoxShowLaunch, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    connect(ButtonBrowseLaunch, &QPushButton::clicked, this, [this] {
        // The hook may be unset, which counts as a cancelled choice. An empty result leaves the
        // edit as it was, so cancelling cannot erase the launch file.
        const std::string chosen = BrowseLaunchFile ? BrowseLaunchFile(ToStdString(EditLaunchFile->text())) : std::string();
        if (!chosen.empty())
            EditLaunchFile->setText(ToQString(chosen));
    });

    // Background
    page = Page(PageControl, "Background", f);
    // Both radio buttons get this box as parent, which is what makes Qt treat them as mutually
    // exclusive.
    auto* work = new QGroupBox(TranslatedText("Work Area"), page);
    auto* workLayout = new QFormLayout(work);
    RadioButtonGradient = new QRadioButton(TranslatedText("Gradient color"), work);
    RadioButtonSingle = new QRadioButton(TranslatedText("Single color"), work);
    PanelTopColor = new QPushButton(work);
    PanelBottomColor = new QPushButton(work);
    PanelSingleColor = new QPushButton(work);
    workLayout->addRow(RadioButtonGradient);
    workLayout->addRow(TranslatedText("Top color"), PanelTopColor);
    workLayout->addRow(TranslatedText("Bottom color"), PanelBottomColor);
    workLayout->addRow(RadioButtonSingle);
    workLayout->addRow(TranslatedText("Color"), PanelSingleColor);
    f->addRow(work);
    // One handler serves all three panels. Each connection captures its own button, and
    // ColorPanelClick() finds the present colour on that button.
    for (QPushButton* panel : {PanelTopColor, PanelBottomColor, PanelSingleColor}) {
        panel->setFixedSize(60, 22);
        connect(panel, &QPushButton::clicked, this, [this, panel] { ColorPanelClick(panel); });
    }
    CheckBoxShowLogo = new QCheckBox(TranslatedText("Show logo in background"), page);
    f->addRow(CheckBoxShowLogo);
    auto* printing = new QGroupBox(TranslatedText("Printing"), page);
    auto* printLayout = new QFormLayout(printing);
    ComboBoxPrintBackground = Combo(printing, {"White", "Black"});
    printLayout->addRow(TranslatedText("Background color"), ComboBoxPrintBackground);
    f->addRow(printing);

    // Image Dialog
    page = Page(PageControl, "Image Dialog", f);
    CheckBoxShowImageFolder = new QCheckBox(TranslatedText("Show image folder when patient is selected"), page);
    f->addRow(CheckBoxShowImageFolder);
    auto* rows = new QGroupBox(TranslatedText("Image dialog rows"), page);
    auto* rowsLayout = new QVBoxLayout(rows);
    CheckListRows = new QListWidget(rows);
    rowsLayout->addWidget(CheckListRows);
    f->addRow(rows);

    // Image Capturing
    page = Page(PageControl, "Image Capturing", f);
    CheckBoxMirrorLateral = new QCheckBox(TranslatedText("Mirror lateral cephalometric images horizontally"), page);
    CheckBoxMirrorPAAP = new QCheckBox(TranslatedText("Mirror cephalometric PA/AP images horizontally"), page);
    CheckBoxTileIntraoral = new QCheckBox(TranslatedText("Tile intraoral images when capturing"), page);
    CheckBoxAutosaveCaptured = new QCheckBox(TranslatedText("Autosave images after capturing session"), page);
    CheckBoxPanCephFullScreen = new QCheckBox(TranslatedText("Show pan/ceph images on full screen after capturing"), page);
    CheckBoxAutoSaveCloseFMS = new QCheckBox(TranslatedText("Autosave and close fully populated template"), page);
    for (QCheckBox* box : {CheckBoxMirrorLateral, CheckBoxMirrorPAAP, CheckBoxTileIntraoral, CheckBoxAutosaveCaptured,
                           CheckBoxPanCephFullScreen, CheckBoxAutoSaveCloseFMS})
        f->addRow(box);

    // Viewing
    page = Page(PageControl, "Viewing", f);
    ComboBoxMultilayer = Combo(page, {"Individual images", "Multilayer viewer"});
    f->addRow(TranslatedText("Multilayer display"), ComboBoxMultilayer);
    CheckBoxShowChangeMode = new QCheckBox(TranslatedText("Show \"Change mode\"-button"), page);
    f->addRow(CheckBoxShowChangeMode);

    // VT
    page = Page(PageControl, "VT", f);
    ComboBoxProjView = Combo(page, {"Matrix view", "Stack view"});
    EditProjMatrix = new QLineEdit(page);
    // The text is display only. The size itself lives in ProjMatrix and is changed through the
    // grid selector, so typed input would have no effect on what is saved.
    EditProjMatrix->setReadOnly(true);
    GridSelectorProj = new TRQGridSelector(page);
    ComboBoxRecoView = Combo(page, {"Matrix view", "Stack view"});
    EditRecoMatrix = new QLineEdit(page);
    EditRecoMatrix->setReadOnly(true);
    GridSelectorReco = new TRQGridSelector(page);
    // Both selectors get the same selection limits and button size, so the projection and
    // reconstruction rows behave alike.
    for (TRQGridSelector* grid : {GridSelectorProj, GridSelectorReco}) {
        grid->Model().SetMinCellSelectCount(2);
        grid->Model().SetMaxCellSelectCount(50);
        grid->setFixedSize(40, 24);
    }
    auto* proj = new QHBoxLayout();
    proj->addWidget(EditProjMatrix, 1);
    proj->addWidget(GridSelectorProj);
    auto* reco = new QHBoxLayout();
    reco->addWidget(EditRecoMatrix, 1);
    reco->addWidget(GridSelectorReco);
    f->addRow(TranslatedText("Projection display"), ComboBoxProjView);
    f->addRow(QString(), proj);
    f->addRow(TranslatedText("Reconstruction display"), ComboBoxRecoView);
    f->addRow(QString(), reco);
    CheckBoxAutoSearchFiducials = new QCheckBox(TranslatedText("Search fiducials automatically after capturing"), page);
    CheckBoxAutoStartReco = new QCheckBox(TranslatedText("Start reconstruction automatically after fiducial search"), page);
    f->addRow(CheckBoxAutoSearchFiducials);
    f->addRow(CheckBoxAutoStartReco);
    LabelRecoProgram = new QLabel(TranslatedText("Program"), page);
    ComboBoxRecoProgram = new QComboBox(page);
    f->addRow(LabelRecoProgram, ComboBoxRecoProgram);
    // The selector reports through a callback instead of a Qt signal. The result goes into the
    // member first, because UpdateMatrixTexts() writes the edits from the members: 4 columns and 2
    // rows become "4 x 2".
    GridSelectorProj->OnSizeSelected = [this](TRQGridSelector*, int columns, int rows) {
        ProjMatrix = TPoint{columns, rows};
        UpdateMatrixTexts();
    };
    GridSelectorReco->OnSizeSelected = [this](TRQGridSelector*, int columns, int rows) {
        RecoMatrix = TPoint{columns, rows};
        UpdateMatrixTexts();
    };
    // The chosen view decides whether the matrix size is shown, so a change here has to refresh
    // the states.
    for (QComboBox* combo : {ComboBoxProjView, ComboBoxRecoView})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateStates(); });
    connect(CheckBoxAutoStartReco, &QCheckBox::toggled, this, [this] { UpdateStates(); });

    // Quick Import
    page = Page(PageControl, "Quick Import", f);
    CheckBoxQuickImportEnabled = new QCheckBox(TranslatedText("Enable Quick Import"), page);
    f->addRow(CheckBoxQuickImportEnabled);
    auto* importPathLabel = new QLabel(TranslatedText("Import path"), page);
    EditQuickImportPath = new QLineEdit(page);
    ButtonQuickImportPath = new QPushButton(TranslatedText("Browse"), page);
    auto* importPath = new QHBoxLayout();
    importPath->addWidget(EditQuickImportPath, 1);
    importPath->addWidget(ButtonQuickImportPath);
    f->addRow(importPathLabel, importPath);
    CheckBoxQuickImportTime = new QCheckBox(TranslatedText("Only import images modified in the last"), page);
    EditQuickImportTime = new QLineEdit(page);
    ComboBoxTimeUnit = Combo(page, {"seconds", "minutes", "hours"});
    auto* time = new QHBoxLayout();
    time->addWidget(CheckBoxQuickImportTime);
    time->addWidget(EditQuickImportTime);
    time->addWidget(ComboBoxTimeUnit);
    f->addRow(time);
    auto* typeLabel = new QLabel(TranslatedText("Image type for unidentified images"), page);
    ComboBoxDefaultImageType = new QComboBox(page);
    // The entries follow the order of DefaultImageTypes(), so the combo box index is an index into
    // that list.
    for (TRQImageType type : TRQOptionsFormModel::DefaultImageTypes())
        ComboBoxDefaultImageType->addItem(ToQString(ImageTypeDisplayText(type)));
    f->addRow(typeLabel, ComboBoxDefaultImageType);
    auto* minLabel = new QLabel(TranslatedText("Minimum file size"), page);
    EditMinSize = new QLineEdit(page);
    ComboBoxMinSizeUnit = Combo(page, {"kB", "MB"});
    auto* minSize = new QHBoxLayout();
    minSize->addWidget(EditMinSize);
    minSize->addWidget(ComboBoxMinSizeUnit);
    f->addRow(minLabel, minSize);
    auto* maxLabel = new QLabel(TranslatedText("Maximum file size"), page);
    EditMaxSize = new QLineEdit(page);
    ComboBoxMaxSizeUnit = Combo(page, {"kB", "MB"});
    auto* maxSize = new QHBoxLayout();
    maxSize->addWidget(EditMaxSize);
    maxSize->addWidget(ComboBoxMaxSizeUnit);
    f->addRow(maxLabel, maxSize);
    auto* importDeleteLabel = new QLabel(TranslatedText("Delete imported image files automatically"), page);
    ComboBoxImportAutoDelete = Combo(page, {"never", "after import"});
    f->addRow(importDeleteLabel, ComboBoxImportAutoDelete);
    // These controls are switched together by one flag. The enabling check box is left out on
    // purpose of the switch, since disabling it too would leave no way to turn Quick Import on
    // again.
    ImportControls = {importPathLabel, EditQuickImportPath, ButtonQuickImportPath, CheckBoxQuickImportTime,
                      typeLabel,       ComboBoxDefaultImageType, minLabel, EditMinSize, ComboBoxMinSizeUnit,
                      maxLabel,        EditMaxSize, ComboBoxMaxSizeUnit, importDeleteLabel, ComboBoxImportAutoDelete};
    // Kept apart from ImportControls because a separate state flag governs the time fields, which
    // also have their own check box.
    ImportTimeControls = {EditQuickImportTime, ComboBoxTimeUnit};
    connect(CheckBoxQuickImportEnabled, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    connect(CheckBoxQuickImportTime, &QCheckBox::toggled, this, [this] { UpdateStates(); });

    // Quick Export
    page = Page(PageControl, "Quick Export", f);
    CheckBoxQuickExportEnabled = new QCheckBox(TranslatedText("Quick Export enabled"), page);
    f->addRow(CheckBoxQuickExportEnabled);
    auto* exportPathLabel = new QLabel(TranslatedText("Export path"), page);
    EditQuickExportPath = new QLineEdit(page);
    ButtonQuickExportPath = new QPushButton(TranslatedText("Browse"), page);
    auto* exportPath = new QHBoxLayout();
    exportPath->addWidget(EditQuickExportPath, 1);
    exportPath->addWidget(ButtonQuickExportPath);
    f->addRow(exportPathLabel, exportPath);
    CheckBoxCreatePatientFolder = new QCheckBox(TranslatedText("Create new subfolder for each patient"), page);
    f->addRow(CheckBoxCreatePatientFolder);
    auto* exportTypeLabel = new QLabel(TranslatedText("Export type"), page);
    ComboBoxExportType = Combo(page, {"Raw data", "Entire image", "DICOM"});
    f->addRow(exportTypeLabel, ComboBoxExportType);
    // Needed just while the two format boxes are filled: FormatItem() returns finished texts, and
    // nothing keeps a reference to this object.
    TRQFileFormatManager formats;
    // Two format boxes carry the same caption, one per format list. Each stored index refers to
    // its own list, and UpdateStates() shows or hides each label with its box.
    LabelNormalFormat = new QLabel(TranslatedText("File format"), page);
    ComboBoxNormalFormat = new QComboBox(page);
    for (TRQFileFormat code : TRQOptionsFormModel::NormalFormats())
        ComboBoxNormalFormat->addItem(FormatItem(formats, code));
    f->addRow(LabelNormalFormat, ComboBoxNormalFormat);
    LabelDicomFormat = new QLabel(TranslatedText("File format"), page);
    ComboBoxDicomFormat = new QComboBox(page);
    for (TRQFileFormat code : TRQOptionsFormModel::DicomFormats())
        ComboBoxDicomFormat->addItem(FormatItem(formats, code));
    f->addRow(LabelDicomFormat, ComboBoxDicomFormat);
    auto* exportDeleteLabel = new QLabel(TranslatedText("Delete exported image files automatically"), page);
    ComboBoxExportAutoDelete =
        Combo(page, {"never", "when patient is closed", "when application is closed", "when application is started"});
    f->addRow(exportDeleteLabel, ComboBoxExportAutoDelete);
    f->addRow(new QLabel(TranslatedText("Enable Instant Export for following modalities"), page));
    CheckListInstantExport = new QListWidget(page);
    f->addRow(CheckListInstantExport);
    // CheckListInstantExport is not in this group and stays usable when these controls are
    // disabled. Its ticks are part of the values given to the model, which is why itemChanged is
    // connected to UpdateStates() as well.
    ExportControls = {exportPathLabel, EditQuickExportPath, ButtonQuickExportPath, CheckBoxCreatePatientFolder,
                      exportTypeLabel, ComboBoxExportType,  LabelNormalFormat,     ComboBoxNormalFormat,
                      LabelDicomFormat, ComboBoxDicomFormat, exportDeleteLabel,    ComboBoxExportAutoDelete};
    connect(CheckBoxQuickExportEnabled, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    connect(ComboBoxExportType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateStates(); });
    connect(CheckListInstantExport, &QListWidget::itemChanged, this, [this] { UpdateStates(); });
    // Wires both path buttons in one loop. The edit is copied into the lambda by an init capture,
    // because a structured binding cannot be captured by name before C++20.
    for (auto [button, edit] : {std::pair{ButtonQuickImportPath, EditQuickImportPath},
                                std::pair{ButtonQuickExportPath, EditQuickExportPath}})
        connect(button, &QPushButton::clicked, this, [this, edit = edit] {
            const std::string chosen = BrowseFolder ? BrowseFolder(ToStdString(edit->text())) : std::string();
            // Cancelling the folder choice returns an empty text and leaves the path untouched.
            if (!chosen.empty())
                edit->setText(ToQString(chosen));
        });

    // Export Image
    page = Page(PageControl, "Export Image", f);
    CheckBoxExportPatientData = new QCheckBox(TranslatedText("Include patient data in exported image"), page);
    f->addRow(CheckBoxExportPatientData);
    CheckListExportData = new QListWidget(page);
    f->addRow(CheckListExportData);
    connect(CheckBoxExportPatientData, &QCheckBox::toggled, this, [this] { UpdateStates(); });
}

// Copies one snapshot into the controls with signals blocked where a change would run
// UpdateStates(), then calls it once at the end. The line edits and radio buttons are set without
// a blocker, as nothing here listens to them.
void TFormOptions::LoadFromOptions()
{
    TRQOptionsDialog& owner = FormModel.Owner();
    const TRQOptionsFormValues v = FormModel.Load();
    EditClinicName->setText(ToQString(v.ClinicName));
    SetIndex(ComboBoxMeasurementUnit, v.MeasurementUnit);
    SetIndex(ComboBoxPatInfoOnTitle, v.PatInfoShownOnTitle);
    SetChecked(CheckBoxShowMonitorTest, v.ShowMonitorTest);
    SetChecked(CheckBoxOpenFMSIntraLarge, v.OpenFMSIntraInLargeSize);
    // Hiding the box does not take it out of the data flow: its value is still loaded above and
    // read back by Values(), so OK passes it on.
    CheckBoxOpenFMSIntraLarge->setVisible(owner.FMSSettingsVisible);
    SetChecked(CheckBoxAmericanTeeth, v.AmericanTeethNumbers);
    SetChecked(CheckBoxBypassSaveDialogs, v.BypassSaveDialogs);
    SetChecked(CheckBoxShowPatIDWarning, v.ShowPatIDAutoGeneratedMessage);
    SetChecked(CheckBoxDisablePatientSearch, v.DisablePatientSearchWithBridge);
    SetChecked(CheckBoxShowLaunch, v.ShowLaunchButton);
    EditLaunchFile->setText(ToQString(v.LaunchFile));
    TrackBarSensitivity->SetPosition(v.SensitivityPosition);

    RadioButtonGradient->setChecked(v.GradientColor);
    // Both buttons are set explicitly. On a fresh form, unchecking the gradient button alone would
    // leave neither of the two selected.
    RadioButtonSingle->setChecked(!v.GradientColor);
    SetPanelColour(PanelTopColor, v.TopColor);
    SetPanelColour(PanelBottomColor, v.BottomColor);
    SetPanelColour(PanelSingleColor, v.SingleColor);
    SetChecked(CheckBoxShowLogo, v.ShowLogo);
    SetIndex(ComboBoxPrintBackground, v.PrintBackgroundIndex);

    SetChecked(CheckBoxShowImageFolder, v.ShowImageFolder);
    // The row texts and flags are matched by index, and Values() returns the flags in the same
    // order.
    FillCheckList(CheckListRows, FormModel.RowTexts(), v.RowChecked);

    SetChecked(CheckBoxMirrorLateral, v.MirrorLateralCeph);
    SetChecked(CheckBoxMirrorPAAP, v.MirrorPAAPCeph);
    SetChecked(CheckBoxTileIntraoral, v.TileCapturedIntraoral);
    SetChecked(CheckBoxAutosaveCaptured, v.AutosaveCaptured);
    SetChecked(CheckBoxPanCephFullScreen, v.CapturedPanCephToFullScreenView);
    SetChecked(CheckBoxAutoSaveCloseFMS, v.AutoSaveCloseFMSOnFullTemplate);
    CheckBoxAutoSaveCloseFMS->setVisible(owner.FMSSettingsVisible);

    SetIndex(ComboBoxMultilayer, v.StackImageViewMode);
    SetChecked(CheckBoxShowChangeMode, v.ShowStackImageViewModeButton);

    SetIndex(ComboBoxProjView, v.ProjViewIndex);
    SetIndex(ComboBoxRecoView, v.RecoViewIndex);
    // The members must be set before UpdateMatrixTexts(), which formats them into the two
    // read-only edits.
    ProjMatrix = v.ProjMatrix;
    RecoMatrix = v.RecoMatrix;
    UpdateMatrixTexts();
    SetChecked(CheckBoxAutoSearchFiducials, v.AutoSearchFiducials);
    SetChecked(CheckBoxAutoStartReco, v.AutoStartReco);
    {
        // The programs come from the model, so the box is emptied and refilled here. Adding the
        // first entry selects it by itself, and the index set afterwards replaces that selection.
        QSignalBlocker block(ComboBoxRecoProgram);
        ComboBoxRecoProgram->clear();
        for (const auto& program : FormModel.RecoPrograms())
            ComboBoxRecoProgram->addItem(ToQString(program.Name));
        ComboBoxRecoProgram->setCurrentIndex(v.RecoProgramIndex);
    }
    // The tab is hidden rather than removed, so the tabs after it keep their indexes. VT is at 5
    // and Quick Import stays at 6, which keeps the page of a failed check correct.
    PageControl->setTabVisible(TRQOptionsFormModel::kPageVT, owner.VTSettingsVisible);

    SetChecked(CheckBoxQuickImportEnabled, v.QuickImportEnabled);
    EditQuickImportPath->setText(ToQString(v.QuickImportPath));
    SetChecked(CheckBoxQuickImportTime, v.TimeCriteria);
    // Times and sizes are handled as raw text, so whatever the user types reaches Validate()
    // unchanged instead of being converted here.
    EditQuickImportTime->setText(ToQString(v.TimeText));
    SetIndex(ComboBoxTimeUnit, v.TimeUnit);
    SetIndex(ComboBoxDefaultImageType, v.DefaultImageTypeIndex);
    EditMinSize->setText(ToQString(v.MinSizeText));
    SetIndex(ComboBoxMinSizeUnit, v.MinSizeUnit);
    EditMaxSize->setText(ToQString(v.MaxSizeText));
    SetIndex(ComboBoxMaxSizeUnit, v.MaxSizeUnit);
    SetIndex(ComboBoxImportAutoDelete, v.ImportAutoDelete);

    SetChecked(CheckBoxQuickExportEnabled, v.QuickExportEnabled);
    EditQuickExportPath->setText(ToQString(v.QuickExportPath));
    SetChecked(CheckBoxCreatePatientFolder, v.CreatePatientFolder);
    SetIndex(ComboBoxExportType, v.ExportType);
    SetIndex(ComboBoxNormalFormat, v.NormalFormatIndex);
    SetIndex(ComboBoxDicomFormat, v.DicomFormatIndex);
    SetIndex(ComboBoxExportAutoDelete, v.ExportAutoDelete);
    // The texts are built in the order of InstantExportTypes(), which ties row i to flag i in
    // InstantChecked.
    std::vector<std::string> instant;
    for (TRQImageType type : TRQOptionsFormModel::InstantExportTypes())
        instant.push_back(ImageTypeDisplayText(type));
    FillCheckList(CheckListInstantExport, instant, v.InstantChecked);

    SetChecked(CheckBoxExportPatientData, v.ExportPatientData);
    // The flags are copied into a vector<bool>, the type FillCheckList() takes. Values() does the
    // reverse copy.
    FillCheckList(CheckListExportData, TRQOptionsFormModel::ExportPatientDataTexts(),
                  std::vector<bool>(v.ExportFlags.begin(), v.ExportFlags.end()));
    // Brings enabled and visible states in line with the loaded values, making up for the signals
    // blocked above.
    UpdateStates();
}

// Reads the controls as they stand, including disabled and hidden ones, and checks nothing. A
// combo box without a selection gives -1. UpdateStates() calls this on each relevant change, so it
// must stay free of side effects.
TRQOptionsFormValues TFormOptions::Values() const
{
    TRQOptionsFormValues v;
    v.ClinicName = ToStdString(EditClinicName->text());
    v.MeasurementUnit = ComboBoxMeasurementUnit->currentIndex();
    v.PatInfoShownOnTitle = ComboBoxPatInfoOnTitle->currentIndex();
    v.ShowMonitorTest = CheckBoxShowMonitorTest->isChecked();
    v.OpenFMSIntraInLargeSize = CheckBoxOpenFMSIntraLarge->isChecked();
    v.AmericanTeethNumbers = CheckBoxAmericanTeeth->isChecked();
    v.BypassSaveDialogs = CheckBoxBypassSaveDialogs->isChecked();
    v.ShowPatIDAutoGeneratedMessage = CheckBoxShowPatIDWarning->isChecked();
    v.DisablePatientSearchWithBridge = CheckBoxDisablePatientSearch->isChecked();
    v.ShowLaunchButton = CheckBoxShowLaunch->isChecked();
    v.LaunchFile = ToStdString(EditLaunchFile->text());
    v.SensitivityPosition = TrackBarSensitivity->GetPosition();
    // One button is enough, since the other is its opposite.
    v.GradientColor = RadioButtonGradient->isChecked();
    // The colours come from the panels' stored property, not from the drawn background, which
    // lacks the high byte.
    v.TopColor = PanelColour(PanelTopColor);
    v.BottomColor = PanelColour(PanelBottomColor);
    v.SingleColor = PanelColour(PanelSingleColor);
    v.ShowLogo = CheckBoxShowLogo->isChecked();
    v.PrintBackgroundIndex = ComboBoxPrintBackground->currentIndex();
    v.ShowImageFolder = CheckBoxShowImageFolder->isChecked();
    v.RowChecked = CheckedItems(CheckListRows);
    v.MirrorLateralCeph = CheckBoxMirrorLateral->isChecked();
    v.MirrorPAAPCeph = CheckBoxMirrorPAAP->isChecked();
    v.TileCapturedIntraoral = CheckBoxTileIntraoral->isChecked();
    v.AutosaveCaptured = CheckBoxAutosaveCaptured->isChecked();
    v.CapturedPanCephToFullScreenView = CheckBoxPanCephFullScreen->isChecked();
    v.AutoSaveCloseFMSOnFullTemplate = CheckBoxAutoSaveCloseFMS->isChecked();
    v.StackImageViewMode = ComboBoxMultilayer->currentIndex();
    v.ShowStackImageViewModeButton = CheckBoxShowChangeMode->isChecked();
    v.ProjViewIndex = ComboBoxProjView->currentIndex();
    v.RecoViewIndex = ComboBoxRecoView->currentIndex();
    // Taken from the members, so the text in the edits never has to be parsed.
    v.ProjMatrix = ProjMatrix;
    v.RecoMatrix = RecoMatrix;
    v.AutoSearchFiducials = CheckBoxAutoSearchFiducials->isChecked();
    v.AutoStartReco = CheckBoxAutoStartReco->isChecked();
    v.RecoProgramIndex = ComboBoxRecoProgram->currentIndex();
    v.QuickImportEnabled = CheckBoxQuickImportEnabled->isChecked();
    v.QuickImportPath = ToStdString(EditQuickImportPath->text());
    v.TimeCriteria = CheckBoxQuickImportTime->isChecked();
    v.TimeText = ToStdString(EditQuickImportTime->text());
    v.TimeUnit = ComboBoxTimeUnit->currentIndex();
    v.DefaultImageTypeIndex = ComboBoxDefaultImageType->currentIndex();
    v.MinSizeText = ToStdString(EditMinSize->text());
    v.MinSizeUnit = ComboBoxMinSizeUnit->currentIndex();
    v.MaxSizeText = ToStdString(EditMaxSize->text());
    v.MaxSizeUnit = ComboBoxMaxSizeUnit->currentIndex();
    v.ImportAutoDelete = ComboBoxImportAutoDelete->currentIndex();
    v.QuickExportEnabled = CheckBoxQuickExportEnabled->isChecked();
    v.QuickExportPath = ToStdString(EditQuickExportPath->text());
    v.CreatePatientFolder = CheckBoxCreatePatientFolder->isChecked();
    v.ExportType = ComboBoxExportType->currentIndex();
    v.NormalFormatIndex = ComboBoxNormalFormat->currentIndex();
    v.DicomFormatIndex = ComboBoxDicomFormat->currentIndex();
    v.ExportAutoDelete = ComboBoxExportAutoDelete->currentIndex();
    v.InstantChecked = CheckedItems(CheckListInstantExport);
    v.ExportPatientData = CheckBoxExportPatientData->isChecked();
    const std::vector<bool> flags = CheckedItems(CheckListExportData);
    // Bounded by both sizes, so neither container is overrun. With five flags and three rows,
    // flags 0 to 2 are copied and 3 and 4 keep their initial values.
    for (std::size_t i = 0; i < v.ExportFlags.size() && i < flags.size(); ++i)
        v.ExportFlags[i] = flags[i];
    return v;
}

// Must be called after each change of ProjMatrix or RecoMatrix, as the edits do not follow the
// members by themselves. X is the column count and Y the row count.
void TFormOptions::UpdateMatrixTexts()
{
    EditProjMatrix->setText(QString("%1 x %2").arg(ProjMatrix.X).arg(ProjMatrix.Y));
    EditRecoMatrix->setText(QString("%1 x %2").arg(RecoMatrix.X).arg(RecoMatrix.Y));
}

// Recomputes all dependent states from scratch, so it does not matter which control changed. It
// alters just enabled and visible flags, which emit none of the signals connected to it, and
// therefore cannot call itself again.
void TFormOptions::UpdateStates()
{
    // The model judges the values on screen, not the saved options, so the form reacts before OK
    // is pressed.
    const TRQOptionsFormStates s = FormModel.States(Values());
    LabelLaunchFile->setEnabled(s.LaunchControls);
    EditLaunchFile->setEnabled(s.LaunchControls);
    ButtonBrowseLaunch->setEnabled(s.LaunchControls);
    // The matrix text and its selector share one flag and are hidden, not disabled. The chosen
    // size survives in the member.
    EditProjMatrix->setVisible(s.ProjMatrixVisible);
    GridSelectorProj->setVisible(s.ProjMatrixVisible);
    EditRecoMatrix->setVisible(s.RecoMatrixVisible);
    GridSelectorReco->setVisible(s.RecoMatrixVisible);
    CheckBoxAutoStartReco->setEnabled(s.AutoStartRecoEnabled);
    ComboBoxRecoProgram->setEnabled(s.RecoProgramEnabled);
    LabelRecoProgram->setEnabled(s.RecoProgramEnabled);
    for (QWidget* control : ImportControls)
        control->setEnabled(s.QuickImportControls);
    for (QWidget* control : ImportTimeControls)
        control->setEnabled(s.QuickImportTimeControls);
    for (QWidget* control : ExportControls)
        control->setEnabled(s.QuickExportActive);
    // The label follows its combo box, otherwise a caption would remain next to an empty place.
    LabelNormalFormat->setVisible(s.NormalFormatVisible);
    ComboBoxNormalFormat->setVisible(s.NormalFormatVisible);
    LabelDicomFormat->setVisible(s.DicomFormatVisible);
    ComboBoxDicomFormat->setVisible(s.DicomFormatVisible);
    // Disabling the list leaves its ticks alone, so they return unchanged when patient data is
    // switched on again, and Values() still reports them meanwhile.
    CheckListExportData->setEnabled(s.ExportFlagsEnabled);
}

// Passes a local copy of the stored colour to the hook. If the hook is unset or returns false, the
// panel keeps both its value and its look.
void TFormOptions::ColorPanelClick(QPushButton* panel)
{
    int colour = PanelColour(panel);
    if (ChooseColour && ChooseColour(colour))
        SetPanelColour(panel, colour);
}

// Translates the model's control identifier into a widget, so the model needs no knowledge of Qt.
// An identifier without a case gives null, and the caller then shows the page without moving the
// focus.
QWidget* TFormOptions::ControlOf(TRQOptionsFormControl control) const
{
    switch (control) {
    case ofcImageDialogRows: return CheckListRows;
    case ofcQuickImportPath: return EditQuickImportPath;
    case ofcQuickImportTime: return EditQuickImportTime;
    case ofcQuickImportMinSize: return EditMinSize;
    case ofcQuickImportMaxSize: return EditMaxSize;
    case ofcQuickExportPath: return EditQuickExportPath;
    }
    return nullptr;
}

// The snapshot is taken once, so the values that pass the check are exactly the ones saved.
void TFormOptions::ButtonOKClick()
{
    const TRQOptionsFormValues values = Values();
    if (auto failure = FormModel.Validate(values)) {
        // The page is brought to the front before the focus is set, so the control to correct is
        // already on screen when the warning appears.
        PageControl->setCurrentIndex(failure->Page);
        if (QWidget* control = ControlOf(failure->Control))
            control->setFocus(Qt::OtherFocusReason);
        // The model supplies the message untranslated and translation happens here. Without a hook
        // the form still stays open on the failing page.
        if (ShowWarning)
            ShowWarning(Translate(failure->Message));
        // Leaves before Save() and accept(): nothing is stored and the user's input remains in the
        // controls.
        return;
    }
    // Saving comes before closing, so whoever waits for the dialog to be accepted finds the new
    // settings in place.
    FormModel.Save(values);
    accept();
}

// Closes the form from outside without saving. Control edits are lost, as with Cancel, but the
// result code is different.
bool TFormOptions::Abort()
{
    // The pointer is null unless a colour choice is running. Rejecting that dialog makes
    // ChooseColour return false, so the panel keeps its colour once the nested event loop unwinds.
    if (ColourDialog)
        ColourDialog->reject();
    // The code 3 differs from QDialog::Rejected (0) and QDialog::Accepted (1), so a caller of
    // exec() can tell an abort from Cancel and OK.
    done(3);
    return true;
}
