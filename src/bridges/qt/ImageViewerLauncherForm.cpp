/*
 * Lets the user pick one viewer in a fixed-size dialog. SetViewers keeps a filtered copy whose
 * indexes match the list rows, and the GUID preselection and the final lookup both rely on that
 * match. SetViewers selects the first row again, so a preselection has to follow it. The row stays
 * selected after Cancel too, so the dialog result decides whether the choice counts.
 */
#include "bridges/qt/ImageViewerLauncherForm.h"

#include "settings/Translator.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cctype>

namespace {

bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // Compares byte by byte; the casts are needed because std::tolower is undefined for negative
    // char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

TRQImageViewerLauncherForm::TRQImageViewerLauncherForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(Translate("Select viewer")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(316, 156);
    LabelSelectViewer = new QLabel(QString::fromStdString(Translate("Select viewer for the 3D images")), this);
    LabelSelectViewer->move(8, 16);
    LabelSelectViewer->adjustSize();
    ListBoxViewers = new QListWidget(this);
    ListBoxViewers->setGeometry(8, 34, 300, 82);
    ButtonOK = new QPushButton(QString::fromStdString(Translate("OK")), this);
    ButtonOK->setGeometry(140, 124, 80, 24);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
    ButtonCancel->setGeometry(228, 124, 80, 24);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBoxViewers, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TRQImageViewerLauncherForm::SetViewers(TRQImageViewerInfoVector viewers)
{
    Viewers.clear();
    // Filtering before the list is filled keeps rows and indexes equal: of three viewers with the
    // second of type ivtZovuz, row 1 is the third one.
    for (const TRQImageViewerInfo& v : viewers)
        if (v.Type != ivtZovuz) Viewers.push_back(v);
    ListBoxViewers->clear();
    for (const TRQImageViewerInfo& v : Viewers) ListBoxViewers->addItem(QString::fromStdString(v.Name));
    ListBoxViewers->setCurrentRow(Viewers.empty() ? -1 : 0);
}

void TRQImageViewerLauncherForm::SetSelectedGuid(const std::string& guid)
{
    for (std::size_t i = 0; i < Viewers.size(); ++i) {
        // With duplicate GUIDs the first match wins.
        if (SameNoCase(Viewers[i].Guid, guid)) {
            ListBoxViewers->setCurrentRow(static_cast<int>(i));
            return;
        }
    }
    if (!Viewers.empty()) ListBoxViewers->setCurrentRow(0);
}

TRQImageViewerInfo TRQImageViewerLauncherForm::GetSelectedViewer() const
{
    int row = ListBoxViewers->currentRow();
    // The row is -1 when nothing is selected, so it is tested while still signed; as std::size_t
    // it would become a huge index.
    if (row < 0 || row >= static_cast<int>(Viewers.size())) return TRQImageViewerInfo();
    return Viewers[static_cast<std::size_t>(row)];
}
