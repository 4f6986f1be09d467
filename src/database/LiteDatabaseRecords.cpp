/*
 * Presents nodes of the folder database's tree as the patient, study and series records that
 * callers use. The constructors copy the node's record, except for the VT study, which takes just
 * a GUID, and keep the node for later requests. Pictures and image XML are fetched from the node
 * on demand and then held here, so repeated calls return the same object. Several of the inherited
 * operations that would change a record are accepted and do nothing.
 */
#include "database/LiteDatabaseRecords.h"

#include <mutex>

#include "image/ImageDamage.h"

CRQLiteDBPatient::CRQLiteDBPatient(TRQLiteDBPatient* node) : CPatient(*node->GetPatient()), Node(node) {}
CRQLiteDBPatient::~CRQLiteDBPatient() = default;

CRQLiteDBStudy::CRQLiteDBStudy(TRQLiteDBStudy* node) : CStudy(*node->GetStudy()), Node(node) {}
CRQLiteDBStudy::~CRQLiteDBStudy() = default;

CRQLiteDBFMS::CRQLiteDBFMS(TRQLiteDBFMS* node)
    : CGuidObject(node->GetFms()->GetGuid()), CFMSeries(*node->GetFms()), Node(node)
{
}
CRQLiteDBFMS::~CRQLiteDBFMS() = default;

// The lock spans both the test and the fetch, so two callers cannot both fetch the thumbnail. A
// null thumbnail is not remembered: the next call asks the node again.
CSafePtr<CImage> CRQLiteDBFMS::GetTemplateImage()
{
    std::lock_guard<std::mutex> lock(PictureLock);
    if (!TemplateImage.Get()) {
        TemplateImage = Node->GetThumbnail();
    }
    return TemplateImage;
}

void CRQLiteDBFMS::SetTemplateImage(const CSafePtr<CImage>&) {}

CRQLiteDBVTStudy::CRQLiteDBVTStudy(TRQLiteDBVTStudy* node, const CGuid& guid) : CVTStudy(guid), Node(node) {}
CRQLiteDBVTStudy::~CRQLiteDBVTStudy() = default;

// The entry list gets its size here, one empty entry per image the node has at this moment, and
// that size is what GetImageCount reports and every index is checked against.
CRQLiteDBSeries::CRQLiteDBSeries(TRQLiteDBSeries* node)
    : CImageSeries(*node->GetSeries()), Node(node), Images(static_cast<std::size_t>(node->GetImageCount()))
{
    // The series XML is one object with the node's record.
    info = node->GetSeries()->GetInfo();
}

CRQLiteDBSeries::~CRQLiteDBSeries()
{
    Preview.Reset();
    Images.clear();
}

void CRQLiteDBSeries::ReleaseImages()
{
    // Entries are emptied but not removed, so the count and the indexes stay valid and the next
    // GetImage loads the picture again.
    for (TImageData& entry : Images) {
        entry = TImageData();
    }
}

unsigned CRQLiteDBSeries::GetImageCount() { return static_cast<unsigned>(Images.size()); }

int CRQLiteDBSeries::AddImage(const CSafePtr<CImage>&) { return 0; }

bool CRQLiteDBSeries::IsImageAtHand(unsigned index)
{
    // An index past the end also counts as at hand, since there is nothing to wait for: with 3
    // images, index 3 answers true here and GetImage(3) returns null at once.
    if (index >= Images.size() || Images[index].ImageLoaded)
        return true;
    // True does not mean loaded: with no read-ahead running, GetImage does the load itself.
    return !Node->GetImage(static_cast<int>(index))->IsReadAheadRunning();
}

bool CRQLiteDBSeries::WaitImageAtHand(unsigned index, std::chrono::microseconds limit)
{
    if (index >= Images.size() || Images[index].ImageLoaded)
        return true;
    return Node->GetImage(static_cast<int>(index))->WaitReadAhead(limit);
}

CSafePtr<CImage> CRQLiteDBSeries::GetImage(unsigned index)
{
    if (index >= Images.size()) {
        return CSafePtr<CImage>();
    }
    TImageData& entry = Images[index];
    if (!entry.ImageLoaded) {
        CSafePtr<CImage> image = Node->GetImage(static_cast<int>(index))->LoadImage();
        // A failed load leaves the entry unmarked, so a later call tries again.
        if (!image.Get()) {
            return image;
        }
        entry.Image = image;
        if (entry.XmlLoaded) {
            // The XML read before the picture (a form asks for it first)
            // becomes the image's; a damage note of the read stays.
            // An image a claim took with its rows flipped gets it as the
            // plain load would.
            TRQLiteTurnedClaim* claim = TRQLiteTurnedClaim::Current();
            if (claim && claim->GetImage() == entry.Image.Get())
                claim->ApplyXml(entry.Xml);
            else
                SetImageInfoKeepingDamageNote(*entry.Image, entry.Xml);
        } else {
            // No XML was asked for before, so the entry shares the picture's own, and GetImageInfo
            // then answers without going to the node.
            entry.Xml = entry.Image->info;
            entry.XmlLoaded = true;
        }
        entry.ImageLoaded = true;
    }
    return entry.Image;
}

CSafePtr<CXmlTreeNode> CRQLiteDBSeries::GetImageInfo(unsigned index)
{
    if (index >= Images.size()) {
        return CSafePtr<CXmlTreeNode>();
    }
    TImageData& entry = Images[index];
    // Reads the XML without loading the picture; GetImage later attaches this same object to the
    // picture.
    if (!entry.XmlLoaded) {
        entry.Xml = Node->GetImage(static_cast<int>(index))->GetXml();
        entry.XmlLoaded = true;
    }
    return entry.Xml;
}

void CRQLiteDBSeries::SetTempImage(const CSafePtr<CImage>& image, const CGuid& guid)
{
    // The node holds temporary images under the GUID's text, so ReleaseImages does not touch them.
    Node->SetTempImage(guid.GetString(), image);
}

CSafePtr<CImage> CRQLiteDBSeries::GetTempImage(const CGuid& guid)
{
    CSafePtr<CImage> result;
    // The result stays null unless the node fills it in.
    Node->GetTempImage(guid.GetString(), result);
    return result;
}

// This and the next three calls leave the node's temporary images in place.
void CRQLiteDBSeries::RemoveTempImage(const CGuid&) {}
void CRQLiteDBSeries::DiscardTempImage(const CGuid&) {}
void CRQLiteDBSeries::ClearTempImages() {}
void CRQLiteDBSeries::DiscardTempImages() {}

CSafePtr<CImage> CRQLiteDBSeries::GetPreviewImage()
{
    // Works as GetTemplateImage does, including the repeated request after a null thumbnail.
    std::lock_guard<std::mutex> lock(PictureLock);
    if (!Preview.Get()) {
        Preview = Node->GetThumbnail();
    }
    return Preview;
}

// A folder series reports no extra files, and the calls below agree with that by storing nothing
// and returning null.
unsigned CRQLiteDBSeries::GetExtraFileCount() { return 0; }
int CRQLiteDBSeries::AddExtraFile(const CSafePtr<CExtraFile>&) { return 0; }
CSafePtr<CExtraFile> CRQLiteDBSeries::GetExtraFile(unsigned) { return CSafePtr<CExtraFile>(); }
CSafePtr<CXmlTreeNode> CRQLiteDBSeries::GetExtraFileInfo(unsigned) { return CSafePtr<CXmlTreeNode>(); }
