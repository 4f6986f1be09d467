/*
 * Runs the modal page, header and footer setup dialog as a view over Model, which holds the values
 * and the rules. Page controls write into Model as soon as the user changes them, and ShowPage
 * then reads the result back, so a change to one value can update the others on screen. Header and
 * footer texts, the logo path and the font size reach Model only in PressOk. Showing the dialog
 * moves it to its stored place, calls Model.Show and then fills the controls; closing it through
 * done stores the place again.
 */
#include "printing/qt/FormSetupDialog.h"

#include "controls/qt/QtText.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "image/ImageFormatContainer.h"
#include "printing/HeaderFooter.h"
#include "printing/qt/RQPrintDialog.h"
#include "settings/IniWrapper.h"
#include "settings/Translator.h"

namespace {

}  // namespace

TFormSetupDialog::TFormSetupDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(TranslatedText("Setup"));
    setObjectName("TFormSetupDialog");
    // Starting font for the font picker. Its size, 10, is also what PressOk falls back to.
    Font = QFont("Arial", 10);
    Model.OnMessage = [this](const std::string& text) {
        QMessageBox::information(this, TranslatedText("Information"), QString::fromStdString(text));
    };
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget;
    layout->addWidget(Tabs);

    PageTab = new QWidget;
    auto* pageLayout = new QVBoxLayout(PageTab);
    auto* paperGroup = new QGroupBox(TranslatedText("Paper Size"));
    auto* paperForm = new QFormLayout(paperGroup);
    ComboBoxPaperSize = new QComboBox;
    // Filled in the order of PaperTypes(), because the row number itself is passed to
    // Model.ApplyPaperType and compared with Model.PaperIndex. Sorting or filtering the list would
    // select the wrong paper.
    for (const TPaperType& paper : PaperTypes()) ComboBoxPaperSize->addItem(QString::fromStdString(Translate(paper.Name)));
    paperForm->addRow(TranslatedText("Paper Type:"), ComboBoxPaperSize);
    // Builds an edit field with up and down buttons. The pointer is taken by reference so that the
    // call assigns the member EditWidth or EditHeight; the flag tells Model which dimension is
    // meant, true for the width and false for the height.
    auto sizeRow = [&](QLineEdit*& edit, bool width) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit;
        auto* up = new QToolButton;
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton;
        down->setArrowType(Qt::DownArrow);
        row->addWidget(edit);
        row->addWidget(up);
        row->addWidget(down);
        connect(up, &QToolButton::clicked, this, [this, width] { Model.Step(width, true); ShowPage(); });
        connect(down, &QToolButton::clicked, this, [this, width] { Model.Step(width, false); ShowPage(); });
        // Fires on Enter or when the field loses focus, not on each keystroke, so a half-typed
        // number never reaches Model. The captured reference leads to the member pointer and not
        // to a local, so it stays usable after sizeRow returns. ShowPage then replaces the typed
        // text with Model's own form of the size.
        connect(edit, &QLineEdit::editingFinished, this, [this, width, &edit] {
            if (Binding) return;
            Model.TypeSize(width, edit->text().toStdString());
            ShowPage();
        });
        return row;
    };
    paperForm->addRow(TranslatedText("Width:"), sizeRow(EditWidth, true));
    paperForm->addRow(TranslatedText("Height:"), sizeRow(EditHeight, false));
    pageLayout->addWidget(paperGroup);
    auto* orientationGroup = new QGroupBox(TranslatedText("Orientation"));
    auto* orientationLayout = new QHBoxLayout(orientationGroup);
    RadioPortrait = new QRadioButton(TranslatedText("Portrait"));
    RadioLandscape = new QRadioButton(TranslatedText("Landscape"));
    orientationLayout->addWidget(RadioPortrait);
    orientationLayout->addWidget(RadioLandscape);
    pageLayout->addWidget(orientationGroup);
    auto* unitsForm = new QFormLayout;
    ComboBoxUnits = new QComboBox;
    // The order matters: row 0 is centimeters and row 1 is inches, both in SetUnits and in
    // ShowPage.
    ComboBoxUnits->addItem(TranslatedText("Centimeters"));
    ComboBoxUnits->addItem(TranslatedText("Inches"));
    unitsForm->addRow(TranslatedText("Measurement Units:"), ComboBoxUnits);
    pageLayout->addLayout(unitsForm);
    pageLayout->addStretch();
    Tabs->addTab(PageTab, TranslatedText("Page Setup"));

    auto* hfTab = new QWidget;
    auto* hfLayout = new QVBoxLayout(hfTab);
    const char* groups[2] = {"Header", "Footer"};
    const char* labels[3] = {"Left:", "Middle:", "Right:"};
    for (int g = 0; g < 2; ++g) {
        auto* group = new QGroupBox(TranslatedText(groups[g]));
        auto* form = new QFormLayout(group);
        for (int i = 0; i < 3; ++i) {
            auto* box = new QComboBox;
            box->setEditable(true);
            for (const std::string& choice : HeaderFooterChoices()) box->addItem(QString::fromStdString(Translate(choice)));
            // Header positions take slots 0 to 2 and footer positions 3 to 5, each left, middle,
            // right. The middle of the footer is 1 * 3 + 1 = 4. Model.HeaderFooter uses the same
            // numbering.
            Positions[g * 3 + i] = box;
            form->addRow(TranslatedText(labels[i]), box);
        }
        hfLayout->addWidget(group);
    }
    auto* fontButton = new QPushButton(TranslatedText("Font"));
    auto* logoButton = new QPushButton(TranslatedText("Logo"));
    EditLogoPath = new QLineEdit;
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(fontButton);
    logoRow->addWidget(logoButton);
    logoRow->addWidget(EditLogoPath, 1);
    hfLayout->addLayout(logoRow);
    Tabs->addTab(hfTab, TranslatedText("Header and Footer"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(TranslatedText("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(TranslatedText("Cancel"));
    layout->addWidget(buttons);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // ShowPage can set the row without running this handler again. The same holds for the units
    // box, and for the clicked signal of the radio buttons against setChecked.
    connect(ComboBoxPaperSize, &QComboBox::activated, this, [this](int index) {
        Model.ApplyPaperType(index);
        Model.UpdatePaperSize();
        ShowPage();
    });
    connect(ComboBoxUnits, &QComboBox::activated, this, [this](int index) {
        Model.SetUnits(index);
        ShowPage();
    });
    connect(RadioPortrait, &QRadioButton::clicked, this, [this] {
        // Model gets the untranslated word, since ShowPage compares against it; the translated
        // caption is for display alone.
        Model.SetOrientation("Portrait");
        ShowPage();
    });
    connect(RadioLandscape, &QRadioButton::clicked, this, [this] {
        Model.SetOrientation("Landscape");
        ShowPage();
    });
    connect(fontButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, Font, this, TranslatedText("Font"));
        if (ok) Font = chosen;
    });
    connect(logoButton, &QPushButton::clicked, this, [this] {
        CImageFormatContainer formats;
        // The container's filter pairs a caption with its patterns, all
        // joined by '|'; Qt wants "caption (patterns)" joined by ";;".
        const QStringList parts = QString::fromStdString(formats.GetLoadFilter()).split('|');
        QStringList filters;
        // Steps through caption and pattern pairs; a last part without a partner is dropped. For
        // example, "Bitmaps|*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)", with spaces because Qt
        // separates patterns that way.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        const QString path = QFileDialog::getOpenFileName(this, TranslatedText("Open Image"), QString(), filters.join(";;"));
        if (!path.isEmpty()) EditLogoPath->setText(path);
    });
    // OK goes to PressOk rather than straight to accept, so that Model can refuse the values and
    // keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Taken last, once all controls are in the layout, so the hint covers the whole dialog. It
    // serves for centring and as the size written with the stored position.
    Design = sizeHint();
}

QPoint TFormSetupDialog::OpeningPosition() const
{
    // Centred on the screen at the design size, unless a position is stored.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Without a screen the area equals the design size, which puts the dialog at 0, 0. With a 1920
    // by 1080 screen and a 400 by 500 design, the result is left 760 and top 290.
    const QSize area = screen ? screen->size() : QSize(Design.width(), Design.height());
    const TRQSizeInfo centred((area.width() - Design.width()) / 2, (area.height() - Design.height()) / 2,
                              Design.width(), Design.height(), false);
    // Starts out centred, so this placement stands when there is no print dialog, no settings path
    // or no settings reader.
    TRQSizeInfo placement = centred;
    if (PrintDialog && !PrintDialog->SettingsPath.empty())
        if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get())
            ini->ReadSizeInfo(PrintDialog->SettingsPath, "SetupDialog", placement, centred);
    return QPoint(placement.Left, placement.Top);
}

void TFormSetupDialog::LoadDialogPosition()
{
    // Only the position is taken: the dialog keeps its size.
    move(OpeningPosition());
}

// Writes x() and y(), which include the window frame just as move() does, so the dialog does not
// creep by the height of its title bar from one opening to the next. Does nothing without a
// settings path.
void TFormSetupDialog::SaveDialogPosition()
{
    if (!PrintDialog || PrintDialog->SettingsPath.empty())
        return;
    if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get())
        ini->WriteSizeInfo(PrintDialog->SettingsPath, "SetupDialog",
                           TRQSizeInfo(x(), y(), Design.width(), Design.height(), false));
}

void TFormSetupDialog::done(int result)
{
    // Every way of closing (OK, Cancel, the window's close) keeps the place.
    SaveDialogPosition();
    QDialog::done(result);
}

void TFormSetupDialog::SetPageSetupVisible(bool visible)
{
    // Looks the tab up by its widget. A hidden tab keeps its index, so SelectHeaderFooterTab can
    // go on using the fixed index 1.
    const int index = Tabs->indexOf(PageTab);
    Tabs->setTabVisible(index, visible);
}

void TFormSetupDialog::SelectPageSetupTab()
{
    Tabs->setCurrentWidget(PageTab);
}

void TFormSetupDialog::SelectHeaderFooterTab()
{
    // Relies on the constructor adding the header and footer tab second.
    Tabs->setCurrentIndex(1);
}

void TFormSetupDialog::showEvent(QShowEvent* event)
{
    LoadDialogPosition();
    QDialog::showEvent(event);
    // Must come before ShowModel, which copies Model's values into the controls; in the other
    // order the controls would show the state from before this call.
    Model.Show();
    ShowModel();
}

// Blocks until the dialog closes. True means that Model accepted the values on OK; Cancel and
// closing the window give false.
bool TFormSetupDialog::Run()
{
    return exec() == QDialog::Accepted;
}

void TFormSetupDialog::ShowModel()
{
    ShowPage();
    ShowHeaderFooter();
}

void TFormSetupDialog::ShowPage()
{
    // The page's controls only: the header and footer lists and the logo
    // path keep what the user chose there until OK takes them.
    Binding = true;
    ComboBoxPaperSize->setCurrentIndex(Model.PaperIndex);
    // Any unit other than "Inches" is shown as centimeters.
    ComboBoxUnits->setCurrentIndex(Model.MeasurementUnits == "Inches" ? 1 : 0);
    EditWidth->setText(QString::fromStdString(Model.SizeText(Model.PaperWidth)));
    EditHeight->setText(QString::fromStdString(Model.SizeText(Model.PaperHeight)));
    RadioPortrait->setChecked(Model.PaperOrientation == "Portrait");
    RadioLandscape->setChecked(Model.PaperOrientation == "Landscape");
    Binding = false;
}

void TFormSetupDialog::ShowHeaderFooter()
{
    Binding = true;
    const auto& choices = HeaderFooterChoices();
    for (int i = 0; i < 6; ++i) {
        // Model holds untranslated names, so the search runs over the untranslated choices. The
        // position found is also the row in the box, because the constructor filled it from the
        // same list in the same order.
        const auto it = std::find(choices.begin(), choices.end(), Model.HeaderFooter[i]);
        if (it != choices.end())
            Positions[i]->setCurrentIndex(static_cast<int>(it - choices.begin()));
        else {
            // Clearing the row has to come first: it empties the edit field, so the free text
            // would be lost if it were set before.
            Positions[i]->setCurrentIndex(-1);
            Positions[i]->setEditText(QString::fromStdString(Model.HeaderFooter[i]));
        }
    }
    EditLogoPath->setText(QString::fromStdString(Model.LogoPath));
    Binding = false;
}

// The reverse of ShowHeaderFooter. It compares the visible text and not the row, so a choice typed
// by hand counts as that choice too. If two choices share a translation, the first one wins.
std::string TFormSetupDialog::PositionValue(int position) const
{
    // A translated choice stands for its untranslated name; anything else is
    // a free text.
    const QString text = Positions[position]->currentText();
    const auto& choices = HeaderFooterChoices();
    for (const std::string& choice : choices)
        if (text == QString::fromStdString(Translate(choice))) return choice;
    return text.toStdString();
}

void TFormSetupDialog::PressOk()
{
    for (int i = 0; i < 6; ++i) Model.HeaderFooter[i] = PositionValue(i);
    Model.LogoPath = EditLogoPath->text().toStdString();
    // pointSize() is -1 for a font whose size was set in pixels; 10 is used then.
    Model.FontSize = Font.pointSize() > 0 ? Font.pointSize() : 10;
    // Model receives the file test as a callback; it is false for a folder or an empty path. If
    // Accept returns false the dialog stays open with the user's entries in place, though Model
    // already holds the values assigned above.
    if (Model.Accept([](const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); })) accept();
}
