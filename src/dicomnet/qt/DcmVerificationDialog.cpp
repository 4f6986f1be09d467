/*
 * Lets the user enter or pick a remote application and start a verification on the owner
 * component. The constructor hooks two callbacks, one that shows the outcome and one that refills
 * the application list, and the destructor removes them. The application field is two widgets in
 * one place: a list when the owner knows applications, a plain edit when it knows none.
 * BindVerificationDialog makes the component open this dialog, which lives for one modal run.
 */
#include "dicomnet/qt/DcmVerificationDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>

#include "dicomnet/DcmNetMessages.h"

TFormVerificationDialog::TFormVerificationDialog(TDcmVerification& owner, QWidget* parent)
    : QDialog(parent), Owner(owner)
{
    setWindowTitle(tr("Verification"));
    setFixedSize(268, 152);
    auto label = [this](const QString& text, int x, int y) { (new QLabel(text, this))->move(x, y); };
    label(tr("Application"), 8, 12);
    label(tr("Host"), 8, 42);
    label(tr("Port"), 8, 72);
    EditApplication = new QLineEdit(this);
    EditApplication->setGeometry(80, 8, 180, 21);
    ComboBoxApplication = new QComboBox(this);
    // Has the same rectangle as EditApplication on purpose; FillApplications shows one of the two
    // and hides the other.
    ComboBoxApplication->setGeometry(80, 8, 180, 21);
    EditHost = new QLineEdit(this);
    EditHost->setGeometry(80, 38, 180, 21);
    EditPort = new QLineEdit(this);
    EditPort->setGeometry(80, 68, 50, 21);
    ButtonVerify = new QPushButton(tr("Verify"), this);
    ButtonVerify->setGeometry(90, 100, 80, 24);
    ButtonVerify->setDefault(true);
    ButtonClose = new QPushButton(tr("Close"), this);
    ButtonClose->setGeometry(180, 100, 80, 24);
    LabelOutcome = new QLabel(this);
    LabelOutcome->setGeometry(8, 130, 252, 18);
    connect(ButtonVerify, &QPushButton::clicked, this, [this] { ButtonVerifyClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ComboBoxApplication, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        dcmverification::TDcmApplicationInfo info;
        // The row is the owner's application index. When the lookup fails, the host and port
        // already entered stay.
        if (Owner.GetApplication(index, info)) {
            EditHost->setText(QString::fromStdString(info.Host));
            EditPort->setText(QString::number(info.Port));
        }
    });
    // The object may be absent, so it is checked here and again in the destructor. The handler
    // captures this dialog and must not outlive it.
    if (Owner.GetObject())
        Owner.GetObject()->OnOutcome = [this](bool success, const std::string& text) {
            LabelOutcome->setStyleSheet(success ? "color: rgb(0,128,0)" : "color: rgb(192,0,0)");
            LabelOutcome->setText(QString::fromStdString(text));
        };
    Owner.OnApplicationsRefreshed = [this] { FillApplications(); };
    FillApplications();
}

TFormVerificationDialog::~TFormVerificationDialog()
{
    // The owner outlives the dialog, so callbacks left in place would later run on a destroyed
    // form.
    Owner.OnApplicationsRefreshed = nullptr;
    if (Owner.GetObject())
        Owner.GetObject()->OnOutcome = nullptr;
}

void TFormVerificationDialog::FillApplications()
{
    ComboBoxApplication->clear();
    for (int i = 0; i < Owner.GetApplicationCount(); ++i) {
        dcmverification::TDcmApplicationInfo info;
        Owner.GetApplication(i, info);
        // A row is added for each index, whatever GetApplication returns, so that row numbers and
        // application indexes stay equal.
        ComboBoxApplication->addItem(QString::fromStdString(info.Name));
    }
    const bool list = ComboBoxApplication->count() > 0;
    ComboBoxApplication->setVisible(list);
    EditApplication->setVisible(!list);
    // Qt selects the first row when an empty box is filled. Clearing that avoids showing a name
    // whose host and port were not loaded, as those are filled in only when the user picks a row.
    ComboBoxApplication->setCurrentIndex(-1);
}

void TFormVerificationDialog::ButtonVerifyClick()
{
    int port = -1;
    std::string message;
    // A port that cannot be read stops here, before the owner is involved, and the cursor goes
    // back to the port field.
    if (!ReadVerificationPort(EditPort->text().toStdString(), port, message)) {
        dcmnetmsg::Ask(message, mtWarning, ButtonBit(mbOK), mrOk);
        EditPort->setFocus();
        return;
    }
    // Uses the same test as FillApplications, so the title comes from the visible widget. With a
    // list but no row picked, the title is empty.
    const std::string applicationTitle = ComboBoxApplication->count() > 0
                                             ? ComboBoxApplication->currentText().toStdString()
                                             : EditApplication->text().toStdString();
    // Cleared before the call, not after, so that an outcome reported while Verify is still
    // running is not wiped.
    LabelOutcome->clear();
    Owner.Verify(EditHost->text().toStdString(), port, 2, applicationTitle);
}

void TFormVerificationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Owner.SetBusy(false);
}

void TFormVerificationDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Reports each move to the owner, whose GetSizeInfo supplies the start position in
    // BindVerificationDialog.
    Owner.SetSizeInfo(x(), y(), width(), height(), false);
}

void BindVerificationDialog(TDcmVerification& verification)
{
    verification.ShowDialog = [](TDcmVerification* owner) {
        TFormVerificationDialog form(*owner);
        form.move(owner->GetSizeInfo().Left, owner->GetSizeInfo().Top);
        form.exec();
        // The result is true however the dialog was closed; Close rejects it, but that is not
        // passed on.
        return true;
    };
}
