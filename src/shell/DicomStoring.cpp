/*
 * Supports a storing run: builds the DICOM images, tests whether a series was stored before, and
 * lends images a renewed group GUID while they are sent. One map must serve the whole run, since
 * each swap draws its GUID from it and images of a group stay together only through that shared
 * entry. The swap's lifetime must cover the sending, because its end restores the XML.
 */
#include "shell/DicomStoring.h"

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"

bool TRQConversionImageCreator::CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t& flags,
                                                  const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                                  const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study,
                                                  const CSafePtr<CPatient>& patient)
{
    TDcmCreateImageFlags createFlags = flags;
    bool created = GetDefaultDcmDataUtils()->DoCreateDicomImages(images, options, image, series, fms.Get(), study.Get(),
                                                                 patient.Get(), createFlags);
    // Copied back even when creation returns false.
    flags = createFlags;
    return created;
}

IRQDicomImageCreator& TRQDicomStoreComponents::Creator() { return ImageCreator ? *ImageCreator : SharedCreator; }

namespace {

// The image's XML says stored; an XML that cannot be read does not.
bool ImageSaysStored(const CSafePtr<CImageSeries>& series, unsigned index)
{
    try {
        CSafePtr<CXmlTreeNode> info = series->GetImageInfo(index);
        // Any status other than rqstUnstored counts as stored.
        return info.Get() && GetStoreStatus(info) != rqstUnstored;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool IsSeriesAlreadyStored(const CSafePtr<CImageSeries>& series, TRQStoredRule rule)
{
    if (!series.Get()) {
        return false;
    }
    unsigned count = 0;
    try {
        count = series->GetImageCount();
    } catch (...) {
        return false;
    }
    if (rule == rqsrFirstImage) {
        return count > 0 && ImageSaysStored(series, 0);
    }
    // An unreadable image does not end the search: with unstored, unreadable, stored, this returns
    // true at index 2, while rqsrFirstImage gives false.
    for (unsigned i = 0; i < count; ++i) {
        if (ImageSaysStored(series, i)) {
            return true;
        }
    }
    return false;
}

std::string TRQGroupGuidMap::Get(const std::string& key)
{
    for (const auto& line : Lines) {
        if (line.first == key) {
            return line.second;
        }
    }
    std::string fresh = CGuid().GetString();
    // Kept so that the group's next image finds this GUID instead of drawing another.
    Lines.emplace_back(key, fresh);
    return fresh;
}

TRQGroupGuidSwap::TRQGroupGuidSwap(const CSafePtr<CXmlTreeNode>& imageXml, TRQGroupGuidMap& map) : Xml(imageXml)
{
    if (Xml.Get() && GetImageGroup(Xml, OriginalGuid, Index, Count)) {
        SetImageGroup(Xml, map.Get(OriginalGuid), Index, Count);
        // Stays false for an image without a group, so the destructor then writes nothing.
        Active = true;
    }
}

TRQGroupGuidSwap::~TRQGroupGuidSwap()
{
    if (Active) {
        SetImageGroup(Xml, OriginalGuid, Index, Count);
    }
}

std::string FormatCount(const std::string& translated, int count)
{
    std::string text = translated;
    // Only the first "%d" is replaced: "%d of %d" with 3 gives "3 of %d". A text without one
    // returns unchanged.
    std::size_t at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(count));
    }
    return text;
}
