/*
 * Maintains the image element below the image processing group: it transfers grey-level parameters
 * between images, sets the pseudo-colour window and rebuilds the element on a reset. Keys are
 * grouped in tables, and the copy and reset functions loop over them, so a key added to a table
 * takes part in that operation without further code. Writers create the element path when they
 * need it, while the removing and only-existing paths look it up and stop if it is absent.
 */
#include "metadata/ImageProcessing.h"

#include "metadata/ImageGeometry.h"
#include "metadata/MetadataText.h"
#include "metadata/XmlFields.h"
#include "metadata/SettingsBridge.h"

using namespace xmlfields;
using namespace ImageXmlKeys;

namespace {

// The grey-level parameters and the inversion, in the order they are copied.
const char* const kCopiedKeys[] = {kBaseOperation, kLogarithmOffset, kAutoWindowWidthPercent, kContrast,
                                   kBrightness,    kWindowingPriority, kGamma, kSqueeze,
                                   kIgnoreBorders, kIgnoreBorderWidth, kInverted};
const char* const kOverlayVisibilityKeys[] = {kDrawingsVisible, kMeasurementsVisible, kImplantsVisible,
                                              kMarkersVisible};
const char* const kPseudoColorKeys[] = {kPseudoColorPhase,        kPseudoColorsVisible,    kTransparentPseudoColors,
                                        kPseudoColorWindowOffset, kPseudoColorWindowWidth, kPseudoColor};

tXmlTreeNodePtr FindImageElement(const tXmlTreeNodePtr& xml)
{
    return ElementPath(xml, {kImageProcessing, kImageElement});
}

// A key missing in the old element stays missing in the new one, where a plain write would create
// it.
void CopyKeyIfPresent(const tXmlTreeNodePtr& from, const tXmlTreeNodePtr& to, const char* key)
{
    if (HasAttrChild(from, key))
        WriteAttr(to, key, AttrText(from, key));
}

} // namespace

// Filters not listed here count as automatic, so a new filter type returns true until it gets its
// own case. The answer for ftUnsharpMasking2 depends on the device brand shown and may therefore
// differ between installations.
bool IsAutoOperationFilter(TFilterType filter)
{
    switch (filter)
    {
    case ftNoiseReduction:
    case ftEmboss:
    case ft3DSum3:
    case ft3DSum5:
    case ft3DSum11:
        return false;
    case ftUnsharpMasking2:
        return IsDeviceBrandShown(dbOstrel);
    default:
        return true;
    }
}

// Makes the target match the source for the copied keys and leaves its other keys alone. If the
// source has no image element, the keys are removed from the target instead, and a target without
// that element is left as it is.
void CopyImageProcessingParameters(const CSafePtr<CXmlTreeNode>& source, const CSafePtr<CXmlTreeNode>& target)
{
    const tXmlTreeNodePtr sourceElement = FindImageElement(source);
    if (!target.Get())
        return;
    if (sourceElement.Get())
    {
        const tXmlTreeNodePtr targetElement = AddElementPath(target, {kImageProcessing, kImageElement});
        for (const char* key : kCopiedKeys)
            WriteAttr(targetElement, key, AttrText(sourceElement, key));
        return;
    }
    const tXmlTreeNodePtr targetElement = FindImageElement(target);
    if (!targetElement.Get())
        return;
    for (const char* key : kCopiedKeys)
        RemoveAttributeChild(targetElement, key);
}

void SetImagePseudoColorWindow(const CSafePtr<CXmlTreeNode>& xml, int width, int offset, bool onlyExisting)
{
    if (!xml.Get())
        return;
    // In this mode offset and width are updated independently, so an element holding just one of
    // them gets that one changed and gains no new key.
    if (onlyExisting)
    {
        const tXmlTreeNodePtr element = FindImageElement(xml);
        if (!element.Get())
            return;
        const tXmlTreeNodePtr offsetNode = AttrChild(element, kPseudoColorWindowOffset);
        if (offsetNode.Get())
            SetNodeIntValue(offsetNode.Get(), offset);
        const tXmlTreeNodePtr widthNode = AttrChild(element, kPseudoColorWindowWidth);
        if (widthNode.Get())
            SetNodeIntValue(widthNode.Get(), width);
        return;
    }
    const tXmlTreeNodePtr element = AddElementPath(xml, {kImageProcessing, kImageElement});
    WriteAttr(element, kPseudoColorWindowOffset, IntToStr(offset));
    WriteAttr(element, kPseudoColorWindowWidth, IntToStr(width));
}

void ResetImageProcessing(const CSafePtr<CXmlTreeNode>& xml, TProcessingKeepSet keep)
{
    if (!xml.Get())
        return;
    const tXmlTreeNodePtr processing = Element(xml, kImageProcessing);
    const tXmlTreeNodePtr oldElement = Element(processing, kImageElement);
    if (oldElement.Get())
    {
        // The new element is filled completely before the old one is removed, because the kept
        // values are read from the old one. Keys not copied here, such as the grey-level
        // parameters, are thereby dropped.
        tXmlTreeNodePtr newElement(new CXmlTreeNode(kImageElement));
        if (keep.Contains(pkOrientation))
            CopyKeyIfPresent(oldElement, newElement, kOrientation);
        // Visibility keys are written in either case, as "0" when overlays are not kept.
        // Orientation and pseudo-colour keys are simply absent when not kept.
        for (const char* key : kOverlayVisibilityKeys)
            WriteAttr(newElement, key, keep.Contains(pkOverlays) ? AttrText(oldElement, key) : std::string("0"));
        WriteAttr(newElement, kRoisVisible, keep.Contains(pkRois) ? AttrText(oldElement, kRoisVisible) : std::string("0"));
        if (keep.Contains(pkPseudoColors))
            for (const char* key : kPseudoColorKeys)
                CopyKeyIfPresent(oldElement, newElement, key);
        if (keep.Contains(pkColorMap))
        {
            const tXmlTreeNodePtr oldColorMap = Element(oldElement, kColorMap);
            if (oldColorMap.Get())
            {
                // Appending yields the index of the new child, which is then overwritten with the
                // whole old colour map node.
                const tXmlTreeNodePtr colorMap = newElement->GetChildAt(newElement->AppendChild(kColorMap));
                *colorMap = *oldColorMap;
            }
        }
        // The old element goes first, while the new one is not yet in the child list, since the
        // specifier names both alike.
        RemoveChildBySpecifier(processing, kImageElement, 0);
        processing->SetModified(true);
        processing->EnsureChildList();
        processing->AppendNode(newElement);
    }
    // These groups sit directly under the root, so they are removed even when there was no image
    // element to rebuild. The overlay and ROI flags thus govern both the visibility keys above and
    // the graphics themselves.
    if (!keep.Contains(pkOverlays))
        RemoveChildBySpecifier(xml, "overlay_graphics", 0);
    if (!keep.Contains(pkRois))
        RemoveChildBySpecifier(xml, "rois", 0);
    if (!keep.Contains(pkFilters))
        RemoveChildBySpecifier(xml, "filters", 0);
}
