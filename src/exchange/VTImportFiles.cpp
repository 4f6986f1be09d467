/*
 * Groups chosen image files into series by the export description in their XML and turns them into
 * an ordered list of import records. ReadImportFileXml can supply the XML, and MakeImportFileInfos
 * works in two passes: it first collects series and file positions, then writes the records. The
 * second pass is needed because files may be chosen in any order, while records follow the
 * positions in the series.
 */
#include "exchange/VTImportFiles.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "coretal/Exceptions.h"
#include "database/ExportedImages.h"
#include "exchange/ImportTypes.h"
#include "image/ImageFormatContainer.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct TChosenFile {
    std::string Folder;
    std::string Name;
};

// The folder keeps its slash, so joining both parts restores the path: "/a/b.png" gives "/a/" and
// "b.png".
TChosenFile SplitPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// One series as the chosen files describe it.
struct TFoundSeries {
    int Number = 0;
    TRQImageType Type = rqitUnknown;
    bool Single = false;
    std::string Folder;
    std::vector<std::string> Files;    // the export's file list ("" for an empty place)
    std::map<std::size_t, std::string> Chosen;  // positions whose file was chosen, with its name
};

}  // namespace

tXmlTreeNodePtr ReadImportFileXml(const std::string& path)
{
    if (!IsPlainRegularFile(path)) {
        throw eExcptAny("File " + path + " is not a regular file.");
    }
    const std::string text = CImageFormatContainer().LoadInfo(path.c_str(), true);
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    // A file without image information is no error: the bare "image" node is returned. Only text
    // that is present but cannot be parsed throws.
    if (!text.empty() && !xml->ParseXml(text, false)) {
        throw eExcptAny("The image information of file " + path + " cannot be read.");
    }
    return xml;
}

// If a series lists a, b and c, and c is chosen before a, the records are a, then c, with the same
// series number. Exceptions from readXml are not caught here; a reader skips a file by returning
// an empty pointer.
TRQImportFileInfoVector MakeImportFileInfos(const std::vector<std::string>& paths, int importKind,
                                            const TRQImageXmlReader& readXml)
{
    std::vector<TFoundSeries> series;
    std::map<std::string, std::size_t> byKey;
    for (const std::string& path : paths) {
        const tXmlTreeNodePtr xml = readXml ? readXml(path) : tXmlTreeNodePtr();
        if (!xml.Get()) {
            continue;
        }
        const TChosenFile file = SplitPath(path);
        const tXmlTreeNodePtr current = GetChildPath(xml, "exported_images/current_series");
        std::vector<std::string> files;
        tXmlTreeNodePtr seriesXml;
        if (current.Get()) {
            files = GetExportedEntryFiles(*current, false);
            GetExportedCurrentSeries(xml, seriesXml);
        }
        if (std::none_of(files.begin(), files.end(),
                         [&](const std::string& name) { return Lower(name) == Lower(file.Name); })) {
            // The description does not list the file: it stands alone.
            files.assign(1, file.Name);
        }
        std::string key;
        if (seriesXml.Get() && !seriesXml->GetAttributeChildValue("guid").empty()) {
            // The folder is part of the key, so copies of one export in two folders remain
            // separate series. The prefixes keep the three kinds of key from colliding.
            key = file.Folder + "|guid:" + Lower(seriesXml->GetAttributeChildValue("guid"));
        } else if (current.Get()) {
            key = file.Folder + "|files:";
            for (const std::string& name : files) {
                key += "|" + Lower(name);
            }
        } else {
            key = "file:" + path;
        }
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            TFoundSeries made;
            // Numbers start at 1 and have no gaps, because each new series is appended right away.
            made.Number = static_cast<int>(series.size()) + 1;
            made.Folder = file.Folder;
            made.Files = files;
            TRQImageType type = rqitUnknown;
            if (current.Get()) {
                type = TextToImageType(current->AttributeValue("modality"));
                made.Single = current->AttributeValue("single_image") == "1";
            }
            // The first known type wins: the export entry, then the series copy, then the image
            // itself. It is fixed by the first file chosen from the series.
            if (type == rqitUnknown && seriesXml.Get()) {
                type = GetSeriesModality(seriesXml);
            }
            if (type == rqitUnknown) {
                type = GetImageModality(xml);
            }
            if (!current.Get()) {
                made.Single = true;
            }
            made.Type = type;
            // The map holds an index, since a pointer into the vector would become invalid when it
            // grows.
            found = byKey.emplace(key, series.size()).first;
            series.push_back(made);
        }
        // The file's place in its series; a file that the series' list
        // does not name goes after the listed ones.
        TFoundSeries& target = series[found->second];
        std::size_t position = 0;
        while (position < target.Files.size() && Lower(target.Files[position]) != Lower(file.Name)) {
            ++position;
        }
        if (position == target.Files.size()) {
            target.Files.push_back(file.Name);
        }
        // Keyed by position, so a path chosen twice yields one record. The name is stored as
        // chosen, even if the list spells it with different letter case.
        target.Chosen[position] = file.Name;
    }

    TRQImportFileInfoVector records;
    for (const TFoundSeries& s : series) {
        for (std::size_t p = 0; p < s.Files.size(); ++p) {
            const auto chosen = s.Chosen.find(p);
            // An empty name marks a place the export left without a file, kept only for kind 0. A
            // listed file that was not chosen is left out for every kind.
            const bool emptyPlace = s.Files[p].empty() && importKind == 0;
            if (chosen == s.Chosen.end() && !emptyPlace) {
                continue;
            }
            TRQImportFileInfo record;
            record.SeriesNumber = s.Number;
            record.Single = s.Single;
            record.Folder = s.Folder;
            record.FileName = chosen == s.Chosen.end() ? std::string() : chosen->second;
            record.ImageType = s.Type;
            record.Selected = true;
            records.push_back(record);
        }
    }
    return records;
}
