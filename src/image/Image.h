#pragma once
// The in-memory image: frames of pixels sharing size and sample format, the
// orientation of the pixel data and the image XML that describes them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class CSwapDirectory;


class CImage;
using CImagePtr = CSafePtr<CImage>;
using CXmlNodePtr = CSafePtr<CXmlTreeNode>;

// Bytes of one pixel that a sample format needs: bits / 8 rounded up per sample,
// three samples for colour (type 2), 4 bytes for floating point (type 3).
unsigned MinBytesPerPixel(unsigned bits, unsigned type);

class CImage {
public:
    // Sample kinds.
    enum : unsigned { TypeGrey = 1, TypeColour = 2, TypeFloat = 3 };
    // Largest frame the container allocates; larger sizes are refused with
    // std::length_error before anything is allocated.
    static constexpr std::uint64_t MaxFrameBytes = 0xFFFFFFFFull;

    CImage(unsigned width, unsigned height, unsigned bits, unsigned bytesPerPixel, unsigned type);
    CImage(unsigned width, unsigned height, unsigned bits, unsigned bytesPerPixel, unsigned frameCount,
           unsigned type);
    CImage(unsigned width, unsigned height, unsigned bits, unsigned bytesPerPixel, unsigned frameCount,
           unsigned type, bool pagingRequested, std::string swapFolderName);
    // Builds an image from a raw-image directory ("Image.prm", "Image_Xml.xml",
    // "Frame_<n>.raw"); with moveFrames the frame files move into the image's
    // own swap folder.
    CImage(std::string rawImageDirectory, bool moveFrames);

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    virtual ~CImage();
    virtual void Fill(unsigned value);
    virtual CSafePtr<CImage> Clone();
    virtual void Invert();
    virtual CSafePtr<CImage> CloneInverted();
    virtual void SetOrientation(unsigned target);
    // Copies the rows of the first frame for CloneTurned, and may look at
    // each row while it is in the caches.
    class CRowCopier {
    public:
        virtual ~CRowCopier() = default;
        // Copies row `row` of the copy (`bytes` long) from `from` to `to`;
        // nextFrom and nextTo are those of the row copied after it, null
        // after the last.
        virtual void CopyRow(const unsigned char* from, unsigned char* to, std::size_t bytes, unsigned row,
                             const unsigned char* nextFrom, unsigned char* nextTo) = 0;
    };
    // Clone() turned by SetOrientation(target); a vertical flip is made while
    // copying (one pass over the pixels instead of two). The rows of the
    // first frame of a copy flipped so go through firstFrameRows when given
    // (copied otherwise; none go through it on the other paths).
    CSafePtr<CImage> CloneTurned(unsigned target, CRowCopier* firstFrameRows = nullptr);
    // Looks at rows of the first frame while they are in the caches.
    class CRowVisitor {
    public:
        virtual ~CRowVisitor() = default;
        // `row` (`bytes` long) holds what row `index` held before the turn;
        // `next` is the row looked at after it (null after the last).
        virtual void VisitRow(const unsigned char* row, std::size_t bytes, unsigned index,
                              const unsigned char* next) = 0;
    };
    // SetOrientation(target) where that flips the rows (the vertical flip
    // CloneTurned makes while copying): each row of the first frame goes
    // through firstFrameRows once, as it is swapped. False, with nothing
    // changed, for other turns.
    bool FlipRowsTo(unsigned target, CRowVisitor& firstFrameRows);
    virtual void FlipHorizontal();
    virtual void FlipVertical();
    virtual void ReverseFrames();
    virtual void Rotate90Clockwise();
    virtual void Transpose();
    virtual void AntiTranspose();
    virtual void Rotate90CounterClockwise();
    virtual void Rotate180();

    // Frame access: the one way to reach a frame's pixels (brings a paged frame in).
    unsigned char* GetFrameBuffer(unsigned index);
    bool LoadFrameFromSwap(int index);
    bool SaveFrameToSwap(int index);
    bool IsFramePagingOn() const { return framePaging; }
    unsigned WriteFramePixels(unsigned frameIndex, const void* source, unsigned pixelCount, unsigned pixelOffset);
    unsigned ReadRowPixels(unsigned frameIndex, unsigned row, void* destination, unsigned byteCount);
    // Copies one row of a frame as the frame would hold it in orientation 7.
    unsigned ReadOrientedRow(unsigned frameIndex, unsigned row, void* destination, unsigned byteCount);

    // Image XML.
    void SetInfo(CSafePtr<CXmlTreeNode> node);
    void SetInfoXmlText(const std::string& text);
    CSafePtr<CXmlTreeNode> GetInfoForSave() const;
    std::string GetInfoXmlText() const;
    std::string& UpdateInfoXmlText();

    void SetModified(bool value);
    bool IsModified() const { return modified; }

    // Sample operations.
    unsigned ComputeUsedBits() const;
    unsigned UpdateBits();
    unsigned AppendCaptionImage(CSafePtr<CImage> caption, unsigned char lowThreshold,
                                unsigned char highThreshold, int lowValue, int highValue);

    // Raw-image directory writer (paged images only).
    bool SaveAsRawImageDirectory(std::string& directory, bool handOver);

    // Number of frame buffers held in memory.
    std::size_t BufferCount() const { return frames.size(); }

    // A frame buffer of `bytes` (at least one) on a 64-byte boundary, and its
    // release: every buffer in frames comes from here. The kernel copies a
    // file's bytes into a buffer faster when it starts on a cache line, and
    // the pixel kernels' first vectors do not straddle two lines.
    static unsigned char* NewFrameBuffer(std::size_t bytes);
    static void DeleteFrameBuffer(unsigned char* buffer);

    // Fields.
    unsigned width = 0;
    unsigned height = 0;
    unsigned bytesPerPixel = 0;
    unsigned frameCount = 0;
    unsigned bits = 0;
    unsigned type = 0;
    unsigned samplesPerPixel = 1;
    std::vector<unsigned char*> frames;
    unsigned frameSize = 0;
    unsigned orientation = 5;
    std::uint64_t fileTag = 0;
    std::string infoXmlText;
    std::string extraText;
    std::string swapFolderName;
    int pagedFrameIndex = -1;
    bool modified = false;
    bool framePaging = false;
    CSafePtr<CSwapDirectory> swapDirectory;
    CSafePtr<CXmlTreeNode> info;

    // Folder under which swap folders are made; empty (paging off) unless set.
    static std::string swapRoot;

protected:
    // The image information and the frames of a raw-image directory DIR
    // (ending in a separator), after Initialize.
    void ReadFramesOfDirectory(const std::string& dir, bool moveFrames);
    void Initialize(unsigned width, unsigned height, unsigned bits, unsigned bytesPerPixel, unsigned frameCount,
                    unsigned type, const std::string& swapFolderName);

private:
    void FreeFrames();
    std::string SwapFileName(int index) const;
    template <typename Mapper> void QuarterTurn(bool swapsAxes, Mapper map);
};
