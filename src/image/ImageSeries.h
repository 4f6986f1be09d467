#pragma once
// One series of images in memory: the ordered images with their XML, attached
// extra files, a reduced preview image, the series GUID and XML (root
// `image_series`) and temporary images kept under a GUID text.
//
// Every operation except construction is virtual so that a series whose
// images live elsewhere can override the storage.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/ExtraFile.h"
#include "image/Guid.h"
#include "image/Image.h"

class CImageSeries {
public:
    struct tImage {
        explicit tImage(const CSafePtr<CImage>& image);
        CSafePtr<CImage> image;
        CSafePtr<CXmlTreeNode> info;
    };
    struct tExtraFile {
        explicit tExtraFile(const CSafePtr<CExtraFile>& file);
        CSafePtr<CExtraFile> file;
        CSafePtr<CXmlTreeNode> info;
    };

    explicit CImageSeries(const CGuid& guid);
    CImageSeries(const CImageSeries& other);
    CImageSeries& operator=(const CImageSeries&) = delete;

    virtual ~CImageSeries();
    virtual int QueryFlag();
    virtual std::string GetInfoValue(const std::string& name);
    virtual void SetInfoValue(const std::string& name, const std::string& value);
    virtual CSafePtr<CXmlTreeNode>& GetInfo();
    virtual unsigned GetImageCount();
    virtual int AddImage(const CSafePtr<CImage>& image);
    virtual int ReplaceImage(const CSafePtr<CImage>& image, unsigned index);
    virtual CSafePtr<CImage> GetImage(unsigned index);
    // False while GetImage(index) would wait for a read that another thread
    // is making of it; true otherwise (also when it would read the file
    // itself, or fail).
    virtual bool IsImageAtHand(unsigned index);
    // Waits at most `limit` for such a read to end; then as IsImageAtHand.
    virtual bool WaitImageAtHand(unsigned index, std::chrono::microseconds limit);
    virtual CSafePtr<CXmlTreeNode> GetImageInfo(unsigned index);
    virtual void SetTempImage(const CSafePtr<CImage>& image, const CGuid& guid);
    virtual CSafePtr<CImage> GetTempImage(const CGuid& guid);
    virtual void RemoveTempImage(const CGuid& guid);
    virtual void DiscardTempImage(const CGuid& guid);
    virtual void ClearTempImages();
    virtual void DiscardTempImages();
    virtual CSafePtr<CImage> GetPreviewImage();
    virtual void SetPreviewImage(const CSafePtr<CImage>& image);
    virtual void SetPreviewFromImage(const CSafePtr<CImage>& image);
    virtual unsigned GetExtraFileCount();
    virtual int AddExtraFile(const CSafePtr<CExtraFile>& file);
    virtual CSafePtr<CExtraFile> GetExtraFile(unsigned index);
    virtual CSafePtr<CXmlTreeNode> GetExtraFileInfo(unsigned index);
    virtual std::string GetXml();
    virtual void SetXml(const std::string& xml);

    // Writes the image's position (from 1) as general/index_in_series.
    void SetIndexInSeries(unsigned index);

    const CGuid& GetGuid() const { return guid; }

protected:
    std::vector<tImage> images;
    CSafePtr<CImage> preview;
    std::vector<tExtraFile> extraFiles;
    CGuid guid;
    CSafePtr<CXmlTreeNode> info;
    std::unique_ptr<std::map<std::string, CSafePtr<CImage>>> tempImages;
};

// A copy of at most 200 pixels on its longer side with 8-bit samples, drawn
// from the image; empty for an empty image, a height of 0 or a side that
// would come out 0. Samples of more than 8 bits are brought to 8 through
// LUT, a byte for each sample value, where one is given.
CSafePtr<CImage> BuildPreviewImage(const CSafePtr<CImage>& image, const unsigned char* lut = nullptr);

// The 100 x 60 grey "No scout" picture shown while a series has no preview.
CSafePtr<CImage> BuildPlaceholderPreview();
