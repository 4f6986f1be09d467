// Directory records of DICOMDIR data sets: the in-use test, inactive
// records, bookkeeping attributes, record counts, and the dates and order of
// series.

#include <cstdlib>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "settings/DateTimeConv.h"

// A record counts as inactive only when its flag is a plain decimal zero. A null data set, a
// missing tag, blanks or other text all give true, so a doubtful record is kept: "0 " yields
// false, "65535" and "" yield true.
bool TDcmDataUtils::IsDicomDirRecordInUse(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    constexpr TDicomTag kRecordInUseFlag(0x0004, 0x1410);
    if (!dataSet.Get() || !dataSet->TagExists(kRecordInUseFlag))
        return true;
    const std::string text = dataSet->GetTagValue(kRecordInUseFlag);
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return true;  // no number: 0xFFFF
    const std::string trimmed = text.substr(begin, end - begin + 1);
    char* stop = nullptr;
    long value = std::strtol(trimmed.c_str(), &stop, 10);
    // The number must fill the trimmed text. Without the check for the end, "0A" would be read as
    // 0 and the record taken as inactive.
    if (stop == trimmed.c_str() || *stop != '\0')
        return true;
    return value != 0;
}

// ---- DICOMDIR records ----

namespace {

constexpr TDicomTag kDirectoryRecordSequence(0x0004, 0x1220);
constexpr TDicomTag kDirectoryRecordType(0x0004, 0x1430);

// DICOM pads text of odd length with a space, so "IMAGE" may arrive as "IMAGE "; untrimmed, it
// would match none of the record types compared below.
std::string TrimmedValue(TDcmXmlInfo& info, TDicomTag tag)
{
    const std::string text = info.GetTagValue(tag);
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The order of the tags is their priority; a value of nothing but whitespace counts as missing and
// the next tag is tried.
std::string FirstValue(TDcmXmlInfo& info, std::initializer_list<TDicomTag> tags)
{
    for (TDicomTag tag : tags) {
        std::string value = TrimmedValue(info, tag);
        if (!value.empty())
            return value;
    }
    return std::string();
}

}  // namespace

// Relies on the flat order of the directory, where a record follows its parent. False means no
// record sequence or an exception, and result then keeps its former content.
bool TDcmDataUtils::RemoveInactiveDicomDirRecords(const std::string& xml, std::string& result)
{
    try {
        CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo(xml));
        if (!info->OpenSequence(false, kDirectoryRecordSequence))
            return false;
        // The mark holds the level of the removed record whose descendants are being dropped: 0
        // patient, 1 study, 2 series, 3 image, 4 none. An inactive STUDY sets it to 1; a following
        // SERIES (own 2) finds 1 > 1 false, keeps the mark and goes too; the next STUDY finds 1 >
        // 0 and is tested afresh.
        int level = 4;
        for (bool first = true; info->OpenNextItem(!first); first = false) {
            const std::string type = TrimmedValue(*info, kDirectoryRecordType);
            const bool inUse = IsDicomDirRecordInUse(info);
            bool stays = true;
            // A record of level own is tested when nothing above it was
            // removed (the mark is above own - 1).
            auto step = [&](int own) {
                if (level > own - 1)
                    level = inUse ? 4 : own;
                stays = level > own;
            };
            // A patient has nothing above it, so its own flag alone resets the mark, whatever was
            // removed before.
            if (type == "PATIENT") {
                level = inUse ? 4 : 0;
                stays = level > 0;
            } else if (type == "STUDY") {
                step(1);
            } else if (type == "SERIES") {
                step(2);
            } else if (type == "IMAGE") {
                step(3);
            }
            info->CloseItem();
            if (!stays)
                info->DeleteItem(false);
        }
        result = info->GetXml();
        return true;
    } catch (...) {
        return false;
    }
}

// Run this after the in-use test and the reading of the record type: both tags are among those
// deleted, and a missing flag reads as in use. When a deletion throws, the earlier ones remain.
bool TDcmDataUtils::RemoveDicomDirRecordTags(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    if (!dataSet.Get())
        return false;
    try {
        for (std::uint16_t element :
             {0x1130, 0x1200, 0x1202, 0x1212, 0x1400, 0x1410, 0x1420, 0x1430, 0x1500, 0x1510, 0x1511, 0x1512})
            dataSet->DeleteTag(TDicomTag(0x0004, element));
        return true;
    } catch (...) {
        return false;
    }
}

// The levels are a bit mask, and inactive records count too. An exception ends the count and the
// number reached so far is returned.
int TDcmDataUtils::CountDicomDirRecords(const std::string& xml, unsigned char levels, bool seriesWithImages)
{
    int count = 0;
    try {
        TDcmXmlInfo info(xml);
        if (!info.OpenSequence(false, kDirectoryRecordSequence))
            return 0;
        std::string lastSeriesUid;
        bool pending = false;
        for (bool first = true; info.OpenNextItem(!first); first = false) {
            const std::string type = TrimmedValue(info, kDirectoryRecordType);
            if (type == "PATIENT" && (levels & ddlPatient))
                ++count;
            else if (type == "STUDY" && (levels & ddlStudy))
                ++count;
            else if (type == "SERIES" && (levels & ddlSeries)) {
                if (!seriesWithImages) {
                    ++count;
                } else {
                    // With seriesWithImages a series only becomes pending here and counts at its
                    // first image. SERIES A, IMAGE, IMAGE, SERIES A, IMAGE, SERIES B gives 1: the
                    // repeated A is not pending again and B has no image.
                    const std::string uid = ReadDicomValue(info, TDicomTag(0x0020, 0x000E));
                    if (lastSeriesUid.empty() || lastSeriesUid != uid) {
                        lastSeriesUid = uid;
                        pending = true;
                    }
                }
            } else if (type == "IMAGE" && (levels & ddlImage)) {
                ++count;
            }
            // Kept apart from the chain above because one image record can count twice, for itself
            // and for its pending series.
            if (type == "IMAGE" && pending) {
                ++count;
                pending = false;
            }
            info.CloseItem();
        }
    } catch (...) {
    }
    return count;
}

// Order of preference: series, study, content, acquisition date. This differs from the order used
// for single images, which starts with the content date.
std::string TDcmDataUtils::GetDicomSeriesDate(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    if (!dataSet.Get())
        return std::string();
    return FirstValue(*dataSet, {TDicomTag(0x0008, 0x0021), TDicomTag(0x0008, 0x0020), TDicomTag(0x0008, 0x0023),
                                 TDicomTag(0x0008, 0x0022)});
}

std::string TDcmDataUtils::GetDicomSeriesDate(const std::string& xml)
{
    return GetDicomSeriesDate(CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(xml)));
}

std::string TDcmDataUtils::GetDicomSeriesTime(const CSafePtr<TDcmXmlInfo>& dataSet)
{
    if (!dataSet.Get())
        return std::string();
    return FirstValue(*dataSet, {TDicomTag(0x0008, 0x0031), TDicomTag(0x0008, 0x0030), TDicomTag(0x0008, 0x0033),
                                 TDicomTag(0x0008, 0x0032)});
}

std::string TDcmDataUtils::GetDicomSeriesTime(const std::string& xml)
{
    return GetDicomSeriesTime(CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo(xml)));
}

// Parses the XML once for both values. An exception from parsing reaches the caller.
void TDcmDataUtils::GetDicomSeriesSortKey(const std::string& xml, std::string& isoDate, std::string& isoTime)
{
    CSafePtr<TDcmXmlInfo> info(new TDcmXmlInfo(xml));
    const std::string date = GetDicomSeriesDate(info);
    const std::string time = GetDicomSeriesTime(info);
    // A missing or unconvertible value must leave an empty string, not what the caller's variable
    // held before, since the comparison treats empty as unknown.
    if (date.empty() || !DicomDateToIsoText(date, isoDate))
        isoDate.clear();
    if (time.empty() || !DicomTimeToIsoText(time, isoTime))
        isoTime.clear();
}

// Strict order: equal keys give false both ways, so it can serve as a sort predicate, newest
// first. A dated series beats an undated one, and two undated ones tie whatever their times.
bool TDcmDataUtils::IsSeriesKeyNewer(const std::string& dateA, const std::string& timeA, const std::string& dateB,
                                     const std::string& timeB)
{
    if (!dateA.empty() && dateB.empty())
        return true;
    if (dateA.empty() || dateB.empty())
        return false;
    // ISO text compares like the moments it names: "2024-01-02" > "2023-12-31".
    if (dateA != dateB)
        return dateA > dateB;
    if (!timeA.empty() && timeB.empty())
        return true;
    return !timeA.empty() && !timeB.empty() && timeA > timeB;
}

// Parses both data sets on each call; to order many series, build the keys once and compare those.
bool TDcmDataUtils::IsSeriesNewer(const std::string& xmlA, const std::string& xmlB)
{
    std::string dateA, timeA, dateB, timeB;
    GetDicomSeriesSortKey(xmlA, dateA, timeA);
    GetDicomSeriesSortKey(xmlB, dateB, timeB);
    return IsSeriesKeyNewer(dateA, timeA, dateB, timeB);
}
