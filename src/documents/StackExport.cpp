/*
 * Names the files of a stack export, builds the XML index that goes into raw images, and runs the
 * loop that fetches, prepares and writes each chosen layer. The name list, the index and the loop
 * take a layer's name from the same function, so a change to the naming reaches all three. The
 * exporter itself touches no file or dialog: images, group identifiers, XML cleaning and writing
 * come through its callbacks, which must be set before Export runs.
 */
#include "documents/StackExport.h"

#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "settings/ValueConversions.h"

#include <algorithm>
#include <cmath>

namespace {

// A name part without folder separators and without ".." steps.
std::string SafeNamePart(const std::string& text)
{
    // Separators go before the dots are looked at, because dropping them can join dots: "./."
    // becomes "..", which the next test turns into an empty part.
    std::string part;
    for (char c : text)
        if (c != '/' && c != '\\' && c != '\0')
            part += c;
    // A part made only of dots would step out of or name the folder itself.
    if (!part.empty() && part.find_first_not_of('.') == std::string::npos)
        return {};
    // Each pass takes one dot out of a pair until no two stand together: "a/../b", by now "a..b",
    // ends as "a.b".
    std::size_t pos;
    while ((pos = part.find("..")) != std::string::npos)
        part.erase(pos, 1);
    return part;
}

std::string FilePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The index and the export loop both choose their layers here. Without OneFilePerImage an
// activeIndex outside the list chooses no layer.
bool Exported(const TRQExportParams& params, int layer, int activeIndex)
{
    return params.OneFilePerImage || layer == activeIndex;
}

}  // namespace

std::string StackLayerDistanceText(const CSafePtr<CImage>& image)
{
    const std::string raw = image.Get() ? GetCenterLayerDistanceText(image->info) : std::string();
    std::string kept;
    for (char c : raw)
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',')
            kept += c;
    // The sign is decided by the parsed number; text that does not parse counts as not negative.
    // "12.5 mm" gives "+12.5", "-3.0 mm" stays "-3.0", and a "+" already in front is not doubled.
    double value = 0.0;
    const bool negative = TryStrToFloatAnySeparator(kept, value, 0.0) && value < 0.0;
    if (!negative && (kept.empty() || kept[0] != '+'))
        kept = "+" + kept;
    return kept;
}

std::string StackLayerFileName(const TRQExportParams& params, const CSafePtr<CImage>& layerImage)
{
    // Folder goes in as given; only the name and the extension are filtered, each on its own.
    std::string name = params.Folder + SafeNamePart(params.FileName);
    if (params.OneFilePerImage)
        name += "_" + StackLayerDistanceText(layerImage);
    return name + SafeNamePart(params.Extension);
}

void BuildStackExportIndex(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers,
                           int activeIndex, const std::string& currentSeriesGuid, CXmlTreeNode& index)
{
    index = CXmlTreeNode("exported_images");
    index.AttributeValueRef("export_type") = "image_stack";
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const int layer = static_cast<int>(i);
        if (!Exported(params, layer, activeIndex))
            continue;
        const auto& item = layers[i];
        const std::string guid = item.Series.Get() ? item.Series->GetGuid().GetString() : std::string();
        // The test for an empty GUID keeps a layer without a series from counting as current when
        // currentSeriesGuid is empty too.
        tXmlTreeNodePtr entry(new CXmlTreeNode(GuidTextEqual(guid, currentSeriesGuid) && !guid.empty()
                                                   ? "current_series"
                                                   : "series"));
        entry->AttributeValueRef("modality") =
            ImageTypeToText(item.Image.Get() ? GetImageModality(item.Image->info) : rqitUnknown);
        tXmlTreeNodePtr file(new CXmlTreeNode("file"));
        file->AttributeValueRef("index") = "0";
        file->SetText(FilePart(StackLayerFileName(params, item.Image)));
        entry->AppendNode(file);
        index.AppendNode(entry);
    }
}

int ExportProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    // The factor 100.0 makes this a floating-point division: 1 of 8 is 12.5 and rounds to 13,
    // where integers would give 12.
    const double percent = 100.0 * done / total;
    return std::clamp(static_cast<int>(std::round(percent)), 0, 100);
}

void TRQStackExporter::GetFileNames(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers,
                                    int activeIndex, std::vector<std::string>& names) const
{
    names.clear();
    // For these kinds the layers play no part: one name without a distance stands for the whole
    // export.
    if (params.Kind != 4) {
        names.push_back(params.Folder + SafeNamePart(params.FileName) + SafeNamePart(params.Extension));
        return;
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const int layer = static_cast<int>(i);
        // With neither OneFilePerImage nor ActiveLayerNameList the list stays empty, although
        // Export still writes the active layer.
        if (params.OneFilePerImage || (Rules.ActiveLayerNameList && layer == activeIndex))
            names.push_back(StackLayerFileName(params, layers[i].Image));
    }
}

bool TRQStackExporter::Export(const TRQExportParams& params, const std::vector<TRQStackExportLayer>& layers,
                              int activeIndex, bool processed)
{
    bool all = true;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const int layer = static_cast<int>(i);
        if (!Exported(params, layer, activeIndex))
            continue;
        // Tested only when a further chosen layer comes up, so a failure never undoes the files
        // already written.
        if (!all && Rules.StopAtFirstFailure)
            break;
        // The new group must exist before GetLayerImage, which writes the group into the copy.
        if (processed && Rules.NewGroupPerProcessedLayer && NewGroupGuid)
            NewGroupGuid();
        CSafePtr<CImage> image;
        // A callback that is not set counts as a failed layer, and so does a copy that comes back
        // null.
        bool ok = GetLayerImage && GetLayerImage(layer, processed, image) && image.Get();
        const std::string fileName = StackLayerFileName(params, layers[i].Image);
        if (ok && !processed) {
            if (!image->info.Get())
                image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
            if (CleanRawImageXml)
                CleanRawImageXml(image->info);
            // Built anew for each layer, since the layer's own series decides which entry is
            // "current_series".
            CXmlTreeNode index;
            BuildStackExportIndex(params, layers, activeIndex,
                                  layers[i].Series.Get() ? layers[i].Series->GetGuid().GetString() : "", index);
            // An index left from an earlier export is taken out first, so that the new one does
            // not stand beside it.
            const tXmlTreeNodePtr old = image->info->GetChild("exported_images");
            if (old.Get())
                image->info->RemoveNode(old);
            image->info->AppendNode(tXmlTreeNodePtr(new CXmlTreeNode(index)));
        }
        if (ok)
            ok = ExportImages && ExportImages(fileName, params, layers[i], image);
        if (!ok)
            all = false;
    }
    return all;
}
