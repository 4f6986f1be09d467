#pragma once
// The folder database's in-memory tree: patients own studies, studies own
// series and full-mouth series, series own image nodes; tomography (VT)
// studies list series they do not own. The scan thread builds it privately,
// then the database owns it and reads it on the main thread only.
//
// Lookups keep the first-match-in-list-order rule of a linear pass, but go
// through hash indexes so that building the tree stays linear in the number
// of files and patients.

#include <atomic>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "coretal/Exceptions.h"
#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "database/VTStudy.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"

class TRQLiteDBPatient;
class TRQLiteDBStudy;
class TRQLiteDBSeries;
class TRQLiteDBFMS;
class TRQLiteDBVTStudy;

// Format codes of native (d32/d12) and DICOM files in the folder database.
constexpr signed char kLiteFormatNative = 1;
constexpr signed char kLiteFormatDicom = 9;

struct TRQLiteTempImageInfo {
    CSafePtr<CImage> Image;
    std::string Name;
};

// "Image file could not be loaded." with the file's path and the reason as
// the description below it, which the error box shows as its details.
eExcptAnyWithDescStack MakeImageLoadError(const std::string& fileName, const std::string& reason);

class TDcmXmlInfo;

// What the image node of a DICOM file keeps in place of the two data set
// layers of its XML (dicom_data and dicom_original_data, which hold the whole
// data set twice and are most of the XML): where they stood among the XML's
// elements, and the identity that tells the file read again from the one
// the scan read. Copies of the XML get the layers from the file.
struct TRQLiteDicomLean {
    // LiteDicomIdentityOf the data set.
    std::string Identity;
    // Positions among the document element's children, in the XML with
    // both layers (-1: the layer was not there).
    int DataAt = -1;
    int OriginalAt = -1;
};
// The SOP Instance UID and the patient (ID and name) of a DICOM data set.
std::string LiteDicomIdentityOf(const TDcmXmlInfo& dataSet);
// Takes the two data set layers out of the image XML (which holds the data
// set), noting where they stood.
void TakeLiteDicomLayers(CXmlTreeNode& xml, TRQLiteDicomLean& lean);
// The image XML of a DICOM file as the folder scan makes it of the file's
// data set (RebuildDicomParts of what LoadDicomInfo reads): null, with the
// reason, when the file cannot be read as one.
tXmlTreeNodePtr ReadLiteDicomXml(const std::string& fileName, std::string& reason);

// An image XML as an image node keeps it: the packed nodes that reading the
// XML's text gives (every copy of the node's XML is made of them), or the
// text itself when it does not read back.
struct TRQLiteImageXml {
    std::string Data;
    bool Packed = false;
    bool SingleFrame = true;
};
// The data may have spare room: a node keeps a copy of it.
TRQLiteImageXml MakeLiteImageXml(const CSafePtr<CXmlTreeNode>& xml);
// The same when the image's modality (GetImageModality of the XML) is known.
TRQLiteImageXml MakeLiteImageXml(const CSafePtr<CXmlTreeNode>& xml, TRQImageType modality);

// A read ahead of a native file that leaves its rows flipped where a display
// flips them as soon as it has the image (each row put into its flipped place
// as it is copied from the file), handed in by a layer that may make one (the
// view's, for the full-mouth window: SetLiteTurnedReadAhead). What it gathers
// on the way (the rows' counts) goes with the image to whoever takes it.
struct TRQLiteTurnedState {
    virtual ~TRQLiteTurnedState() = default;
};
struct TRQLiteTurnedRead {
    // What LoadD32ImageWithoutInfo gives, except that with Flipped the rows
    // lie flipped and the orientation is theirs (the vertical flip of the
    // orientation the plain load gives).
    CSafePtr<CImage> Image;
    bool Flipped = false;
    std::shared_ptr<TRQLiteTurnedState> State;
};
using TRQLiteTurnedLoader = std::function<TRQLiteTurnedRead(const std::string& fileName)>;
// Reads ahead of native files (TRQLiteDBImage::ReadFile()) go through the
// loader from now on (null: the plain load). Any image they flip is given
// back as the plain load gives it (its rows flipped back) by LoadImage,
// unless a TRQLiteTurnedClaim on the loading thread takes it as it is.
void SetLiteTurnedReadAhead(TRQLiteTurnedLoader loader);

// While one lives on a thread, the first image LoadImage there gives of a
// read ahead that flipped its rows keeps them flipped: the node's XML is
// applied to it as to the plain load (where its saved orientation is the
// file's own; otherwise the rows are flipped back first), and the image
// ends as the plain load with that XML and then FlipRowsTo(the flipped
// orientation) would leave it. The claim takes the load's state. Unless
// Keep() was called, the image is given back as the plain load with the XML
// leaves it when the claim ends.
class TRQLiteTurnedClaim {
public:
    TRQLiteTurnedClaim();
    ~TRQLiteTurnedClaim();
    TRQLiteTurnedClaim(const TRQLiteTurnedClaim&) = delete;
    TRQLiteTurnedClaim& operator=(const TRQLiteTurnedClaim&) = delete;
    // The image taken flipped (null: none) and what its load gathered.
    CImage* GetImage() const { return Image.Get(); }
    const std::shared_ptr<TRQLiteTurnedState>& GetState() const { return State; }
    // The image stays flipped: its user turns it no further.
    void Keep();
    // The image as the plain load with the XML applied would be (its rows
    // flipped back, its orientation and modified flag as they were); the
    // claim lets it go.
    void GiveBack();
    // For the database: the claim of this thread (null: none).
    static TRQLiteTurnedClaim* Current();
    // For the database: takes the image (flipped from fileOrientation) with
    // the XML applied to it; false (nothing taken, the image as it was)
    // where the claim holds one already or the XML's saved orientation is
    // another than the file's.
    bool Take(const CSafePtr<CImage>& image, unsigned fileOrientation, std::shared_ptr<TRQLiteTurnedState> state,
              const tXmlTreeNodePtr& xml);
    // For the database: the XML (read before the picture) applied to the
    // image taken, as to the plain load; where its saved orientation is
    // another than the file's, the image is given back first.
    void ApplyXml(const tXmlTreeNodePtr& xml);

private:
    TRQLiteTurnedClaim* Outer = nullptr;
    CSafePtr<CImage> Image;
    unsigned FileOrientation = 0;
    std::shared_ptr<TRQLiteTurnedState> State;
};

class TRQLiteDBImage {
public:
    TRQLiteDBImage(const std::string& fileName, const tXmlTreeNodePtr& xml, signed char format);
    // The same for the file of that name in the folder (ending with "/"),
    // which the nodes of one folder share.
    TRQLiteDBImage(const std::shared_ptr<const std::string>& folder, const std::string& name,
                   const tXmlTreeNodePtr& xml, signed char format);
    // The same with the XML made ahead (MakeLiteImageXml of that XML),
    // whose text the node takes as it is.
    TRQLiteDBImage(const std::shared_ptr<const std::string>& folder, const std::string& name,
                   TRQLiteImageXml&& prepared, signed char format);

    // A private copy of the image XML (empty node for a placeholder).
    tXmlTreeNodePtr GetXml() const;
    // Reads the file; the loaded image carries this node's XML. An empty
    // pointer for a placeholder; throws (MakeImageLoadError) "Image file could
    // not be loaded." with the file and the reason when it cannot be read, or
    // when it is no longer the file the folder's listing saw (SetListedStamp).
    // A read started ahead
    // (SetReadAhead) is taken, waiting for it when it is still running,
    // unless useReadAhead is false.
    CSafePtr<CImage> LoadImage(bool useReadAhead = true) const;
    // The image a thumbnail is made from: what LoadImage(false) gives, except
    // that a native file's own texts are not read (the node's XML takes
    // their place either way). Fails as LoadImage does.
    CSafePtr<CImage> LoadThumbnailSource() const;
    // The file's pixels alone, without this node's XML, as a read ahead
    // reads them: empty when the file cannot be read or the node is a
    // placeholder. A native file goes through the turned loader where one
    // is set (SetLiteTurnedReadAhead): the image may then have its rows
    // flipped, which the LoadImage that takes it as a read ahead undoes or
    // hands to a claim. Any thread.
    CSafePtr<CImage> ReadFile() const;
    // The same, and why nothing came of it: the system's reason when the
    // file cannot be opened, else the reader's message.
    CSafePtr<CImage> ReadFile(std::string& reason) const;
    // A read of the file started on another thread; the next LoadImage takes
    // its result. DropReadAhead forgets one that was not taken.
    void SetReadAhead(std::shared_future<CSafePtr<CImage>> pending);
    void DropReadAhead();
    // A read started ahead that has not ended yet (LoadImage would wait).
    bool IsReadAheadRunning() const;
    // Waits at most `limit` for a read started ahead to end; true when none
    // runs then.
    bool WaitReadAhead(std::chrono::microseconds limit) const;
    // Whether a read ahead is set that no load has taken yet.
    bool HoldsReadAhead() const;
    bool IsSingleFrame() const { return SingleFrame; }
    // What the folder's listing saw of the file (size -1: nothing, and
    // nothing is checked). A load refuses a file whose size or modification
    // time differs from it, and a DICOM file whose SOP Instance UID or
    // patient differs from the node's XML: it is no longer the file that was
    // read, and may hold another patient's picture.
    void SetListedStamp(std::int64_t size, std::int64_t modifiedNs)
    {
        ListedSize = size;
        ListedModifiedNs = modifiedNs;
    }
    std::int64_t GetListedSize() const { return ListedSize; }

    // The file's path (empty for a placeholder).
    std::string GetFileName() const { return Folder ? *Folder + Name : Name; }
    signed char GetFormat() const { return Format; }
    // The image XML as the node holds it, parsed anew (null for a
    // placeholder).
    tXmlTreeNodePtr GetSharedXml() const;
    // The node of a DICOM file keeps its XML without the data set layers
    // (the XML given to the constructor had them taken out): GetXml reads
    // them from the file again, while it is the file the listing saw
    // (SetListedStamp) and holds the same data set identity. When it is not
    // (changed, replaced, gone), GetXml gives the XML without them and
    // LoadImage refuses the file, saying why.
    void KeepDicomLean(const TRQLiteDicomLean& lean)
    {
        Lean = std::make_unique<const TRQLiteDicomLean>(lean);
    }
    bool IsDicomLean() const { return Lean != nullptr; }
    // GetXml's copy, which throws the load error (MakeImageLoadError) with
    // the reason where the data set layers cannot be read from the file.
    tXmlTreeNodePtr GetFullXml() const;

private:
    // The image XML is kept packed (TRQLiteImageXml), one block instead of a
    // node for every element: a large folder holds hundreds of thousands of
    // them, and every use of it (a record's copy, a loaded image's
    // description) makes a private copy anyway.
    std::string XmlData;
    bool XmlPacked = false;
    // The path: the folder (null when the name is the whole path) and the
    // name in it.
    std::shared_ptr<const std::string> Folder;
    std::string Name;
    signed char Format;
    bool HasXml = false;
    bool SingleFrame = true;
    std::int64_t ListedSize = -1;
    std::int64_t ListedModifiedNs = 0;
    std::unique_ptr<const TRQLiteDicomLean> Lean;

    // The node's XML as it keeps it (without the data set layers of a lean
    // DICOM node).
    tXmlTreeNodePtr GetKeptXml() const;
    // Puts the data set layers read from the file back into a copy of a lean
    // node's XML; false, with the reason, when they cannot be read.
    bool RestoreDicomLayers(CXmlTreeNode& xml, std::string& reason) const;
    // Whether the file is there but not as listed (see SetListedStamp); a
    // file that is gone is left to the read, which names the system's reason.
    bool ListedFileChanged() const;
    // Throws the load error when a DICOM file's identity is not the node's.
    void CheckDicomIdentity(const CSafePtr<CImage>& image) const;
    // Guarded by a lock of a small pool (AheadLockOf): the thumbnail thread
    // loads images too, and a lock of its own would take more room than the
    // rest of the node.
    mutable std::shared_future<CSafePtr<CImage>> Ahead;
};

// Whether the image XML stands for one frame: anything but a reconstruction
// with two or more frame XMLs (true for a null pointer).
bool LiteXmlIsSingleFrame(const tXmlTreeNodePtr& xml);
bool LiteXmlIsSingleFrame(const tXmlTreeNodePtr& xml, TRQImageType modality);

class TRQLiteDBSeries {
public:
    TRQLiteDBSeries(const std::string& thumbFile, const CSafePtr<CImageSeries>& series);

    std::string GetGuid() const;
    int GetImageCount() const { return static_cast<int>(Images.size()); }
    TRQImageType GetModality() const;
    bool AddImage(const std::string& fileName, signed char format, const tXmlTreeNodePtr& xml,
                  TRQLiteDBImage*& node);
    // The same for a file in a folder shared with other nodes, with the XML
    // made ahead when `prepared` is given: the node takes its text (left
    // empty).
    bool AddImage(const std::shared_ptr<const std::string>& folder, const std::string& name, signed char format,
                  const tXmlTreeNodePtr& xml, TRQLiteDBImage*& node, TRQLiteImageXml* prepared = nullptr);
    // Null for an index that is negative or not below the count.
    TRQLiteDBImage* GetImage(int index) const;
    bool IsSingleImage() const;
    TRQImageType AddModalityTo(TRQImageTypes& set) const;
    void SetVTStudyGuid(const std::string& guid);
    CSafePtr<CImage> GetThumbnail();
    bool CreateRecord(CSafePtr<CImageSeries>& result);
    int FindTempImage(const std::string& name) const;
    void SetTempImage(const std::string& name, const CSafePtr<CImage>& image);
    bool GetTempImage(const std::string& name, CSafePtr<CImage>& result) const;

    // The series record; its XML is unpacked for good when it is packed.
    const CSafePtr<CImageSeries>& GetSeries() const;
    const std::string& GetThumbFile() const { return ThumbFile; }
    // Packs the series XML while nothing asks for it (a large folder holds
    // hundreds of thousands of series, whose XML is read again only for the
    // few that are shown or written); the next GetSeries unpacks it. Returns
    // the XML node given up, for the caller to free, or null when the XML
    // stays as it is (none, or held elsewhere too).
    tXmlTreeNodePtr PackInfo();
    // Takes the series XML packed ahead (CXmlTreeNode::Pack of what the
    // record's XML would be) and the modality it gives, for a record made
    // without an XML node; the next GetSeries unpacks it.
    void AdoptPackedInfo(std::string packed, TRQImageType modality);
    bool IsInfoPacked() const { return Packed.load(std::memory_order_acquire); }

private:
    void UnpackInfo() const;

    CSafePtr<CImageSeries> Series;
    // The series XML in packed form while Packed is set (the record then has
    // no XML node), and the modality it gives.
    mutable std::string PackedInfo;
    mutable std::atomic<bool> Packed{false};
    TRQImageType PackedModality = rqitUnknown;
    std::vector<std::unique_ptr<TRQLiteDBImage>> Images;
    std::string ThumbFile;
    // Guards the lazy fill of Thumbnail: the image dialog's loaders make
    // thumbnails of different records at once while the main thread may ask
    // for the same record's.
    std::mutex ThumbnailLock;
    CSafePtr<CImage> Thumbnail;
    std::vector<TRQLiteTempImageInfo> TempImages;
};

class TRQLiteDBFMS {
public:
    TRQLiteDBFMS(const std::string& thumbFile, const CSafePtr<CFMSeries>& fms);

    std::string GetGuid() const;
    bool CreateRecord(CSafePtr<CFMSeries>& result);
    CSafePtr<CImage> GetThumbnail();
    const CSafePtr<CFMSeries>& GetFms() const { return Fms; }
    const std::string& GetThumbFile() const { return ThumbFile; }

private:
    CSafePtr<CFMSeries> Fms;
    std::string ThumbFile;
    std::mutex ThumbnailLock;  // as the series' lock
    CSafePtr<CImage> Thumbnail;
};

class TRQLiteDBStudy {
public:
    explicit TRQLiteDBStudy(const CSafePtr<CStudy>& study);

    std::string GetGuid() const;
    std::string GetDicomInstanceUid() const;
    int GetSeriesCount() const { return static_cast<int>(SeriesList.size()); }
    int GetFMSCount() const { return static_cast<int>(FMSList.size()); }
    bool FindOrAddSeries(const std::string& thumbFile, bool create, const CSafePtr<CImageSeries>& series,
                         TRQLiteDBSeries*& node);
    bool FindOrAddFMS(const std::string& thumbFile, bool create, const CSafePtr<CFMSeries>& fms,
                      TRQLiteDBFMS*& node);
    bool FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const;
    bool CreateRecord(CSafePtr<CStudy>& result);
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& result) const;
    bool GetSeriesOfModality(TRQImageType modality, std::list<CSafePtr<CImageSeries>>& result) const;
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& result) const;
    void AddModalitiesTo(TRQImageTypes& set) const;

    const CSafePtr<CStudy>& GetStudy() const { return Study; }
    const std::vector<std::unique_ptr<TRQLiteDBSeries>>& GetSeriesNodes() const { return SeriesList; }
    const std::vector<std::unique_ptr<TRQLiteDBFMS>>& GetFMSNodes() const { return FMSList; }

private:
    CSafePtr<CStudy> Study;
    std::vector<std::unique_ptr<TRQLiteDBSeries>> SeriesList;
    std::vector<std::unique_ptr<TRQLiteDBFMS>> FMSList;
    std::unordered_map<std::string, TRQLiteDBSeries*> SeriesByGuid;
    std::unordered_map<std::string, TRQLiteDBFMS*> FMSByGuid;
};

class TRQLiteDBPatient {
public:
    explicit TRQLiteDBPatient(const CSafePtr<CPatient>& patient);

    std::string GetGuid() const;
    std::string GetPatientId() const;
    std::string GetDicomPatientId() const;
    int GetSeriesCount() const;
    int GetFMSCount() const;
    bool FindOrAddStudy(bool create, TRQLiteDBStudy*& node, const CSafePtr<CStudy>& study);
    // The study FindOrAddStudy finds (without creating) for a record with
    // this GUID text (as the record writes it) and instance UID; null when
    // there is none.
    TRQLiteDBStudy* FindStudy(const std::string& guid, const std::string& instanceUid) const;
    bool CreateRecord(CSafePtr<CPatient>& result);
    bool GetStudies(std::list<CSafePtr<CStudy>>& result) const;
    bool GetSeries(std::list<CSafePtr<CImageSeries>>& result) const;
    bool GetSeriesOfModality(TRQImageType modality, std::list<CSafePtr<CImageSeries>>& result) const;
    bool GetFMS(std::list<CSafePtr<CFMSeries>>& result) const;
    bool FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const;
    void AddModalitiesTo(TRQImageTypes& set) const;
    bool MatchesSearch(const std::string (&criteria)[14]) const;

    const CSafePtr<CPatient>& GetPatient() const { return Patient; }
    const std::vector<std::unique_ptr<TRQLiteDBStudy>>& GetStudyNodes() const { return Studies; }
    TRQLiteDBStudy* GetDefaultStudy() const { return DefaultStudy; }

private:
    CSafePtr<CPatient> Patient;
    std::vector<std::unique_ptr<TRQLiteDBStudy>> Studies;
    TRQLiteDBStudy* DefaultStudy = nullptr;
    std::unordered_map<std::string, TRQLiteDBStudy*> StudyByGuid;
    std::unordered_map<std::string, TRQLiteDBStudy*> StudyByUid;
};

class TRQLiteDBVTStudy {
public:
    explicit TRQLiteDBVTStudy(const std::string& guid);

    void AddSeries(TRQLiteDBSeries* node);
    bool FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const;
    bool CreateRecord(CSafePtr<CVTStudy>& result);
    const std::string& GetGuid() const { return Guid; }
    const std::vector<TRQLiteDBSeries*>& GetSeriesList() const { return SeriesList; }

private:
    std::string Guid;
    std::vector<TRQLiteDBSeries*> SeriesList;
};

class TRQLiteDBRoot {
public:
    TRQLiteDBRoot();
    TRQLiteDBRoot(const TRQLiteDBRoot&) = delete;
    TRQLiteDBRoot& operator=(const TRQLiteDBRoot&) = delete;
    ~TRQLiteDBRoot();

    int GetPatientCount() const { return static_cast<int>(Patients.size()); }
    // An empty record gives the unknown patient.
    bool FindOrAddPatient(bool create, TRQLiteDBPatient*& node, const CSafePtr<CPatient>& patient);
    // The patient that FindOrAddPatient finds for a record of these values
    // (its GUID's text, patient ID and DICOM patient ID), the same look-up in
    // the same order: GUID, then patient ID, then DICOM patient ID, letter
    // case aside; an empty value finds nothing. Null when none is known.
    TRQLiteDBPatient* FindPatient(const std::string& guid, const std::string& patientId,
                                  const std::string& dicomPatientId) const;
    // Adds a node for a record that FindPatient found known by none of its
    // values (what FindOrAddPatient does then, without looking it up again).
    TRQLiteDBPatient* AddPatient(const CSafePtr<CPatient>& patient);
    bool FindOrAddVTStudy(const std::string& guid, bool create, TRQLiteDBVTStudy*& node);
    bool FindVTStudy(const std::string& guid, TRQLiteDBVTStudy*& node) const;
    bool GetVTStudiesOfSeries(const std::string& seriesGuid, std::vector<TRQLiteDBVTStudy*>& result) const;
    bool FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const;
    bool SearchPatients(std::list<CSafePtr<CPatient>>& result, const std::string (&criteria)[14]) const;

    const std::vector<std::unique_ptr<TRQLiteDBPatient>>& GetPatients() const { return Patients; }
    const std::vector<std::unique_ptr<TRQLiteDBVTStudy>>& GetVTStudies() const { return VTStudies; }
    TRQLiteDBPatient* GetUnknownPatient() const { return UnknownPatient; }

private:
    std::vector<std::unique_ptr<TRQLiteDBPatient>> Patients;
    std::vector<std::unique_ptr<TRQLiteDBVTStudy>> VTStudies;
    TRQLiteDBPatient* UnknownPatient = nullptr;
    std::unordered_map<std::string, TRQLiteDBPatient*> PatientByGuid;
    std::unordered_map<std::string, TRQLiteDBPatient*> PatientById;
    std::unordered_map<std::string, TRQLiteDBPatient*> PatientByDicomId;
    std::unordered_map<std::string, TRQLiteDBVTStudy*> VTStudyByGuid;
};

// Search helpers of the patient search.
bool MatchSearchText(const std::string& pattern, const std::string& value);
bool MatchSearchDate(const std::string& bound, const std::string& value, int mode);
