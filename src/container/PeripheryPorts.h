#pragma once
// What the container's small periphery routines use of components this
// build may not have: the practice-management bridge's active-image record,
// the image a document form publishes to it, and the implant dialog's library
// events. A component offers them by implementing the interface; the
// routines skip one that is missing.

#include <functional>
#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "database/FMSeries.h"

// The practice-management bridge: the files through which another program
// learns the active image.
class IRQPmsBridge {
public:
    virtual ~IRQPmsBridge() = default;
    virtual void WriteActiveImageGUID(const std::string& guid) = 0;
    virtual void WriteActiveImageID(const std::string& id) = 0;
    virtual void WriteActiveImageIndex(const std::string& index) = 0;
};

// What a document form tells the bridge about the image it shows.
class IRQPmsImageSource {
public:
    virtual ~IRQPmsImageSource() = default;
    // Whether the container made this form the active document window.
    virtual bool IsFormActive() const = 0;
    // The active image's GUID text and numeric ID; false when it has none.
    virtual bool GetActiveImageRecord(std::string& guid, int& id) const = 0;
    // The active image's index in the form (negative when unknown).
    virtual int GetActiveImageIndex() const = 0;
};

// The implant dialog's library: it reads and writes the implant groups only
// through these events.
class IRQImplantDialog {
public:
    virtual ~IRQImplantDialog() = default;
    std::function<void(void* sender, std::list<CSafePtr<CImplantLibrary>>& list)> OnGetImplantGroupList;
    std::function<void(void* sender, bool& result, CSafePtr<CImplantLibrary> group)> OnRefreshImplantGroup;
    std::function<void(void* sender, bool& result, CSafePtr<CImplantLibrary> group)> OnUpdateImplantGroup;
    std::function<void(void* sender, CSafePtr<CImplantLibrary>& group, bool& result)> OnInsertImplantGroup;
    std::function<void(void* sender, bool& result, CSafePtr<CImplantLibrary> group)> OnLockImplantGroup;
    std::function<void(void* sender, bool& result, CSafePtr<CImplantLibrary> group)> OnUnlockImplantGroup;
};

// The capture status dialog of the full workstation: the titles of its 29
// device-kind entries and the screen point at which its bottom-right corner
// stands.
class IRQCaptureStatusDialog {
public:
    virtual ~IRQCaptureStatusDialog() = default;
    virtual void SetSourceText(int index, const std::string& text) = 0;
    virtual void SetFixedPlace(int x, int y) = 0;
};
