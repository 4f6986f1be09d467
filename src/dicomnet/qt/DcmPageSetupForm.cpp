/*
 * Shows a page setup model in a fixed-size modal dialog and writes it back on OK. The constructor
 * builds the controls, fills the lists and then loads the model's values; the form changes the
 * model only in StoreControls, so Cancel leaves it as it was. BindPageSetupDialog installs the
 * whole run as the component's ShowDialog function, including the window placement and the
 * busy-end callback.
 */
#include "dicomnet/qt/DcmPageSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TFormPageSetup::TFormPageSetup(TDcmPageSetupFormModel& model, QWidget* parent) : QDialog(parent), Model(model)
{
    setWindowTitle(tr("Page Setup"));
    setFixedSize(344, 229);
    auto* paper = new QGroupBox(tr("Paper / Film"), this);
    paper->setGeometry(8, 8, 328, 80);
    (new QLabel(tr("Size:"), paper))->move(10, 22);
    ComboBoxFilmSize = new QComboBox(paper);
    ComboBoxFilmSize->setGeometry(60, 18, 250, 22);
    // Entries keep the order of the size table because the row number itself is stored as
    // Model.SizeIndex; sorting the box would select the wrong size. The mediums below work the
    // same way.
    for (const auto& size : DcmFilmSizes())
        ComboBoxFilmSize->addItem(tr(size.Shown));
    (new QLabel(tr("Type:"), paper))->move(10, 50);
    ComboBoxMediumType = new QComboBox(paper);
    ComboBoxMediumType->setGeometry(60, 46, 250, 22);
    for (const auto& medium : DcmMediums())
        ComboBoxMediumType->addItem(tr(medium.Shown));
    auto* orientation = new QGroupBox(tr("Orientation"), this);
    orientation->setGeometry(8, 94, 160, 90);
    // Sharing the group box as parent is what makes the two radio buttons mutually exclusive in
    // Qt.
    RadioButtonPortrait = new QRadioButton(tr("Portrait"), orientation);
    RadioButtonPortrait->move(10, 24);
    RadioButtonLandscape = new QRadioButton(tr("Landscape"), orientation);
    RadioButtonLandscape->move(10, 52);
    auto* other = new QGroupBox(tr("Other"), this);
    other->setGeometry(176, 94, 160, 90);
    (new QLabel(tr("Copies:"), other))->move(10, 24);
    EditCopies = new QSpinBox(other);
    EditCopies->setGeometry(70, 20, 60, 22);
    // The range has to be set before the copies are loaded further down: a spin box clamps
    // setValue to its current range, which is 0 to 99 by default.
    EditCopies->setRange(TDcmPageSetupFormModel::kMinCopies, TDcmPageSetupFormModel::kMaxCopies);
    CheckBoxColorPrinting = new QCheckBox(tr("Use Color Printing"), other);
    CheckBoxColorPrinting->move(10, 54);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setGeometry(176, 196, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setGeometry(261, 196, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Store first, since accept ends exec and the caller then goes on with the model.
        StoreControls();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The model is loaded only now because a row can be selected only after the boxes have been
    // filled.
    ComboBoxFilmSize->setCurrentIndex(Model.SizeIndex);
    ComboBoxMediumType->setCurrentIndex(Model.MediumIndex);
    RadioButtonPortrait->setChecked(Model.Portrait);
    RadioButtonLandscape->setChecked(Model.Landscape);
    EditCopies->setValue(Model.Copies);
    CheckBoxColorPrinting->setChecked(Model.ColorPrinting);
}

void TFormPageSetup::StoreControls()
{
    Model.SizeIndex = ComboBoxFilmSize->currentIndex();
    Model.MediumIndex = ComboBoxMediumType->currentIndex();
    Model.Portrait = RadioButtonPortrait->isChecked();
    Model.Landscape = RadioButtonLandscape->isChecked();
    Model.SetCopies(EditCopies->value());
    Model.ColorPrinting = CheckBoxColorPrinting->isChecked();
}

void BindPageSetupDialog(TDcmPageSetup& setup)
{
    setup.ShowDialog = [](TDcmPageSetup* owner, TDcmPageSetupFormModel& model, TRQSizeInfo& placement) {
        TFormPageSetup form(model);
        form.move(placement.Left, placement.Top);
        // The queued call waits until exec below handles events, so OnBusyEnd fires when the
        // dialog is coming up rather than before. With the form as context, Qt drops the call if
        // the form is destroyed first.
        QMetaObject::invokeMethod(
            &form,
            [owner] {
                if (owner->OnBusyEnd)
                    owner->OnBusyEnd(owner);
            },
            Qt::QueuedConnection);
        const bool ok = form.exec() == QDialog::Accepted;
        // Read back after Cancel too, so a moved dialog keeps its place either way. Both x and y
        // include the window frame, as move does, so the position does not drift from one run to
        // the next.
        placement.Left = form.x();
        placement.Top = form.y();
        return ok;
    };
}
