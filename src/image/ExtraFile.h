#pragma once
// A non-image file that belongs to an image series: a GUID, an `extrafile` XML
// record (guid, extension, series_guid) and the path of the file's content.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Guid.h"

// ".bin": the extension of an extra file made from a GUID.
std::string GetDefaultExtraFileExtension();

class CExtraFile : public virtual CGuidObject {
public:
    // A new extra file with a new GUID and the given extension (with its dot).
    explicit CExtraFile(std::string extension);
    // An extra file with that GUID and the default extension.
    explicit CExtraFile(const CGuid& guid);

    ~CExtraFile() override;
    virtual void Assign(CSafePtr<CExtraFile> other);
    virtual std::string GetExtension();
    virtual std::string GetFilePath();
    virtual CSafePtr<CExtraFile> Clone();
    virtual CSafePtr<CXmlTreeNode>& GetInfo();
    virtual void SetFilePath(std::string path);

private:
    void InitRecord(const std::string& extension);

    CSafePtr<CXmlTreeNode> info;
    std::string filePath;
};
