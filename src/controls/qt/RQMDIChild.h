#pragma once
// One document window of the document area: a QMdiSubWindow holding the
// document form. It has the area place and size the form when it is shown,
// turns clicks and window-state changes into activation, paints the caption
// itself (in the colours of its caption-colour group; the window title stays
// empty and the child keeps the caption), performs every frame drag itself,
// keeping the client area at a fixed aspect ratio when asked and handing the
// edge and the proposed rectangle to the form's sizing hook before they are
// applied, and reports when the mouse leaves it.
//
// Use:
//   auto* child = new TRQMDIChild(form);     // the child holds the form
//   child->SetOpenGroup("image");            // before the first show
//   child->SetCaptionColorGroup(patientId);
//   child->SetFullSize(width, height);
//   child->SetMDIParent(area);               // joins the area, still hidden
//   child->OnSizing = [form](TRQMDIChild*, int edge, QRect& r) { ... };
//   child->show();                           // placed, activated, listed in the Window menu

#include "controls/MDILayout.h"
#include "settings/RQError.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

#include <functional>

class TRQMDIParent;
class QStyleOptionTitleBar;

class TRQMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TRQMDIChild(QWidget* form = nullptr, QWidget* parent = nullptr);
    ~TRQMDIChild() override;

    QWidget* Form() const { return widget(); }

    TRQMDIParent* GetMDIParent() const;
    // Joins the area (the form's window stays hidden until shown).
    void SetMDIParent(TRQMDIParent* area);
    QString GetOpenGroup() const { return openGroup_; }
    void SetOpenGroup(const QString& group) { openGroup_ = group; }
    QString GetCaptionColorGroup() const { return captionColorGroup_; }
    void SetCaptionColorGroup(const QString& group);
    QString GetID() const { return id_; }
    void SetID(const QString& id) { id_ = id; }
    bool GetReleaseOnClose() const { return releaseOnClose_; }
    void SetReleaseOnClose(bool value) { releaseOnClose_ = value; }
    bool GetKeepAspectRatio() const { return keepAspectRatio_; }
    void SetKeepAspectRatio(bool value) { keepAspectRatio_ = value; }
    int GetFullWidth() const { return fullWidth_; }
    int GetFullHeight() const { return fullHeight_; }
    void SetFullSize(int width, int height);

    // The caption (the form's window title follows into it).
    QString GetCaptionText() const { return caption_; }
    void SetCaptionText(const QString& caption);
    bool IsActiveChild() const { return active_; }
    // The caption colours in use: the group's, or the style's when it has none.
    QColor CurrentCaptionColor() const;
    bool HasGroupColor() const { return groupColor_; }

    // Frame thickness around the form (outer size minus the form's size).
    TRect FrameRect() const;
    // Client (form) size <-> outer size.
    void SetClientSize(int width, int height);
    QSize ClientSize() const;

    // Fetches the group's caption colours from the area and repaints.
    void GetCaptionColor();
    void UpdateCaption();
    // Shrinks the client area to the largest rectangle of the full size's proportions.
    void ForceOwnerToAspectRatio();
    // OnError when set, else the error dialog.
    void HandleErrorMessage(TRQError& error);
    // The area's activation: on (front, focus, OnActivate) or off (OnDeactivate).
    void SetActivation(bool active);

    // The style's title-bar hit test at a point of the window.
    QStyle::SubControl TitleBarControlAt(const QPoint& pos) const;
    // The rectangle the caption is painted into.
    QRect CaptionRect() const;
    // 1 left ... 8 bottom-right when the point lies on the frame, else 0.
    int FrameEdgeAt(const QPoint& pos) const;
    // Applies a drag of the frame edge to the proposed outer rectangle (area
    // coordinates): the aspect correction, then the form's sizing hook.
    QRect ProposeSizing(int edge, const QRect& proposed);

    // The form's sizing hook: gets the edge (1 to 8) and the proposed outer
    // rectangle in the area's coordinates and may change it.
    std::function<void(TRQMDIChild* sender, int edge, QRect& proposed)> OnSizing;
    // Called before a move by the user starts.
    std::function<void(TRQMDIChild* sender)> OnUserMoving;
    std::function<void(QWidget* form)> OnMouseLeave;
    std::function<void(TRQMDIChild* sender, TRQError& error)> OnError;
    // The form's activation events.
    std::function<void(QWidget* form)> OnActivate;
    std::function<void(QWidget* form)> OnDeactivate;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TRQMDIParent;
    void InitTitleBarOption(QStyleOptionTitleBar& option) const;
    // A maximised window that the program moves or sizes (its opening
    // place, the size for its picture) stays maximised: the place given
    // becomes the one it is restored to. Done once the change has ended.
    void KeepMaximisedPlaceLater();
    void KeepMaximisedPlace();

    QPointer<QMdiArea> areaWidget_;
    TRQMDIParent* area_ = nullptr;  // valid while areaWidget_ is;
    QString openGroup_;
    QString captionColorGroup_;
    QString id_;
    bool releaseOnClose_ = true;
    bool keepAspectRatio_ = false;
    int fullWidth_ = 100;
    int fullHeight_ = 100;
    QString caption_;
    bool groupColor_ = false;
    QColor activeColor_ = Qt::white;
    QColor inactiveColor_ = QColor(192, 192, 192);
    bool active_ = false;
    bool created_ = false;
    bool released_ = false;
    // Set while the window state changes: Qt hides and shows the window
    // around a maximise, minimise or restore, which is neither a close nor
    // a new show.
    bool changingState_ = false;
    bool keepingPlace_ = false;
    bool placePending_ = false;
    bool mouseTracked_ = false;
    // Frame drag in progress.
    enum class Drag { None, Move, Size };
    Drag drag_ = Drag::None;
    int dragEdge_ = 0;
    QPoint dragStartGlobal_;
    QRect dragStartGeometry_;
};
