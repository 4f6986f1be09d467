/*
 * Asks the user to confirm changed patient data and connects that question to the bridge.
 * BindPmsBridgeDialogs stores the callbacks in the bridge; its confirmation callback builds a new
 * form for each question, fills it and runs it modally. The buttons end the form with the bridge's
 * own result codes, and any other way of closing is turned into mrCancel before the caller sees
 * it.
 */
#include "bridges/qt/PmsConfirmForm.h"

#include "controls/qt/QtText.h"
#include "coretal/TextConversions.h"

#include "bridges/PmsBridge.h"
#include "controls/qt/RQDialogs.h"
#include "settings/Translator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

}  // namespace

QIcon TRQPmsConfirmForm::ChangeMarker()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is made transparent first; otherwise the corners
    // around the disc could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 40, 30));
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(8, 4.5), QPointF(8, 9));
    painter.drawPoint(QPointF(8, 11.5));
    return QIcon(pixmap);
}

TRQPmsConfirmForm::TRQPmsConfirmForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(TranslatedText("Confirm patient data update"));
    // With CustomizeWindowHint only the hints named here apply, so the title bar gets no close
    // button; Escape still rejects the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(357, 430);
    setMinimumSize(365, 290);
    setSizeGripEnabled(true);

    QueryLabel = new QLabel(TranslatedText("Is it OK to update patient's data as presented below?") + "\n" +
                                TranslatedText("If you click Cancel, no patient file will be opened."),
                            this);
    QueryLabel->setWordWrap(true);

    PatDataListView = new QTreeWidget(this);
    PatDataListView->setRootIsDecorated(false);
    PatDataListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    PatDataListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PatDataListView->setHeaderLabels({TranslatedText("Data field"), TranslatedText("Current value"), TranslatedText("New value")});
    PatDataListView->setColumnWidth(0, 120);
    PatDataListView->setColumnWidth(1, 110);
    PatDataListView->setColumnWidth(2, 110);

    YesButton = new QPushButton(TranslatedText("Yes"), this);
    NoButton = new QPushButton(TranslatedText("No"), this);
    CancelButton = new QPushButton(TranslatedText("Cancel"), this);
    for (QPushButton* b : {YesButton, NoButton, CancelButton}) {
        b->setFixedSize(75, 25);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them. Switched off, Enter in the list cannot confirm an update by accident.
        b->setAutoDefault(false);
    }
    connect(YesButton, &QPushButton::clicked, this, [this] { done(TRQPmsBridge::mrYes); });
    connect(NoButton, &QPushButton::clicked, this, [this] { done(TRQPmsBridge::mrNo); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(TRQPmsBridge::mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(YesButton);
    buttons->addWidget(NoButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(QueryLabel);
    layout->addWidget(PatDataListView, 1);
    layout->addLayout(buttons);
}

void TRQPmsConfirmForm::SetPatientData(const TRQPmsFieldMap& current, const TRQPmsFieldMap& next)
{
    PatDataListView->clear();
    // Rows are paired by index, so lists of different length cannot be matched. The view is
    // already cleared at this point and stays empty instead of showing old rows.
    if (current.size() != next.size()) return;
    const QIcon marker = ChangeMarker();
    for (std::size_t i = 0; i < current.size(); ++i) {
        auto* row = new QTreeWidgetItem(PatDataListView);
        // The field name comes from the current list alone; both lists must therefore hold the
        // same fields in the same order.
        row->setText(0, QString::fromStdString(current[i].first));
        row->setText(1, QString::fromStdString(current[i].second));
        row->setText(2, QString::fromStdString(next[i].second));
        // Outer white space does not count as a change: "Smith " against "Smith" gets no marker,
        // though the cells show both texts untrimmed.
        if (TrimWhiteSpace(current[i].second) != TrimWhiteSpace(next[i].second)) row->setIcon(2, marker);
    }
}

int ShowPmsConfirmForm(const TRQPmsFieldMap& current, const TRQPmsFieldMap& next, const std::string& dictionaryName)
{
    TRQPmsConfirmForm form;
    form.SetDictionaryName(dictionaryName);
    form.SetPatientData(current, next);
    // Escape makes exec return QDialog::Rejected, which is not a button code, so only mrYes and
    // mrNo are passed on as they are.
    int result = form.exec();
    // Closing the form without a button is Cancel.
    return result == TRQPmsBridge::mrYes || result == TRQPmsBridge::mrNo ? result : TRQPmsBridge::mrCancel;
}

// The callbacks capture nothing, so they stay valid for as long as the bridge keeps them.
void BindPmsBridgeDialogs(TRQPmsBridge& bridge)
{
    bridge.ShowConfirmForm = &ShowPmsConfirmForm;
    // True only for an explicit Yes; every other result of the message box counts as a refusal.
    bridge.AskWarning = [](const std::string& text) {
        return ShowMessageDialog(text, mtWarning, mbYesNo) == mrYes;
    };
    // The button argument is a bit set, so the shift builds a set that holds just OK.
    bridge.ShowInformation = [](const std::string& text) { ShowMessageDialog(text, mtInformation, 1u << mbOK); };
}
