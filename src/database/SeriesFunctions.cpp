/*
 * Builds series with a new DICOM UID, copies series XML onto an existing record, ranks series by
 * date and time, and keeps one kind of extra file findable by its type. Ranking goes through one
 * path: GetSeriesFirstImageDateTime supplies the texts, SeriesAge parses them, and AgeIsNotOlder
 * compares the results for both the pairwise test and the sort.
 */
#include "database/SeriesFunctions.h"

#include "database/RecordXml.h"
#include "dicom/DicomUid.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

namespace {

CSafePtr<CImageSeries> NewSeries(const std::string& studyGuid)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    series->SetInfoValue("study_guid", studyGuid);
    series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
    return series;
}

// Takes out the first match and leaves further ones; a node without a match stays as it is.
void RemoveFirst(const tXmlTreeNodePtr& node, const std::string& specifier)
{
    tXmlTreeNodePtr child = node->GetChild(specifier);
    if (child.Get()) {
        node->RemoveNode(child);
    }
}

}  // namespace

CSafePtr<CImageSeries> CreateImageSeries(const std::string& studyGuid, const CSafePtr<CImage>& image)
{
    // The image gets its GUID before it is added, so the series takes in an image that can already
    // be identified.
    if (image.Get()) {
        EnsureImageGuid(image);
    }
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    // An empty pointer is added too, as in CreateEmptyImageSeries; the modality, date and time are
    // then left unset.
    series->AddImage(image);
    series->SetInfoValue("study_guid", studyGuid);
    series->SetInfoValue("DICOM_uid", CreateSeriesInstanceUid());
    if (image.Get()) {
        SetSeriesModality(series->GetInfo(), GetImageModality(image->info));
        // Date and time are copied as stored (ISO text), not through a
        // locale's display form.
        std::string date, time, type;
        GetImageDateTime(image->info, date, time, type);
        SetSeriesDateTime(series->GetInfo(), date, time, type);
    }
    return series;
}

CSafePtr<CImageSeries> CreateEmptyImageSeries(TRQImageType modality, const std::string& studyGuid, int slotCount)
{
    CSafePtr<CImageSeries> series = NewSeries(studyGuid);
    // A count of zero or less leaves the frame count unset and adds no slots, but the series still
    // gets its study, UID and modality.
    if (slotCount > 0) {
        SetSeriesFrameCount(series->GetInfo(), slotCount);
    }
    SetSeriesModality(series->GetInfo(), modality);
    // Each slot is an empty image pointer, so code that walks the series has to test an image
    // before using it.
    for (int i = 0; i < slotCount; ++i) {
        series->AddImage(CSafePtr<CImage>());
    }
    return series;
}

void CopySeriesInfo(const tXmlTreeNodePtr& source, const tXmlTreeNodePtr& destination)
{
    if (!source.Get() || !destination.Get()) {
        return;
    }
    // Parsing replaces the destination's content with the source's, GUID included, so the GUID is
    // saved here and put back afterwards. The DICOM UID is made new instead, so that the two
    // series do not share one.
    const std::string guid = GetSeriesGuid(destination);
    destination->ParseXml(source->GetXml(), false);
    SetSeriesGuid(destination, guid);
    SetSeriesDicomUid(destination, CreateSeriesInstanceUid());
    // From here on, data that came along with the source's XML is taken out again. These removals
    // must follow the parse, which would otherwise bring the data back.
    RemoveFirst(destination, "referencies");
    RemoveFirst(destination, "Attribute name=\"last_update\"");
    RemoveSeriesTempData(destination);
    RemoveFirst(destination, "slice_scout_image");
    RemoveSeriesTempImages(destination);
}

// Uses the first image whose info can be read, even if that info has no date; later images are not
// tried for a better one. Both texts stay empty when no info is found. The series pointer must not
// be empty.
void GetSeriesFirstImageDateTime(const CSafePtr<CImageSeries>& series, std::string& date, std::string& time)
{
    date.clear();
    time.clear();
    const unsigned count = series->GetImageCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CXmlTreeNode> info;
        try {
            info = series->GetImageInfo(i);
        } catch (...) {
            // An image whose info throws is passed over, so one unreadable entry does not hide the
            // date of the next.
            continue;
        }
        if (info.Get()) {
            std::string type;
            GetImageDateTime(info, date, time, type);
            return;
        }
    }
}

bool GetSeriesFirstImageDate(const CSafePtr<CImageSeries>& series, TDateTime& date)
{
    std::string dateText, timeText;
    GetSeriesFirstImageDateTime(series, dateText, timeText);
    return TryIsoTextToDate(dateText, date);
}

bool GetSeriesFirstImageTime(const CSafePtr<CImageSeries>& series, TDateTime& time)
{
    std::string dateText, timeText;
    GetSeriesFirstImageDateTime(series, dateText, timeText);
    return TryIsoTextToTime(timeText, time);
}

namespace {

// What the order of series reads of each: the first image's date and time.
struct TSeriesAge {
    bool HasDate = false;
    bool HasTime = false;
    TDateTime Date = 0;
    TDateTime Time = 0;
};

TSeriesAge SeriesAge(const CSafePtr<CImageSeries>& series)
{
    TSeriesAge age;
    std::string dateText, timeText;
    GetSeriesFirstImageDateTime(series, dateText, timeText);
    age.HasDate = TryIsoTextToDate(dateText, age.Date);
    age.HasTime = TryIsoTextToTime(timeText, age.Time);
    return age;
}

// True when first is newer than or level with second. A dated series ranks as newer than an
// undated one, and two undated series are level whatever their times. On the same date, a series
// with a time ranks as newer than one without: 10:00 against no time gives true, and the reverse
// gives false.
bool AgeIsNotOlder(const TSeriesAge& first, const TSeriesAge& second)
{
    if (!first.HasDate) {
        return !second.HasDate;
    }
    if (!second.HasDate) {
        return true;
    }
    // Times count only between equal dates, so a late hour cannot lift an earlier day above a
    // later one.
    if (first.Date != second.Date) {
        return first.Date > second.Date;
    }
    if (first.HasTime) {
        return !second.HasTime || first.Time >= second.Time;
    }
    return !second.HasTime;
}

}  // namespace

// True in both directions means a tie, so a strict "newer" test has to swap the arguments and
// negate the result, as the sort below does.
bool SeriesIsNotOlder(const CSafePtr<CImageSeries>& first, const CSafePtr<CImageSeries>& second)
{
    return AgeIsNotOlder(SeriesAge(first), SeriesAge(second));
}

void SortSeriesNewestFirst(std::list<CSafePtr<CImageSeries>>& series)
{
    // Each series' date and time are read once, not at every comparison (a
    // patient's hundreds of series take thousands): the same comparisons on
    // the same values, by the same sort, give the same order. A strict order
    // for the sort: a before b when b is not "not older" than a.
    struct TAged {
        TSeriesAge Age;
        CSafePtr<CImageSeries> Series;
    };
    std::list<TAged> aged;
    for (const auto& one : series) {
        aged.push_back(TAged{SeriesAge(one), one});
    }
    // std::list::sort is stable, so series that tie keep the order in which they came.
    aged.sort([](const TAged& a, const TAged& b) { return !AgeIsNotOlder(b.Age, a.Age); });
    // The sorted list has one entry for each input entry, so writing back in step fills the
    // caller's list exactly, without adding or removing nodes.
    auto to = series.begin();
    for (auto& one : aged) {
        *to++ = std::move(one.Series);
    }
}

bool FindDefaultDavuvUdorProject(CSafePtr<CExtraFile>& file, const CSafePtr<CImageSeries>& series)
{
    file.Reset();
    if (!series.Get()) {
        return false;
    }
    const unsigned count = series->GetExtraFileCount();
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CExtraFile> candidate = series->GetExtraFile(i);
        if (!candidate.Get()) {
            continue;
        }
        std::string type;
        GetExtraFileType(candidate->GetInfo(), type);
        // Blanks around the stored type and its letter case do not matter. The first matching file
        // is taken.
        if (SameTextNoCase(TrimBlanks(type), "default_davuvudor_project")) {
            file = candidate;
            return true;
        }
    }
    return false;
}

// True means the series has such a file, whether found or just added; only an empty series pointer
// gives false.
bool EnsureDefaultDavuvUdorProject(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    CSafePtr<CExtraFile> file;
    if (FindDefaultDavuvUdorProject(file, series)) {
        return true;
    }
    file = CSafePtr<CExtraFile>(new CExtraFile(std::string(".apj")));
    // This type is what the search above looks for, so a second call finds this entry and does not
    // add another.
    SetExtraFileType(file->GetInfo(), "default_davuvudor_project");
    series->AddExtraFile(file);
    return true;
}
