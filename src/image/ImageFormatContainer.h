#pragma once
// The process-wide table of image file formats and the container through which
// every part of the program loads, probes and saves image files.
//
// A format handler registers once at start-up through a function named
// Register<Format>Format(bool canSave, bool canLoad) that calls
// RegisterImageFormat and keeps the returned index. The table order is the
// order of probing and of the dialog filters.

#include <string>
#include <vector>

#include "coretal/Exceptions.h"
#include "coretal/SafePtr.h"

class CImage;

using tImageSaveFunc = void (*)(const char* fileName, CImage* image, const char* params);
using tImageLoadFunc = CSafePtr<CImage> (*)(const char* fileName);
using tImageCanSaveFunc = bool (*)(CImage* image);
using tImageProbeFunc = bool (*)(const char* fileName);
using tImageLoadInfoFunc = std::string (*)(const char* fileName);
// The same text written into the caller's text (which keeps its room);
// listedRegular: the caller listed the name as a regular file.
using tImageLoadInfoIntoFunc = void (*)(const char* fileName, std::string& text, bool listedRegular);
// The info text, and in refusal the message a load would refuse the picture
// with when its form (read from the same header) is one the format does not
// decode; "" when it decodes it.
using tImageLoadInfoRefusalFunc = std::string (*)(const char* fileName, std::string& refusal);
// The info text of a file the caller has opened (the descriptor stays open;
// fileName names it in messages); size: its size when the caller knows it to
// be a regular file, else -1.
using tImageLoadInfoOpenFunc = void (*)(int fd, long long size, const char* fileName, std::string& text);

class CImageFormatContainer {
public:
    struct tFmtEntry {
        const char* extensions = nullptr; // "d32;d12"
        const char* name = nullptr;
        tImageSaveFunc save = nullptr;
        tImageLoadFunc load = nullptr;
        tImageCanSaveFunc canSave = nullptr;
        tImageProbeFunc probe = nullptr;
        tImageLoadInfoFunc loadInfo = nullptr;
        // Optional: loadInfo's text written into a given text.
        tImageLoadInfoIntoFunc loadInfoInto = nullptr;
        // Optional: loadInfo's text with the refusal of the picture's form.
        tImageLoadInfoRefusalFunc loadInfoRefusal = nullptr;
        // Optional: loadInfo's text read from a file opened already.
        tImageLoadInfoOpenFunc loadInfoOpen = nullptr;
        const char* params = nullptr; // image_format_params XML, or null
    };

    struct tFmtInfo {
        int index = -1;
        const char* extensions = nullptr;
        const char* name = nullptr;
        const char* params = nullptr;
    };
    using tFmtInfoList = std::vector<tFmtInfo>;

    static constexpr int MaxFormats = 50;

    CImageFormatContainer() = default;
    virtual ~CImageFormatContainer() = default;

    // Loads an image; the format is chosen by extension, then (allowProbe) by
    // content. A null name gives an empty pointer.
    CSafePtr<CImage> Load(const char* fileName, bool allowProbe);
    // The image XML text that the file carries, without the pixels.
    std::string LoadInfo(const char* fileName, bool allowProbe);
    // The same text written into `text`, reusing its room where the format
    // can read into it (for callers that read the texts of many files);
    // listedRegular: the caller listed the name as a regular file, which
    // spares the format asking for its status where it can.
    // refusal (where given): what a load would refuse the picture with when
    // the format reads from the header that it does not decode its form
    // ("" otherwise).
    void LoadInfo(const char* fileName, bool allowProbe, std::string& text, bool listedRegular = false,
                  std::string* refusal = nullptr);
    // Saves an image with the format at index, or (index -1) the format of the
    // name's extension, or for a name without extension the first format that
    // can store the image (its extension is appended).
    void Save(const char* fileName, const CSafePtr<CImage>& image, const char* params, int index,
              bool addExtension);
    void Save(const char* fileName, CImage* image, const char* params, int index, bool addExtension);
    // The file name with the format's first extension appended unless it already
    // has one of the format's extensions.
    std::string AddFormatExt(const char* fileName, int index);

    std::string GetLoadFilter();
    std::string GetLoadFilter(tFmtInfoList& list);
    std::string GetSaveFilter(bool withAll);
    std::string GetSaveFilter(bool withAll, tFmtInfoList& list);

    const tFmtEntry* FindLoadFormatByExt(const char* fileName) const;
    const tFmtEntry* FindSaveFormatByExt(const char* fileName) const;
    const tFmtEntry* FindLoadFormatByProbe(const char* fileName) const;
    const tFmtEntry* FindSaveFormatForImage(CImage* image, int startIndex) const;

    // Number of registered formats and a record by index (null outside the table).
    static int GetFormatCount();
    static const tFmtEntry* GetFormat(int index);
};

// Appends a record to the format table and returns its index; -1 when the
// table is full.
int RegisterImageFormat(const char* extensions, const char* name, tImageSaveFunc save, tImageLoadFunc load,
                        tImageCanSaveFunc canSave, tImageProbeFunc probe, tImageLoadInfoFunc loadInfo,
                        const char* params);

// Gives the format at index a reader of its info text into a given text
// (the same text its loadInfo gives); ignored for an index outside the table.
void SetImageFormatInfoReader(int index, tImageLoadInfoIntoFunc loadInfoInto);
// Gives the format at index a reader of its info text from an open file;
// ignored for an index outside the table.
void SetImageFormatOpenInfoReader(int index, tImageLoadInfoOpenFunc loadInfoOpen);
// Gives the format at index a reader of its info text that also tells the
// refusal of a form it does not decode; ignored for an index outside the
// table.
void SetImageFormatRefusalReader(int index, tImageLoadInfoRefusalFunc loadInfoRefusal);

// True when the first bytes of a file are a TIFF header's byte order and
// version (42, or 43 for BigTIFF).
bool HasTiffMark(const unsigned char* head, std::size_t size);

// True when the ';'-separated list holds the extension (ASCII case ignored).
bool IsExtensionInList(const char* list, const char* extension, std::size_t length);

// Name of the native format in the running edition.
const char* NativeFormatName();
