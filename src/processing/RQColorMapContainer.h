// The colour maps that the workstation offers, read once from the settings
// value "colormaps" and handed out by list index.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "processing/ColorMap.h"

using TColorMapList = std::list<TColorMapPtr>;

class TRQColorMapContainer
{
public:
    // Reads a text of the settings store (section, key, default, value out);
    // false when there is none.
    using TSettingReader =
        std::function<bool(const std::string& section, const std::string& key, const std::string& defaultValue,
                           std::string& value)>;

    // Without a reader the program-wide settings store is read.
    explicit TRQColorMapContainer(TSettingReader reader = TSettingReader());
    ~TRQColorMapContainer();
    TRQColorMapContainer(const TRQColorMapContainer&) = delete;
    TRQColorMapContainer& operator=(const TRQColorMapContainer&) = delete;

    // Replaces the list by the maps of the settings value "colormaps" of the
    // section; true when at least one map was loaded.
    bool LoadColorMaps(const std::string& section);
    int GetCount() const;
    // Shares the map at that index; empty when out of range.
    TColorMapPtr GetColorMap(int index) const;
    // Index of the first map whose identifier equals the given map's ignoring
    // case (no trimming); -1 when none, or when the pointer is empty.
    int IndexOf(TColorMapPtr colorMap) const;

private:
    TColorMapList ColorMaps;
    TSettingReader ReadSetting;
};
