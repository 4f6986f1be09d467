#pragma once
// The "Image Information" list of the print editor: the information items an
// image's XML holds (one row each, identified by its item number, never by
// its translated caption) and the text printed for a row.

#include <string>
#include <vector>

#include "printing/PreviewElements.h"
#include "printing/RQBitmap.h"

struct TImageInfoRow {
    int Item = 0;         // Image_Information
    std::string Caption;  // translated, with the calibration status for 11 and 12
};

// The values the texts of Scale and Physical Width take from the editor.
struct TImageInfoContext {
    double Scale = 0.0;
    double PhysicalWidth = 0.0;  // mm
    TPreviewUnits Units = CENTIMETERS;
    int ToothNumberSystem = 0;
    bool DicomPrintMode = false;
};

// The rows for the record, in the list's fixed order.
std::vector<TImageInfoRow> GetImageInfoRows(const TRQBitmap& record, const TImageInfoContext& context);
// The text of an item for the record (empty when the XML holds none).
std::string GetImageProperties(const TRQBitmap& record, int item, const TImageInfoContext& context);
// The modality of the record's image (general/modality, or that of the
// first child image); the per-modality settings keys use it.
std::string ImageModalityText(const TRQBitmap& record);
// A settings key part: the modality or item name with everything but
// letters, digits and '_' removed.
std::string SanitizeKeyPart(const std::string& text);

// The image selector's caption of a record: its kind (or programme), the
// centre layer of a panorama, and the image's date and time.
std::string ImageSelectorCaption(const TRQBitmap& record);

// The tooltip of an information row: its caption while no image is selected
// (selected null), else the row's text for that image; the Scale row reads
// "1:" followed by the text, or fitToSlot for the fitted scale ("0.000") in
// the grid layout.
std::string ImageInfoTip(const TRQBitmap* selected, const TImageInfoRow& row, const TImageInfoContext& context,
                         bool gridLayout, const std::string& fitToSlot);

// The slice scouts among the records that belong to the series of the record
// at index: records of kind BT_SLICE_SCOUT with the same series GUID (letter
// case ignored), in list order. None unless that record is an image or a
// series view whose XML names a series GUID.
std::vector<int> SliceScoutsOf(const std::vector<TRQBitmapPtr>& records, int index);
