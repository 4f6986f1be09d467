#pragma once
// The window of a VT reconstruction series: the slices of its view series in
// the reconstruction variant of the slice matrix viewer.

#include <memory>

#include "tomo/RQRecoSeriesDocument.h"
#include "tomo/qt/RQCustomZQMForm.h"

class TZQMRecoImageViewer;
class TRQRecoSliceViewerAdapter;

class TRQRecoSeriesForm : public TRQCustomZQMForm, public TRQRecoSeriesDocument
{
    Q_OBJECT
public:
    explicit TRQRecoSeriesForm(QWidget* parent = nullptr);
    ~TRQRecoSeriesForm() override;
    const char* ComponentName() const override { return "TRQRecoSeriesForm"; }
    TZQMRecoImageViewer* GetRecoViewer() const { return RecoViewer; }

private:
    TZQMRecoImageViewer* RecoViewer = nullptr;
    std::unique_ptr<TRQRecoSliceViewerAdapter> SliceViewer;
};
