#pragma once
// What the container's answers to the document forms' dialog and settings
// requests use of its components: the save dialog, the status view's tooth
// map, the implant dialog and the options the forms read. A component offers
// them by implementing the interface; an answer skips a component that does
// not (and the form gets the neutral answer).

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CImageSeries;

// The values of one LUT preset of a device model.
struct TRQImagePresetValues {
    double Gamma = 1.0;
    int Contrast = 0;
    int Brightness = 50;
    int WindowingPriority = 1;
    bool operator==(const TRQImagePresetValues&) const = default;
};

// The modes of the save dialog.
enum TRQSaveDialogMode : int { sdmSave = 0, sdmInfo = 1, sdmNotes = 2 };

// The save dialog: the image information, the notes and the save question of
// a series.
class IRQSaveDialogForm {
public:
    virtual ~IRQSaveDialogForm() = default;
    virtual void SetMode(TRQSaveDialogMode mode) = 0;
    // Deciduous (child) or permanent teeth on the dialog's tooth chart.
    virtual void SetToothMapChild(bool child) = 0;
    virtual bool GetToothMapChild() const = 0;
    virtual void SetSeries(const CSafePtr<CImageSeries>& series) = 0;
    // Shows the dialog modally; true when it closed with OK.
    virtual bool Execute() = 0;
    // Whether the user changed the series' data.
    virtual bool GetChanged() const = 0;
};

// The tooth-map type the status view shows.
class IRQToothMapSource {
public:
    virtual ~IRQToothMapSource() = default;
    virtual bool GetToothMapChild() const = 0;
};

// The implant library dialog.
class IRQImplantDialogForm {
public:
    virtual ~IRQImplantDialogForm() = default;
    // The implant the dialog starts from (an empty node for none).
    virtual void SetImplant(const CSafePtr<CXmlTreeNode>& implant) = 0;
    virtual bool Execute() = 0;
    // The implant chosen.
    virtual CSafePtr<CXmlTreeNode> GetImplant() const = 0;
};

// Options the document forms read: the default slice-sum thickness (0 .. 3),
// the image size and background colour (0x00BBGGRR) of full-mouth-series
// prints.
class IRQFormOptions {
public:
    virtual ~IRQFormOptions() = default;
    virtual int GetDefaultSliceThickness() const = 0;
    virtual int GetFMSPrintImageSize() const = 0;
    virtual unsigned GetPrintBackgroundColor() const = 0;
};
