#pragma once
// The capture template on screen: a background and one slot widget per slot,
// read from and written to the full_mouth_series_template XML. In edit mode
// the slots lie at their relative places about the centre and can be
// selected; in normal mode all slots together are fitted to the control.
// It also lays out templates for the full-mouth thumbnail editor
// (IRQTemplateSlots).

#include <QMimeData>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fullmouth/qt/TemplateSlot.h"
#include "settings/RQError.h"
#include "view/TemplateSlotsPort.h"

class TRQTemplate : public QWidget, public IRQTemplateSlots {
    Q_OBJECT
public:
    explicit TRQTemplate(QWidget* parent = nullptr);
    ~TRQTemplate() override;

    // ---- XML ----
    // Replaces all slots by those of the template text.
    void SetXml(const std::string& xml) override;
    // The same from a template already read.
    void SetRecords(const TRQTemplateReadResult& read);
    std::string GetXml();

    // ---- slots (numbered 1..n) ----
    TRQTemplateSlot* AddSlot(TRQSlotType type);
    bool DeleteSlot(int index);
    bool DeleteActiveSlot();
    void DeleteAllSlots();
    int GetSlotCount() const override { return static_cast<int>(Slots.size()); }
    TRQTemplateSlot* GetSlot(int index) const;
    int GetSlotIndex(const TRQTemplateSlot* slot) const;
    int GetActiveSlotIndex() const;
    TRQTemplateSlot* GetActiveSlot() const;
    void UnselectAllSlots();
    // Every slot takes the tooth numbering (no repaint, no notification).
    void SetChildSlotToothMapTypes(int type);
    void ApplyRelativePositions();
    TRQRelativeRect GetMinViewArea() const;
    const TRQSensorImageSet* GetActiveSensorImageSet() const;

    // IRQTemplateSlots (thumbnail editor)
    void SetSize(int width, int height) override;
    TRect GetSlotBounds(int n) const override;

    // ---- properties ----
    QColor GetBackGroundColor() const { return BackGroundColor; }
    void SetBackGroundColor(const QColor& colour);
    QColor DefaultSlotBackGroundColor = Qt::yellow;
    QColor DefaultSlotColor = Qt::white;
    void SetGridColor(const QColor& colour);
    void SetOrigoColor(const QColor& colour);
    bool GetShowDesignImages() const { return ShowDesignImages; }
    void SetShowDesignImages(bool value);
    bool GetShowSlotTitle() const { return ShowSlotTitle; }
    void SetShowSlotTitle(bool value);
    bool GetShowOrigo() const;
    void SetShowOrigo(bool value);
    bool GetShowSlotNumbers() const { return ShowSlotNumbers; }
    void SetShowSlotNumbers(bool value);
    bool GetShowGrid() const { return ShowGrid; }
    void SetShowGrid(bool value);
    bool RestrictSlotMinSize = false;
    int GetGridSize() const { return GridSize; }
    void SetGridSize(int value);
    const std::string& GetSensorImageSetName() const { return SensorImageSetName; }
    void SetSensorImageSetName(const std::string& name);
    TRQTemplateMode GetMode() const { return Mode; }
    void SetMode(TRQTemplateMode mode);

    // ---- events (X, Y in the slot's coordinates) ----
    std::function<void(TRQTemplate*, const TRQError&)> OnError;
    std::function<void(TRQTemplate*)> OnSlotActivate;
    std::function<void(TRQTemplate*)> OnSlotActivityChange;
    std::function<void(TRQTemplate*)> OnTemplateEdit;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, Qt::MouseButton, Qt::MouseButtons, int x, int y)>
        OnSlotMouseDown;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, Qt::MouseButton, Qt::MouseButtons, int x, int y)>
        OnSlotMouseUp;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, Qt::MouseButtons, int x, int y)> OnSlotMouseMove;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, std::string& guid)> OnSlotGuidRequest;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, const QMimeData* source, bool& accept)>
        OnSlotDragOver;
    std::function<void(TRQTemplate*, TRQTemplateSlot*, int index, const QMimeData* source)> OnSlotDragDrop;
    std::function<void(TRQTemplate*, Qt::MouseButtons, int x, int y)> OnMouseDown;
    std::function<void(TRQTemplate*, Qt::MouseButtons, int x, int y)> OnMouseMove;

    // Relays from the slots.
    void ChildSlotActivated(TRQTemplateSlot* slot);
    void ChildSlotActivityChanged(TRQTemplateSlot* slot);
    void ChildSlotEdited(TRQTemplateSlot* slot);
    void ChildSlotMouseDown(TRQTemplateSlot* slot, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void ChildSlotMouseUp(TRQTemplateSlot* slot, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void ChildSlotMouseMove(TRQTemplateSlot* slot, Qt::MouseButtons buttons, int x, int y);
    void ChildSlotGuidRequest(TRQTemplateSlot* slot, std::string& guid);
    void ChildSlotDragOver(TRQTemplateSlot* slot, const QMimeData* source, bool& accept);
    void ChildSlotDragDrop(TRQTemplateSlot* slot, const QMimeData* source);
    void HandleErrorMessage(const TRQError& error);
    // A slot being destroyed leaves the list first.
    void ForgetSlot(TRQTemplateSlot* slot);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TRQTemplateSlot* NewSlot();
    void WireSlot(TRQTemplateSlot* slot);

    TRQTemplateBackGround* Background = nullptr;
    std::vector<TRQTemplateSlot*> Slots;
    QColor BackGroundColor = Qt::darkGreen;
    bool ShowDesignImages = true;
    bool ShowSlotTitle = false;
    bool ShowSlotNumbers = true;
    bool ShowGrid = false;
    int GridSize = 50;
    std::string SensorImageSetName = "Zenta";
    TRQTemplateMode Mode = tmEditTemplate;
    std::array<TRQSensorImageSet, 2> SensorImages;
};

// The design picture of a sensor set (0 the sensor, 1 the imaging plate) in
// the orientation code; drawn once per process.
QImage MakeSensorDesignImage(int set, unsigned orientation);
