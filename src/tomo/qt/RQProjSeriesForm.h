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
    const char* ComponentName() const override { return "TRQProjSeriesForm"; }
};
