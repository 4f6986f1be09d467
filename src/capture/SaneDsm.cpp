/*
 * Answers TWAIN calls by driving a scanner through the SANE library. Entry receives each call as a
 * group, data type and message: without a destination it is for the manager, otherwise for the one
 * open device. The expected order is to open the manager, open a source, set capabilities, enable
 * it, fetch the image and end the transfer. Enabling starts the scan at once and signals that a
 * transfer is ready; the image then comes as one bitmap or as blocks of rows. The state lives in
 * sImpl, where a failure also leaves its condition code for a later status call.
 */
#include "capture/SaneDsm.h"

#include <sane/sane.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/ImageDib.h"

using namespace twain;

namespace {

// Reads until count bytes arrived or the frame ended; answers the status
// that stopped the read (SANE_STATUS_GOOD when count bytes arrived).
SANE_Status ReadFully(SANE_Handle handle, std::uint8_t* buffer, std::size_t count, std::size_t& got)
{
    // Set before the loop, so got is valid on every return. When the frame ends early it tells how
    // many bytes did arrive.
    got = 0;
    while (got < count) {
        SANE_Int length = 0;
        // SANE takes the length as a signed 32-bit number, so a larger request is split into
        // several reads.
        const std::size_t want = std::min<std::size_t>(count - got, 0x7FFFFFFF);
        const SANE_Status status = sane_read(handle, buffer + got, static_cast<SANE_Int>(want), &length);
        if (status != SANE_STATUS_GOOD) {
            return status;
        }
        // sane_read may deliver fewer bytes than asked for, so the loop goes on from where the
        // last read stopped.
        got += static_cast<std::size_t>(length);
    }
    return SANE_STATUS_GOOD;
}

// SANE sends 1 for black in one-bit images, while the bitmaps and blocks handed out here use 1 for
// white.
void InvertBits(std::uint8_t* data, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = static_cast<std::uint8_t>(~data[i]);
    }
}

}  // namespace

// The state of the manager and of its single device. Device is null while no source is open, and
// Started is true from a successful sane_start until EndFrame.
struct CSaneDsm::sImpl {
    bool Initialized = false;
    SANE_Handle Device = nullptr;
    std::vector<TW_IDENTITY> Sources;
    // The reason of the last failure. It stays through later successful calls until a status call
    // reads and resets it.
    std::uint16_t Condition = TWCC_SUCCESS;
    std::uint16_t XferMech = TWSX_NATIVE;
    bool Started = false;
    // Whether Parameters belongs to the current frame; EndFrame clears it, so the next frame is
    // asked afresh.
    bool ParametersKnown = false;
    SANE_Parameters Parameters{};
    // Rows of the frame already handed out, from which MemXfer derives the offset of each block.
    long LinesRead = 0;
    std::uint32_t NextId = 1;
    // The position of the listing, kept between MSG_GETFIRST and the MSG_GETNEXT calls that
    // follow.
    std::size_t NextSource = 0;

    // Stores the condition and gives the failure code, so callers can return both in one
    // statement.
    std::uint16_t Fail(std::uint16_t condition)
    {
        Condition = condition;
        return TWRC_FAILURE;
    }

    void ListSources()
    {
        // Cleared first, so a failed query leaves an empty list, which selecting and opening a
        // source report as TWCC_NODS.
        Sources.clear();
        const SANE_Device** devices = nullptr;
        if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) {
            return;
        }
        // SANE ends the list with a null pointer and owns its entries, so the texts are copied
        // into identities of our own.
        for (int i = 0; devices[i]; ++i) {
            TW_IDENTITY id;
            id.Id = static_cast<std::uint32_t>(i + 1);
            id.Version.MajorNum = SANE_VERSION_MAJOR(SANE_CURRENT_MAJOR << 24);
            id.ProtocolMajor = 1;
            id.ProtocolMinor = 9;
            id.SupportedGroups = DG_CONTROL | DG_IMAGE;
            // The product name carries the SANE device name, not the model, because MSG_OPENDS
            // passes it on to sane_open.
            SetTwainText(id.ProductName, devices[i]->name ? devices[i]->name : "");
            SetTwainText(id.Manufacturer, devices[i]->vendor ? devices[i]->vendor : "");
            SetTwainText(id.ProductFamily, devices[i]->model ? devices[i]->model : "");
            SetTwainText(id.Version.Info, devices[i]->type ? devices[i]->type : "");
            Sources.push_back(id);
        }
    }

    int FindOption(const char* name, const SANE_Option_Descriptor** descriptor)
    {
        // Option 0 holds the number of options in SANE, so the search starts at 1. A null
        // descriptor marks the end. Numbers differ between devices, which is why options are
        // looked up by name.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(Device, i);
            if (!d) {
                return -1;
            }
            if (d->name && std::strcmp(d->name, name) == 0) {
                *descriptor = d;
                return i;
            }
        }
    }

    bool SetNumber(const char* name, double value)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = FindOption(name, &d);
        if (index < 0) {
            return false;
        }
        // Drivers declare such an option as either fixed point or integer. 300.5 becomes 19693568
        // (300.5 times 65536) in the first case and is rounded to 301 in the second.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
        // No information word is requested, so a value that the driver adjusts still counts as
        // set.
        return sane_control_option(Device, index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
    }

    bool GetNumber(const char* name, double& value)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = FindOption(name, &d);
        if (index < 0) {
            return false;
        }
        SANE_Word word = 0;
        if (sane_control_option(Device, index, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD) {
            return false;
        }
        // The reverse of the conversion in SetNumber, chosen by the same option type.
        value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
        return true;
    }

    bool SetText(const char* name, const std::string& value)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const int index = FindOption(name, &d);
        if (index < 0 || d->type != SANE_TYPE_STRING) {
            return false;
        }
        // SANE expects a buffer of the option's full size, so a shorter text is padded with zeros:
        // "Gray" for a 16-byte option gets 12 of them. The other bound leaves room for the
        // terminator.
        std::vector<char> text(std::max<std::size_t>(static_cast<std::size_t>(d->size), value.size() + 1), 0);
        std::memcpy(text.data(), value.c_str(), value.size());
        return sane_control_option(Device, index, SANE_ACTION_SET_VALUE, text.data(), nullptr) == SANE_STATUS_GOOD;
    }

    bool HasTextValue(const char* name, const char* value)
    {
        const SANE_Option_Descriptor* d = nullptr;
        // The constraint is a union, and string_list may be read only when the type says so.
        if (FindOption(name, &d) < 0 || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) {
            return false;
        }
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
            if (std::strcmp(*s, value) == 0) {
                return true;
            }
        }
        return false;
    }

    std::uint16_t Capability(std::uint16_t message, TW_CAPABILITY& cap)
    {
        // The transfer mechanism is kept here and needs no device option, so it can also be read
        // back; the other capabilities can only be set.
        if (cap.Cap == ICAP_XFERMECH) {
            if (message == MSG_SET) {
                if (cap.Value != TWSX_NATIVE && cap.Value != TWSX_MEMORY) {
                    return Fail(TWCC_BADVALUE);
                }
                XferMech = static_cast<std::uint16_t>(cap.Value);
            } else {
                cap.Value = XferMech;
            }
            return TWRC_SUCCESS;
        }
        if (message != MSG_SET) {
            return Fail(TWCC_BADCAP);
        }
        bool done = false;
        switch (cap.Cap) {
        case ICAP_XRESOLUTION:
            // The value is a whole part and a fraction in 65536ths: 300 with 32768 gives 300.5.
            done = SetNumber("resolution", cap.Value + cap.Frac / 65536.0);
            break;
        case ICAP_BITDEPTH:
            done = SetNumber("depth", cap.Value);
            break;
        case ICAP_PIXELTYPE:
            if (cap.Value == TWPT_GRAY) {
                done = SetText("mode", "Gray");
            } else if (cap.Value == TWPT_RGB) {
                done = SetText("mode", "Color");
            } else if (cap.Value == TWPT_BW) {
                // Drivers without a "Lineart" mode may still offer one-bit scans as "Gray" with
                // depth 1. Both settings must succeed then.
                done = HasTextValue("mode", "Lineart") ? SetText("mode", "Lineart")
                                                       : SetText("mode", "Gray") && SetNumber("depth", 1);
            }
            break;
        default:
            return Fail(TWCC_BADCAP);
        }
        // A missing option and a value that the driver refuses both come out as TWCC_BADVALUE.
        return done ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
    }

    bool ReadParameters()
    {
        if (sane_get_parameters(Device, &Parameters) != SANE_STATUS_GOOD) {
            return false;
        }
        ParametersKnown = true;
        return true;
    }

    std::uint16_t ImageInfo(TW_IMAGEINFO& info)
    {
        // SANE gives exact parameters only once the scan has started; before that they are
        // estimates. They are read again on each call.
        if (!Started || !ReadParameters()) {
            return Fail(TWCC_SEQERROR);
        }
        const SANE_Parameters& p = Parameters;
        double resolution = 0;
        // If the device has no such option the resolution stays 0 and the call still succeeds.
        GetNumber("resolution", resolution);
        TW_FIX32 res;
        // 300.5 is split into 300 and 32768, the inverse of what Capability puts together.
        res.Whole = static_cast<std::int16_t>(std::floor(resolution));
        res.Frac = static_cast<std::uint16_t>((resolution - std::floor(resolution)) * 65536.0);
        info = TW_IMAGEINFO();
        info.XResolution = res;
        info.YResolution = res;
        info.ImageWidth = p.pixels_per_line;
        // SANE gives a negative line count when the length is not known in advance, as with a hand
        // scanner; it is passed on as -1.
        info.ImageLength = p.lines < 0 ? -1 : p.lines;
        const bool colour = p.format == SANE_FRAME_RGB;
        // Some devices send red, green and blue as separate frames. Such an image is described as
        // three samples per pixel and planar, though one frame holds a single colour.
        const bool planar = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        info.SamplesPerPixel = colour || planar ? 3 : 1;
        for (int i = 0; i < info.SamplesPerPixel; ++i) {
            info.BitsPerSample[i] = static_cast<std::int16_t>(p.depth);
        }
        info.BitsPerPixel = static_cast<std::int16_t>(p.depth * info.SamplesPerPixel);
        info.Planar = planar ? 1 : 0;
        info.PixelType = colour || planar ? TWPT_RGB : (p.depth == 1 ? TWPT_BW : TWPT_GRAY);
        info.Compression = 0;
        return TWRC_SUCCESS;
    }

    std::uint16_t SetupMemXfer(TW_SETUPMEMXFER& setup)
    {
        // The row length must be positive because it is the divisor below.
        if (!Started || (!ParametersKnown && !ReadParameters()) || Parameters.bytes_per_line <= 0) {
            return Fail(TWCC_SEQERROR);
        }
        const std::uint32_t row = static_cast<std::uint32_t>(Parameters.bytes_per_line);
        setup.MinBufSize = row;
        // Sizes are whole rows, near 1 MB preferred and 4 MB at most. A row of 2550 bytes gives
        // 411 rows or 1048050 bytes preferred, and a row longer than the limit still gets one.
        setup.Preferred = row * std::max<std::uint32_t>(1, (1u << 20) / row);
        setup.MaxBufSize = row * std::max<std::uint32_t>(1, (4u << 20) / row);
        return TWRC_SUCCESS;
    }

    std::uint16_t ReadStatus(SANE_Status status)
    {
        // A cancelled scan is an outcome of its own and leaves the condition code alone.
        if (status == SANE_STATUS_CANCELLED) {
            return TWRC_CANCEL;
        }
        return Fail(TWCC_OPERATIONERROR);
    }

    std::uint16_t MemXfer(TW_IMAGEMEMXFER& block)
    {
        // Parameters must be known already, so ImageInfo or SetupMemXfer has to come before the
        // first block.
        if (!Started || !ParametersKnown || Parameters.bytes_per_line <= 0 || !block.Memory.TheMem) {
            return Fail(TWCC_SEQERROR);
        }
        const std::size_t row = static_cast<std::size_t>(Parameters.bytes_per_line);
        // Only whole rows are handed out, so the rest of the buffer behind the last full row stays
        // unused.
        std::size_t rows = block.Memory.Length / row;
        if (rows == 0) {
            return Fail(TWCC_LOWMEMORY);
        }
        if (Parameters.lines >= 0) {
            // The last block is cut to what is left: with 1000 lines and room for 411 rows the
            // blocks hold 411, 411 and 178 rows.
            rows = std::min<std::size_t>(rows, static_cast<std::size_t>(Parameters.lines - LinesRead));
        }
        auto* buffer = static_cast<std::uint8_t*>(block.Memory.TheMem);
        std::size_t got = 0;
        const SANE_Status status = ReadFully(Device, buffer, rows * row, got);
        const std::size_t whole = got / row;
        // The end of the frame is no error here, since it is how an image of unknown length
        // finishes.
        if (status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF) {
            return ReadStatus(status);
        }
        if (Parameters.depth == 1) {
            InvertBits(buffer, whole * row);
        }
        LinesRead += static_cast<long>(whole);
        block.Compression = 0;
        block.BytesPerRow = static_cast<std::uint32_t>(row);
        block.Columns = static_cast<std::uint32_t>(Parameters.pixels_per_line);
        block.Rows = static_cast<std::uint32_t>(whole);
        block.XOffset = 0;
        // LinesRead already includes this block, so its own rows are taken off again. The three
        // blocks of the example start at rows 0, 411 and 822.
        block.YOffset = static_cast<std::uint32_t>(LinesRead - static_cast<long>(whole));
        block.BytesWritten = static_cast<std::uint32_t>(whole * row);
        // A known length ends the transfer with the last row; otherwise the device has to report
        // the end of the frame.
        const bool done = status == SANE_STATUS_EOF || (Parameters.lines >= 0 && LinesRead >= Parameters.lines);
        return done ? TWRC_XFERDONE : TWRC_SUCCESS;
    }

    std::uint16_t NativeXfer(TW_NATIVEXFER& xfer)
    {
        // The bitmap is sized before reading, so an image of unknown length is refused here and
        // has to be fetched in blocks.
        if (!Started || (!ParametersKnown && !ReadParameters()) || Parameters.lines < 0 ||
            Parameters.bytes_per_line <= 0) {
            return Fail(TWCC_SEQERROR);
        }
        const SANE_Parameters& p = Parameters;
        const std::size_t width = static_cast<std::size_t>(p.pixels_per_line);
        const std::size_t height = static_cast<std::size_t>(p.lines);
        const std::size_t row = static_cast<std::size_t>(p.bytes_per_line);
        // The frame is read completely first, because the bitmap stores its rows in the opposite
        // order.
        std::vector<std::uint8_t> frame(row * height);
        std::size_t got = 0;
        const SANE_Status status = ReadFully(Device, frame.data(), frame.size(), got);
        if (status != SANE_STATUS_GOOD && status != SANE_STATUS_EOF) {
            return ReadStatus(status);
        }
        // The frame ended before all rows arrived; no partial image is returned.
        if (got < frame.size()) {
            return Fail(TWCC_OPERATIONERROR);
        }
        LinesRead = static_cast<long>(height);
        const bool colour = p.format == SANE_FRAME_RGB;
        // Single-colour frames are refused, since one of them does not make a complete picture.
        if (!colour && p.format != SANE_FRAME_GRAY) {
            return Fail(TWCC_BADVALUE);
        }
        unsigned bitCount = 0;
        unsigned tableEntries = 0;
        if (colour) {
            bitCount = p.depth == 16 ? 48 : 24;
        } else if (p.depth == 1) {
            bitCount = 1;
            tableEntries = 2;
        } else if (p.depth == 8) {
            bitCount = 8;
            tableEntries = 256;
        } else {
            bitCount = 16;
        }
        // Depths other than these reach this point with a bit count that does not describe them,
        // so they must be refused before any size is computed.
        if ((colour && p.depth != 8 && p.depth != 16) || (!colour && p.depth != 1 && p.depth != 8 && p.depth != 16)) {
            return Fail(TWCC_BADVALUE);
        }
        // Bitmap rows are padded to multiples of four bytes: 1001 pixels of 24 bits need 3003
        // bytes and take 3004.
        const std::size_t stride = (width * bitCount + 31) / 32 * 4;
        const std::size_t headerBytes = sizeof(tagBITMAPINFOHEADER) + 4 * tableEntries;
        const std::size_t total = headerBytes + stride * height;
        // The zeroed memory also serves as the row padding and the reserved byte of each colour
        // entry. It must come from the C heap because FreeHandle releases it with std::free.
        auto* dib = static_cast<std::uint8_t*>(std::calloc(total, 1));
        if (!dib) {
            return Fail(TWCC_LOWMEMORY);
        }
        tagBITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = static_cast<std::int32_t>(width);
        h.biHeight = static_cast<std::int32_t>(height);
        h.biPlanes = 1;
        h.biBitCount = static_cast<std::uint16_t>(bitCount);
        h.biSizeImage = static_cast<std::uint32_t>(stride * height);
        h.biClrUsed = tableEntries;
        std::memcpy(dib, &h, sizeof h);
        std::uint8_t* table = dib + sizeof h;
        for (unsigned i = 0; i < tableEntries; ++i) {
            // Two entries give black and white, 256 give a grey ramp in which entry 128 is grey
            // 128.
            const std::uint8_t v = tableEntries == 2 ? static_cast<std::uint8_t>(i ? 255 : 0) : static_cast<std::uint8_t>(i);
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = v;
        }
        std::uint8_t* pixels = dib + headerBytes;
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* in = frame.data() + y * row;
            // A positive height means bottom-up rows, so the first scanned row goes to the end of
            // the buffer.
            std::uint8_t* out = pixels + (height - 1 - y) * stride;
            if (colour && p.depth == 8) {
                for (std::size_t x = 0; x < width; ++x) {
                    // SANE sends red first and a 24-bit bitmap stores blue first, so the outer two
                    // bytes change places.
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
            } else {
                // A device row can be shorter or longer than the padded bitmap row, and the
                // smaller size keeps the copy inside both buffers.
                std::memcpy(out, in, std::min(row, stride));
                if (p.depth == 1) {
                    // Only bytes that hold pixels are inverted, so the padding behind them stays
                    // zero: 1001 pixels take 126 bytes.
                    InvertBits(out, (width + 7) / 8);
                }
            }
        }
        // The memory now belongs to the caller, who gives it back through FreeHandle.
        xfer.Handle = dib;
        xfer.Size = total;
        return TWRC_XFERDONE;
    }

    void EndFrame()
    {
        // SANE wants sane_cancel after every started scan, even a completed one, before a new one
        // begins. Calling EndFrame without a running scan just resets the fields.
        if (Device && Started) {
            sane_cancel(Device);
        }
        Started = false;
        ParametersKnown = false;
        LinesRead = 0;
    }

    void CloseDevice()
    {
        // A running scan is cancelled while the handle is still valid.
        EndFrame();
        if (Device) {
            sane_close(Device);
            Device = nullptr;
        }
    }
};

CSaneDsm::CSaneDsm() : Impl(std::make_unique<sImpl>()) {}

CSaneDsm::~CSaneDsm()
{
    // The device is closed before sane_exit, after which its handle could no longer be used.
    Impl->CloseDevice();
    if (Impl->Initialized) {
        sane_exit();
    }
}

void CSaneDsm::FreeHandle(void* handle) { std::free(handle); }

std::uint16_t CSaneDsm::Entry(TW_IDENTITY*, TW_IDENTITY* dest, std::uint32_t group, std::uint16_t dataType,
                              std::uint16_t message, void* data)
{
    sImpl& m = *Impl;
    // Answered before anything else, so the reason of a failure can be read with or without a
    // destination, even when opening the manager failed. Reading it resets it.
    if (dataType == DAT_STATUS && message == MSG_GET && data) {
        static_cast<TW_STATUS*>(data)->ConditionCode = m.Condition;
        m.Condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (!dest) {
        // Calls to the manager.
        if (group == DG_CONTROL && dataType == DAT_PARENT && message == MSG_OPENDSM) {
            // Opening twice initializes SANE once, and a single close then ends it.
            if (!m.Initialized) {
                SANE_Int version = 0;
                if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) {
                    return m.Fail(TWCC_BUMMER);
                }
                m.Initialized = true;
            }
            return TWRC_SUCCESS;
        }
        if (!m.Initialized) {
            return m.Fail(TWCC_SEQERROR);
        }
        if (group == DG_CONTROL && dataType == DAT_PARENT && message == MSG_CLOSEDSM) {
            m.CloseDevice();
            sane_exit();
            m.Initialized = false;
            return TWRC_SUCCESS;
        }
        if (group == DG_CONTROL && dataType == DAT_IDENTITY && data) {
            auto* identity = static_cast<TW_IDENTITY*>(data);
            switch (message) {
            case MSG_USERSELECT: {
                m.ListSources();
                if (m.Sources.empty()) {
                    return m.Fail(TWCC_NODS);
                }
                std::size_t chosen = 0;
                if (OnUserSelect) {
                    // The handler refused the choice, which counts as a cancel and leaves the
                    // caller's identity unchanged.
                    if (!OnUserSelect(m.Sources, chosen)) {
                        return TWRC_CANCEL;
                    }
                    if (chosen >= m.Sources.size()) {
                        return m.Fail(TWCC_BADVALUE);
                    }
                } else {
                    // Without a handler the source already named in the identity is kept if it is
                    // still present; otherwise the first one is taken.
                    for (std::size_t i = 0; i < m.Sources.size(); ++i) {
                        if (std::strncmp(m.Sources[i].ProductName, identity->ProductName, 34) == 0) {
                            chosen = i;
                        }
                    }
                }
                *identity = m.Sources[chosen];
                return TWRC_SUCCESS;
            }
            case MSG_OPENDS: {
                // One device at a time: the open one must be closed first.
                if (m.Device) {
                    return m.Fail(TWCC_SEQERROR);
                }
                m.ListSources();
                if (m.Sources.empty()) {
                    return m.Fail(TWCC_NODS);
                }
                // The name is a field of 34 characters, and strnlen stops at its end even if no
                // terminator is there.
                std::string name(identity->ProductName, strnlen(identity->ProductName, 34));
                const TW_IDENTITY* found = nullptr;
                for (const TW_IDENTITY& s : m.Sources) {
                    // An empty name opens the first source of the list.
                    if (name.empty() || name == std::string(s.ProductName, strnlen(s.ProductName, 34))) {
                        found = &s;
                        break;
                    }
                }
                if (!found) {
                    return m.Fail(TWCC_NODS);
                }
                const std::string deviceName(found->ProductName, strnlen(found->ProductName, 34));
                if (sane_open(deviceName.c_str(), &m.Device) != SANE_STATUS_GOOD) {
                    m.Device = nullptr;
                    return m.Fail(TWCC_OPERATIONERROR);
                }
                *identity = *found;
                // The listing number is replaced by one that counts up with each opening.
                identity->Id = m.NextId++;
                // The previous source may have changed this, and a new session starts with the
                // native transfer.
                m.XferMech = TWSX_NATIVE;
                return TWRC_SUCCESS;
            }
            case MSG_CLOSEDS:
                m.CloseDevice();
                return TWRC_SUCCESS;
            case MSG_GETFIRST:
                // The devices are queried only here; MSG_GETNEXT walks the same list, so its
                // position stays meaningful.
                m.ListSources();
                [[fallthrough]];
            case MSG_GETNEXT: {
                std::size_t& next = m.NextSource;
                if (message == MSG_GETFIRST) {
                    next = 0;
                }
                if (next >= m.Sources.size()) {
                    return TWRC_ENDOFLIST;
                }
                *identity = m.Sources[next++];
                return TWRC_SUCCESS;
            }
            default:
                break;
            }
        }
        return m.Fail(TWCC_BADVALUE);
    }
    // Calls to the open source.
    if (!m.Device || !data) {
        return m.Fail(TWCC_SEQERROR);
    }
    if (group == DG_CONTROL) {
        switch (dataType) {
        case DAT_CAPABILITY:
            return m.Capability(message, *static_cast<TW_CAPABILITY*>(data));
        case DAT_USERINTERFACE:
            if (message == MSG_ENABLEDS) {
                // Enabling again ends a scan that is still running, so sane_start meets an idle
                // device.
                m.EndFrame();
                if (sane_start(m.Device) != SANE_STATUS_GOOD) {
                    return m.Fail(TWCC_OPERATIONERROR);
                }
                // Set before the event is raised, because the handler runs inside this call and
                // may fetch the image right away.
                m.Started = true;
                if (OnSourceEvent) {
                    OnSourceEvent(MSG_XFERREADY);
                }
                return TWRC_SUCCESS;
            }
            if (message == MSG_DISABLEDS) {
                m.EndFrame();
                return TWRC_SUCCESS;
            }
            break;
        case DAT_SETUPMEMXFER:
            if (message == MSG_GET) {
                return m.SetupMemXfer(*static_cast<TW_SETUPMEMXFER*>(data));
            }
            break;
        case DAT_PENDINGXFERS:
            if (message == MSG_ENDXFER || message == MSG_RESET) {
                m.EndFrame();
                // Enabling yields one image, so nothing is pending afterwards and the next page
                // needs another MSG_ENABLEDS.
                static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
                return TWRC_SUCCESS;
            }
            break;
        default:
            break;
        }
        return m.Fail(TWCC_BADVALUE);
    }
    if (group == DG_IMAGE && message == MSG_GET) {
        switch (dataType) {
        case DAT_IMAGEINFO:
            return m.ImageInfo(*static_cast<TW_IMAGEINFO*>(data));
        case DAT_IMAGELAYOUT:
            *static_cast<TW_IMAGELAYOUT*>(data) = TW_IMAGELAYOUT();
            return TWRC_SUCCESS;
        case DAT_IMAGEMEMXFER:
            return m.MemXfer(*static_cast<TW_IMAGEMEMXFER*>(data));
        case DAT_IMAGENATIVEXFER:
            return m.NativeXfer(*static_cast<TW_NATIVEXFER*>(data));
        default:
            break;
        }
    }
    return m.Fail(TWCC_BADVALUE);
}
