#pragma once
// The single-image window as the form manager sees it: the shell's document
// form port over TRQImageForm, and the factory that makes such windows in the
// global MDI area. Built when the shell offers the port
// (QL_HAVE_SHELL_DOCUMENT_PORT, set by the build).

#if defined(QL_HAVE_SHELL_DOCUMENT_PORT)
#define QL_DOCUMENTS_HAVE_SHELL_PORT 1

#include "documents/qt/RQImageForm.h"
#include "documents/qt/ShellFormCommon.h"

extern template class TRQShellFormCommon<TRQImageForm, TRQSingleImageDocument>;

class TRQShellImageForm : public TRQShellFormCommon<TRQImageForm, TRQSingleImageDocument> {
public:
    explicit TRQShellImageForm(QWidget* parent = nullptr);

    TRQFormKind GetFormKind() const override { return rqfkImage; }
    bool HasLinkedForms() const override;

    void BindFormEvents(TRQFormManager* manager) override;
    bool LoadSeries(const CSafePtr<CImageSeries>& series, bool readOnly) override;
    // A series the caller holds with its records (captured, imported or a
    // copy); the view mode is the stack window's.
    bool InitializeNewSeries(int viewMode, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                             const CSafePtr<CPatient>& patient) override;
    // The series another window's view shows (a full-mouth slot's image
    // opened in a window of its own), with the given records.
    bool InitializeFromView(const IRQImageViewSource* view, const CSafePtr<CStudy>& study,
                            const CSafePtr<CPatient>& patient) override;

    bool IsEProgrammeImage() const override;
    int GetZorvSourceId() const override;
    void SetZoom(double zoomPercent) override;

    void Perform(const std::string& operation, int argument) override;
    void MouseWheel(int notches) override;

    bool GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const override;
    // The state the container mirrors (ShellImageFormState.cpp).
    const IRQFormStateSource* GetFormState() const override;
    std::string GetActiveImageGuid() const override;
    // The navigator moved the view: the image pixel (x, y) comes to the
    // view's top-left corner.
    void MoveViewTo(int x, int y) override;
    bool GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const override;
};

class TRQDocumentFormFactory : public IRQDocumentFormFactory {
public:
    // Installs the Qt message boxes for the windows' questions.
    TRQDocumentFormFactory();

    TRQSeriesRecordResolver ResolveRecords;
    // Makes the full-mouth-series window (hidden until shown), where the
    // program has that component; unset, the kind is not made.
    std::function<IRQDocumentForm*()> MakeFMSForm;

    // A new single-image, image-stack or (through MakeFMSForm) full-mouth
    // series window in the global MDI area (hidden until shown); null for the
    // kinds this build does not make.
    IRQDocumentForm* CreateForm(TRQFormKind kind) override;
    void ShowForm(IRQDocumentForm* form) override;
};

#endif
