#pragma once
// What this subsystem needs of the image-format table of the image container
// (a higher layer): the save filter of the registered formats, and loading and
// saving an image. The image layer registers a factory at start-up; until then
// nothing is available. Images travel as opaque shared handles that the image
// layer fills (with its own image pointer) and reads back.

#include <functional>
#include <memory>
#include <string>

using TRQImageHandle = std::shared_ptr<void>;

class IRQImageFormatTable {
public:
    virtual ~IRQImageFormatTable() = default;
    // One "name (patterns)|patterns" pair per format that can save, joined by
    // "|", in registration order; with withAll preceded by a pair for all.
    virtual std::string GetSaveFilter(bool withAll) = 0;
    // Loads an image (by extension, then by probing when allowed); raises a
    // std::exception when no format fits or the load fails.
    virtual TRQImageHandle Load(const std::string& fileName, bool allowProbe) = 0;
    // Saves with the format at the index (-1: by the file's extension); raises
    // a std::exception when writing fails.
    virtual void Save(const std::string& fileName, const TRQImageHandle& image, const char* params, int formatIndex,
                      bool addExtension) = 0;
};

using TRQImageFormatTableFactory = std::function<std::unique_ptr<IRQImageFormatTable>()>;

void SetImageFormatTableFactory(TRQImageFormatTableFactory factory);
// A table object for one use; null when no factory is registered.
std::unique_ptr<IRQImageFormatTable> CreateImageFormatTable();
