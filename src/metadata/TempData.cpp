/*
 * Keeps the running state of a record as text fields under a temp_data child and takes that child
 * out again when the record is to be stripped. The typed getters and setters all pass through
 * FieldText and WriteField, so the element's place in the tree is decided there. Extraction goes
 * through UnlinkTempData, which hands the removed node to the caller, and the Remove functions are
 * extractions whose result is dropped. The XML tree is the shared state: after an extraction the
 * getters see missing fields until a setter writes again.
 */
#include "metadata/TempData.h"

#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"

using namespace xmlfields;

namespace {

const char* const kTempDataElement = "temp_data";

// A null root, a missing temp_data and a missing field all give the same empty text, so each
// getter's treatment of empty text is also its default.
std::string FieldText(const CSafePtr<CXmlTreeNode>& xml, const char* field)
{
    const CXmlTreeNode* tempData = xml.Get() ? FindElementNode(*xml, kTempDataElement) : nullptr;
    const CXmlTreeNode* node = tempData ? FindElementNode(*tempData, field) : nullptr;
    return node ? node->GetValue() : std::string();
}

void WriteField(const CSafePtr<CXmlTreeNode>& xml, const char* field, const std::string& text)
{
    // With a null root the value is dropped silently; the setters report nothing to their callers.
    if (xml.Get())
        AddElementNode(AddElementNode(*xml, kTempDataElement), field).SetText(text);
}

// Unlinks the first temp_data child of the node; empty when there is none.
tXmlTreeNodePtr UnlinkTempData(const tXmlTreeNodePtr& node)
{
    const tXmlTreeNodePtr tempData = Element(node, kTempDataElement);
    if (tempData.Get())
        node->RemoveNode(tempData);
    return tempData;
}

} // namespace

bool IsSeriesReadOnly(const CSafePtr<CXmlTreeNode>& xml)
{
    // Compared as a number with 0 as the fallback, so a missing or non-numeric text means not
    // read-only.
    return StrToIntDef(FieldText(xml, "read_only"), 0) == 1;
}

void SetSeriesReadOnly(const CSafePtr<CXmlTreeNode>& xml, bool readOnly)
{
    WriteField(xml, "read_only", readOnly ? "1" : "0");
}

TRQCaptureSource GetSeriesReceivedFrom(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToCaptureSource(TrimText(FieldText(xml, "received_from")));
}

void SetSeriesReceivedFrom(const CSafePtr<CXmlTreeNode>& xml, TRQCaptureSource source)
{
    WriteField(xml, "received_from", CaptureSourceToText(source));
}

TRQSaveStatus GetSeriesSaveStatus(const CSafePtr<CXmlTreeNode>& xml)
{
    return TextToSaveStatus(TrimText(FieldText(xml, "save_status")));
}

void SetSeriesSaveStatus(const CSafePtr<CXmlTreeNode>& xml, TRQSaveStatus status)
{
    WriteField(xml, "save_status", SaveStatusToText(status));
}

bool IsSeriesClosingAccepted(const CSafePtr<CXmlTreeNode>& xml)
{
    // Compared as text, unlike read_only: "1" with blanks around it counts, "01" does not.
    return TrimText(FieldText(xml, "closing_accepted")) == "1";
}

void SetSeriesClosingAccepted(const CSafePtr<CXmlTreeNode>& xml, bool accepted)
{
    WriteField(xml, "closing_accepted", accepted ? "1" : "0");
}

bool IsFmsClosingAccepted(const CSafePtr<CXmlTreeNode>& xml)
{
    // Full-mouth series use the same closing_accepted field, so on one node the two pairs of
    // functions read and overwrite the same value.
    return IsSeriesClosingAccepted(xml);
}

void SetFmsClosingAccepted(const CSafePtr<CXmlTreeNode>& xml, bool accepted)
{
    SetSeriesClosingAccepted(xml, accepted);
}

bool ExtractImageTempData(const CSafePtr<CXmlTreeNode>& xml, CSafePtr<CXmlTreeNode>& tempData)
{
    // A null root leaves the out pointer as it was, and the result then tells whether the caller's
    // pointer already held a node.
    if (!xml.Get())
        return tempData.Get() != nullptr;
    tempData = UnlinkTempData(xml);
    return tempData.Get() != nullptr;
}

bool ExtractAllImageTempData(const CSafePtr<CXmlTreeNode>& xml, std::vector<CSafePtr<CXmlTreeNode>>& list)
{
    list.clear();
    if (!xml.Get())
        return false;
    // Added even when empty, so that entry 0 stands for the image and the frames start at entry 1.
    list.push_back(UnlinkTempData(xml));
    const tXmlTreeNodePtr frames = Element(xml, "frame_image_xmls");
    if (frames.Get())
    {
        // Has no upper bound; the first frame number without an entry ends the walk.
        for (int frame = 0;; ++frame)
        {
            const tXmlTreeNodePtr entry = GetFrameImageXml(frame, frames);
            if (!entry.Get())
                break;
            // An empty pointer is added for a frame without temporary data, as skipping it would
            // shift the later frames away from entry n+1.
            list.push_back(UnlinkTempData(Element(entry, "image")));
        }
        // Entries after a gap in the frame numbers (or with an index written in
        // another form) are not reached by the walk; their temporary data must
        // not leave the program either, so it is unlinked and listed after the
        // walked frames.
        for (const tXmlTreeNodePtr& entry : frames->GetMatchingChildren("frame_image_xml"))
        {
            // The walked frames come up here again, but their temp_data is already unlinked, so
            // the emptiness test keeps them from being listed twice. With frames 0, 1 and 3, frame
            // 3 is found here and lands in entry 3, directly after frame 1, so entries from this
            // pass do not follow the n+1 rule.
            const tXmlTreeNodePtr rest = UnlinkTempData(Element(entry, "image"));
            if (rest.Get())
                list.push_back(rest);
        }
    }
    // Entry 0 is present for every non-null root, so true does not mean that temporary data was
    // found; test the entries for that.
    return !list.empty();
}

void RemoveAllTempData(const CSafePtr<CXmlTreeNode>& xml)
{
    std::vector<CSafePtr<CXmlTreeNode>> dropped;
    ExtractAllImageTempData(xml, dropped);
}

bool ExtractSeriesTempData(const CSafePtr<CXmlTreeNode>& xml, CSafePtr<CXmlTreeNode>& tempData)
{
    return ExtractImageTempData(xml, tempData);
}

void RemoveSeriesTempData(const CSafePtr<CXmlTreeNode>& xml)
{
    CSafePtr<CXmlTreeNode> dropped;
    ExtractSeriesTempData(xml, dropped);
}

CSafePtr<CXmlTreeNode> GetFrameImageXml(int frame, CSafePtr<CXmlTreeNode> frameImageXmls)
{
    if (!frameImageXmls.Get())
        return CSafePtr<CXmlTreeNode>();
    // Selects by the index attribute and not by position: frame 2 looks for index="2", wherever
    // that entry stands among its siblings.
    return frameImageXmls->GetChild("frame_image_xml index=\"" + IntToStr(frame) + "\"", 0);
}
