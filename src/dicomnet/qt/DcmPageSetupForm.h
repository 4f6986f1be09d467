#pragma once
// The "Page Setup" form of DICOM printing over TDcmPageSetupFormModel.

#include <QDialog>

#include "dicomnet/DcmPageSetup.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

class TFormPageSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFormPageSetup(TDcmPageSetupFormModel& model, QWidget* parent = nullptr);
    // Copies the controls into the model (done on OK).
    void StoreControls();

    QComboBox* ComboBoxFilmSize = nullptr;
    QComboBox* ComboBoxMediumType = nullptr;
    QRadioButton* RadioButtonPortrait = nullptr;
    QRadioButton* RadioButtonLandscape = nullptr;
    QSpinBox* EditCopies = nullptr;
    QCheckBox* CheckBoxColorPrinting = nullptr;

private:
    TDcmPageSetupFormModel& Model;
};

// Binds the component's dialog port to this form.
void BindPageSetupDialog(TDcmPageSetup& setup);
