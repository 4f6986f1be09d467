#include "dicomnet/qt/DcmInfoForm.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "dicomnet/DcmNetMessages.h"
#include "dicomnet/qt/DcmXmlViewer.h"

TFormDcmInfo::TFormDcmInfo(TDcmInfoDialog& owner, QWidget* parent) : QDialog(parent), Owner(owner)
{
    setWindowTitle(tr("DICOM Info"));
    setMinimumSize(400, 300);
    auto* layout = new QVBoxLayout(this);
    Viewer = new TDcmXmlViewer(this);
    Viewer->Model().SetDictionaryName(owner.DictionaryName);
    Viewer->Model().SetOrderStyle(vosSortByTag);
    Viewer->Model().SetEditMode(vemOverride);
    Viewer->Model().OnAllowDelete = [](TDcmXmlViewerModel*, TDcmXmlViewerNode*, TDcmXmlItemType type, TDicomTag,
                                       bool& allow) {
        const std::string question = TDcmInfoDialog::DeleteQuestion(type);
        allow = !question.empty() && dcmnetmsg::Ask(question, mtConfirmation, mbYesNo, mrNo) == mrYes;
    };
    layout->addWidget(Viewer, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        Owner.StoreChanges(Viewer->Model());
        accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormDcmInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!Loaded) {
        Loaded = true;
        Owner.LoadData(Viewer->Model());
        Owner.SetBusy(false);
    }
}

void TFormDcmInfo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier)
        QApplication::clipboard()->setText(QString::fromStdString(TDcmInfoDialog::CopyText(Viewer->Model())));
    QDialog::keyPressEvent(event);
}

void TFormDcmInfo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    KeepPlacement();
}

void TFormDcmInfo::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    KeepPlacement();
}

void TFormDcmInfo::KeepPlacement()
{
    // A maximised form keeps the placement it had before: the next opening
    // takes that size, not the screen's.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        const TRQSizeInfo kept = Owner.GetSizeInfo();
        Owner.SetSizeInfo(kept.Left, kept.Top, kept.Width, kept.Height, true);
        return;
    }
    Owner.SetSizeInfo(x(), y(), width(), height(), false);
}

void BindDcmInfoForm(TDcmInfoDialog& dialog)
{
    dialog.ShowForm = [](TDcmInfoDialog* owner) {
        const TRQSizeInfo placement = owner->GetSizeInfo();
        TFormDcmInfo form(*owner);
        form.setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
        return form.exec() == QDialog::Accepted;
    };
}
