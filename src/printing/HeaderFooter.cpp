/*
 * Turns a stored header or footer value into the text to print. GetHeaderFooterText first
 * separates free texts from the fixed choices, answers the choices that need no image and leaves
 * the rest to PatientText, which parses the record's XML. A missing element passes through Child
 * and Attr as a null node and ends as an empty text.
 */
#include "printing/HeaderFooter.h"

#include <algorithm>

#include "coretal/XmlTreeNode.h"
#include "database/PatientFunctions.h"
#include "printing/PrintSettings.h"
#include "printing/RQBitmap.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

// Accepts a null node, so calls can be nested: without a referencies element the whole chain to
// the patient yields null.
tXmlTreeNodePtr Child(const tXmlTreeNodePtr& node, const char* name)
{
    return node.Get() ? node->GetChild(name) : tXmlTreeNodePtr();
}

std::string Attr(const tXmlTreeNodePtr& node, const char* name)
{
    return node.Get() ? node->GetAttributeChildValue(name) : std::string();
}

// The element with a full-mouth series' date and time: a child of that name,
// or the printed series record itself, whose XML is that element.
tXmlTreeNodePtr FullMouthSeriesElement(const tXmlTreeNodePtr& root)
{
    const tXmlTreeNodePtr child = Child(root, "full_mouth_series");
    // The root stands in only if it has no such child and carries the name itself. Otherwise the
    // child goes back, possibly null, and Attr reads empty texts from it.
    if (child.Get() || !root.Get() || root->GetName() != "full_mouth_series") return child;
    return root;
}

// Date and time of the image in the locale's forms; empty without a valid date.
std::string ImageDateTime(const TRQBitmap& record, const tXmlTreeNodePtr& root)
{
    const bool series = record.BitmapType == BT_FULL_MOUTH_SERIES;
    const tXmlTreeNodePtr node = series ? FullMouthSeriesElement(root) : Child(root, "general");
    const std::string date = IsoDateTextToDisplayText(Attr(node, series ? "date" : "date_of_image"));
    // The date decides alone: a time without a displayable date is dropped.
    if (date.empty()) return std::string();
    return date + " " + IsoTimeTextToDisplayText(Attr(node, series ? "time" : "time_of_image"));
}

// The patient's value for a patient choice; false for other choices.
bool PatientText(const std::string& value, const TRQBitmap& record, std::string& text)
{
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode);
    root->ParseXml(record.ImageXml);
    const tXmlTreeNodePtr patient = Child(Child(Child(root, "referencies"), "patient_data"), "patient");
    if (value == "Patient Name")
        text = GetPatientNameFromXml(patient);
    else if (value == "Patient ID")
        text = Attr(patient, "patient_id");
    else if (value == "Date of Birth")
        text = Translate("DOB:") + " " + IsoDateTextToDisplayText(Attr(patient, "date_of_birth"));
    else if (value == "Patient Social Security")
        text = Attr(patient, "social_security");
    else if (value == "PatID (Bridge)")
        text = Attr(patient, "third_party_sw_id");
    else if (value == "Image Date and Time") {
        const std::string when = ImageDateTime(record, root);
        // The label is joined only to a real date, so an undated image does not print a bare
        // "Image:".
        text = when.empty() ? std::string() : Translate("Image:") + " " + when;
    } else
        return false;
    return true;
}

}  // namespace

const std::vector<std::string>& HeaderFooterChoices()
{
    static const std::vector<std::string> choices = {
        "None",          "Patient Name",            "Image Date and Time", "Patient ID",  "Date of Birth",
        "Patient Social Security", "PatID (Bridge)", "Clinic Name",        "Print Date", "Logo"};
    return choices;
}

std::string GetHeaderFooterText(const std::string& value, const THeaderFooterSource& source)
{
    const auto& choices = HeaderFooterChoices();
    // The match is exact and against the untranslated names: "Patient ID" is looked up, while
    // "patient id" is printed as typed.
    if (std::find(choices.begin(), choices.end(), value) == choices.end()) return value;  // a free text
    if (value == "None") return std::string();
    if (value == "Logo") return "Logo";
    if (value == "Clinic Name") return source.PracticeName;
    if (value == "Print Date") {
        return source.ChosenCount == 0 ? std::string() : Translate("Printed:") + " " + source.Today;
    }
    // Stays empty when neither case below applies, for example with two images of different
    // patients. With three images of one patient the name is still printed, but the image date is
    // left out because it belongs to a single image.
    std::string text;
    if (source.ChosenCount == 1 && source.Image) {
        PatientText(value, *source.Image, text);
    } else if (source.ChosenCount >= 2 && source.SamePatient && source.Image && value != "Image Date and Time") {
        PatientText(value, *source.Image, text);
    }
    return text;
}

std::vector<std::string> HeaderFooterValues(const std::string& settingsXml)
{
    const TPrintSettingsValues values = ReadPrintSettings(settingsXml);
    return std::vector<std::string>(std::begin(values.HeaderFooter), std::end(values.HeaderFooter));
}
