#pragma once
// The VT export of a series window: the items of the VT study that can go
// with it (panorama, projection series, single projections, reconstruction
// series and single reconstructions), which of them a run exports, their
// file names and the export index "exported_images" each exported series
// carries.

#include <cstdint>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/ExportParams.h"

// Export option bits of the VT export.
constexpr std::uint8_t zqmeoPanorama = 0x01;
constexpr std::uint8_t zqmeoProjections = 0x02;
constexpr std::uint8_t zqmeoReconstructions = 0x04;

struct TRQZQMExportItem
{
    std::string Guid;
    // 1 panorama, 5 VT projection, 6 VT reconstruction.
    std::uint8_t Kind = 0;
    bool Current = false;
    bool Single = true;
    // One character per image position of a projection series ("1" exported,
    // "0" missing); "1" for every other item.
    std::string Mask;
    // Ordinal among the items of the same kind and single flag, from 1.
    std::int32_t Number = 0;
};

class TRQZQMExportInfo
{
public:
    void Add(const std::string& guid, std::uint8_t kind, const std::string& mask, bool single, bool current);
    // Outside the list: the neutral item and false.
    bool GetItem(int index, TRQZQMExportItem& item) const;
    int GetCount() const { return static_cast<int>(Items.size()); }
    int CountPanoramas() const { return Count(1, -1); }
    int CountProjections() const { return Count(5, -1); }
    int CountSingleProjections() const { return Count(5, 1); }
    int CountProjectionSeries() const { return Count(5, 0); }
    int CountReconstructions() const { return Count(6, -1); }
    int CountSingleReconstructions() const { return Count(6, 1); }
    int CountReconstructionSeries() const { return Count(6, 0); }
    void Clear() { Items.clear(); }
    const std::vector<TRQZQMExportItem>& GetItems() const { return Items; }

private:
    // single: 1, 0, or -1 for both.
    int Count(std::uint8_t kind, int single) const;
    std::vector<TRQZQMExportItem> Items;
};

class CImageSeries;
// The mask of a projection series: "1" per slot holding an image that is no
// placeholder, "0" for an empty slot, a placeholder or one that cannot be read.
// A series in memory is read by its images; one of the database
// (fromRecords) by its image XMLs alone, which loads no pixels.
std::string ZQMSeriesImageMask(const CSafePtr<CImageSeries>& series, bool fromRecords = false);

// What the VT study holds, as the host answers it.
struct TZQMVTStudyContents
{
    std::string PanoramaGuid;
    std::string ProjectionSeriesGuid;
    std::string ProjectionMask;
    std::vector<std::string> ReconstructionSeries;
    std::vector<std::string> SingleProjections;
    std::vector<std::string> SingleReconstructions;
};
// Fills the list from the study; windowSeries is the window's own series.
// True when the list holds an item.
bool ZQMCollectExportItems(TRQZQMExportInfo& info, const TZQMVTStudyContents& study, const std::string& windowSeries);

// The window's own series always goes; the others by the checked options.
bool ZQMIsItemExported(const TRQZQMExportItem& item, std::uint8_t checkedOptions);

// The options the dialog offers: panorama when there is one, projections
// (reconstructions) when the list holds more of them than the window
// accounts for. windowKind: 5 or 6.
std::uint8_t ZQMOfferedExportOptions(const TRQZQMExportInfo& info, int windowKind);

// Appends the file names of one item (folder, base name, extension of the
// parameters; format code 6 gives a reconstruction series mngExtension).
void ZQMBuildExportFileNames(const TRQExportParams& params, const TRQZQMExportItem& item,
                             std::vector<std::string>& names, bool withPlaceholders,
                             const std::string& mngExtension = ".mng");
// The names (without placeholders) of every exported item.
std::vector<std::string> ZQMExportFileNames(const TRQExportParams& params, const TRQZQMExportInfo& info);
// The file lister of the export dialog: kind 2 gives no names; kind 3 the
// names of every exported item when an option is checked, else those of the
// first current item; any other kind folder + base name + extension.
void ZQMListExportFiles(const TRQExportParams& params, const TRQZQMExportInfo& info, std::vector<std::string>& names);
// The number of files a run writes into the parameters' total, 0 done.
void ZQMCountExportFiles(TRQExportParams& params, const TRQZQMExportInfo& info);
// The export index of one exported series: root "exported_images" with
// export_type "vt", the VT study GUID and one entry per exported item.
CSafePtr<CXmlTreeNode> ZQMBuildExportIndexXml(const TRQExportParams& params, const TRQZQMExportInfo& info,
                                              const std::string& vtStudyGuid, const std::string& currentGuid);
// done / total as percent, rounded half away from zero; 0 for a total of 0.
int ZQMExportProgressPercent(int done, int total);
