/*
 * Bridges the settings layer and CImageFormatContainer: images leave as type-erased shared
 * handles, and Save unwraps them again before passing them to the container.
 */
#include "image/ImageFormatTableAccess.h"

#include <memory>

#include "image/Image.h"
#include "image/ImageFormatContainer.h"

TRQImageHandle MakeImageHandle(const CSafePtr<CImage>& image)
{
    if (image.Get() == nullptr)
        return {};
    // The handle owns a heap copy of the CSafePtr, not a bare CImage, so ImageFromHandle has to
    // cast back to exactly that type.
    return std::make_shared<CSafePtr<CImage>>(image);
}

CSafePtr<CImage> ImageFromHandle(const TRQImageHandle& handle)
{
    if (!handle)
        return CSafePtr<CImage>();
    // The cast has no type check, so only handles from MakeImageHandle may arrive here.
    return *static_cast<const CSafePtr<CImage>*>(handle.get());
}

namespace {

class CImageFormatTableAccess : public IRQImageFormatTable
{
public:
    std::string GetSaveFilter(bool withAll) override { return m_Container.GetSaveFilter(withAll); }

    TRQImageHandle Load(const std::string& fileName, bool allowProbe) override
    {
        return MakeImageHandle(m_Container.Load(fileName.c_str(), allowProbe));
    }

    void Save(const std::string& fileName, const TRQImageHandle& image, const char* params, int formatIndex,
              bool addExtension) override
    {
        m_Container.Save(fileName.c_str(), ImageFromHandle(image), params, formatIndex, addExtension);
    }

private:
    CImageFormatContainer m_Container;
};

} // namespace

void ConnectImageFormatTableToSettings()
{
    SetImageFormatTableFactory([] { return std::make_unique<CImageFormatTableAccess>(); });
}
