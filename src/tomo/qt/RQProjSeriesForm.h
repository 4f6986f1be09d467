#pragma once
// The window of a VT projection series: its document shown in the slice
// matrix viewer (matrix view 2 x 2 at the start, or one image at a time).

#include "tomo/RQProjSeriesDocument.h"
#include "tomo/qt/RQCustomZQMForm.h"

class TRQProjSeriesForm : public TRQCustomZQMForm, public TRQProjSeriesDocument
{
    Q_OBJECT
public:
    explicit TRQProjSeriesForm(QWidget* parent = nullptr);
    ~TRQProjSeriesForm() override;
    const char* ComponentName() const override { return "TRQProjSeriesForm"; }
    // The placement a capture run saves, changes and gives back.
    bool GetFormSizeInfo(TRQSizeInfo& info) override;
    void SetFormSizeInfo(const TRQSizeInfo& info) override;
    double GetFormAspectRatio() override;
};
