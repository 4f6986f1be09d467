#include "tomo/qt/RQRecoSeriesForm.h"

#include "matrix/qt/RecoImageViewer.h"
#include "tomo/qt/RecoSliceViewerAdapter.h"

TRQRecoSeriesForm::TRQRecoSeriesForm(QWidget* parent) : TRQCustomZQMForm(parent)
{
    RecoViewer = new TZQMRecoImageViewer(this);
    InstallViewer(RecoViewer, *this);
    RecoViewer->OnError = [this](TRQError& error) { DoError(error); };
    SliceViewer = std::make_unique<TRQRecoSliceViewerAdapter>(RecoViewer);
    Slices.Viewer = SliceViewer.get();
    RecoViewer->OnStartAdjustingLockedSlice = [this] { Slices.ViewerStartAdjustingLockedSlice(); };
}

TRQRecoSeriesForm::~TRQRecoSeriesForm()
{
    Slices.Viewer = nullptr;
}
