#pragma once
// The navigator tool window: one of the image navigator, the projection
// scout or the slice navigator (with the slice-angle curve above it on
// request), or the "No image selected" text. It keeps one placement per kind
// of content, fits its shape to the content and passes the panels'
// notifications to its scout. Everything it shows is given by the scout.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "documents/qt/RQCustomForm.h"
#include "volume/ScoutWindowModel.h"

class CImage;
class QLabel;
class TRQNavigatorPanel;
class TProjectionScoutPanel;
class TZQMAngleViewer;
class TRQScoutNavigatorHolder;

class TRQScoutForm : public TRQCustomToolForm {
    Q_OBJECT
public:
    explicit TRQScoutForm(QWidget* parent = nullptr);
    ~TRQScoutForm() override;

    // ---- content given by the scout ----
    void SetEnabledContent(bool enabled);
    void SetMode(TRQScoutMode mode);
    TRQScoutMode GetMode() const { return layout_.Mode; }
    void SetNavigationScoutTitle(const std::string& title);
    void SetProjectionScoutTitle(const std::string& title);
    void SetSliceScoutTitle(const std::string& title);
    void SetEmptyNavigatorTitle(const std::string& title);
    void SetShowAngleViewer(bool show);
    bool GetShowAngleViewer() const { return layout_.ShowAngleViewer; }
    // The navigator's picture, and the type of picture that picks its
    // placement (negative: the present one).
    void SetNavigatorImage(const CSafePtr<CImage>& image, int kind = -1);
    void SetNavigatorImageSize(int width, int height);
    void SetNavigatorViewArea(const TRect& area);
    void SetProjViewArea(int area);
    void SetProjImageCount(int count);
    void SetActiveProjIndex(int index);
    void SetProjectionAngle(float angle);
    void SetProjectionBackground(std::uint32_t colour);
    void SetProjectionStates(const std::vector<int>& states);
    void SetSliceAngles(const std::vector<std::string>* angles);
    void SetOffsetSliceAngles(const std::vector<std::string>* angles);
    void SetSliceLocks(const std::vector<bool>& locks);
    // The slice navigator's numbers for the angle curve's indicators.
    void UpdateAngleViewer(int sliceCount, int activeSlice, int firstVisible, int lastVisible);
    void UpdatePanels();

    // ---- placements ----
    void SetPlacements(const TRQScoutPlacements& placements);
    const TRQScoutPlacements& GetPlacements() const { return layout_.Placements; }
    void SetNavigatorKind(int kind);
    int GetNavigatorKind() const { return layout_.NavigatorKind; }
    // Puts the window at the present mode's placement.
    void ApplyModePlacement();

    // ---- panels, read by the scout ----
    TRQNavigatorPanel* NavigatorPanel() const;
    TProjectionScoutPanel* ProjectionScout() const { return projection_; }
    TZQMAngleViewer* AngleViewer() const { return angleViewer_; }
    QLabel* EmptyText() const { return empty_; }
    // The slice navigator, set by the scout's slice-panel factory (null when
    // this build has none).
    QWidget* SliceNavigator() const { return slice_; }
    void SetSliceNavigator(QWidget* panel);
    // The slice navigator's content size and strip for the constraints.
    std::function<void(int& width, int& height, int& strip)> OnQuerySliceContentSize;

    // ---- notifications to the scout ----
    std::function<void()> OnPlacementChanged;
    std::function<void()> OnAngleViewerToggled;
    std::function<void(bool changedByUser)> OnNavViewAreaChange;
    std::function<void()> OnActiveProjIndexChange;
    std::function<void(int slice)> OnLockClick;

    // Batches of content changes fit the window once at their end.
    void BeginContentUpdate();
    void EndContentUpdate();
    void UpdateConstraints();
    int ContentUpdateCount() const { return updateCount_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPanels();
    void UpdateCaption();
    void StoreModePlacement();
    // In a navigator mode without a picture (between two pictures).
    bool NavigatorWithoutPicture() const;
    // The window's placement: where it was last asked to be while the window
    // system has not moved it there yet.
    TRQSizeInfo PresentInfo() const;
    // PlaceWindow and SetSizeInfo, noting the place asked for.
    void PlaceAt(const QRect& rect);
    void ApplySizeInfo(const TRQSizeInfo& info);
    void NoteAsked(const QRect& rect, const QPoint& actual);
    void PlacementReport();
    // While the window stands at the first place the program chose (the user
    // has not moved or sized it), a size its content makes keeps it in its
    // lane: the window is placed again as large as it became.
    // The placement moved onto the screen (its frame within the available
    // area).
    TRQSizeInfo OnScreen(const TRQSizeInfo& info) const;
    void KeepFirstPlace();
    // Once the content gave the window (at a place the user chose) a new
    // size: it grows from the corner that keeps it on the screen and off the
    // other tool windows.
    void KeepClearAfterResize(const QRect& before);

    TRQScoutPlacementModel layout_;
    std::string navigationTitle_;
    std::string projectionTitle_;
    std::string sliceTitle_;
    std::string emptyTitle_;
    bool enabled_ = false;
    bool shown_ = false;
    int updateCount_ = 0;
    bool applying_ = false;
    bool firstPlaced_ = false;
    bool constraining_ = false;  // the content's constraints resize the window
    // A new navigator picture came and its image size has not yet: the shape
    // of the picture before it does not constrain the window meanwhile.
    bool imageSizePending_ = false;
    CSafePtr<CImage> navigatorImage_;  // held: a new picture is never taken for it
    // Where the window stood with the size of the last picture it showed: a
    // new picture's slot grows from there, not from a passing shape.
    QRect settled_;
    QRect firstPlace_;
    // The client rectangle the window was last asked to move to, until the
    // window system reports it there, and the corners it had or was asked to
    // take before (reports of them are stale).
    std::optional<QRect> asked_;
    std::vector<QPoint> inFlight_;
    // Every first place the window was given (each size its content made):
    // a slot that took one of them over is still at a first place.
    std::vector<QPoint> firstCorners_;
    TRQScoutNavigatorHolder* navigatorHolder_ = nullptr;
    TProjectionScoutPanel* projection_ = nullptr;
    TZQMAngleViewer* angleViewer_ = nullptr;
    QPointer<QWidget> slice_;
    QLabel* empty_ = nullptr;
};
