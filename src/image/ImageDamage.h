#pragma once
// The note a reader leaves in an image's information when a damaged file gave
// only part of the picture (a file that ends early): kept in the image's
// temporary data, so that it is never stored with the image.

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/XmlChildren.h"

inline void SetImageDamageNote(CImage& image, const std::string& text)
{
    if (!image.info.Get())
        image.info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetAttributeChildText(GetOrAddElementChild(image.info, "temp_data"), "load_damage", text);
}

// Empty when the picture was read whole.
inline std::string GetImageDamageNote(const CImage& image)
{
    if (!image.info.Get())
        return std::string();
    const CSafePtr<CXmlTreeNode> temp = image.info->GetChild("temp_data");
    return temp.Get() ? temp->GetAttributeChildValue("load_damage") : std::string();
}

// Gives the image the information XML of its record in place of the file's;
// a note that the picture was read only in part stays with it.
inline void SetImageInfoKeepingDamageNote(CImage& image, const CSafePtr<CXmlTreeNode>& info)
{
    const std::string damage = GetImageDamageNote(image);
    image.SetInfo(info);
    if (!damage.empty())
        SetImageDamageNote(image, damage);
}
