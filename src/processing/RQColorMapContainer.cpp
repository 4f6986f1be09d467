/*
 * Parses one settings text into a list of shared colour maps that callers reach by position or by
 * identifier. A load drops the old list before it reads, so a missing, empty or unparsable text
 * leaves no maps behind. Positions found by IndexOf fit GetColorMap until the next load.
 */
#include "processing/RQColorMapContainer.h"

#include <iterator>

#include "coretal/XmlTreeNode.h"
#include "processing/FilterSettings.h"
#include "settings/ValueConversions.h"

TRQColorMapContainer::TRQColorMapContainer(TSettingReader reader)
    : ReadSetting(reader ? std::move(reader) : TSettingReader(ReadProgramSettingText))
{
}

TRQColorMapContainer::~TRQColorMapContainer()
{
    ColorMaps.clear();
}

bool TRQColorMapContainer::LoadColorMaps(const std::string& section)
{
    ColorMaps.clear();
    std::string text;
    // The text is emptied on a false return, so whatever the reader left in it is not parsed.
    if (!ReadSetting(section, "colormaps", "", text))
        text.clear();
    if (text.empty())
        return false;
    CXmlTreeNode root;
    if (!root.ParseXml(text, true))
        return false;
    for (int i = 0;; ++i) {
        tXmlTreeNodePtr child = root.GetChild("colormap", i);
        if (!child.IsValid())
            break;
        TColorMapPtr map(new CColorMap());
        map->SetXml(child->GetXml());
        ColorMaps.push_back(map);
    }
    return !ColorMaps.empty();
}

int TRQColorMapContainer::GetCount() const
{
    return static_cast<int>(ColorMaps.size());
}

TColorMapPtr TRQColorMapContainer::GetColorMap(int index) const
{
    if (index < 0 || index >= GetCount())
        return TColorMapPtr();
    return *std::next(ColorMaps.begin(), index);
}

int TRQColorMapContainer::IndexOf(TColorMapPtr colorMap) const
{
    if (!colorMap.IsValid())
        return -1;
    int index = 0;
    for (const TColorMapPtr& map : ColorMaps) {
        // An empty entry is passed over but still counted, which keeps the result a true list
        // position.
        if (map.IsValid() && SameTextIgnoringCase(map->Id, colorMap->Id))
            return index;
        ++index;
    }
    return -1;
}
