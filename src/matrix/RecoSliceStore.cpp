/*
 * Reads and writes the values of single reconstruction slices directly in the XML of the images,
 * with no cache of its own. An access asks FSeries for the current series, takes the info of the
 * image at the index and walks down to its reco_slice node. Readers accept missing nodes on the
 * way and then leave the caller's value alone or return a default; only WriteAngleAndLock creates
 * nodes.
 */
#include "matrix/RecoSliceStore.h"

#include <cstdlib>

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageOverlays.h"
#include "metadata/XmlFields.h"

namespace
{
// Walks down without creating anything; an empty result stands for a missing info,
// image_processing or reco_slice alike.
tXmlTreeNodePtr RecoSlice(const CSafePtr<CXmlTreeNode>& info)
{
    if (!info.IsValid())
        return {};
    const tXmlTreeNodePtr processing = info->GetChild("image_processing");
    return processing.IsValid() ? processing->GetChild("reco_slice") : tXmlTreeNodePtr();
}

std::string Text(const tXmlTreeNodePtr& node, const char* name)
{
    if (!node.IsValid())
        return {};
    const tXmlTreeNodePtr child = node->GetChild(name);
    return child.IsValid() ? child->GetValue() : std::string();
}

bool ReadReal(const std::string& text, double& value)
{
    return xmlfields::ReadNumber(text, value);
}

// The whole text must be a number, apart from white space around it: "12 " gives 12, while "12a",
// "1.5" and an empty text fail. The value may be changed even on failure, so callers pass a local.
bool ReadInteger(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
        ++end;
    return end != text.c_str() && end && *end == '\0';
}

tXmlTreeNodePtr Element(const tXmlTreeNodePtr& parent, const char* name)
{
    // AppendChild returns the position of the new node, which GetChildAt then fetches.
    tXmlTreeNodePtr child = parent->GetChild(name);
    if (!child.IsValid())
        child = parent->GetChildAt(parent->AppendChild(name, false));
    return child;
}

void WriteText(const tXmlTreeNodePtr& node, const std::string& text)
{
    if (node->GetValue() != text)
        node->SetText(text);
}
} // namespace

CSafePtr<CXmlTreeNode> TZQMSeriesRecoSliceStore::Info(int index) const
{
    const CSafePtr<CImageSeries> series = FSeries ? FSeries() : CSafePtr<CImageSeries>();
    if (!series.IsValid() || index < 0 || index >= int(series->GetImageCount()))
        return {};
    const CSafePtr<CImage> image = series->GetImage(unsigned(index));
    return image.IsValid() ? image->info : CSafePtr<CXmlTreeNode>();
}

int TZQMSeriesRecoSliceStore::ImageCount() const
{
    // -1 tells a missing series from one without images, which gives 0.
    const CSafePtr<CImageSeries> series = FSeries ? FSeries() : CSafePtr<CImageSeries>();
    return series.IsValid() ? int(series->GetImageCount()) : -1;
}

void TZQMSeriesRecoSliceStore::ReadAngleAndLock(int index, double& angle, TVTAngleLockType& lock) const
{
    const tXmlTreeNodePtr slice = RecoSlice(Info(index));
    // Angle and lock are read independently; one that is missing or unreadable keeps the value the
    // caller put in.
    double a = 0.0;
    if (ReadReal(Text(slice, "angle"), a))
        angle = a;
    // A stored -1 passes the range check and becomes 255, while 256 is refused instead of wrapping
    // to 0.
    long l = 0;
    // Stored from a signed byte; its lowest byte is the state.
    if (ReadInteger(Text(slice, "angle_locked"), l) && l >= -128 && l <= 255)
        lock = TVTAngleLockType(l & 0xFF);
}

void TZQMSeriesRecoSliceStore::ReadAngleSuggestion(int index, double& angle) const
{
    double a = 0.0;
    if (ReadReal(Text(RecoSlice(Info(index)), "angle_suggestion"), a))
        angle = a;
}

bool TZQMSeriesRecoSliceStore::ReadSlicePositionSuggestion(int index, TZQMSlicePosition& position) const
{
    const tXmlTreeNodePtr slice = RecoSlice(Info(index));
    const tXmlTreeNodePtr group = slice.IsValid() ? slice->GetChild("slice_position_suggestion") : tXmlTreeNodePtr();
    // All three must be readable before position is touched, so a failed read never leaves it half
    // filled.
    double x = 0, y = 0, z = 0;
    if (!ReadReal(Text(group, "X"), x) || !ReadReal(Text(group, "Y"), y) || !ReadReal(Text(group, "Z"), z))
        return false;
    position.X = x;
    position.Y = y;
    position.Z = z;
    return true;
}

bool TZQMSeriesRecoSliceStore::SliceInAcceptableRange(int index) const
{
    long value = 0;
    // A slice without a readable entry counts as acceptable; only a stored 0 rules it out.
    if (!ReadInteger(Text(RecoSlice(Info(index)), "slice_in_acceptable_range"), value))
        return true;
    return value != 0;
}

bool TZQMSeriesRecoSliceStore::GraphicCounts(int index, int& drawings, int& measurements, int& implants, int& markers,
                                             int& rois) const
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    if (!info.IsValid())
        return false;
    GetOverlayAndRoiCounts(info, drawings, measurements, implants, markers, rois);
    return true;
}

void TZQMSeriesRecoSliceStore::WriteAngleAndLock(int index, double angle, TVTAngleLockType lock)
{
    const CSafePtr<CXmlTreeNode> info = Info(index);
    if (!info.IsValid())
        return;
    const tXmlTreeNodePtr slice = Element(Element(info, "image_processing"), "reco_slice");
    WriteText(Element(slice, "angle"), xmlfields::PlainNumber(angle));
    WriteText(Element(slice, "angle_locked"), std::to_string(int(lock)));
}
