#pragma once
// The verification dialog ("Verification") of TDcmVerification.

#include <QDialog>

#include "dicomnet/DcmVerification.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormVerificationDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormVerificationDialog(TDcmVerification& owner, QWidget* parent = nullptr);
    ~TFormVerificationDialog() override;

    void FillApplications();
    void ButtonVerifyClick();

    QLineEdit* EditApplication = nullptr;
    QComboBox* ComboBoxApplication = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditPort = nullptr;
    QPushButton* ButtonVerify = nullptr;
    QPushButton* ButtonClose = nullptr;
    // The outcome of the last verification.
    QLabel* LabelOutcome = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TDcmVerification& Owner;
};

// Binds the component's dialog port to this dialog.
void BindVerificationDialog(TDcmVerification& verification);
