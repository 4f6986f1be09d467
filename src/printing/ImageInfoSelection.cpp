/*
 * Keeps the on/off flags of the printed information items as XML text inside a record. Writers
 * build or parse a tree, change it and store its text again; the reader parses that text, so no
 * tree outlives a call. Items are addressed by index, which ImageInfoKey turns into the name of
 * the child.
 */
#include "printing/ImageInfoSelection.h"

#include <charconv>

#include "coretal/XmlTreeNode.h"
#include "printing/RQBitmap.h"

namespace {

// The position is the item number, so the order must stay in step with Captions: 5 is "date_time"
// here and "Image Date and Time" there.
const char* const Keys[20] = {"patient_name",     "exp_params",      "implant_names", "tooth_area",
                              "image_number",     "date_time",       "teeth_numbers", "patient_id",
                              "date_of_birth",    "social_security", "bridge_id",     "scale",
                              "physical_width",   "notes",           "accession_number", "imaging_program",
                              "dose_value",       "reco_date_time",  "capture_date_time", "center_layer_distance"};

const char* const Captions[20] = {"Patient Name",  "Exposure Parameters", "Implant Names", "VT Area",
                                  "Image Number",  "Image Date and Time", "Teeth Numbers", "Patient ID",
                                  "Date of Birth", "Patient Social Security", "PatID (Bridge)", "Scale",
                                  "Physical Width", "Notes", "Accession number", "Imaging program",
                                  "Dose value", "VT Reconstruction Date and Time", "Capture Date and Time",
                                  "Pan Layer"};

// The order of the children of a new selection.
const int NewOrder[20] = {0, 5, 17, 18, 6, 1, 16, 2, 3, 4, 13, 7, 11, 12, 8, 9, 10, 14, 15, 19};

}  // namespace

std::string ImageInfoKey(int item)
{
    return (item >= 0 && item < 20) ? Keys[item] : std::string();
}

std::string ImageInfoCaption(int item)
{
    return (item >= 0 && item < 20) ? Captions[item] : std::string();
}

void ResetImageInfoSelection(TRQBitmap& record)
{
    CXmlTreeNode root("sel_image_info");
    // NewOrder holds each index once and fixes the order of the children: patient_name, date_time,
    // reco_date_time and so on.
    for (int item : NewOrder) root.SetAttributeChildValue(Keys[item], "0");
    record.SelectionXml = root.GetXml();
}

void SetImageInfoSelection(TRQBitmap& record, int item, bool on)
{
    CXmlTreeNode root("sel_image_info");
    root.ParseXml(record.SelectionXml, false);
    const std::string key = ImageInfoKey(item);
    // An item outside 0 to 19 has an empty key and changes no flag.
    if (!key.empty()) root.SetAttributeChildValue(key, on ? "1" : "0");
    record.SelectionXml = root.GetXml();
}

bool GetImageInfoSelection(const TRQBitmap& record, int item)
{
    const std::string key = ImageInfoKey(item);
    if (key.empty()) return false;
    CXmlTreeNode root;
    root.ParseXml(record.SelectionXml);
    const std::string value = root.GetAttributeChildValue(key);
    long number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must fill the whole text: "1" and "-1" count as chosen, while "1x", " 1" and an
    // empty text do not.
    return ec == std::errc() && end == value.data() + value.size() && number != 0;
}
