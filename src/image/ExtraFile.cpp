/*
 * Keeps an extra file's GUID, its XML record and the path of its content. Every constructor ends
 * in InitRecord, which builds the record from the GUID already set in the base. Assign and Clone
 * carry the record over as XML text, so each object has its own tree; the path is held beside the
 * record, not in it.
 */
#include "image/ExtraFile.h"

#include "image/XmlChildren.h"

std::string GetDefaultExtraFileExtension()
{
    return ".bin";
}

CExtraFile::CExtraFile(std::string extension) : CGuidObject()
{
    InitRecord(extension);
}

CExtraFile::CExtraFile(const CGuid& guid) : CGuidObject(guid)
{
    InitRecord(GetDefaultExtraFileExtension());
}

CExtraFile::~CExtraFile() = default;

void CExtraFile::InitRecord(const std::string& extension)
{
    info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("extrafile"));
    filePath.clear();
    SetAttributeChildText(info, "guid", GetGuid().GetString());
    SetAttributeChildText(info, "extension", extension);
}

void CExtraFile::Assign(CSafePtr<CExtraFile> other)
{
    CExtraFile* source = other.Get();
    if (!source || source == this) return;
    GetGuid() = source->GetGuid();
    const std::string xml = source->info.Get() ? source->info->GetXml() : std::string();
    info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("extrafile"));
    info->ParseXml(xml, false);
    filePath = source->filePath;
}

std::string CExtraFile::GetExtension()
{
    // GetInfo hands out the pointer itself by reference, so a caller can clear it; hence this null
    // check.
    return info.Get() ? info->GetAttributeChildValue("extension") : std::string();
}

std::string CExtraFile::GetFilePath()
{
    return filePath;
}

CSafePtr<CExtraFile> CExtraFile::Clone()
{
    CSafePtr<CExtraFile> copy(new CExtraFile(GetGuid()));
    if (info.Get()) copy->info->ParseXml(info->GetXml(), false);
    copy->filePath = filePath;
    return copy;
}

CSafePtr<CXmlTreeNode>& CExtraFile::GetInfo()
{
    return info;
}

void CExtraFile::SetFilePath(std::string path)
{
    filePath = std::move(path);
}
