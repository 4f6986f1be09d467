#include "tomo/qt/RQRecoSeriesForm.h"

#include "matrix/qt/RecoImageViewer.h"

TRQRecoSeriesForm::TRQRecoSeriesForm(QWidget* parent) : TRQCustomZQMForm(parent)
{
    RecoViewer = new TZQMRecoImageViewer(this);
    InstallViewer(RecoViewer, *this);
    RecoViewer->OnError = [this](TRQError& error) { DoError(error); };
}
