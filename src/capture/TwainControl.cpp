/*
 * Drives a TWAIN source through the standard's states 1 to 7 and turns its transfers into images.
 * Acquire climbs from 1 to 5 one step at a time; a transfer-ready event then runs
 * SetupAndTransferImage, which goes through 6 and 7 and queues finished images for GetImage. The
 * steps between states check State first, so they must run in order and a repeated one does
 * nothing. Failures are thrown inside CaptureError, which brings an open source back down to state
 * 3, stores the error and notifies the listeners. Operations go out through CTwainControl::Send
 * and CTwainCommunication to the manager entry.
 */
#include "capture/TwainControl.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "image/Image.h"
#include "image/ImageDib.h"
#include "settings/MainThreadInvoker.h"
#include "settings/RQRegistry.h"

using namespace twain;

namespace {

std::string Num(long long value) { return std::to_string(value); }

// The fields are fixed arrays of 34 characters that a driver may fill to the end without a
// terminator, so the length is bounded by the array.
std::string FieldText(const char (&field)[34]) { return std::string(field, strnlen(field, sizeof field)); }

// Frames above this size are refused before anything is allocated.
constexpr std::uint64_t kMaxImageBytes = 0x7FFFFFFF;

}  // namespace

std::string TwainIdentityText(const TW_IDENTITY& id)
{
    std::string text;
    text += Num(id.Id) + "/ " + Num(id.Version.MajorNum) + "/ " + Num(id.Version.MinorNum) + "/ " +
            Num(id.Version.Language) + "/ " + Num(id.Version.Country) + "/ " + FieldText(id.Version.Info) + "/ " +
            Num(id.ProtocolMajor) + "/ " + Num(id.ProtocolMinor) + "/ " + Num(id.SupportedGroups) + "/ " +
            FieldText(id.Manufacturer) + "/ " + FieldText(id.ProductFamily) + "/ " + FieldText(id.ProductName);
    return text;
}

// A TW_FIX32 is a signed whole part plus an unsigned fraction in steps of 1/65536. Whole 72 with
// Frac 32768 gives 72.5, and Whole -1 with Frac 32768 gives -0.5.
float Fix32ToFloat(const TW_FIX32& value) { return static_cast<float>(value.Whole) + value.Frac / 65536.0f; }

// ---- CTwainCommunication ----

CTwainCommunication::CTwainCommunication(std::shared_ptr<IDsmEntry> entry, TW_IDENTITY* appIdentity,
                                         std::function<void(const std::string&)> log)
    : AppIdentity(appIdentity), Entry(std::move(entry)), Log(std::move(log)), Trace("Twain", "TwainCom", false)
{
    if (!Entry) {
        if (Log) {
            Log("Library not found");
        }
        throw eTwainControl(0, kTwainControlModuleDesc.Id, kTwainControlModuleDesc, "Library not found", "");
    }
    if (Log) {
        Log("Entry point ok, file: SANE");
        if (AppIdentity) {
            Log("Application identity: " + TwainIdentityText(*AppIdentity));
        }
    }
}

CTwainCommunication::~CTwainCommunication() = default;

// The manager is addressed by a null destination, the source by the identity that
// SetSourceIdentity stored. conditionCode is written only after a failure or check-status code, so
// the caller has to initialise it.
std::uint16_t CTwainCommunication::Send(int destination, std::uint32_t group, std::uint16_t dataType,
                                        std::uint16_t message, void* data, std::uint16_t& conditionCode)
{
    if (!AppIdentity || !Entry) {
        return 0;
    }
    if (destination == DestSource && !SourceIdentity) {
        return 0;
    }
    if (Log) {
        Log("Send speration: " + Num(destination) + "/ " + Num(group) + "/ " + Num(dataType) + "/ " + Num(message));
    }
    TW_IDENTITY* dest = destination == DestSource ? SourceIdentity : nullptr;
    const std::uint16_t rc = Entry->Entry(AppIdentity, dest, group, dataType, message, data);
    if (Log) {
        Log("rc: " + Num(rc));
    }
    // TWAIN gives the reason for a failure only through a second status operation, sent to the
    // same destination. MSG_PROCESSEVENT is left out, and a status query that itself fails gives
    // condition code 0.
    if ((rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS) && message != MSG_PROCESSEVENT) {
        TW_STATUS status;
        const std::uint16_t rc2 = Entry->Entry(AppIdentity, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        if (Log) {
            Log("rc2: " + Num(rc2) + ", condition_code: " + Num(status.ConditionCode));
        }
        conditionCode = rc2 == TWRC_SUCCESS ? status.ConditionCode : 0;
    }
    return rc;
}

void CTwainCommunication::EndCommunication()
{
    if (Log) {
        Log("End communication");
    }
    Entry.reset();
}

void CTwainCommunication::SetSourceIdentity(TW_IDENTITY* identity)
{
    // The pointer is kept, not a copy, so the identity must outlive its use here. The control
    // passes its own member and sets null again when the source closes.
    SourceIdentity = identity;
    if (identity && Log) {
        Log("Source identity: " + TwainIdentityText(*identity));
    }
}

// ---- CTwainControl: states ----

CTwainControl::CTwainControl(std::function<std::shared_ptr<IDsmEntry>()> dsmFactory, void* parentWindow, bool flip,
                             std::function<void(std::function<void()>)> defer)
    : ParentWindow(parentWindow), Flip(flip), StateTrace("Twain", "TwainState", false),
      CaptureTrace("Twain", "TwainCapture", false), DsmFactory(std::move(dsmFactory)), Defer(std::move(defer))
{
    AppIdentity.Version.MajorNum = 1;
    AppIdentity.Version.MinorNum = 6;
    AppIdentity.Version.Language = 2;  // English
    AppIdentity.Version.Country = 1;
    SetTwainText(AppIdentity.Version.Info, "V 1.6");
    AppIdentity.ProtocolMajor = 1;
    AppIdentity.ProtocolMinor = 9;
    AppIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    SetTwainText(AppIdentity.Manufacturer, "Ostrelle");
    SetTwainText(AppIdentity.ProductFamily, "Requant Twain Module");
    SetTwainText(AppIdentity.ProductName, "Requant Twain Module");
    if (!Defer) {
        Defer = [](std::function<void()> call) { GetMainThreadInvoker().Post(std::move(call)); };
    }
    LogState("Constr");
}

CTwainControl::~CTwainControl()
{
    *Alive = false;
    // With Alive cleared, deferred source events do nothing. The reset runs while Communication
    // still exists, because closing the source and the manager has to send operations.
    ResetState(State);
    Communication.reset();
    LogState("Destr");
}

void CTwainControl::Log(CLogTrace& trace, const std::string& text)
{
    if (trace.IsEnabled()) {
        trace << text;
        trace.WriteLine();
    }
    if (OnLog) {
        OnLog(text);
    }
}

// templ may hold %1%, the place for param. Callers run inside CaptureError; a step called without
// one would let the exception escape.
void CTwainControl::Throw(std::uint32_t number, const std::string& templ, const std::string& param)
{
    throw eTwainControl(number, kTwainControlModuleDesc.Id, kTwainControlModuleDesc, templ, param);
}

std::uint16_t CTwainControl::Send(std::uint32_t group, std::uint16_t dataType, std::uint16_t message, void* data,
                                  int destination)
{
    // Before the manager is loaded every operation counts as failed, so the steps above throw
    // instead of going on. The condition code is dropped here and shows up only in the log.
    if (!Communication) {
        return TWRC_FAILURE;
    }
    std::uint16_t condition = 0;
    return Communication->Send(destination, group, dataType, message, data, condition);
}

// The error is stored first because the notification carries its id, which the listener gives to
// GetError. The second notification tells listeners that the capture is over.
void CTwainControl::StoreError(const eTwainControl& error)
{
    const int id = Errors.Add(error);
    Notifier.Notify(kTwainEventError, static_cast<std::uint32_t>(id));
    Notifier.Notify(kTwainEventFellBack, 0);
}

// Runs one step and turns an exception from body into a stored error. The clean-up calls act only
// in their own states, so the same three lines serve every failure: from state 7 they lead to 5, 4
// and 3, from state 4 only CloseSource acts, and from state 2 none does. The manager stays open,
// so the next Acquire can start at 3.
void CTwainControl::CaptureError(const std::function<void()>& body)
{
    try {
        body();
        return;
    } catch (const eTwainControl& e) {
        LogCapture(std::string("Exception: ") + e.GetMessage());
        EndTransfer(false);
        DisableSource();
        CloseSource();
        StoreError(e);
    } catch (...) {
        LogCapture("Exception:  unexpected");
        eTwainControl error(kTwainErrorUnexpected, kTwainControlModuleDesc.Id, kTwainControlModuleDesc,
                            "Unexpected exception", "");
        EndTransfer(false);
        DisableSource();
        CloseSource();
        StoreError(error);
    }
}

// Like the other upward steps, returns true when the state is already past this one and false when
// a lower step is still missing. done is set as the last statement of the body, so a caught
// failure returns false.
bool CTwainControl::LoadSourceManager()
{
    if (State != 1) {
        return State > 1;
    }
    bool done = false;
    CaptureError([&] {
        try {
            Communication = std::make_unique<CTwainCommunication>(DsmFactory ? DsmFactory() : nullptr, &AppIdentity,
                                                                  [this](const std::string& t) { LogCapture(t); });
        } catch (const eExcptAny& e) {
            Throw(kTwainErrorUnexpected, "Source Manager not loaded; %1%", e.GetMessage());
        }
        IDsmEntry* entry = Communication->GetEntry();
        std::weak_ptr<bool> alive = Alive;
        // The entry may report an event while an operation is still running. Deferring it lets
        // that operation finish and update State first, and the Alive token keeps a late call away
        // from a destroyed control.
        entry->OnSourceEvent = [this, alive](std::uint16_t message) {
            Defer([this, alive, message] {
                if (auto a = alive.lock(); a && *a) {
                    ProcessSourceEvent(message);
                }
            });
        };
        LogState("Load Source Manager: 1->2");
        State = 2;
        done = true;
    });
    return done;
}

bool CTwainControl::OpenSourceManager()
{
    if (State != 2) {
        return State > 2;
    }
    bool done = false;
    CaptureError([&] {
        if (Send(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &ParentWindow, DestManager) != TWRC_SUCCESS) {
            Throw(kTwainErrorUnexpected, "Source Manager not opened");
        }
        LogState("Open Source Manager: 2->3");
        State = 3;
        done = true;
    });
    return done;
}

// Works only in state 3, loading and opening the manager first if needed; with a source already
// open it returns false and changes nothing. Load and open failures are stored by their own
// CaptureError, so the quiet return keeps them from being reported twice.
bool CTwainControl::SelectSource()
{
    bool chosen = false;
    CaptureError([&] {
        if (!LoadSourceManager() || !OpenSourceManager()) {
            return;
        }
        LogState("Select Source, state: " + Num(State));
        if (State != 3) {
            return;
        }
        LogState("Select");
        // The dialog works on a copy, so a cancelled or failed choice leaves the earlier source in
        // place.
        TW_IDENTITY identity = SourceIdentity;
        const std::uint16_t rc = Send(DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &identity, DestManager);
        if (rc == TWRC_SUCCESS) {
            SourceIdentity = identity;
            chosen = true;
        } else if (rc == TWRC_FAILURE) {
            Throw(kTwainErrorUnexpected, "Source select failure");
        } else if (rc != TWRC_CANCEL) {
            Throw(kTwainErrorUnexpected, "Source select error");
        }
    });
    return chosen;
}

// Agrees on the transfer mechanism and, when asked, on default pixel settings. It runs in state 4,
// the state in which TWAIN accepts capability settings. A throw from here makes CaptureError close
// the source again.
void CTwainControl::Negotiate()
{
    TW_CAPABILITY mech;
    mech.Cap = ICAP_XFERMECH;
    mech.Value = RequestedXferMech;
    // The value is read back because a source may settle on another one. XferMech holds that
    // answer and later decides between memory and native transfer.
    if (Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &mech) != TWRC_SUCCESS ||
        Send(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &mech) != TWRC_SUCCESS) {
        Throw(kTwainErrorUnexpected, "Capability negotiation failed");
    }
    XferMech = static_cast<std::uint16_t>(mech.Value);
    if (ApplyDefaultParameters) {
        TW_CAPABILITY pixel{ICAP_PIXELTYPE, DefaultParameters.PixelType, 0};
        TW_CAPABILITY depth{ICAP_BITDEPTH, DefaultParameters.BitsPerSample, 0};
        TW_CAPABILITY resolution{ICAP_XRESOLUTION, static_cast<std::uint32_t>(DefaultParameters.XResolution.Whole),
                                 DefaultParameters.XResolution.Frac};
        for (TW_CAPABILITY* cap : {&pixel, &depth, &resolution}) {
            if (Send(DG_CONTROL, DAT_CAPABILITY, MSG_SET, cap) != TWRC_SUCCESS) {
                Throw(kTwainErrorUnexpected, "Capability negotiation failed");
            }
        }
    }
}

bool CTwainControl::OpenSource()
{
    if (State != 3) {
        return State > 3;
    }
    bool done = false;
    CaptureError([&] {
        // A check-status answer or any other non-success code leaves State at 3, so CaptureError
        // has no source to close.
        const std::uint16_t rc = Send(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &SourceIdentity, DestManager);
        if (rc == TWRC_CHECKSTATUS) {
            Throw(kTwainErrorUnexpected, "Inavalid Source");
        }
        if (rc != TWRC_SUCCESS) {
            Throw(kTwainErrorUnexpected, "Source open failure");
        }
        // The identity is set before Negotiate because CTwainCommunication does not forward source
        // operations without it. State becomes 4 before Negotiate too, so that a failed
        // negotiation finds a state CloseSource acts on.
        Communication->SetSourceIdentity(&SourceIdentity);
        SourceOpen = true;
        LogState("Open Source: 3->4");
        State = 4;
        Negotiate();
        done = true;
    });
    return done;
}

bool CTwainControl::EnableSource()
{
    if (State != 4) {
        return State > 4;
    }
    bool done = false;
    CaptureError([&] {
        UserInterface.ShowUI = 0;
        UserInterface.ModalUI = 0;
        UserInterface.hParent = ParentWindow;
        // The state is 5 before the call: a source may report transfer ready
        // from inside it.
        State = 5;
        if (Send(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &UserInterface) != TWRC_SUCCESS) {
            // Going back to 4 before the throw makes CaptureError skip DisableSource, since the
            // source was never enabled, and go straight to CloseSource.
            State = 4;
            Throw(kTwainErrorUnexpected, "Source not enabled");
        }
        LogState("Enable Source: 4->5");
        done = true;
    });
    return done;
}

// The steps run left to right and stop at the first one that fails. Called at state 3 after an
// earlier error, only OpenSource and EnableSource send anything; called at state 5, none does.
bool CTwainControl::Acquire()
{
    LogState("Acquire, state: " + Num(State));
    return LoadSourceManager() && OpenSourceManager() && OpenSource() && EnableSource();
}

// Runs through Defer, possibly some time after the source reported. A transfer-ready message
// counts only in state 5, so one that arrives after the source was closed is dropped.
void CTwainControl::ProcessSourceEvent(std::uint16_t message)
{
    if (message == MSG_XFERREADY) {
        if (State == 5) {
            SetupAndTransferImage();
        }
    } else if (message == MSG_CLOSEDSREQ) {
        LogState("Source GUI closed");
        DisableSource();
        CloseSource();
    }
}

// State falls to 4 whatever the source answers, so a driver that fails here cannot block the rest
// of the way down. CloseSource and CloseSourceManager follow the same rule.
void CTwainControl::DisableSource()
{
    if (State != 5) {
        return;
    }
    LogState("Disable Source: 5->4");
    Send(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &UserInterface);
    State = 4;
}

void CTwainControl::CloseSource()
{
    if (State != 4) {
        return;
    }
    LogState("Close Source: 4->3");
    Send(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &SourceIdentity, DestManager);
    if (Communication) {
        Communication->SetSourceIdentity(nullptr);
    }
    // SourceIdentity itself is kept, so the next Acquire opens the same source without asking the
    // user again.
    SourceOpen = false;
    State = 3;
}

void CTwainControl::CloseSourceManager()
{
    if (State != 3) {
        return;
    }
    LogState("Close Source Manager: 3->2");
    Send(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &ParentWindow, DestManager);
    State = 2;
}

void CTwainControl::UnloadSourceManager()
{
    if (State != 2) {
        return;
    }
    LogState("Unload Source Manager: 2->1");
    if (Communication) {
        Communication->EndCommunication();
    }
    State = 1;
}

// Walks down to state 1 from the state given, which need not be the current one. Each call acts
// only in its own state, so their order makes the walk complete: from 7, EndTransfer leads to 5
// and the last four calls to 4, 3, 2 and 1. A number outside 1 to 7 is stored as it is and nothing
// is sent.
void CTwainControl::ResetState(int fromState)
{
    LogState("State reset: " + Num(State) + "->" + "1");
    State = fromState;
    if (State >= 1 && State <= 7) {
        if (State == 7) {
            EndTransfer(false);
        }
        if (State == 6) {
            ResetTransfers();
        }
        DisableSource();
        CloseSource();
        CloseSourceManager();
        UnloadSourceManager();
    }
    SourceOpen = false;
}

bool CTwainControl::GetError(int id, eTwainControl& error)
{
    LogState("Get error id: " + Num(id));
    return Errors.Get(id, error);
}

bool CTwainControl::GetImage(CSafePtr<CImage>& image)
{
    LogState("Get image");
    if (Images.empty()) {
        return false;
    }
    image = Images.front();
    Images.pop_front();
    return true;
}

void CTwainControl::SetDefaultParameters(const sDefaultParameters& parameters)
{
    LogState("Set def param:");
    DefaultParameters = parameters;
}

CTwainControl::sDefaultParameters CTwainControl::GetDefaultParameters() const { return DefaultParameters; }

// ---- Transfer ----

void CTwainControl::FreeTransferBuffer()
{
    TransferBuffer.clear();
    TransferBuffer.shrink_to_fit();
}

// An image goes through 6 and 7 and then, through EndTransfer, back to 6 if more are pending or to
// 5 if not. A failure ends the loop, but images finished before it stay queued. Two good images
// and a failing third give the error and fell-back notifications first, then two transfer-done
// ones.
void CTwainControl::SetupAndTransferImage()
{
    if (State != 5 && State != 6) {
        return;
    }
    // The pending images are taken one after another; each finished image
    // counts one event 1, posted after the last image as nested transfers
    // would post them.
    int finished = 0;
    bool more = true;
    while (more) {
        more = false;
        LogState("Setup and trasfer image: " + Num(State) + "-> 6");
        State = 6;
        CaptureError([&] {
            GetImageInfo();
            GetImageLayout();
            bool produced = false;
            if (XferMech == TWSX_MEMORY) {
                SetupMemXfer();
                produced = TransferMemory();
            } else if (XferMech == TWSX_NATIVE) {
                produced = TransferNative();
            } else {
                LogCapture("Unsupported xfer mech");
                Throw(kTwainErrorTransfer, "Unsupported xfer mech");
            }
            if (produced) {
                ++finished;
                more = EndTransfer(true);
            }
        });
        FreeTransferBuffer();
        // Dropped after every round, so that a frame left half filled by a failure is not taken
        // for the next image's frame.
        CurrentImage = CSafePtr<CImage>();
    }
    for (int i = 0; i < finished; ++i) {
        Notifier.Notify(kTwainEventTransferDone, 0);
    }
}

// Refuses what the transfers cannot handle, and replaces ImageInfo only after all checks pass.
// Later code relies on the result: the size is positive, SamplesPerPixel is above zero, and
// ImageKind is 1 for grey and one-bit images and 2 for colour and palette ones.
void CTwainControl::GetImageInfo()
{
    if (State != 6) {
        Throw(kTwainErrorImageInfo, "Get image info, wrong state");
    }
    TW_IMAGEINFO info;
    if (Send(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
        Throw(kTwainErrorImageInfo, "Get image info, com");
    }
    LogCapture("Image info: " + Num(info.XResolution.Whole) + "/ " + Num(info.YResolution.Whole) + "/ " +
               std::to_string(static_cast<double>(info.ImageWidth)) + "/ " +
               std::to_string(static_cast<double>(info.ImageLength)) + "/ " + Num(info.SamplesPerPixel) + "/ " +
               Num(info.BitsPerSample[0]) + "/ " + Num(info.BitsPerSample[1]) + "/ " + Num(info.BitsPerSample[2]) +
               "/ " + Num(info.BitsPerPixel) + "/ " + Num(info.Planar) + "/ " + Num(info.PixelType) + "/ " +
               Num(info.Compression));
    // TWAIN uses -1 for a dimension the source does not know in advance.
    if (info.ImageLength == -1 || info.ImageWidth == -1) {
        Throw(kTwainErrorImageInfo, "Unknown dimension");
    }
    if (info.ImageLength <= 0 || info.ImageWidth <= 0) {
        Throw(kTwainErrorImageInfo, "Unknown dimension");
    }
    if (info.Compression != 0) {
        Throw(kTwainErrorImageInfo, "Compressed image %1%", Num(info.Compression));
    }
    if (info.Planar == 1) {
        Throw(kTwainErrorImageInfo, "Planar image");
    }
    switch (info.PixelType) {
    case TWPT_GRAY:
        ImageKind = 1;
        break;
    case TWPT_RGB:
        ImageKind = 2;
        break;
    case TWPT_PALETTE:
        // A palette image is of kind 2 like RGB, because ReconstructRows expands each index to
        // three bytes. It reads one index per byte, which holds only at 8 bits.
        if (info.BitsPerPixel != 8) {
            Throw(kTwainErrorImageInfo, "Unsupported palette, depth: %1%", Num(info.BitsPerPixel));
        }
        ImageKind = 2;
        break;
    case TWPT_BW:
        ImageKind = 1;
        // One-bit pixels are stored as one byte each, so the depth is rewritten to 8 and the frame
        // is sized for the expanded image. PixelType stays TWPT_BW, which is how ReconstructRows
        // knows to expand the bits.
        info.BitsPerPixel = 8;
        info.BitsPerSample[0] = 8;
        break;
    default:
        Throw(kTwainErrorImageInfo, "Unsupported pixel type: %1%", Num(info.PixelType));
    }
    // A sample count of 0 would divide the bits per pixel by zero.
    if (info.SamplesPerPixel <= 0) {
        Throw(kTwainErrorImageInfo, "Unsupported samples per pixel: %1%", Num(info.SamplesPerPixel));
    }
    ImageInfo = info;
    if (Learn) {
        DefaultParameters.PixelType = static_cast<std::uint16_t>(info.PixelType);
        DefaultParameters.BitsPerSample = static_cast<std::uint16_t>(info.BitsPerSample[0]);
        DefaultParameters.XResolution = info.XResolution;
    }
}

void CTwainControl::GetImageLayout()
{
    if (State != 6) {
        return;
    }
    TW_IMAGELAYOUT layout;
    // The return code is not checked, so a source without layout support can still deliver its
    // image.
    Send(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
}

namespace {

// Converts a 16-bit grey or 48-bit colour DIB, stored rows bottom first;
// top-down bitmaps are turned on the way so the stored order stays the same.
CSafePtr<CImage> Dib16ToTwainImage(const tagBITMAPINFOHEADER& h, const std::uint8_t* base, std::size_t size,
                                   int kind, int samplesPerPixel, bool& unsupported)
{
    unsupported = false;
    if (!((kind == 1 && h.biBitCount == 16 && samplesPerPixel == 1) ||
          (kind == 2 && h.biBitCount == 48 && samplesPerPixel == 3))) {
        unsupported = true;
        return CSafePtr<CImage>();
    }
    // INT32_MIN has no positive counterpart in 32 bits and is refused like zero. A header size
    // below the standard structure would make the pixel data start inside the header.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biSize < sizeof(tagBITMAPINFOHEADER)) {
        throw eTwainControl(kTwainErrorTransfer, kTwainControlModuleDesc.Id, kTwainControlModuleDesc,
                            "Image reconstruction error", "");
    }
    const bool topDown = h.biHeight < 0;
    const std::uint64_t width = static_cast<std::uint64_t>(h.biWidth);
    const std::uint64_t height = static_cast<std::uint64_t>(topDown ? -static_cast<std::int64_t>(h.biHeight)
                                                                     : h.biHeight);
    const std::uint64_t spp = static_cast<std::uint64_t>(samplesPerPixel);
    // DIB rows are padded to a multiple of 4 bytes. A grey row of 3 pixels has 6 bytes, so padding
    // is one 16-bit sample and rowSamples is 4. The row length is always even, so the remainder is
    // 0 or 2 and the division loses nothing.
    const std::uint64_t padding = ((width * 2 * spp) % 4) / 2;
    const std::uint64_t rowSamples = width * spp + padding;
    // The copy loop has no checks of its own and relies on this one: the header and all padded
    // rows must lie within the bitmap, and the result within the frame limit.
    if (width * height * spp * 2 > kMaxImageBytes ||
        h.biSize + rowSamples * 2 * height > static_cast<std::uint64_t>(size)) {
        throw eTwainControl(kTwainErrorTransfer, kTwainControlModuleDesc.Id, kTwainControlModuleDesc,
                            "Image reconstruction error", "");
    }
    CSafePtr<CImage> image(new CImage(static_cast<unsigned>(width), static_cast<unsigned>(height), 16,
                                      MinBytesPerPixel(16, kind), kind));
    auto* target = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    const std::uint8_t* pixels = base + h.biSize;
    for (std::uint64_t r = 0; r < height; ++r) {
        // For a top-down bitmap of 3 rows, r = 0, 1, 2 reads source rows 2, 1, 0.
        const std::uint64_t sourceRow = topDown ? height - 1 - r : r;
        const std::uint8_t* row = pixels + sourceRow * rowSamples * 2;
        std::uint16_t* out = target + r * width * spp;
        if (kind == 1) {
            std::memcpy(out, row, width * 2);
        } else {
            for (std::uint64_t x = 0; x < width; ++x) {
                // A DIB stores blue first; the samples are written as red, green, blue. memcpy is
                // used because the row address need not be aligned for 16-bit access.
                std::uint16_t s[3];
                std::memcpy(s, row + x * 6, 6);
                out[x * 3 + 0] = s[2];
                out[x * 3 + 1] = s[1];
                out[x * 3 + 2] = s[0];
            }
        }
    }
    return image;
}

}  // namespace

// Receives the whole image as one bitmap and returns true only when an image was queued, which
// tells the caller to end the transfer and look for more. A throw after the request finds State at
// 7, so CaptureError also ends the transfer.
bool CTwainControl::TransferNative()
{
    LogCapture("Transfer method: Native");
    if (State != 6) {
        return false;
    }
    LogState("Transferring: ->7");
    State = 7;
    TW_NATIVEXFER handle;
    const std::uint16_t rc = Send(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
    if (rc == TWRC_SUCCESS) {
        return false;
    }
    if (rc == TWRC_FAILURE) {
        LogCapture("Xfer failure");
        Throw(kTwainErrorTransfer, "Xfer failure");
    }
    if (rc == TWRC_CANCEL) {
        LogCapture("Xfer cancelled");
        Throw(kTwainErrorTransfer, "Xfer cancelled");
    }
    if (rc != TWRC_XFERDONE) {
        LogCapture("Unknown xfer error");
        Throw(kTwainErrorTransfer, "Unknown xfer error");
    }
    LogCapture("Trasfer done");
    IDsmEntry* entry = Communication ? Communication->GetEntry() : nullptr;
    // The bitmap is handed back whether the conversion succeeds or not.
    struct sRelease {
        IDsmEntry* Entry;
        void* Handle;
        ~sRelease()
        {
            if (Entry && Handle) {
                Entry->FreeHandle(Handle);
            }
        }
    } release{entry, handle.Handle};
    if (!handle.Handle || handle.Size < sizeof(tagBITMAPINFOHEADER)) {
        Throw(kTwainErrorTransfer, "Image reconstruction error");
    }
    const auto* base = static_cast<const std::uint8_t*>(handle.Handle);
    tagBITMAPINFOHEADER header;
    std::memcpy(&header, base, sizeof header);
    CSafePtr<CImage> image;
    const int spp = ImageInfo.SamplesPerPixel;
    // BitsPerPixel counts all samples: 48 bits over 3 samples and 16 over 1 both give 16 and take
    // the local conversion. Compressed bitmaps, those with a colour table and other depths go to
    // DibToImage.
    if ((ImageKind == 1 || ImageKind == 2) && ImageInfo.BitsPerPixel / spp == 16 && header.biCompression == 0 &&
        header.biClrUsed == 0) {
        LogCapture("DIB 16-bit");
        bool unsupported = false;
        image = Dib16ToTwainImage(header, base, handle.Size, ImageKind, spp, unsupported);
        if (unsupported) {
            Throw(kTwainErrorTransfer, "Unsupported 16 bit DIB");
        }
    } else {
        // The product is formed in 64 bits because 32 bits would wrap: 40000 by 30000 pixels at 3
        // bytes is 3,600,000,000, above the limit of 2,147,483,647, and is refused. Depths below 8
        // bits count as one byte.
        if (std::abs(static_cast<std::int64_t>(header.biHeight)) * static_cast<std::int64_t>(header.biWidth) *
                std::max<std::int64_t>(1, header.biBitCount / 8) >
            static_cast<std::int64_t>(kMaxImageBytes)) {
            Throw(kTwainErrorTransfer, "Image reconstruction error");
        }
        image = DibToImage(reinterpret_cast<const tagBITMAPINFOHEADER*>(base), handle.Size);
    }
    if (!image.Get()) {
        Throw(kTwainErrorTransfer, "Image reconstruction error");
    }
    // With Flip the rows are really reversed and the orientation is 7, the value memory transfers
    // use; without it the rows stay as converted and the value is 5. Rows and value must change
    // together.
    if (Flip) {
        image->orientation = 7;
        image->FlipVertical();
    } else {
        image->orientation = 5;
    }
    WriteImageInformation(*this, image);
    Images.push_back(image);
    return true;
}

// Allocates both the transfer buffer and the empty frame. It needs ImageInfo and ImageKind from
// GetImageInfo, and TransferMemory needs CurrentImage from here.
void CTwainControl::SetupMemXfer()
{
    if (State < 4 || State > 6) {
        return;
    }
    TW_SETUPMEMXFER setup;
    if (Send(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
        Throw(kTwainErrorTransfer, "Setup mem xfer, com");
    }
    LogCapture("Pref: " + Num(setup.Preferred) + ", Min: " + Num(setup.MinBufSize) + ", Max: " +
               Num(setup.MaxBufSize));
    std::uint32_t size = 0;
    // The preferred size is used when it lies between minimum and maximum. Preferred 65536,
    // minimum 1024 and maximum 1048576 give 65536; preferred 0 with minimum 4096 gives 4096;
    // preferred 200000, minimum 1024 and maximum 100000 give 100000. A maximum that is used is cut
    // to 0xFFFFFF, so an announced 0xFFFFFFFF does not ask for 4 GB.
    if (setup.Preferred == 0 || setup.Preferred < setup.MinBufSize) {
        if (setup.MinBufSize != 0) {
            size = setup.MinBufSize;
        } else {
            if (setup.MaxBufSize == 0) {
                Throw(kTwainErrorTransfer, "Mem error: Preferred");
            }
            size = std::min<std::uint32_t>(setup.MaxBufSize, 0xFFFFFF);
        }
    } else if (setup.Preferred > setup.MaxBufSize) {
        if (setup.MaxBufSize == 0) {
            Throw(kTwainErrorTransfer, "Mem error: Max is zero");
        }
        size = std::min<std::uint32_t>(setup.MaxBufSize, 0xFFFFFF);
    } else {
        size = setup.Preferred;
    }
    LogCapture("Xfer buffer size: " + Num(size));
    if (size > MaxTransferBuffer) {
        Throw(kTwainErrorTransfer, "Mem error: TransferBuffer");
    }
    try {
        TransferBuffer.assign(size, 0);
    } catch (const std::exception&) {
        Throw(kTwainErrorTransfer, "Mem error: TransferBuffer");
    }
    TransferBufferSize = size;
    // A 24-bit image with 3 samples gives 8 bits per sample; fewer bits than samples give 0, which
    // is refused. The frame size is checked in 64 bits before the image is created.
    const unsigned bits = static_cast<unsigned>(ImageInfo.BitsPerPixel / ImageInfo.SamplesPerPixel);
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(ImageInfo.ImageWidth) * ImageInfo.ImageLength *
                                     MinBytesPerPixel(bits, static_cast<unsigned>(ImageKind));
    if (bits == 0 || frameBytes > kMaxImageBytes) {
        Throw(kTwainErrorTransfer, "Mem error: final_image_ptr");
    }
    CurrentImage = CSafePtr<CImage>(new CImage(static_cast<unsigned>(ImageInfo.ImageWidth),
                                               static_cast<unsigned>(ImageInfo.ImageLength), bits,
                                               MinBytesPerPixel(bits, static_cast<unsigned>(ImageKind)),
                                               static_cast<unsigned>(ImageKind)));
    CurrentImage->orientation = 7;
}

// Fetches the image in strips until the source answers TWRC_XFERDONE, then fixes the channel order
// and queues the image. writeOffset carries the position in the frame from one strip to the next.
bool CTwainControl::TransferMemory()
{
    if (!CurrentImage.Get()) {
        Throw(kTwainErrorTransfer, "Mem error: final_image_ptr");
    }
    if (CurrentImage->IsFramePagingOn()) {
        CurrentImage->LoadFrameFromSwap(0);
    }
    unsigned char* frame = CurrentImage->GetFrameBuffer(0);
    LogCapture("Transfer method: Memory");
    if (!frame) {
        Throw(kTwainErrorTransfer, "Mem error: final_image_ptr");
    }
    std::unique_ptr<TW_PALETTE8> palette;
    if (ImageInfo.PixelType == TWPT_PALETTE) {
        palette = std::make_unique<TW_PALETTE8>();
        if (Send(DG_IMAGE, DAT_PALETTE8, MSG_GET, palette.get()) != TWRC_SUCCESS) {
            Throw(kTwainErrorTransfer, "Get palette, com");
        }
        LogCapture("Palette: " + Num(palette->NumColors) + "/ " + Num(palette->PaletteType));
        if (palette->PaletteType != TWPA_RGB && palette->PaletteType != TWPA_GRAY) {
            Throw(kTwainErrorTransfer, "Unsupported palette: %1%", Num(palette->PaletteType));
        }
    }
    if (State != 6) {
        return false;
    }
    LogState("Trasferring: ->7");
    State = 7;
    std::size_t writeOffset = 0;
    for (;;) {
        // A fresh block goes out for each strip, so values from the strip before cannot be
        // mistaken for new ones. If the source leaves Columns unset, the strip test below fails.
        TW_IMAGEMEMXFER block;
        block.Compression = TWON_DONTCARE16;
        block.BytesPerRow = block.Columns = block.Rows = TWON_DONTCARE32;
        block.XOffset = block.YOffset = block.BytesWritten = TWON_DONTCARE32;
        block.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        block.Memory.Length = TransferBufferSize;
        block.Memory.TheMem = TransferBuffer.data();
        const std::uint16_t rc = Send(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &block);
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
            // Strips must span the full image width; a source that sends tiles is refused, since
            // ReconstructRows writes whole rows one after another.
            if (block.XOffset != 0 || block.Columns != static_cast<std::uint32_t>(ImageInfo.ImageWidth)) {
                Throw(kTwainErrorTransfer, "Cannot receive image: Block is not a strip");
            }
            // TWRC_SUCCESS means a strip with more to come and TWRC_XFERDONE the last strip, which
            // carries pixels too, so both are copied before the codes are told apart.
            ReconstructRows(block, writeOffset, palette.get());
            if (rc == TWRC_SUCCESS) {
                continue;
            }
            LogCapture("Trasfer done");
            WriteImageInformation(*this, CurrentImage);
            // The first and third samples change places once the whole frame is in, for expanded
            // palette images as well: bytes 10, 20, 30 become 30, 20, 10. With two bytes per
            // sample, bytes 0 and 1 trade with 4 and 5, which keeps the byte order inside each
            // sample.
            if (ImageKind == 2) {
                const unsigned bytesPerSample = CurrentImage->bytesPerPixel / CurrentImage->samplesPerPixel;
                const std::size_t pixels = static_cast<std::size_t>(CurrentImage->width) * CurrentImage->height;
                const unsigned step = CurrentImage->bytesPerPixel;
                if (bytesPerSample == 1) {
                    for (std::size_t i = 0; i < pixels; ++i) {
                        std::swap(frame[i * step], frame[i * step + 2]);
                    }
                } else if (bytesPerSample == 2) {
                    for (std::size_t i = 0; i < pixels; ++i) {
                        for (int b = 0; b < 2; ++b) {
                            std::swap(frame[i * step + b], frame[i * step + 4 + b]);
                        }
                    }
                } else {
                    CurrentImage = CSafePtr<CImage>();
                    Throw(kTwainErrorTransfer, "Unsupported bits per sample: %1%", Num(bytesPerSample));
                }
            }
            Images.push_back(CurrentImage);
            return true;
        }
        if (rc == TWRC_FAILURE) {
            LogCapture("Xfer failure");
            Throw(kTwainErrorTransfer, "Xfer failure");
        }
        if (rc == TWRC_CANCEL) {
            LogCapture("Xfer cancelled");
            Throw(kTwainErrorTransfer, "Xfer cancelled");
        }
        LogCapture("Unknown xfer error");
        Throw(kTwainErrorTransfer, "Unknown xfer error");
    }
}

// Appends one strip to the frame at writeOffset and moves the offset on. One-bit pixels grow to a
// byte, palette indexes to three bytes, and other pixels are copied as they come, without the
// strip's row padding.
void CTwainControl::ReconstructRows(const TW_IMAGEMEMXFER& block, std::size_t& writeOffset,
                                    const TW_PALETTE8* palette)
{
    if (!CurrentImage.Get()) {
        Throw(kTwainErrorTransfer, "Mem error: final_image_ptr");
    }
    unsigned char* frame = CurrentImage->GetFrameBuffer(0);
    const std::size_t frameSize = CurrentImage->frameSize;
    const std::uint64_t width = static_cast<std::uint64_t>(ImageInfo.ImageWidth);
    const std::uint64_t rows = block.Rows;
    // Every block is checked against the buffer it came in and the frame it
    // goes to before anything is copied.
    if (rows == 0) {
        Throw(kTwainErrorTransfer, "Zero rows");
    }
    if (block.BytesWritten > TransferBufferSize) {
        Throw(kTwainErrorTransfer, "Image reconstruction error");
    }
    const auto* source = static_cast<const std::uint8_t*>(block.Memory.TheMem);
    // The distance between rows is taken from the byte count, not from BytesPerRow; rows is not
    // zero here. 6012 bytes in 3 rows give 2004, of which a 12-bit grey row of 1000 pixels uses
    // 2000.
    const std::uint64_t writtenWidth = block.BytesWritten / rows;
    auto checkFits = [&](std::uint64_t bytesPerRowOut) {
        // A source that sends more rows than it announced is stopped here, before the write. The
        // length counted is the one after expansion.
        if (writeOffset + rows * bytesPerRowOut > frameSize) {
            Throw(kTwainErrorTransfer, "Image reconstruction error");
        }
    };
    if (ImageInfo.PixelType == TWPT_BW) {
        // The width is rounded up to whole bytes: 10 pixels need 2 bytes.
        if (writtenWidth < (width + 7) / 8) {
            Throw(kTwainErrorTransfer, "Image reconstruction error");
        }
        checkFits(width);
        for (std::uint64_t r = 0; r < rows; ++r) {
            const std::uint8_t* in = source + r * writtenWidth;
            unsigned char* out = frame + writeOffset;
            for (std::uint64_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit. Pixel 10 is in byte 1 under mask 0x20.
                out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0xFF : 0x00;
            }
            writeOffset += width;
        }
        return;
    }
    if (ImageInfo.PixelType == TWPT_PALETTE) {
        if (!palette || block.BytesWritten < rows * width) {
            Throw(kTwainErrorTransfer, "Image reconstruction error");
        }
        checkFits(3 * width);
        for (std::uint64_t r = 0; r < rows; ++r) {
            const std::uint8_t* in = source + r * width;
            unsigned char* out = frame + writeOffset;
            for (std::uint64_t x = 0; x < width; ++x) {
                const TW_ELEMENT8& e = palette->Colors[in[x]];
                out[3 * x] = e.Channel1;
                out[3 * x + 1] = e.Channel2;
                out[3 * x + 2] = e.Channel3;
            }
            writeOffset += 3 * width;
        }
        return;
    }
    // Pixels are rounded up to whole bytes, so 12 bits take 2 bytes and 24 bits take 3.
    const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(ImageInfo.BitsPerPixel) + 7) / 8) * width;
    LogCapture("Bytes written: " + Num(block.BytesWritten));
    LogCapture("Real width: " + Num(static_cast<long long>(rowBytes)));
    LogCapture("Written width: " + Num(static_cast<long long>(writtenWidth)));
    LogCapture("Width modulo: " + Num(block.BytesWritten % rows));
    LogCapture("Row allignment modulo: " + Num(static_cast<long long>(writtenWidth % 4)));
    LogCapture("Final image ptr: " + Num(static_cast<long long>(writeOffset)));
    if (rowBytes > writtenWidth) {
        Throw(kTwainErrorTransfer, "Image reconstruction error");
    }
    checkFits(rowBytes);
    if (rowBytes < writtenWidth) {
        for (std::uint64_t r = 0; r < rows; ++r) {
            std::memcpy(frame + writeOffset, source + r * writtenWidth, rowBytes);
            writeOffset += rowBytes;
        }
        LogCapture("Number of rows copied: " + Num(static_cast<long long>(rows)));
    } else {
        std::memcpy(frame + writeOffset, source, rowBytes * rows);
        writeOffset += rowBytes * rows;
    }
}

// With nextImage true, a pending count of 2 gives state 6 and true, so the loop takes another
// image; a count of 0 gives state 5 and false. With nextImage false the result is false and the
// state ends at 5, after ResetTransfers if the source refused.
bool CTwainControl::EndTransfer(bool nextImage)
{
    if (State != 6 && State != 7) {
        return false;
    }
    LogState("End xfer: " + Num(State) + "-> ?(5)");
    TW_PENDINGXFERS pending;
    const std::uint16_t rc = Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
    if (!nextImage) {
        // ResetTransfers acts only in state 6, so the state is set before it can be called.
        State = 6;
        if (rc == TWRC_SUCCESS) {
            State = 5;
        } else {
            ResetTransfers();
        }
        return false;
    }
    if (rc != TWRC_SUCCESS) {
        return false;
    }
    if (pending.Count == 0) {
        State = 5;
        return false;
    }
    State = 6;
    return true;
}

void CTwainControl::ResetTransfers()
{
    if (State != 6) {
        return;
    }
    LogState("Reset xfer: " + Num(State) + "->?(5)");
    TW_PENDINGXFERS pending;
    if (Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) != TWRC_SUCCESS) {
        // A source that refuses the reset has its images ended one by one. Counts of 3, 2, 1 and 0
        // stop at 0. A count that repeats, such as 0xFFFF twice from a source that does not know
        // the number, stops the loop as well.
        std::uint16_t previous = 0;
        for (;;) {
            TW_PENDINGXFERS next;
            if (Send(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &next) != TWRC_SUCCESS || next.Count == previous ||
                next.Count == 0) {
                break;
            }
            previous = next.Count;
        }
    }
    State = 5;
}

// ---- Device record ----

void WriteImageInformation(CTwainControl& control, CSafePtr<CImage> image)
{
    // A null image is ignored, and an image without an information tree gets one, so both transfer
    // paths can call this on a new image.
    if (!image.Get()) {
        return;
    }
    if (!image->info.Get()) {
        image->SetInfo(CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image")));
    }
    CXmlTreeNode& root = *image->info;
    CXmlTreeNode& general = *root.GetOrAddChild("general");
    CXmlTreeNode& device = *root.GetOrAddChild("device_data");
    const TW_IDENTITY& source = control.GetSourceIdentity();
    const TW_IDENTITY& app = control.GetAppIdentity();
    const TW_IMAGEINFO& info = control.GetImageInformation();
    const std::string description = FieldText(source.Manufacturer) + "; " + FieldText(source.ProductFamily) + "; " +
                                    FieldText(source.ProductName) + "; " + FieldText(source.Version.Info);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32], time[32], text[64];
    std::snprintf(date, sizeof date, "%u-%.2u-%.2u", static_cast<unsigned>(local.tm_year + 1900),
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
    std::snprintf(time, sizeof time, "%.2u:%.2u:%.2u", static_cast<unsigned>(local.tm_hour),
                  static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
    // Finds or creates the key and writes the value only when it differs, so an unchanged record
    // is not marked as modified. A change marks both the node and its section. The node is
    // returned so that the caller can add an attribute.
    auto set = [](CXmlTreeNode& section, const std::string& key, const std::string& value) -> CXmlTreeNode& {
        std::size_t pos = 0;
        if (!section.FindChild(key, true, nullptr, 0, pos)) {
            pos = section.AppendChild(key, true);
        }
        CXmlTreeNode& child = *section.GetChildAt(pos);
        if (child.GetOwnValue() != value || child.GetChildCount() > 0) {
            child.SetText(value);
            child.SetModified(true);
            section.SetModified(true);
        }
        return child;
    };
    auto version = [&](unsigned a, unsigned b) {
        // The result is copied into a string, because text is reused by the next call and by the
        // pixel sizes below.
        std::snprintf(text, sizeof text, "%u.%u", a, b);
        return std::string(text);
    };
    set(device, "device_name", FieldText(source.ProductName));
    set(device, "device_description", description);
    set(device, "device_version", version(source.Version.MajorNum, source.Version.MinorNum));
    set(device, "device_type", "Twain image acquisition device");
    set(device, "os_driver_version", version(source.ProtocolMajor, source.ProtocolMinor));
    set(device, "sw_version", version(app.Version.MajorNum, app.Version.MinorNum));
    set(general, "source", "Twain image acquisition device");
    CXmlTreeNode& dateNode = set(general, "date_of_image", date);
    dateNode.AttributeValueRef("type") = "scan";
    dateNode.SetModified(true);
    set(device, "date_of_scan", date);
    CXmlTreeNode& timeNode = set(general, "time_of_image", time);
    timeNode.AttributeValueRef("type") = "scan";
    timeNode.SetModified(true);
    set(device, "time_of_scan", time);
    // A resolution of 0 says nothing about the pixel size: no size is written.
    const float xres = Fix32ToFloat(info.XResolution);
    const float yres = Fix32ToFloat(info.YResolution);
    if (xres > 0) {
        // The division takes the resolution as dots per inch, with 25.4 mm to the inch: 300 gives
        // a pixel width of 0.084667 mm.
        std::snprintf(text, sizeof text, "%f", 25.4 / xres);
        set(device, "pixel_width", text);
    }
    if (yres > 0) {
        std::snprintf(text, sizeof text, "%f", 25.4 / yres);
        set(device, "pixel_height", text);
    }
    set(device, "resolution", std::to_string(static_cast<unsigned>(info.BitsPerPixel)));
    set(device, "samples_per_pixel", std::to_string(static_cast<unsigned>(info.SamplesPerPixel)));
}

// Only a value that was read and is not zero turns flipping on; a missing key, a missing value or
// a failed read counts as off. log may be empty, in which case the outcome is only returned.
bool ReadTwainFlipSetting(const TRQRegistry& registry, const std::function<void(const std::string&)>& log)
{
    const std::string key = registry.GetRootKeyPath(0) + "\\Twain";
    const std::string path = key + "\\FlipImage";
    int value = 0;
    const eRegistryRead outcome =
        registry.ReadIntegerValueOutcome(platform::RegistryRoot::LocalMachine, key, "FlipImage", value);
    if (log) {
        switch (outcome) {
        case eRegistryRead::Read:
            log("Registry key HKEY_LOCAL_MACHINE\\" + path + " was found as " + std::to_string(value));
            if (value != 0) {
                log("Enabling image flipping");
            }
            break;
        case eRegistryRead::NoKey:
            log("Registry key HKEY_LOCAL_MACHINE\\" + path + " could not be opened");
            break;
        case eRegistryRead::NoValue:
            log("Registry key HKEY_LOCAL_MACHINE\\" + path + " was not found");
            break;
        case eRegistryRead::Failed:
            log("Error while reading registry key HKEY_LOCAL_MACHINE\\" + path);
            break;
        }
    }
    return outcome == eRegistryRead::Read && value != 0;
}
