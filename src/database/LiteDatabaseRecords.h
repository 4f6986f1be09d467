#pragma once
// Records that the folder database hands out: copies of a tree node's record
// with a pointer back to the node (not owned). The series record loads each
// image from its file only when it is asked for.

#include <mutex>
#include <vector>

#include "database/LiteDatabaseTypes.h"

class CRQLiteDBPatient : public CPatient {
public:
    explicit CRQLiteDBPatient(TRQLiteDBPatient* node);
    ~CRQLiteDBPatient() override;
    TRQLiteDBPatient* GetNode() const { return Node; }

private:
    TRQLiteDBPatient* Node;
};

class CRQLiteDBStudy : public CStudy {
public:
    explicit CRQLiteDBStudy(TRQLiteDBStudy* node);
    ~CRQLiteDBStudy() override;
    TRQLiteDBStudy* GetNode() const { return Node; }

private:
    TRQLiteDBStudy* Node;
};

class CRQLiteDBFMS : public CFMSeries {
public:
    explicit CRQLiteDBFMS(TRQLiteDBFMS* node);
    ~CRQLiteDBFMS() override;
    TRQLiteDBFMS* GetNode() const { return Node; }
    // The node's thumbnail, made once per record.
    CSafePtr<CImage> GetTemplateImage() override;
    void SetTemplateImage(const CSafePtr<CImage>& image) override;

private:
    TRQLiteDBFMS* Node;
    // Guards the lazy fill of TemplateImage, asked for by any thread.
    std::mutex PictureLock;
    CSafePtr<CImage> TemplateImage;
};

class CRQLiteDBVTStudy : public CVTStudy {
public:
    CRQLiteDBVTStudy(TRQLiteDBVTStudy* node, const CGuid& guid);
    ~CRQLiteDBVTStudy() override;
    TRQLiteDBVTStudy* GetNode() const { return Node; }

private:
    TRQLiteDBVTStudy* Node;
};

class CRQLiteDBSeries : public CImageSeries {
public:
    struct TImageData {
        CSafePtr<CImage> Image;
        CSafePtr<CXmlTreeNode> Xml;
        bool ImageLoaded = false;
        bool XmlLoaded = false;
    };

    explicit CRQLiteDBSeries(TRQLiteDBSeries* node);
    ~CRQLiteDBSeries() override;

    TRQLiteDBSeries* GetNode() const { return Node; }
    // Gives up every loaded image and XML; the count stays.
    void ReleaseImages();

    unsigned GetImageCount() override;
    int AddImage(const CSafePtr<CImage>& image) override;
    CSafePtr<CImage> GetImage(unsigned index) override;
    bool IsImageAtHand(unsigned index) override;
    bool WaitImageAtHand(unsigned index, std::chrono::microseconds limit) override;
    CSafePtr<CXmlTreeNode> GetImageInfo(unsigned index) override;
    void SetTempImage(const CSafePtr<CImage>& image, const CGuid& guid) override;
    CSafePtr<CImage> GetTempImage(const CGuid& guid) override;
    void RemoveTempImage(const CGuid& guid) override;
    void DiscardTempImage(const CGuid& guid) override;
    void ClearTempImages() override;
    void DiscardTempImages() override;
    CSafePtr<CImage> GetPreviewImage() override;
    unsigned GetExtraFileCount() override;
    int AddExtraFile(const CSafePtr<CExtraFile>& file) override;
    CSafePtr<CExtraFile> GetExtraFile(unsigned index) override;
    CSafePtr<CXmlTreeNode> GetExtraFileInfo(unsigned index) override;

private:
    TRQLiteDBSeries* Node;
    std::vector<TImageData> Images;
    // Guards the lazy fill of Preview: the image dialog's loaders fill the
    // previews of different records at once.
    std::mutex PictureLock;
    CSafePtr<CImage> Preview;
};
