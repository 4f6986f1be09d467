#pragma once
// The image-stack window as the form manager sees it: the shell's document
// form port over TRQImageStackForm. The layers of one image group lie in one
// window (view mode 1) or the window shows its own image only (view mode 0);
// the manager sets the mode before the series is loaded.

#include "documents/qt/ShellImageForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include "documents/qt/RQImageStackForm.h"

extern template class TRQShellFormCommon<TRQImageStackForm, TRQStackImageDocument>;

class TRQShellStackForm : public TRQShellFormCommon<TRQImageStackForm, TRQStackImageDocument> {
public:
    explicit TRQShellStackForm(QWidget* parent = nullptr);

    TRQFormKind GetFormKind() const override { return rqfkImageStack; }

    // A stored series, opened in the view mode set before ("SetViewMode");
    // its patient and study come from the resolver.
    void BindFormEvents(TRQFormManager* manager) override;
    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override;
    // A window of its own for what another window's view shows: a layer of
    // a stack takes over the layer view's state; any other view's series
    // opens as a new series (one window per image).
    bool InitializeFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                            const CSafePtr<CPatient>& patient) override;

    // Layers that are not fitted all take the zoom.
    void SetZoom(double zoomPercent) override;

    // The shared switches and "ViewMode": whether the group's layers lie in
    // this window.
    bool GetDisplayProperty(const std::string& name) const override;
    void Perform(const std::string& operation, int argument) override;

    // A wheel notch moves one layer.
    void MouseWheel(int notches) override;
    bool CloseFormWithoutQuery() override;

    std::string GetGroupGuid() const override;
    int GetViewMode() const override;
    bool AddGroupSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study) override;
    bool FindGroupImage(const std::string& groupGuid, int index, int& position, CSafePtr<CImage>& image,
                        CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study) const override;

    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    const IRQFormStateSource* GetFormState() const override;
    std::string GetActiveImageGuid() const override;
    // The navigator moved the view: the image pixel (x, y) comes to the
    // view's top-left corner.
    void MoveViewTo(int x, int y) override;

private:
    // The image of the active layer; null when no layer is active.
    CSafePtr<CImage> ActiveLayerImage() const;

    // The view mode the next load opens in.
    int PendingViewMode = 0;
};

#endif
