/*
 * Keeps a series of images in memory and keeps their XML in step with it: adding, replacing or
 * fetching an image writes its position into its XML. The first image that yields a reduced
 * picture also becomes the preview; without one, the preview is tried again on request and a drawn
 * placeholder stands in. Temporary images live in a separate map, created on first use. The
 * methods call one another through virtual functions, so a derived class that overrides the count,
 * the fetch or the preview setter changes the callers here too.
 */
#include "image/ImageSeries.h"

#include "image/ImageResample.h"
#include "image/XmlChildren.h"

#include <cstring>

namespace {

// Temporary images are kept under the GUID text in lower case, so that texts
// differing only in letter case name the same image.
std::string TempKey(const CGuid& guid)
{
    std::string key = guid.GetString();
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Turns the index from 0 into a position from 1, so index 0 is stored as "1". A null root is
// skipped, which lets callers pass an entry's XML unchecked.
void WriteIndex(const CSafePtr<CXmlTreeNode>& root, unsigned index)
{
    if (!root.Get()) return;
    SetAttributeChildText(GetOrAddElementChild(root, "general"), "index_in_series", std::to_string(index + 1));
}

} // namespace

// A null image still gets a fresh `image` element, so an entry without a picture can carry its
// position.
CImageSeries::tImage::tImage(const CSafePtr<CImage>& img)
    : image(img), info(img.Get() ? img->info : CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")))
{
}

CImageSeries::tExtraFile::tExtraFile(const CSafePtr<CExtraFile>& f)
    : file(f), info(f.Get() ? f->GetInfo() : CSafePtr<CXmlTreeNode>(new CXmlTreeNode("extrafile")))
{
}

CImageSeries::CImageSeries(const CGuid& g) : guid(g)
{
    info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    SetAttributeChildText(info, "guid", guid.GetString());
    images.reserve(100);
}

// The map of temporary images is held by a unique_ptr and must be copied by hand. Each series then
// has its own map, and adding or removing an entry in one leaves the other's map alone.
CImageSeries::CImageSeries(const CImageSeries& other)
    : images(other.images), preview(other.preview), extraFiles(other.extraFiles), guid(other.guid), info(other.info)
{
    if (other.tempImages)
        tempImages = std::make_unique<std::map<std::string, CSafePtr<CImage>>>(*other.tempImages);
}

CImageSeries::~CImageSeries()
{
    tempImages.reset();
}

int CImageSeries::QueryFlag()
{
    return 0;
}

std::string CImageSeries::GetInfoValue(const std::string& name)
{
    return info.Get() ? info->GetAttributeChildValue(name) : std::string();
}

void CImageSeries::SetInfoValue(const std::string& name, const std::string& value)
{
    if (!info.Get()) info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    SetAttributeChildText(info, name, value);
}

// Hands out the member itself, so a caller can replace or empty it. That is why the other methods
// test it for null and create the root again before writing.
CSafePtr<CXmlTreeNode>& CImageSeries::GetInfo()
{
    return info;
}

unsigned CImageSeries::GetImageCount()
{
    return static_cast<unsigned>(images.size());
}

// Writes to both the image's XML and the entry's, because the entry took its pointer when it was
// built and the image may have been given another node since.
void CImageSeries::SetIndexInSeries(unsigned index)
{
    if (index >= images.size()) return;
    tImage& entry = images[index];
    if (entry.image.Get()) WriteIndex(entry.image->info, index);
    WriteIndex(entry.info, index);
}

// Returns the new number of images, not the index: the first call returns 1. A null image also
// takes a place in the series, but leaves the preview empty, so the next image added is tried for
// it.
int CImageSeries::AddImage(const CSafePtr<CImage>& image)
{
    images.emplace_back(image);
    SetIndexInSeries(static_cast<unsigned>(images.size() - 1));
    if (!preview.Get()) SetPreviewFromImage(image);
    return static_cast<int>(images.size());
}

// Returns the index, or -1 for an index out of range or an exception. A preview that already
// exists is kept.
int CImageSeries::ReplaceImage(const CSafePtr<CImage>& image, unsigned index)
{
    if (images.empty() || index >= images.size()) return -1;
    try {
        // Built before the slot is touched, so a failure here leaves the old entry in place.
        tImage entry(image);
        images[index].image = entry.image;
        images[index].info = entry.info;
        SetIndexInSeries(index);
        if (!preview.Get()) SetPreviewFromImage(image);
        return static_cast<int>(index);
    } catch (...) {
        return -1;
    }
}

bool CImageSeries::IsImageAtHand(unsigned) { return true; }

// Nothing is waited for in memory, so the limit is ignored; an override of IsImageAtHand still
// decides the answer.
bool CImageSeries::WaitImageAtHand(unsigned index, std::chrono::microseconds) { return IsImageAtHand(index); }

CSafePtr<CImage> CImageSeries::GetImage(unsigned index)
{
    // GetImageCount is virtual and may differ from the vector's size, so the second test is what
    // guards the access to images.
    if (index >= GetImageCount() || index >= images.size()) return CSafePtr<CImage>();
    SetIndexInSeries(index);
    return images[index].image;
}

CSafePtr<CXmlTreeNode> CImageSeries::GetImageInfo(unsigned index)
{
    if (index >= GetImageCount() || index >= images.size()) return CSafePtr<CXmlTreeNode>();
    SetIndexInSeries(index);
    return images[index].info;
}

// A null image is ignored and does not remove an entry already there; a second image under the
// same GUID replaces the first.
void CImageSeries::SetTempImage(const CSafePtr<CImage>& image, const CGuid& g)
{
    if (!image.Get()) return;
    if (!tempImages) tempImages = std::make_unique<std::map<std::string, CSafePtr<CImage>>>();
    (*tempImages)[TempKey(g)] = image;
}

CSafePtr<CImage> CImageSeries::GetTempImage(const CGuid& g)
{
    if (!tempImages) return CSafePtr<CImage>();
    auto it = tempImages->find(TempKey(g));
    return it == tempImages->end() ? CSafePtr<CImage>() : it->second;
}

void CImageSeries::RemoveTempImage(const CGuid& g)
{
    if (tempImages) tempImages->erase(TempKey(g));
}

// The same as removing here, but virtual on its own, so a derived class can tell the two apart.
void CImageSeries::DiscardTempImage(const CGuid& g)
{
    RemoveTempImage(g);
}

void CImageSeries::ClearTempImages()
{
    tempImages.reset();
}

void CImageSeries::DiscardTempImages()
{
    ClearTempImages();
}

// A preview made from image 0 is stored for later calls. The placeholder is not stored, so each
// call tries the first image again until one succeeds. Exceptions from the fetch or the build end
// in the placeholder, too.
CSafePtr<CImage> CImageSeries::GetPreviewImage()
{
    if (preview.Get()) return preview;
    try {
        SetPreviewFromImage(GetImage(0));
    } catch (...) {
    }
    if (preview.Get()) return preview;
    return BuildPlaceholderPreview();
}

// Stores a clone rather than the caller's image; a null image clears the preview.
void CImageSeries::SetPreviewImage(const CSafePtr<CImage>& image)
{
    preview = image.Get() ? image->Clone() : CSafePtr<CImage>();
}

void CImageSeries::SetPreviewFromImage(const CSafePtr<CImage>& image)
{
    SetPreviewImage(BuildPreviewImage(image));
}

unsigned CImageSeries::GetExtraFileCount()
{
    return static_cast<unsigned>(extraFiles.size());
}

// Writes the series GUID into the file's XML and returns the new number of files, not an index. A
// null file still adds an entry, with an empty `extrafile` element.
int CImageSeries::AddExtraFile(const CSafePtr<CExtraFile>& file)
{
    if (file.Get()) SetAttributeChildText(file->GetInfo(), "series_guid", guid.GetString());
    extraFiles.emplace_back(file);
    return static_cast<int>(extraFiles.size());
}

CSafePtr<CExtraFile> CImageSeries::GetExtraFile(unsigned index)
{
    return index < extraFiles.size() ? extraFiles[index].file : CSafePtr<CExtraFile>();
}

CSafePtr<CXmlTreeNode> CImageSeries::GetExtraFileInfo(unsigned index)
{
    return index < extraFiles.size() ? extraFiles[index].info : CSafePtr<CXmlTreeNode>();
}

std::string CImageSeries::GetXml()
{
    if (!info.Get()) info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    // The GUID member has precedence over whatever the XML holds, as callers can change the XML
    // through GetInfo.
    SetAttributeChildText(info, "guid", guid.GetString());
    return info->GetXml();
}

void CImageSeries::SetXml(const std::string& xml)
{
    if (!info.Get()) info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    info->ParseXml(xml, false);
    // The parsed text may bring another GUID; the series keeps its own.
    SetAttributeChildText(info, "guid", guid.GetString());
}

CSafePtr<CImage> BuildPreviewImage(const CSafePtr<CImage>& source, const unsigned char* lut)
{
    if (!source.Get() || source->height == 0) return CSafePtr<CImage>();
    const double ratio = static_cast<double>(source->width) / source->height;
    unsigned w = 200, h = 200;
    // The longer side becomes 200 and the other is cut to a whole number: 512 x 256 gives 200 x
    // 100, 300 x 600 gives 100 x 200. For 1000 x 4 the height is 200 / 250 = 0.8, which becomes 0,
    // and no preview is made.
    if (ratio > 1) h = static_cast<unsigned>(200 / ratio);
    else w = static_cast<unsigned>(200 * ratio);
    if (w == 0 || h == 0) return CSafePtr<CImage>();
    CSafePtr<CImage> preview;
    // An exception after the image is created still returns it with what was set so far; one from
    // the creation itself returns an empty pointer.
    try {
        preview = CSafePtr<CImage>(new CImage(w, h, 8, 0, source->type));
        preview->Fill(128);
        preview->fileTag = source->fileTag;
        preview->SetInfoXmlText(source->UpdateInfoXmlText());
        preview->extraText = source->extraText;
        preview->orientation = source->orientation;
        preview->SetModified(true);
        ResampleImageToFit(source.Get(), lut, preview.Get());
    } catch (...) {
    }
    return preview;
}

namespace {

// Glyphs of the placeholder text, 4 x 7 cells drawn at twice their size.
struct Glyph {
    char c;
    const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'N', {"#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"}},
    {'o', {"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}},
    {'s', {"....", "....", ".###", "#...", ".##.", "...#", "###."}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###"}},
    {'u', {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###"}},
    {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"}},
};

} // namespace

// Draws in two passes: first a mask of all letter pixels, then the colours, since the edge test
// needs the neighbours' ink to be complete. Each call builds a new image.
CSafePtr<CImage> BuildPlaceholderPreview()
{
    // Eight characters at 10 pixels each fill columns 10 to 89; a doubled glyph is 8 wide, which
    // leaves a gap of 2, and 14 high, in rows 19 to 32.
    constexpr unsigned W = 100, H = 60, kLeft = 10, kTop = 19, kAdvance = 10;
    constexpr unsigned char kBackground = 132, kInk = 76, kEdge = 104;
    std::vector<unsigned char> picture(W * H, kBackground);
    std::vector<bool> ink(W * H, false);
    const char* text = "No scout";
    for (unsigned i = 0; text[i]; ++i) {
        for (const Glyph& g : kGlyphs) {
            // The space matches no glyph, so it draws nothing and only takes up its 10 columns.
            if (g.c != text[i]) continue;
            for (unsigned gy = 0; gy < 7; ++gy)
                for (unsigned gx = 0; gx < 4; ++gx)
                    if (g.rows[gy][gx] == '#')
                        for (unsigned dy = 0; dy < 2; ++dy)
                            for (unsigned dx = 0; dx < 2; ++dx)
                                ink[(kTop + gy * 2 + dy) * W + kLeft + i * kAdvance + gx * 2 + dx] = true;
        }
    }
    // Letters in the ink value, with a softened edge around them.
    for (unsigned y = 0; y < H; ++y) {
        for (unsigned x = 0; x < W; ++x) {
            if (ink[y * W + x]) {
                picture[y * W + x] = kInk;
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    // Signed, because x - 1 at column 0 would wrap around in unsigned arithmetic
                    // and escape the lower bound test.
                    const int nx = static_cast<int>(x) + dx, ny = static_cast<int>(y) + dy;
                    near = nx >= 0 && ny >= 0 && nx < static_cast<int>(W) && ny < static_cast<int>(H) &&
                           ink[static_cast<unsigned>(ny) * W + static_cast<unsigned>(nx)];
                }
            // The edge is clipped to the text's box: the N has ink at column 10, row 19, yet
            // column 9 beside it keeps the background.
            if (near && x >= kLeft && x < kLeft + 80 && y >= kTop && y < kTop + 14) picture[y * W + x] = kEdge;
        }
    }
    CSafePtr<CImage> image(new CImage(W, H, 8, 1, CImage::TypeGrey));
    image->WriteFramePixels(0, picture.data(), W * H, 0);
    image->orientation = 7;
    return image;
}
