/*
 * Builds the small images, series and records that the document tests share, with just enough info
 * XML for the metadata functions to work on.
 */
#include "DocumentFixtures.h"

#include "image/Guid.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"

namespace docfix {

void SetAttr(const CSafePtr<CXmlTreeNode>& xml, const std::string& group, const std::string& name,
             const std::string& value)
{
    tXmlTreeNodePtr& node = xml->GetOrAddChild(group);
    // An existing attribute is found and overwritten, otherwise one is appended. Setting
    // vkt_source_id to 2 and then to 1 therefore leaves a single attribute with the text 1.
    std::size_t pos = 0;
    if (!node->FindChild(name, true, nullptr, 0, pos))
        pos = node->AppendChild(name, true);
    node->GetChildAt(pos)->SetText(value);
}

CSafePtr<CImage> MakeImage(const std::string& modality, unsigned width, unsigned height)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, CImage::TypeGrey));
    // The tree must exist before the setters below write into it.
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(image->info, TextToImageType(modality));
    // A fixed date and time keep captions the same on every run.
    SetImageDateTime(image->info, "2024-05-01", "10:20:30", "");
    SetNewImageGuid(image);
    return image;
}

CSafePtr<CImageSeries> MakeSeries(const CSafePtr<CImage>& image, const std::string& saveStatus)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    // Makes a tree only if the constructor left none, as the next two calls need one.
    if (!series->GetInfo().Get())
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    series->SetInfoValue("study_guid", CGuid().GetString());
    SetSeriesSaveStatus(series->GetInfo(), TextToSaveStatus(saveStatus));
    // A null image gives a series without images.
    if (image.Get())
        series->AddImage(image);
    return series;
}

CSafePtr<CPatient> MakePatient() { return CSafePtr<CPatient>(new CPatient(CGuid())); }

CSafePtr<CStudy> MakeStudy() { return CSafePtr<CStudy>(new CStudy(CGuid(), CGuid())); }

}  // namespace docfix
