/*
 * Converts between a multi-frame image with one XML and single frames with an XML each. Splitting
 * copies pixels into new images, reading hands out one XML per frame enriched with fields shared
 * by the whole image, and writing rebuilds the frame list and lifts the shared fields back to the
 * image. The series variants apply this to a series' only image, and CreateFrameSeries combines
 * splitting and reading into a new series. Reading also writes to the image XML it is given, so it
 * is not a pure query.
 */
#include "metadata/MultiFrame.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/MetadataText.h"
#include "metadata/TempData.h"
#include "metadata/XmlFields.h"

using namespace xmlfields;

namespace {

const char* const kMultiFrameGeneral = "general";
const char* const kMultiFrameTempData = "temp_data";
const char* const kFrameList = "frame_image_xmls";
// The loops and arrays below use a fixed size of 3 for these fields and must change together with
// this table.
const char* const kSharedFields[] = {"date_of_image", "time_of_image", "modality"};

// Copies the attribute child into the element, replacing the one of that name.
void CopyAttrChildInto(const tXmlTreeNodePtr& target, const tXmlTreeNodePtr& attribute)
{
    // Writing an empty value first ensures that a child of this name exists, and the whole node is
    // then assigned over it.
    WriteAttr(target, attribute->GetName(), std::string());
    *AttrChild(target, attribute->GetName()) = *attribute;
}

// Copies the element into the root's first element of the same name.
void CopyElementInto(const tXmlTreeNodePtr& root, const tXmlTreeNodePtr& element)
{
    *AddElement(root, element->GetName()) = *element;
}

// The series' only image; empty when the series is not set, holds another
// number of images or its image cannot be loaded.
CSafePtr<CImage> OnlyImage(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get() || series->GetImageCount() != 1)
        return CSafePtr<CImage>();
    try
    {
        return series->GetImage(0);
    }
    catch (...)
    {
        return CSafePtr<CImage>();
    }
}

} // namespace

std::string MakeAttributeSpecifier(const std::string& name)
{
    return "Attribute name=\"" + name + "\"";
}

// The list is cleared at the start. If an exception ends the loop, the result is false and the
// list holds the frames finished so far.
bool SplitImageFrames(std::vector<CSafePtr<CImage>>& frames, CSafePtr<CImage> image)
{
    frames.clear();
    if (!image.Get())
        return false;
    try
    {
        CImage& source = *image;
        for (unsigned i = 0; i < source.frameCount; ++i)
        {
            CSafePtr<CImage> frame(
                new CImage(source.width, source.height, source.bits, source.bytesPerPixel, source.type));
            // Orientations of 8 and above are replaced by 5, while 0 to 7 are carried over, so 7
            // stays 7 and 9 becomes 5.
            frame->orientation = source.orientation >= 8 ? 5 : source.orientation;
            const unsigned char* pixels = source.GetFrameBuffer(i);
            // A frame without pixel data is still added, which keeps positions in the list equal
            // to frame numbers.
            if (pixels)
                frame->WriteFramePixels(0, pixels, source.width * source.height, 0);
            frames.push_back(frame);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool GetFrameImageXmls(std::vector<CSafePtr<CXmlTreeNode>>& frameXmls, int frameCount,
                       CSafePtr<CXmlTreeNode> imageXml)
{
    frameXmls.clear();
    if (!imageXml.Get())
        return false;
    const tXmlTreeNodePtr general = AddElement(imageXml, kMultiFrameGeneral);
    const tXmlTreeNodePtr frameList = Element(imageXml, kFrameList);
    // A single-frame image (no list) with no frames asked for has none: the
    // image dialog asks this of every image it shows.
    if (!frameList.Get() && frameCount <= 0)
        return true;
    tXmlTreeNodePtr shared[3];
    for (int f = 0; f < 3; ++f)
        shared[f] = AttrChild(general, kSharedFields[f]);
    const tXmlTreeNodePtr tempData = Element(imageXml, kMultiFrameTempData);

    // The loop ends when the list has no entry for the index and the requested count is reached.
    // With 3 entries and a count of 5 there are 5 results, the last two newly made; with 7 entries
    // and a count of 5 there are 7.
    for (int i = 0;; ++i)
    {
        const tXmlTreeNodePtr entry = GetFrameImageXml(i, frameList);
        if (!entry.Get() && i >= frameCount)
            break;
        // For a listed frame this is the node inside the image XML, so the fields written below,
        // and later changes by the caller, end up in the stored list. A newly made node is not
        // attached to the image XML.
        const tXmlTreeNodePtr frameXml = entry.Get() ? AddElement(entry, "image") : tXmlTreeNodePtr(new CXmlTreeNode("image"));
        const tXmlTreeNodePtr frameGeneral = AddElement(frameXml, kMultiFrameGeneral);
        for (const tXmlTreeNodePtr& field : shared)
            if (field.Get())
                CopyAttrChildInto(frameGeneral, field);
        // The position in the series counts from 1, so the frame at index 0 gets "1".
        WriteAttr(frameGeneral, "index_in_series", IntToStr(i + 1));
        if (tempData.Get())
            CopyElementInto(frameXml, tempData);
        frameXmls.push_back(frameXml);
    }
    return true;
}

// Replaces the whole frame list. An empty vector leaves the image without a list and returns
// false. The root is passed by reference because it is created here when the caller has none.
bool SetFrameImageXmls(CSafePtr<CXmlTreeNode>& imageXml, std::vector<CSafePtr<CXmlTreeNode>> frameXmls)
{
    if (imageXml.Get())
        RemoveChildBySpecifier(imageXml, kFrameList, 0);
    else
        imageXml = tXmlTreeNodePtr(new CXmlTreeNode("image"));

    bool generalCopied = false;
    bool tempDataCopied = false;
    for (std::size_t n = 0; n < frameXmls.size(); ++n)
    {
        const tXmlTreeNodePtr& frameXml = frameXmls[n];
        if (!generalCopied)
        {
            const tXmlTreeNodePtr frameGeneral = Element(frameXml, kMultiFrameGeneral);
            tXmlTreeNodePtr fields[3];
            // The three fields are taken together from the first frame that has them all. A frame
            // with only two contributes none, and the next one is tried.
            bool all = frameGeneral.Get() != nullptr;
            for (int f = 0; f < 3 && all; ++f)
            {
                fields[f] = AttrChild(frameGeneral, kSharedFields[f]);
                all = fields[f].Get() != nullptr;
            }
            if (all)
            {
                const tXmlTreeNodePtr general = AddElement(imageXml, kMultiFrameGeneral);
                for (const tXmlTreeNodePtr& field : fields)
                    CopyAttrChildInto(general, field);
                generalCopied = true;
            }
        }
        // Searched for separately, so the temporary data may come from a different frame than the
        // shared fields.
        if (!tempDataCopied)
        {
            const tXmlTreeNodePtr frameTempData = Element(frameXml, kMultiFrameTempData);
            if (frameTempData.Get())
            {
                CopyElementInto(imageXml, frameTempData);
                tempDataCopied = true;
            }
        }
        tXmlTreeNodePtr entry(new CXmlTreeNode("frame_image_xml"));
        // This index counts from 0, unlike the position in the series written on reading.
        entry->SetAttributeInt("index", static_cast<int>(n));
        const tXmlTreeNodePtr image = entry->GetChildAt(entry->AppendChild("image"));
        // An unset frame XML still gets an entry with an empty image, so the following frames keep
        // their numbers.
        if (frameXml.Get())
            *image = *frameXml;
        const tXmlTreeNodePtr list = AddElement(imageXml, kFrameList);
        list->SetModified(true);
        list->EnsureChildList();
        list->AppendNode(entry);
    }
    return !frameXmls.empty();
}

bool GetSeriesFrameImageXmls(std::vector<CSafePtr<CXmlTreeNode>>& frameXmls, int frameCount,
                             CSafePtr<CImageSeries> series)
{
    const CSafePtr<CImage> image = OnlyImage(series);
    if (!image.Get())
        return false;
    return GetFrameImageXmls(frameXmls, frameCount, image->info);
}

bool SetSeriesFrameImageXmls(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CXmlTreeNode>> frameXmls)
{
    const CSafePtr<CImage> image = OnlyImage(series);
    if (!image.Get())
        return false;
    // The image's own pointer is passed by reference, so a root created during the call becomes
    // the image's XML.
    return SetFrameImageXmls(image->info, frameXmls);
}

bool CreateFrameSeries(CSafePtr<CImageSeries>& frameSeries, CSafePtr<CImageSeries> source)
{
    try
    {
        const CSafePtr<CImage> image = OnlyImage(source);
        std::vector<CSafePtr<CImage>> frames;
        std::vector<CSafePtr<CXmlTreeNode>> frameXmls;
        // The order matters: the split determines how many frame XMLs are asked for.
        if (image.Get() && SplitImageFrames(frames, image) &&
            GetFrameImageXmls(frameXmls, static_cast<int>(frames.size()), image->info))
        {
            frameSeries = CSafePtr<CImageSeries>(new CImageSeries(source->GetGuid()));
            frameSeries->SetXml(source->GetXml());
            for (std::size_t i = 0; i < frames.size(); ++i)
            {
                // The frame XML is transferred as text, which gives the new image its own tree.
                // XMLs beyond the number of frames are not used.
                if (i < frameXmls.size())
                    frames[i]->info->ParseXml(frameXmls[i]->GetXml(), true);
                frameSeries->AddImage(frames[i]);
            }
            return true;
        }
    }
    catch (...)
    {
    }
    // Reached after a failed step as well as after an exception, so a false result never leaves a
    // partly filled series with the caller.
    frameSeries.Reset();
    return false;
}
