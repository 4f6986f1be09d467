/*
 * Shows a text in a modal window that lives on the stack for one Execute call. Execute publishes
 * the window through form_ while its event loop runs, so that Abort or the OnFormShown handler can
 * reach it, and clears the pointer afterwards. The return value is true however the window was
 * closed.
 */
#include "options/qt/ContactInfoDialog.h"

#include "metadata/MetadataText.h"
#include "settings/Translator.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QTimer>

TFormContactInfo::TFormContactInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormContactInfo");
    setWindowTitle(QString::fromStdString(Translate("Contact info")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(340, 300);
    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setReadOnly(true);
    MemoInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ButtonClose = new QPushButton(QString::fromStdString(Translate("Close")), this);
    ButtonClose->setDefault(true);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* grip = new QSizeGrip(this);
    grip->setObjectName("SizeGrip");
    resize(340, 300);
}

// Places the children by hand, as the window has no layout. At 340 x 300 the button starts at x =
// (340 - 75) / 2 = 132 and the memo is 324 wide; the memo ends 8 pixels above the button. The
// button is placed first because the memo's height is taken from its y.
void TFormContactInfo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QSize button(75, ButtonClose->sizeHint().height());
    ButtonClose->setGeometry((width() - button.width()) / 2, height() - 8 - button.height(), button.width(),
                             button.height());
    MemoInfo->setGeometry(8, 8, width() - 16, ButtonClose->y() - 16);
    if (auto* grip = findChild<QSizeGrip*>("SizeGrip"))
        grip->move(width() - grip->sizeHint().width(), height() - grip->sizeHint().height());
}

bool TRQContactInfoDialog::Execute()
{
    TFormContactInfo form;
    form_ = &form;
    // Bare line feeds become line breaks of their own.
    form.MemoInfo->setPlainText(QString::fromStdString(ConvertLineBreaksToCRLF(Info)).remove('\r'));
    form.setWindowTitle(QString::fromStdString(Translate(Caption)));
    if (OnFormShown)
        QTimer::singleShot(0, &form, [this, &form] {
            if (OnFormShown)
                OnFormShown(form);
        });
    form.exec();
    form_ = nullptr;
    return true;
}

bool TRQContactInfoDialog::Abort()
{
    // Ends the running exec() with code 3; without an open window nothing happens.
    if (form_)
        form_->done(3);
    return true;
}
