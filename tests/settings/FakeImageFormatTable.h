#pragma once
// A stand-in for the image container's format table: a save filter text,
// loading from a map of file names and recording saves.

#include "settings/ImageFormatAccess.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

// The fake's image: an identifier.
struct CFakeImage {
    int id = 0;
};

class CFakeImageFormatTable : public IRQImageFormatTable {
public:
    struct Shared {
        std::mutex mutex;
        std::string filter;
        bool throwFilter = false;
        std::vector<std::string> saved;      // file names saved, in order
        std::vector<int> savedIds;
        std::vector<int> formatIndexes;
        std::string failSaveOf;              // a file name whose save raises
        std::function<void()> onSave;        // called inside each save
    };

    explicit CFakeImageFormatTable(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    std::string GetSaveFilter(bool) override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->throwFilter) {
            throw std::runtime_error("no table");
        }
        return shared_->filter;
    }

    TRQImageHandle Load(const std::string& fileName, bool) override
    {
        if (fileName.find("broken") != std::string::npos) {
            throw std::runtime_error("Image file " + fileName + " is unsupported format.");
        }
        auto image = std::make_shared<CFakeImage>();
        image->id = static_cast<int>(fileName.size());
        return image;
    }

    void Save(const std::string& fileName, const TRQImageHandle& image, const char*, int formatIndex, bool) override
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            hook = shared_->onSave;
        }
        if (hook) {
            hook();
        }
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (fileName == shared_->failSaveOf) {
            throw std::runtime_error("cannot write");
        }
        shared_->saved.push_back(fileName);
        shared_->savedIds.push_back(image ? static_cast<CFakeImage*>(image.get())->id : -1);
        shared_->formatIndexes.push_back(formatIndex);
    }

    // Registers a factory of fakes sharing this state.
    static std::shared_ptr<Shared> Register()
    {
        auto shared = std::make_shared<Shared>();
        SetImageFormatTableFactory([shared] { return std::make_unique<CFakeImageFormatTable>(shared); });
        return shared;
    }

private:
    std::shared_ptr<Shared> shared_;
};
