#include "tomo/qt/RQProjSeriesForm.h"

#include "matrix/qt/MatrixImageViewer.h"

TRQProjSeriesForm::TRQProjSeriesForm(QWidget* parent) : TRQCustomZQMForm(parent)
{
    InstallViewer(new TZQMMatrixImageViewer(this), *this);
}
