/*
 * Gathers the images of a tomography study as items, decides which of them the checked options
 * export, and makes their file names. ZQMCollectExportItems must fill the info first; the later
 * steps just read it. The file list, the progress count and the index XML of such an export all
 * get their names from ZQMBuildExportFileNames, so a change to the naming there reaches all three.
 */
#include "tomo/ZQMExportInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "database/ExportedImages.h"
#include "metadata/ImageEnums.h"

namespace {

bool SameExportGuid(const std::string& a, const std::string& b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has. The casts are needed since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string TwoDigits(int n)
{
    char text[16];
    // Two digits are a minimum: 7 gives "07", 123 gives "123".
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

void TRQZQMExportInfo::Add(const std::string& guid, std::uint8_t kind, const std::string& mask, bool single,
                           bool current)
{
    TRQZQMExportItem item;
    item.Guid = guid;
    item.Kind = kind;
    item.Mask = mask;
    item.Single = single;
    item.Current = current;
    // Series and single images of a kind are numbered separately, from 1 in the order they are
    // added: the third reconstruction series gets 3, the first single reconstruction 1. The item
    // is not yet in the list while counting, hence the 1 +.
    if (kind == 1 || kind == 5 || kind == 6) {
        // A full counter: past 255 items of a kind the names stay distinct.
        item.Number = 1 + static_cast<std::int32_t>(std::count_if(Items.begin(), Items.end(), [&](const auto& other) {
                          return other.Kind == kind && other.Single == single;
                      }));
    }
    Items.push_back(item);
}

bool TRQZQMExportInfo::GetItem(int index, TRQZQMExportItem& item) const
{
    if (index < 0 || index >= GetCount()) {
        // The output is reset on a bad index, so the caller never keeps values of an earlier item.
        item = TRQZQMExportItem();
        return false;
    }
    item = Items[static_cast<std::size_t>(index)];
    return true;
}

int TRQZQMExportInfo::Count(std::uint8_t kind, int single) const
{
    return static_cast<int>(std::count_if(Items.begin(), Items.end(), [&](const TRQZQMExportItem& item) {
        // A negative single counts both sorts, 1 just the single images, any other value just the
        // series.
        return item.Kind == kind && (single < 0 || item.Single == (single == 1));
    }));
}

bool ZQMCollectExportItems(TRQZQMExportInfo& info, const TZQMVTStudyContents& study, const std::string& windowSeries)
{
    // Clearing first keeps a second call from doubling the items. The order of adding below fixes
    // the item numbers and the order of the files.
    info.Clear();
    if (!study.PanoramaGuid.empty()) {
        info.Add(study.PanoramaGuid, 1, "1", true, false);
    }
    if (!study.ProjectionSeriesGuid.empty()) {
        // The mask has one character per projection position, '1' where an image exists. Just
        // series can be the window's current item; the panorama and the single images are added
        // with current off.
        info.Add(study.ProjectionSeriesGuid, 5, study.ProjectionMask, false,
                 SameExportGuid(study.ProjectionSeriesGuid, windowSeries));
    }
    for (const std::string& guid : study.ReconstructionSeries) {
        info.Add(guid, 6, "1", false, SameExportGuid(guid, windowSeries));
    }
    for (const std::string& guid : study.SingleProjections) {
        info.Add(guid, 5, "1", true, false);
    }
    for (const std::string& guid : study.SingleReconstructions) {
        info.Add(guid, 6, "1", true, false);
    }
    return info.GetCount() > 0;
}

bool ZQMIsItemExported(const TRQZQMExportItem& item, std::uint8_t checkedOptions)
{
    // The current item is exported whatever is checked; the options add the other items of their
    // kind.
    return item.Current || ((checkedOptions & zqmeoPanorama) && item.Kind == 1) ||
           ((checkedOptions & zqmeoProjections) && item.Kind == 5) ||
           ((checkedOptions & zqmeoReconstructions) && item.Kind == 6);
}

std::uint8_t ZQMOfferedExportOptions(const TRQZQMExportInfo& info, int windowKind)
{
    std::uint8_t options = 0;
    if (info.CountPanoramas() > 0) {
        options |= zqmeoPanorama;
    }
    // The window's own series is exported anyway, so its kind is offered only when there is
    // something besides it: in a window of kind 5 a count of 1 offers nothing, a count of 2 does.
    if (info.CountProjections() > (windowKind == 5 ? 1 : 0)) {
        options |= zqmeoProjections;
    }
    if (info.CountReconstructions() > (windowKind == 6 ? 1 : 0)) {
        options |= zqmeoReconstructions;
    }
    return options;
}

void ZQMBuildExportFileNames(const TRQExportParams& params, const TRQZQMExportItem& item,
                             std::vector<std::string>& names, bool withPlaceholders, const std::string& mngExtension)
{
    // Folder and name are joined without a separator, so Folder must already end with one.
    const std::string base = params.Folder + params.FileName;
    const std::string ext = item.Kind == 6 && !item.Single && params.FileFormat == 6 ? mngExtension : params.Extension;
    const bool anyOption =
        (params.DialogOptionSetB & (zqmeoPanorama | zqmeoProjections | zqmeoReconstructions)) != 0;
    // Numbers come from the position in the mask, so gaps keep their place: mask "101" with infix
    // "_" gives "_01" and "_03", and with placeholders an empty name between them.
    auto perPosition = [&](const std::string& infix) {
        for (std::size_t j = 0; j < item.Mask.size(); ++j) {
            if (item.Mask[j] == '1') {
                names.push_back(base + infix + TwoDigits(static_cast<int>(j) + 1) + ext);
            } else if (withPlaceholders) {
                names.emplace_back();
            }
        }
    };
    // With no option checked just the current item is exported, so the name needs no kind or item
    // number; a series with several positions still gets one name per image.
    if (!anyOption) {
        if (item.Single || item.Mask.size() == 1) {
            names.push_back(base + ext);
        } else {
            perPosition("_");
        }
        return;
    }
    if (item.Kind == 1 && item.Single) {
        names.push_back(base + "_Pan" + TwoDigits(item.Number) + ext);
    } else if (item.Kind == 5 && item.Single) {
        names.push_back(base + "_SingleProj" + TwoDigits(item.Number) + ext);
    } else if (item.Kind == 6 && item.Single) {
        names.push_back(base + "_SingleReco" + TwoDigits(item.Number) + ext);
    } else if (item.Kind == 5) {
        // The position numbers the file here, not item.Number: the study has at most one
        // projection series, so the names cannot clash.
        perPosition("_ProjSrsImg");
    } else if (item.Kind == 6) {
        names.push_back(base + "_RecoSrs" + TwoDigits(item.Number) + ext);
    }
}

std::vector<std::string> ZQMExportFileNames(const TRQExportParams& params, const TRQZQMExportInfo& info)
{
    std::vector<std::string> names;
    for (const TRQZQMExportItem& item : info.GetItems()) {
        if (ZQMIsItemExported(item, params.DialogOptionSetB)) {
            // Placeholders are off, so each entry is a real file and the size of the list can
            // serve as the progress maximum.
            ZQMBuildExportFileNames(params, item, names, false);
        }
    }
    return names;
}

void ZQMListExportFiles(const TRQExportParams& params, const TRQZQMExportInfo& info, std::vector<std::string>& names)
{
    names.clear();
    if (params.Kind == rqekFullMouthSeries) {
        return;
    }
    if (params.Kind != rqekTomography) {
        names.push_back(params.Folder + params.FileName + params.Extension);
        return;
    }
    if (params.DialogOptionSetB & (zqmeoPanorama | zqmeoProjections | zqmeoReconstructions)) {
        names = ZQMExportFileNames(params, info);
        return;
    }
    // With no option checked the list holds the files of the first current item, and stays empty
    // when no item is current.
    for (const TRQZQMExportItem& item : info.GetItems()) {
        if (item.Current) {
            ZQMBuildExportFileNames(params, item, names, false);
            return;
        }
    }
}

void ZQMCountExportFiles(TRQExportParams& params, const TRQZQMExportInfo& info)
{
    params.ProgressMax = static_cast<int>(ZQMExportFileNames(params, info).size());
    params.ProgressPosition = 0;
}

CSafePtr<CXmlTreeNode> ZQMBuildExportIndexXml(const TRQExportParams& params, const TRQZQMExportInfo& info,
                                              const std::string& vtStudyGuid, const std::string& currentGuid)
{
    CSafePtr<CXmlTreeNode> holder(new CXmlTreeNode("image"));
    SetExportTypeText(holder, "vt");
    tXmlTreeNodePtr root = GetOrAddExportedImages(holder);
    AddExportedText(root, "vt_study_guid", vtStudyGuid);
    for (const TRQZQMExportItem& item : info.GetItems()) {
        if (!ZQMIsItemExported(item, params.DialogOptionSetB)) {
            continue;
        }
        std::vector<std::string> names;
        // Placeholders are on, so the n-th name in the index still belongs to the n-th mask
        // position when images are missing.
        ZQMBuildExportFileNames(params, item, names, true);
        for (std::string& name : names) {
            // The index holds names relative to the export folder; empty placeholders pass through
            // unchanged.
            if (!name.empty() && name.compare(0, params.Folder.size(), params.Folder) == 0) {
                name.erase(0, params.Folder.size());
            }
        }
        // The current mark in the index follows currentGuid, not item.Current, which decided above
        // whether the item is exported.
        AddExportedEntry(holder, SameExportGuid(item.Guid, currentGuid), ImageTypeToText(static_cast<TRQImageType>(item.Kind)),
                         item.Single ? 1 : 0, names);
    }
    return root;
}

int ZQMExportProgressPercent(int done, int total)
{
    if (total <= 0) {
        return 0;
    }
    // 100.0 forces floating-point division: 2 of 3 gives 67, where integer division would give 66.
    // A done beyond total gives more than 100.
    return static_cast<int>(std::lround(100.0 * done / total));
}
