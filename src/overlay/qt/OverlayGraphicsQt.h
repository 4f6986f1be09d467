// The Qt side of the overlay graphics: the canvases that paint the graphics
// into a view's surface with QPainter, the text and calibration dialogs as
// QDialogs, and the registration that gives every new image view the
// overlay graphics component.
#pragma once

#include <memory>

#include "overlay/OverlayGraphics.h"

class QDialog;

// Dialogs, paint and measuring canvases for TOverlayGraphics.
TOVGPlatform QtOverlayPlatform();
// Registers TOverlayGraphics with the Qt platform as the component every new
// image view makes (SetOverlayGraphicsFactory); once, before the first view.
void RegisterQtOverlayGraphics();

// The Qt dialogs (exposed for tests, which drive the widgets).
class TQtOVGTextDialog : public TOVGTextDialog
{
public:
    TQtOVGTextDialog();
    ~TQtOVGTextDialog() override;
    QDialog* Dialog() const;

protected:
    void ShowModal() override;
    void CloseDialog() override;
    void FieldsChanged() override;

private:
    struct TWidgets;
    std::unique_ptr<TWidgets> W;
};

class TQtOVGCalibrate : public TOVGCalibrate
{
public:
    TQtOVGCalibrate();
    ~TQtOVGCalibrate() override;
    QDialog* Dialog() const;

protected:
    void ShowModal() override;
    void CloseDialog() override;
    void ShowWarning(const std::string& message) override;
    void FieldsChanged() override;

private:
    struct TWidgets;
    std::unique_ptr<TWidgets> W;
};
