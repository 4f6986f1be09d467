#pragma once
// DICOM storing as the action handler and the component container do it:
// the ports of the storage front end and of the DICOM image creation, the
// progress of a long run, the "already stored" test both callers share (each
// with its own rule), the map of renewed image-group GUIDs of one run and
// the swap of an image's group GUID that is always put back after sending.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CFMSeries;
class CImage;
class CImageSeries;
class CPatient;
class CStudy;

// DICOM image objects ready for sending.
using TRQDicomImageList = std::vector<CSafePtr<CImage>>;

// The DICOM storage front end.
class IRQDicomStorage {
public:
    virtual ~IRQDicomStorage() = default;
    // Chooses the destination: the user is asked when several are configured
    // or alwaysAsk is set; false when none was chosen (the front end reports
    // its own errors).
    virtual bool SelectDestination(bool alwaysAsk) = 0;
    // Queues the images for the chosen destination.
    virtual bool StoreImages(const TRQDicomImageList& images) = 0;
    virtual bool StoreImagesToDefaultDestination(const TRQDicomImageList& images) = 0;
};

// Creation options of DICOM images (the conversion's one-byte set).
enum : std::uint8_t { rqdcoSlotTitleToImageComments = 0x20 };

// The DICOM data conversion's creation of the DICOM images of one image.
class IRQDicomImageCreator {
public:
    virtual ~IRQDicomImageCreator() = default;
    // fms may be empty; false when the images could not be built.
    virtual bool CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t& flags,
                                   const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                   const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study,
                                   const CSafePtr<CPatient>& patient) = 0;
};

// The shared conversion service's creation.
class TRQConversionImageCreator : public IRQDicomImageCreator {
public:
    bool CreateDicomImages(TRQDicomImageList& images, std::uint8_t options, std::uint8_t& flags,
                           const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                           const CSafePtr<CFMSeries>& fms, const CSafePtr<CStudy>& study,
                           const CSafePtr<CPatient>& patient) override;
};

// Progress of a long run with a cancel button.
class IRQWorkProgress {
public:
    virtual ~IRQWorkProgress() = default;
    virtual void Start(const std::string& caption, int total) = 0;
    // done of total steps are finished; false when the user cancelled.
    virtual bool Step(int done) = 0;
    virtual void End() = 0;
};

// What storing reaches besides the database and the forms. A null port is a
// component this edition does not have.
struct TRQDicomStoreComponents {
    IRQDicomStorage* Storage = nullptr;
    // Null: the shared conversion service.
    IRQDicomImageCreator* ImageCreator = nullptr;
    IRQWorkProgress* Progress = nullptr;
    // The DICOM configuration's slot_title_to_image_comments_on_store;
    // unset: off.
    std::function<bool()> SlotTitleToImageComments;
    // The study manager's studies; unset: no study is found.
    std::function<bool(const std::string& studyGuid, CSafePtr<CStudy>& study)> GetStudy;
    std::function<bool(CSafePtr<CStudy>& study)> GetDefaultStudy;
    std::function<void(const std::string& studyGuid)> UpdateStudyStatus;

    IRQDicomImageCreator& Creator();

private:
    TRQConversionImageCreator SharedCreator;
};

// Which images decide that a series was stored before.
enum TRQStoredRule {
    // The XML of image 0 alone.
    rqsrFirstImage,
    // The first image, in index order, whose XML says stored.
    rqsrAnyImage,
};

// Whether the series counts as stored under the rule. An image whose XML
// cannot be read (missing, or its read throws) counts as not stored.
bool IsSeriesAlreadyStored(const CSafePtr<CImageSeries>& series, TRQStoredRule rule);

// The renewed image-group GUIDs of one storing run: every image of a group
// gets the same new GUID within a run, and each run new ones.
class TRQGroupGuidMap {
public:
    void Clear() { Lines.clear(); }
    // The GUID kept for the key; a fresh one (36 characters) the first time.
    std::string Get(const std::string& key);
    std::size_t Size() const { return Lines.size(); }

private:
    std::vector<std::pair<std::string, std::string>> Lines;
};

// Puts the renewed group GUID into an image's XML for as long as it lives
// and writes the original GUID, index and count back when it goes, whatever
// happened in between. Nothing for an image outside a group.
class TRQGroupGuidSwap {
public:
    TRQGroupGuidSwap(const CSafePtr<CXmlTreeNode>& imageXml, TRQGroupGuidMap& map);
    ~TRQGroupGuidSwap();
    TRQGroupGuidSwap(const TRQGroupGuidSwap&) = delete;
    TRQGroupGuidSwap& operator=(const TRQGroupGuidSwap&) = delete;
    bool Swapped() const { return Active; }

private:
    CSafePtr<CXmlTreeNode> Xml;
    std::string OriginalGuid;
    int Index = 0;
    int Count = 0;
    bool Active = false;
};

// The "%d" of a translated text replaced by the number.
std::string FormatCount(const std::string& translated, int count);
