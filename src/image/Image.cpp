// CImage construction, frame buffers, frame paging to swap files, raw pixel
// access, the image XML and the deep copy.

#include "image/Image.h"

#include "image/Guid.h"
#include "image/SwapDirectory.h"
#include "image/XmlChildren.h"

#include "coretal/CheckFileAccess.h"
#include "coretal/PictureMemory.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>
#include <stdexcept>

std::string CImage::swapRoot;

namespace {

std::string WithTrailingSeparator(std::string path)
{
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

} // namespace

unsigned MinBytesPerPixel(unsigned bits, unsigned type)
{
    const unsigned sample = bits / 8 + (bits % 8 ? 1 : 0);
    if (type == CImage::TypeColour) return sample * 3;
    if (type == CImage::TypeFloat) return 4;
    return sample;
}

CImage::CImage(unsigned w, unsigned h, unsigned b, unsigned bpp, unsigned t)
{
    Initialize(w, h, b, bpp, 1, t, std::string());
}

CImage::CImage(unsigned w, unsigned h, unsigned b, unsigned bpp, unsigned count, unsigned t)
{
    Initialize(w, h, b, bpp, count, t, std::string());
}

CImage::CImage(unsigned w, unsigned h, unsigned b, unsigned bpp, unsigned count, unsigned t, bool pagingRequested,
               std::string folderName)
{
    framePaging = pagingRequested;
    Initialize(w, h, b, bpp, count, t, folderName);
}

CImage::~CImage()
{
    FreeFrames();
}

namespace {
constexpr std::size_t kFrameAlignmentBytes = 64;
constexpr std::align_val_t kFrameAlignment{kFrameAlignmentBytes};

// Frame buffers freed under the program's allocator settings are kept for
// the next frame of the same size: a freed frame's place in the heap is
// often taken by the small blocks of the next image before its frame is
// asked for, so that the frame comes from fresh memory (a page fault for
// every page, and writes that miss the caches) although as much is free.
// Each buffer carries its size in the line before it. Kept are buffers of
// 256 KB up to the heap's own limit for blocks (larger ones go back to the
// system at once), at most kKeptFrames of them and kKeptBytes in all; the
// ones freed longest ago go back to the heap to make room. The smallest kept
// are the frames of small sensors' radiographs (a 640 x 480 16-bit frame is
// 600 KB), which the image dialog reads one after another for its previews.
constexpr std::size_t kKeptMinBytes = std::size_t{256} << 10;
constexpr std::size_t kKeptMaxBytes = std::size_t{32} << 20;
constexpr std::size_t kKeptFrames = 32;
constexpr std::size_t kKeptBytes = std::size_t{256} << 20;

struct TKeptFrames {
    std::mutex Lock;
    std::vector<unsigned char*> Buffers;  // most recently freed last
    std::size_t Bytes = 0;
};

TKeptFrames& KeptFrames()
{
    // Never destroyed: frames may be freed during the program's exit.
    static TKeptFrames* kept = new TKeptFrames;
    return *kept;
}

// Whether a freed buffer of this size is kept (and one asked for is looked for).
bool Keepable(std::size_t bytes)
{
    return bytes >= kKeptMinBytes && bytes <= kKeptMaxBytes && picturememory::gKept.load(std::memory_order_relaxed);
}

std::size_t& SizeOf(unsigned char* buffer)
{
    return *reinterpret_cast<std::size_t*>(buffer - kFrameAlignmentBytes);
}
}  // namespace

unsigned char* CImage::NewFrameBuffer(std::size_t bytes)
{
    if (bytes == 0) bytes = 1;
    if (Keepable(bytes)) {
        TKeptFrames& kept = KeptFrames();
        std::lock_guard<std::mutex> hold(kept.Lock);
        for (std::size_t i = kept.Buffers.size(); i-- > 0;) {
            unsigned char* buffer = kept.Buffers[i];
            if (SizeOf(buffer) == bytes) {
                kept.Buffers.erase(kept.Buffers.begin() + static_cast<std::ptrdiff_t>(i));
                kept.Bytes -= bytes;
                return buffer;
            }
        }
    }
    auto* block = static_cast<unsigned char*>(::operator new[](bytes + kFrameAlignmentBytes, kFrameAlignment));
    unsigned char* buffer = block + kFrameAlignmentBytes;
    SizeOf(buffer) = bytes;
    return buffer;
}

void CImage::DeleteFrameBuffer(unsigned char* buffer)
{
    if (!buffer) return;
    const std::size_t bytes = SizeOf(buffer);
    if (Keepable(bytes)) {
        // The buffers freed longest ago make room (released after the lock).
        std::vector<unsigned char*> released;
        {
            TKeptFrames& kept = KeptFrames();
            std::lock_guard<std::mutex> hold(kept.Lock);
            std::size_t oldest = 0;
            while (oldest < kept.Buffers.size() &&
                   (kept.Buffers.size() - oldest >= kKeptFrames || kept.Bytes + bytes > kKeptBytes)) {
                kept.Bytes -= SizeOf(kept.Buffers[oldest]);
                released.push_back(kept.Buffers[oldest]);
                ++oldest;
            }
            kept.Buffers.erase(kept.Buffers.begin(), kept.Buffers.begin() + static_cast<std::ptrdiff_t>(oldest));
            kept.Buffers.push_back(buffer);
            kept.Bytes += bytes;
        }
        for (unsigned char* old : released) ::operator delete[](old - kFrameAlignmentBytes, kFrameAlignment);
        return;
    }
    ::operator delete[](buffer - kFrameAlignmentBytes, kFrameAlignment);
}

void CImage::FreeFrames()
{
    for (unsigned char* frame : frames) DeleteFrameBuffer(frame);
    frames.clear();
}

void CImage::Initialize(unsigned w, unsigned h, unsigned b, unsigned bpp, unsigned count, unsigned t,
                        const std::string& folderName)
{
    info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    framePaging = !swapRoot.empty() &&
                  (((w > 256 || h > 256) && count > 1) || count > 256 || framePaging);
    if (framePaging) {
        swapFolderName = folderName.empty() ? CGuid(0).GetString() : folderName;
        swapDirectory = CSafePtr<CSwapDirectory>(new CSwapDirectory());
        swapDirectory->path = WithTrailingSeparator(WithTrailingSeparator(swapRoot) + swapFolderName);
    }
    pagedFrameIndex = -1;
    modified = false;
    fileTag = 0;
    samplesPerPixel = 1;
    orientation = 5;
    FreeFrames();
    width = w;
    height = h;
    bytesPerPixel = bpp;
    frameCount = count;
    bits = b;
    type = t;
    if (type == TypeColour) samplesPerPixel = 3;
    bytesPerPixel = std::max(bytesPerPixel, MinBytesPerPixel(bits, type));
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(width) * height, static_cast<std::uint64_t>(bytesPerPixel),
                               &size) ||
        size > MaxFrameBytes)
        throw std::length_error("image frame size exceeds the supported limit");
    frameSize = static_cast<unsigned>(size);
    if (framePaging) {
        frames.push_back(NewFrameBuffer(frameSize));
    } else if (frameSize != 0) {
        frames.reserve(frameCount);
        for (unsigned i = 0; i < frameCount; ++i) frames.push_back(NewFrameBuffer(frameSize));
    }
}

std::string CImage::SwapFileName(int index) const
{
    return swapDirectory.Get() ? swapDirectory->path + "Frame_" + std::to_string(index) + ".raw" : std::string();
}

unsigned char* CImage::GetFrameBuffer(unsigned index)
{
    if (!framePaging) return index < frames.size() ? frames[index] : nullptr;
    if (frames.empty()) return nullptr;
    if (pagedFrameIndex >= 0) SaveFrameToSwap(pagedFrameIndex);
    LoadFrameFromSwap(static_cast<int>(index));
    pagedFrameIndex = static_cast<int>(index);
    return frames.front();
}

bool CImage::SaveFrameToSwap(int index)
{
    try {
        if (frames.empty() || !swapDirectory.Get()) return false;
        if (!CreateFoldersOfPath(swapDirectory->path)) return false;
        std::FILE* file = std::fopen(platform::ToNativePath(SwapFileName(index)).c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(frames.front(), 1, frameSize, file) == frameSize;
        const bool closed = std::fclose(file) == 0;
        return written && closed;
    } catch (...) {
        return false;
    }
}

bool CImage::LoadFrameFromSwap(int index)
{
    try {
        if (frames.empty() || !swapDirectory.Get()) return false;
        std::FILE* file = std::fopen(platform::ToNativePath(SwapFileName(index)).c_str(), "rb");
        if (!file) return false;
        const bool read = std::fread(frames.front(), 1, frameSize, file) == frameSize;
        std::fclose(file);
        return read;
    } catch (...) {
        return false;
    }
}

unsigned CImage::WriteFramePixels(unsigned frameIndex, const void* source, unsigned pixelCount, unsigned pixelOffset)
{
    if (bytesPerPixel == 0) return 0;
    unsigned char* buffer = GetFrameBuffer(frameIndex);
    const std::uint64_t offset = static_cast<std::uint64_t>(pixelOffset) * bytesPerPixel;
    if (frameSize < offset) return 0;
    const std::uint64_t n =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(pixelCount) * bytesPerPixel, frameSize - offset);
    if (buffer && source && n) std::memcpy(buffer + offset, source, n);
    modified = true;
    return buffer ? static_cast<unsigned>(n / bytesPerPixel) : 0;
}

unsigned CImage::ReadRowPixels(unsigned frameIndex, unsigned row, void* destination, unsigned byteCount)
{
    if (bytesPerPixel == 0) return 0;
    const unsigned count = std::min(byteCount / bytesPerPixel, width);
    unsigned char* buffer = GetFrameBuffer(frameIndex);
    if (!buffer || !destination) return 0;
    const std::size_t start = row < height ? static_cast<std::size_t>(row) * width * bytesPerPixel : 0;
    std::memcpy(destination, buffer + start, static_cast<std::size_t>(count) * bytesPerPixel);
    return count;
}

void CImage::SetInfo(CSafePtr<CXmlTreeNode> node)
{
    info = node;
    CSafePtr<CXmlTreeNode> general = info.Get() ? info->GetChild("general", 0) : CSafePtr<CXmlTreeNode>();
    if (general.Get()) {
        const int saved = general->GetAttributeChildInt("saved_orientation", static_cast<int>(orientation));
        // Orientations come from files: only the eight defined values are used.
        if (saved >= 0 && saved <= 7 && static_cast<unsigned>(saved) != orientation) {
            SetOrientation(7);
            orientation = static_cast<unsigned>(saved);
        }
        RemoveAttributeChild(general, "saved_orientation");
        const int savedFrames = general->GetAttributeChildInt("saved_frames", static_cast<int>(frameCount));
        if (savedFrames > 0) {
            unsigned count = static_cast<unsigned>(savedFrames);
            // Without paging every frame has its own buffer: never claim more
            // frames than the buffers that hold them.
            if (!framePaging && frameSize != 0 && count > frames.size())
                count = static_cast<unsigned>(frames.size());
            frameCount = count;
        }
        RemoveAttributeChild(general, "saved_frames");
    }
    UpdateInfoXmlText();
}

void CImage::SetInfoXmlText(const std::string& text)
{
    if (!info.Get()) info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    info->ParseXml(text, false);
    SetInfo(info);
    modified = true;
}

CSafePtr<CXmlTreeNode> CImage::GetInfoForSave() const
{
    CSafePtr<CXmlTreeNode> copy(info.Get() ? new CXmlTreeNode(*info) : new CXmlTreeNode("image"));
    CSafePtr<CXmlTreeNode> general = GetOrAddElementChild(copy, "general");
    general->SetModified(true);
    SetAttributeChildText(general, "saved_orientation", std::to_string(orientation));
    if (frameCount > 1) SetAttributeChildText(general, "saved_frames", std::to_string(frameCount));
    return copy;
}

std::string CImage::GetInfoXmlText() const
{
    return GetInfoForSave()->GetXml();
}

std::string& CImage::UpdateInfoXmlText()
{
    infoXmlText = info.Get() ? info->GetXml() : std::string();
    return infoXmlText;
}

void CImage::SetModified(bool value)
{
    modified = value;
    if (!value && info.Get()) info->SetModifiedDeep(false);
}

CSafePtr<CImage> CImage::Clone()
{
    CSafePtr<CImage> copy(new CImage(width, height, bits, bytesPerPixel, frameCount, type));
    copy->samplesPerPixel = samplesPerPixel;
    if (framePaging) {
        if (pagedFrameIndex >= 0) SaveFrameToSwap(pagedFrameIndex);
        if (copy->framePaging) {
            copy->swapDirectory = swapDirectory;
            copy->swapFolderName = swapFolderName;
            if (!frames.empty() && !copy->frames.empty())
                std::memcpy(copy->frames.front(), frames.front(), frameSize);
            copy->pagedFrameIndex = pagedFrameIndex;
        } else {
            // The copy holds every frame in memory: bring each one in from the
            // swap files (a frame never paged in holds what its file holds).
            const int kept = pagedFrameIndex;
            for (unsigned i = 0; i < copy->frames.size() && i < frameCount; ++i) {
                if (static_cast<int>(i) == kept && !frames.empty()) {
                    std::memcpy(copy->frames[i], frames.front(), frameSize);
                } else {
                    std::FILE* file = std::fopen(platform::ToNativePath(SwapFileName(static_cast<int>(i))).c_str(), "rb");
                    if (file) {
                        if (std::fread(copy->frames[i], 1, frameSize, file) != frameSize)
                            std::memset(copy->frames[i], 0, frameSize);
                        std::fclose(file);
                    } else {
                        std::memset(copy->frames[i], 0, frameSize);
                    }
                }
            }
        }
    } else {
        for (unsigned i = 0; i < frames.size() && i < copy->frames.size(); ++i)
            std::memcpy(copy->GetFrameBuffer(i), GetFrameBuffer(i), frameSize);
    }
    copy->fileTag = fileTag;
    copy->SetInfoXmlText(UpdateInfoXmlText());
    copy->extraText = extraText;
    copy->orientation = orientation;
    copy->SetModified(false);
    return copy;
}
