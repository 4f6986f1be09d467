/*
 * Shows the document windows' messages and option questions as modal Qt boxes. Document code
 * reaches them through the two functions installed at the end, so it needs no Qt itself. Both
 * translate the message type into a caption, take the wanted buttons as a bit mask and answer with
 * a docmsg result code. Both block until the user answers and need a running QApplication.
 */
#include "documents/qt/QtDocumentMessages.h"

#include "documents/DocumentMessages.h"
#include "settings/Translator.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Caption(int type)
{
    // A type not listed here is shown as a warning, and Icon does the same, so caption and icon
    // agree.
    switch (type) {
    case docmsg::Confirmation: return QString::fromStdString(Translate("Confirm"));
    case docmsg::Information: return QString::fromStdString(Translate("Information"));
    case docmsg::Error: return QString::fromStdString(Translate("Error"));
    default: return QString::fromStdString(Translate("Warning"));
    }
}

QMessageBox::Icon Icon(int type)
{
    switch (type) {
    case docmsg::Confirmation: return QMessageBox::Question;
    case docmsg::Information: return QMessageBox::Information;
    case docmsg::Error: return QMessageBox::Critical;
    default: return QMessageBox::Warning;
    }
}

// Whether a tool window (the image control, the navigator, any window that
// stays on top) shows: the box then stays on top itself, so that no tool
// window hides its buttons.
bool DocumentBoxNeedsTop()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized())
            continue;
        const Qt::WindowFlags flags = window->windowFlags();
        // Qt's window types share bits, so the masked type is compared as a whole; testing for the
        // Tool bits alone would also match a splash screen.
        if ((flags & Qt::WindowType_Mask) == Qt::Tool || flags.testFlag(Qt::WindowStaysOnTopHint))
            return true;
    }
    return false;
}

int ShowBox(const std::string& text, int type, int buttons)
{
    QMessageBox box(Icon(type), Caption(type), QString::fromStdString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    // A button that was not asked for stays null, which matters when the clicked button is
    // compared below.
    QPushButton* yes = (buttons & docmsg::Yes) ? box.addButton(QMessageBox::Yes) : nullptr;
    QPushButton* no = (buttons & docmsg::No) ? box.addButton(QMessageBox::No) : nullptr;
    QPushButton* ok = (buttons & docmsg::Ok) ? box.addButton(QMessageBox::Ok) : nullptr;
    QPushButton* cancel = (buttons & docmsg::Cancel) ? box.addButton(QMessageBox::Cancel) : nullptr;
    // Ok is preferred over Yes as the button the Enter key presses; with neither, the choice is
    // left to Qt.
    if (ok)
        box.setDefaultButton(ok);
    else if (yes)
        box.setDefaultButton(yes);
    // Set before exec, since changing the flags of a visible window hides it.
    if (DocumentBoxNeedsTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
    (void)cancel;
    QAbstractButton* clicked = box.clickedButton();
    // The null test is needed: with no clicked button and no Yes button both pointers are null,
    // and the comparison alone would report Yes. Whatever matches none of the three ends as
    // ResultCancel.
    if (clicked && clicked == yes)
        return docmsg::ResultYes;
    if (clicked && clicked == no)
        return docmsg::ResultNo;
    if (clicked && clicked == ok)
        return docmsg::ResultOk;
    return docmsg::ResultCancel;
}

int ShowChoice(const std::string& text, int type, int buttons, int& chosen, const std::vector<std::string>& choices)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Caption(type));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromStdString(text)));
    // These pointers are only borrowed: the layout makes the buttons children of the dialog, which
    // deletes them.
    std::vector<QRadioButton*> radios;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(choices[i]));
        // A chosen value outside the list, such as -1, leaves all the buttons unchecked at the
        // start.
        radio->setChecked(static_cast<int>(i) == chosen);
        layout->addWidget(radio);
        radios.push_back(radio);
    }
    QDialogButtonBox::StandardButtons standard;
    // Only the Ok and Cancel bits count here; Yes and No add no button.
    if (buttons & docmsg::Ok)
        standard |= QDialogButtonBox::Ok;
    if (buttons & docmsg::Cancel)
        standard |= QDialogButtonBox::Cancel;
    auto* box = new QDialogButtonBox(standard);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    if (DocumentBoxNeedsTop())
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Cancel, Escape and closing the window all end here, with chosen unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return docmsg::ResultCancel;
    // If the user accepts without having checked a button, chosen also keeps its old value.
    for (std::size_t i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            chosen = static_cast<int>(i);
    return docmsg::ResultOk;
}

}  // namespace

// Must run before the first document message that is to appear as a Qt box.
void InstallQtDocumentMessages()
{
    docmsg::SetMessageFunction(&ShowBox);
    docmsg::SetOptionsFunction(&ShowChoice);
}
