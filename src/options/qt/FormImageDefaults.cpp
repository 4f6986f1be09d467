/*
 * Builds the settings window over a form model: the widgets pass user input to the model, and the
 * model decides which page is visible. One page is made per model entry, stacked in the same
 * panel, and choosing an item in the drop-down list selects it in the model before the pages are
 * switched. OK saves through the model and closes; Cancel closes without calling Save.
 */
#include "options/qt/FormImageDefaults.h"

#include "controls/qt/QtText.h"
#include "options/qt/ImageDefaultsWidgets.h"
#include "settings/Translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {


}  // namespace

TFormImageDefaults::TFormImageDefaults(TRQOptionsDialog& owner, QWidget* parent) : QDialog(parent)
{
    setObjectName("FormImageDefaults");
    setWindowTitle(TranslatedText("Default image settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    model_ =
        std::make_unique<TRQImageDefaultsFormModel>(owner, [](const std::string& text) { return Translate(text); });

    auto* layout = new QVBoxLayout(this);
    calcCheck_ = new QCheckBox(TranslatedText("Calculate brightness from contrast value"), this);
    calcCheck_->setChecked(model_->GetCalcBrightnessFromContrast());
    layout->addWidget(calcCheck_);
    combo_ = new QComboBox(this);
    layout->addWidget(combo_);
    panel_ = new QWidget(this);
    panel_->setObjectName("PanelSettings");
    panel_->setFixedSize(514, 410);
    layout->addWidget(panel_);

    auto& entries = model_->GetEntries();
    for (auto& entry : entries) {
        auto* page = new QWidget(panel_);
        page->setGeometry(0, 0, 514, 410);
        auto* frame = new TRQImageSettings(*entry.Settings, page);
        frame->setGeometry(0, 0, 512, 208);
        // The selector starts at y = 208. With 200 it ends at 408 of the page's 410 pixels; with
        // the slice thickness strip it gets 192 - 28 = 164 and ends at 372, above the strip that
        // starts at 382.
        int selectorHeight = 200;
        if (entry.Info.HasSliceThicknessPanel) {
            auto* extra = new QWidget(page);
            extra->setGeometry(0, 410 - 28, 514, 28);
            auto* label = new QLabel(TranslatedText("Default slice thickness"), extra);
            label->move(8, 4);
            if (!sliceCombo_) {
                sliceCombo_ = new QComboBox(extra);
                sliceCombo_->setGeometry(150, 0, 160, 21);
                for (const std::string& text : model_->SliceThicknessTexts())
                    sliceCombo_->addItem(QString::fromStdString(text));
                // Set before the signal is connected, so that showing the stored value does not
                // write it back to the model.
                sliceCombo_->setCurrentIndex(model_->GetSliceThickness());
                connect(sliceCombo_, &QComboBox::currentIndexChanged, this,
                        [this](int index) { model_->SetSliceThickness(index); });
            }
            selectorHeight = 192 - 28;
        }
        auto* selector = new TRQAutoFilterSelector(*entry.FilterSelector, page);
        selector->setGeometry(0, 208, 512, selectorHeight);
        // Hidden explicitly, as child widgets would otherwise appear together with the dialog, all
        // on top of one another.
        page->setVisible(false);
        pages_.push_back(page);
        settings_.push_back(frame);
        selectors_.push_back(selector);
    }
    // List positions and entry numbers differ: if GetComboEntries gives {2, 0}, item 0 carries the
    // name of entry 2. The three vectors filled above are indexed by entry, not by list position.
    for (int index : model_->GetComboEntries())
        combo_->addItem(QString::fromStdString(entries[static_cast<std::size_t>(index)].Info.Name));
    // Shows the whole list without scrolling; the lower bound of 1 covers an empty list.
    combo_->setMaxVisibleItems(std::max(1, combo_->count()));
    combo_->setCurrentIndex(model_->GetSelectedItem());

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    okButton_ = new QPushButton(TranslatedText("OK"), this);
    okButton_->setDefault(true);
    auto* cancel = new QPushButton(TranslatedText("Cancel"), this);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(calcCheck_, &QCheckBox::clicked, this, [this](bool on) { model_->SetCalcBrightnessFromContrast(on); });
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int item) {
        model_->SelectItem(item);
        ShowSelectedModality();
    });
    connect(okButton_, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The initial selection was made before the combo box was connected, so the first page has to
    // be shown by hand.
    ShowSelectedModality();
    resize(530, 508);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Runs before the members and the QWidget base are destroyed. model_ goes first and the child
// widgets follow in the base destructor, so for a moment the frames outlive their models.
TFormImageDefaults::~TFormImageDefaults()
{
    // The frames' models go with this dialog; the widgets must not hear from them any more.
    for (auto& entry : model_->GetEntries()) {
        entry.Settings->OnViewChanged = nullptr;
        entry.FilterSelector->OnListsChanged = nullptr;
    }
}

// Compares entry numbers with page positions; a number that matches no page hides them all.
void TFormImageDefaults::ShowSelectedModality()
{
    const int shown = model_->GetShownEntry();
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(static_cast<int>(i) == shown);
}

void TFormImageDefaults::ButtonOKClick()
{
    // No exception may leave a Qt slot: a failure is reported and the dialog stays open.
    try {
        // Saving comes before accept(), so an exception thrown by Save skips the closing and the
        // user's input stays on screen.
        model_->Save();
        accept();
    } catch (const std::exception& e) {
        TRQError error(e.what(), 2, "TFormImageDefaults", "ButtonOKClick", "", false);
        model_->GetOptions().HandleErrorMessage(error);
    }
}

bool TFormImageDefaults::Abort()
{
    // The code 3 lets the caller of exec() tell an abort from Cancel (0) and OK (1).
    done(AbortResult);
    return true;
}
