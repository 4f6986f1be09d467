#pragma once
// Drives one acquisition source through the data-source-manager entry
// (IDsmEntry): the states 1 to 7, image transfer (native bitmaps and memory
// strips) into CImage, the device record of each image, the list of
// transferred images, stored failures by id and the listeners' events.
//
// Everything runs on the main thread. Events reach the listeners queued:
//   event 1        data 0      a transfer finished; its images are in the list
//   event 0x200002 data error  a failure was stored under this id
//   event 3        data 0      after a failure the control fell back to state 3

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/DsmEntry.h"
#include "capture/TwainTypes.h"
#include "coretal/ClassEventNotifier.h"
#include "coretal/Exceptions.h"
#include "coretal/SafePtr.h"
#include "coretal/Trace.h"

class CImage;
class TRQRegistry;

// Error numbers of eTwainControl.
constexpr std::uint32_t kTwainErrorImageInfo = 0x200006;
constexpr std::uint32_t kTwainErrorTransfer = 0x200007;
constexpr std::uint32_t kTwainErrorUnexpected = 0x200008;
// Event codes posted to the listeners.
constexpr std::uint32_t kTwainEventTransferDone = 1;
constexpr std::uint32_t kTwainEventError = 0x200002;
constexpr std::uint32_t kTwainEventFellBack = 3;

// Failures stored by id, under a lock. Ids are handed out in increasing order
// and never reused; only the newest MaxEntries stay (older ones are dropped
// so a source that fails in a loop cannot grow the map without end).
template <class TValue, class TKey> class CAutoIdMapContainer {
public:
    static constexpr std::size_t MaxEntries = 64;
    TKey Add(const TValue& value)
    {
        TKey id;
        {
            std::lock_guard<std::recursive_mutex> lock(Lock);
            id = ++LastId;
        }
        std::lock_guard<std::recursive_mutex> lock(Lock);
        Map[id] = value;
        while (Map.size() > MaxEntries) {
            Map.erase(Map.begin());
        }
        return id;
    }
    bool Get(TKey id, TValue& value) const
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        auto it = Map.find(id);
        if (it == Map.end()) {
            return false;
        }
        value = it->second;
        return true;
    }
    std::size_t Size() const
    {
        std::lock_guard<std::recursive_mutex> lock(Lock);
        return Map.size();
    }
    TKey GetLastId() const { return LastId; }

private:
    mutable std::recursive_mutex Lock;
    std::map<TKey, TValue> Map;
    TKey LastId = 0;
};

// The only caller of the manager entry: logs every call and its codes.
class CTwainCommunication {
public:
    // Throws eTwainControl "Library not found" without an entry.
    CTwainCommunication(std::shared_ptr<IDsmEntry> entry, TW_IDENTITY* appIdentity,
                        std::function<void(const std::string&)> log);
    virtual ~CTwainCommunication();

    std::uint16_t Send(int destination, std::uint32_t group, std::uint16_t dataType, std::uint16_t message, void* data,
                       std::uint16_t& conditionCode);
    void EndCommunication();
    void SetSourceIdentity(TW_IDENTITY* identity);
    IDsmEntry* GetEntry() const { return Entry.get(); }

private:
    TW_IDENTITY* AppIdentity;
    TW_IDENTITY* SourceIdentity = nullptr;
    std::shared_ptr<IDsmEntry> Entry;
    std::function<void(const std::string&)> Log;
    CLogTrace Trace;
};

// "Source identity: " and the identity's fields separated by "/ ".
std::string TwainIdentityText(const TW_IDENTITY& identity);
float Fix32ToFloat(const TW_FIX32& value);

class CTwainControl {
public:
    class CNotifier : public CClassEventNotifier {};

    struct sDefaultParameters {
        std::uint16_t PixelType = 0;
        std::uint16_t BitsPerSample = 0;
        TW_FIX32 XResolution;
    };

    // dsmFactory makes the manager entry when the manager is loaded; defer
    // queues the handling of the source's own events (transfer ready, close
    // request) to the main thread's loop.
    CTwainControl(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, void* parentWindow, bool flip,
                  std::function<void(std::function<void()>)> defer);
    virtual ~CTwainControl();
    CTwainControl(const CTwainControl&) = delete;
    CTwainControl& operator=(const CTwainControl&) = delete;

    // ---- States ----
    bool LoadSourceManager();
    bool OpenSourceManager();
    // Lets the user choose the source (the manager's own selection); true
    // when one was chosen.
    bool SelectSource();
    bool OpenSource();
    bool EnableSource();
    // Brings the control to state 5; the source then reports transfer ready.
    bool Acquire();
    void SetupAndTransferImage();
    void DisableSource();
    void CloseSource();
    void CloseSourceManager();
    void UnloadSourceManager();
    void ResetState(int fromState);
    // The source's events: MSG_XFERREADY starts the transfer, MSG_CLOSEDSREQ
    // disables and closes the source.
    void ProcessSourceEvent(std::uint16_t message);

    // ---- Results ----
    bool GetError(int id, eTwainControl& error);
    // Takes the oldest transferred image out of the list; false when empty.
    bool GetImage(CSafePtr<CImage>& image);
    std::size_t GetImageCount() const { return Images.size(); }
    void SetDefaultParameters(const sDefaultParameters& parameters);
    sDefaultParameters GetDefaultParameters() const;
    void AddListener(IClassEventSink* sink, std::uint32_t message) { Notifier.AddListener(sink, message); }
    void RemoveListener(IClassEventSink* sink) { Notifier.RemoveListener(sink); }

    int GetState() const { return State; }
    const TW_IDENTITY& GetSourceIdentity() const { return SourceIdentity; }
    const TW_IDENTITY& GetAppIdentity() const { return AppIdentity; }
    const TW_IMAGEINFO& GetImageInformation() const { return ImageInfo; }
    std::size_t GetStoredErrorCount() const { return Errors.Size(); }
    bool GetFlip() const { return Flip; }

    // The transfer mechanism asked for when the source opens (native 0 or
    // memory 2); the source's answer becomes the mechanism used.
    std::uint16_t RequestedXferMech = twain::TWSX_MEMORY;
    // The learn flag: copy pixel type, bits and resolution of each checked
    // image into the default parameters.
    bool Learn = false;
    // When set, the default parameters are asked of the source when it opens.
    bool ApplyDefaultParameters = false;
    // Every line the control logs ("State reset: 7->1", "rc: 0" ...), for
    // the owner's log and for tests.
    std::function<void(const std::string&)> OnLog;

    // ---- Transfer steps (public for the transfer tests) ----
    void GetImageInfo();
    void GetImageLayout();
    bool TransferNative();
    void SetupMemXfer();
    bool TransferMemory();
    // Copies one block into the current image at writeOffset (bytes into
    // the first frame); the offset moves past the rows written.
    void ReconstructRows(const TW_IMAGEMEMXFER& block, std::size_t& writeOffset, const TW_PALETTE8* palette);
    bool EndTransfer(bool nextImage);
    void ResetTransfers();
    std::uint32_t GetTransferBufferSize() const { return TransferBufferSize; }

    // The largest transfer buffer the control allocates.
    static constexpr std::uint32_t MaxTransferBuffer = 64u * 1024u * 1024u;

private:
    std::uint16_t Send(std::uint32_t group, std::uint16_t dataType, std::uint16_t message, void* data,
                       int destination = twain::DestSource);
    void Log(CLogTrace& trace, const std::string& text);
    void LogState(const std::string& text) { Log(StateTrace, text); }
    void LogCapture(const std::string& text) { Log(CaptureTrace, text); }
    [[noreturn]] void Throw(std::uint32_t number, const std::string& templ, const std::string& param = std::string());
    void CaptureError(const std::function<void()>& body);
    void StoreError(const eTwainControl& error);
    void FreeTransferBuffer();
    void Negotiate();

    std::unique_ptr<CTwainCommunication> Communication;
    int State = 1;
    TW_IDENTITY AppIdentity;
    TW_IDENTITY SourceIdentity;
    TW_USERINTERFACE UserInterface;
    bool SourceOpen = false;
    std::vector<std::uint8_t> TransferBuffer;
    sDefaultParameters DefaultParameters;
    std::uint16_t XferMech = twain::TWSX_NATIVE;
    int ImageKind = 0;
    CSafePtr<CImage> CurrentImage;
    std::list<CSafePtr<CImage>> Images;
    void* ParentWindow = nullptr;
    std::uint32_t TransferBufferSize = 0;
    TW_IMAGEINFO ImageInfo;
    bool Flip = false;
    CNotifier Notifier;
    CAutoIdMapContainer<eTwainControl, int> Errors;
    CLogTrace StateTrace;
    CLogTrace CaptureTrace;
    std::function<std::shared_ptr<IDsmEntry>()> DsmFactory;
    std::function<void(std::function<void()>)> Defer;
    // Cleared by the destructor so that queued source events of a control
    // that is gone are dropped.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// Writes the device record of a transferred image into its information XML.
void WriteImageInformation(CTwainControl& control, CSafePtr<CImage> image);

// Reads "FlipImage" under the running brand's key followed by "\Twain"; logs
// the outcome as one line (found with its value, key not opened, value not
// found, or a read error).
bool ReadTwainFlipSetting(const TRQRegistry& registry, const std::function<void(const std::string&)>& log);
