/*
 * Joins the projection document to a matrix viewer for as long as the window lives and lets a
 * capture run read and change its placement.
 */
#include "tomo/qt/RQProjSeriesForm.h"

#include "matrix/qt/MatrixImageViewer.h"

TRQProjSeriesForm::TRQProjSeriesForm(QWidget* parent) : TRQCustomZQMForm(parent)
{
    InstallViewer(new TZQMMatrixImageViewer(this), *this);
}

TRQProjSeriesForm::~TRQProjSeriesForm() { ReleaseViewer(); }

bool TRQProjSeriesForm::GetFormSizeInfo(TRQSizeInfo& info)
{
    StoreSizeInfo();
    info = GetSizeInfo();
    return true;
}

void TRQProjSeriesForm::SetFormSizeInfo(const TRQSizeInfo& info)
{
    // A maximized window takes a normal placement only once it is normal again.
    QWidget* window = WindowWidget();
    if (!info.Maximized && window && window->isMaximized()) {
        window->showNormal();
    }
    SetSizeInfo(info);
}

double TRQProjSeriesForm::GetFormAspectRatio()
{
    // A height of zero or less gives 1.0 instead of a division; 4 by 3 gives about 1.33.
    const TRQFormPoint ratio = GetSizing().GetAspectRatio();
    return ratio.y > 0 ? static_cast<double>(ratio.x) / ratio.y : 1.0;
}
