/*
 * Derives the file names of a full-mouth export and builds the two XML parts that refer to them.
 * The number in a name is the item's position in the vector plus one, so the file list, the index
 * and the template copy agree only when they are given the same params and the same items in the
 * same order. No file is written here; results go back as strings or into the node the caller
 * passes.
 */
#include "fullmouth/FMSExport.h"

#include <cstdio>

#include "fullmouth/TemplateEnums.h"
#include "settings/ValueConversions.h"

std::string SafeExportNamePart(const std::string& text)
{
    // Works on bytes. The cast matters where char is signed: UTF-8 bytes from 128 up would be
    // negative there and fail the test against 32.
    std::string part;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c != '/' && c != '\\' && u >= 32 && u != 127) {
            part += c;
        }
    }
    // A part made of dots only, "." included, becomes empty; the loop below would leave a single
    // dot of it.
    if (!part.empty() && part.find_first_not_of('.') == std::string::npos) {
        return {};
    }
    std::size_t pos;
    // Each pass erases one dot and searches again from the start, so a run of any length shrinks
    // to one: "a...b" becomes "a..b", then "a.b".
    while ((pos = part.find("..")) != std::string::npos) {
        part.erase(pos, 1);
    }
    return part;
}

std::string FMSExportFileName(const TRQExportParams& params, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    // No dot is added, so the extension has to bring its own: "scan", ".dcm" and 3 give
    // "scan_03.dcm", and number 123 gives "scan_123.dcm".
    return SafeExportNamePart(params.FileName) + "_" + digits + SafeExportNamePart(params.Extension);
}

std::vector<std::string> ListFMSExportFileNames(const TRQExportParams& params, const TRQFMSExportItemVector& items)
{
    std::vector<std::string> names;
    if (params.Kind == 2) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            // Folder goes in front unchanged and without a separator, so it must already end in
            // one.
            names.push_back(params.Folder + FMSExportFileName(params, static_cast<int>(k) + 1));
        }
    } else if (params.Kind == 1) {
        names.push_back(params.Folder + SafeExportNamePart(params.FileName) + SafeExportNamePart(params.Extension));
    }
    return names;
}

void BuildFMSExportedImagesXml(const TRQExportParams& params, const TRQFMSExportItemVector& items,
                               const std::string& currentSeriesGuid, CXmlTreeNode& index)
{
    index = CXmlTreeNode("exported_images");
    index.AttributeValueRef("export_type") = "fms";
    for (std::size_t k = 0; k < items.size(); ++k) {
        const bool current = SameTextIgnoringCase(items[k].SeriesGuid, currentSeriesGuid);
        tXmlTreeNodePtr entry(new CXmlTreeNode(current ? "current_series" : "series"));
        entry->AttributeValueRef("modality") =
            items[k].ImageType == rqitUnknown ? std::string() : ImageTypeToText(items[k].ImageType);
        tXmlTreeNodePtr file(new CXmlTreeNode("file"));
        file->AttributeValueRef("index") = "0";
        // The name is written without the folder, so the index stays valid when the exported files
        // are moved together.
        file->SetText(FMSExportFileName(params, static_cast<int>(k) + 1));
        entry->AppendNode(file);
        index.AppendNode(entry);
    }
}

bool BuildFMSExportTemplateXml(const TRQExportParams& params, const TRQFMSExportItemVector& items,
                               const tXmlTreeNodePtr& seriesXml, CXmlTreeNode& copy)
{
    // Set before the check, so that a false result still leaves the caller a named, empty element.
    copy = CXmlTreeNode("full_mouth_series");
    if (!seriesXml.Get()) {
        return false;
    }
    copy.SetAttributeChildValue("date", seriesXml->GetAttributeChildValue("date"));
    copy.SetAttributeChildValue("time", seriesXml->GetAttributeChildValue("time"));
    tXmlTreeNodePtr source = seriesXml->GetChild("full_mouth_series_template");
    tXmlTreeNodePtr templ(new CXmlTreeNode("full_mouth_series_template"));
    if (source.Get()) {
        // Copied by way of its text, so the guid changes below land in the copy and not in the
        // series' own template.
        templ->ParseXml(source->GetXml(), false);
    }
    copy.AppendNode(templ);
    const int count = GetTemplateSlotCount(templ);
    for (int i = 1; i <= count; ++i) {
        tXmlTreeNodePtr slot;
        if (!GetTemplateSlot(templ, i, slot)) {
            continue;
        }
        const std::string guid = slot->GetAttributeChildValue("guid");
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The first item with the slot's GUID gives the file name. A slot without a GUID, or
            // whose series is not exported, keeps what it has.
            if (!guid.empty() && SameTextIgnoringCase(items[k].SeriesGuid, guid)) {
                slot->SetAttributeChildValue("guid", FMSExportFileName(params, static_cast<int>(k) + 1));
                break;
            }
        }
    }
    return true;
}
