// The single-image window's state as the container mirrors it into the
// actions, the status bar and the tool windows: read from its document at
// the moment of each notification.

#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "shell/FormStatePort.h"

#include <QWidget>

#include <algorithm>

class TRQShellImageFormState : public IRQFormStateSource {
public:
    explicit TRQShellImageFormState(TRQSingleImageDocument& doc) : Doc(doc) {}

    bool IsFormActive() const override { return Doc.IsFormActive(); }
    bool IsGrayscaleImage() const override { return Doc.IsGrayscaleImage(); }
    bool IsProcessedImage() const override { return Doc.IsFiltered(); }
    int GetLutPreset() const override { return Doc.GetNearestPreset(); }
    bool GetPseudoColorOn() const override { return Doc.GetUseColorMap(); }
    TColorMapPtr GetColorMap() const override { return Doc.GetColorMap(); }
    bool IsPointerOverImage() const override { return Doc.GetCursorPixelValid(); }
    void GetPointerPosition(int& x, int& y) const override
    {
        const TRQFormPoint point = Doc.GetCursorPixelPosition();
        x = point.x;
        y = point.y;
    }
    int GetPointerGrayLevel() const override { return Doc.GetCursorPixelValue(); }
    TRQCustomImageInterface* GetImageDataInterface() const override { return Doc.GetCustomImageInterface(); }
    TRQImageStubInterface* GetImageStubInterface() const override { return Doc.GetImageStubInterface(); }
    int GetSeriesSaveStatus() const override { return Doc.GetSaveStatus(); }
    bool IsSeriesReadOnly() const override { return Doc.IsReadOnly(); }
    bool IsOperationRunning() const override { return Doc.IsFiltering(); }
    int GetOperationProgress() const override { return Doc.GetFilterProgress(); }
    unsigned GetDrawingColor() const override { return Doc.GetDrawingColor(); }
    int GetLineWidth() const override { return Doc.GetLineWidth(); }
    std::string GetMarkedStudyText() const override { return Doc.GetStudyGuidText(); }
    int GetExposureCategory() const override { return std::max(0, Doc.GetDoseCategory()); }
    int GetDoseIndex() const override { return Doc.GetDoseIndex(); }
    TRQImageRect GetVisibleImageRect() const override
    {
        const TRQFormRect rect = Doc.GetVisibleImageRect();
        return {rect.Left, rect.Top, rect.Right, rect.Bottom};
    }

private:
    // The document's getters are not const; reading them changes nothing.
    TRQSingleImageDocument& Doc;
};

TRQShellImageForm::~TRQShellImageForm() { delete State; }

TRQFormSize TRQShellImageForm::GetFormSize() const
{
    const QWidget* window = WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

bool TRQShellImageForm::IsOriginalImage() const { return Doc().GetOriginalFlag() != 0; }
int TRQShellImageForm::GetStoreStatus() const { return Doc().GetStoreStatus(); }
int TRQShellImageForm::GetCommitmentState() const { return Doc().GetCommitmentStatus(); }

const IRQFormStateSource* TRQShellImageForm::GetFormState() const
{
    if (!State) {
        State = new TRQShellImageFormState(const_cast<TRQShellImageForm*>(this)->Self());
    }
    return State;
}

#endif
