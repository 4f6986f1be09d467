// The TWAIN control against a scripted manager: the state ladder and its
// reset, stored failures, and the transfer of native bitmaps and memory
// strips with every bound the control checks.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "capture/TwainControl.h"
#include "image/Image.h"
#include "image/ImageDib.h"

namespace twain_control_test {

using namespace twain;

namespace {

// Drives a TWAIN control without a scanner: a scripted manager answers its calls from canned
// return codes, headers and strips, and a recording sink turns its events into strings. The
// fixture shares the script with the control and holds deferred calls until a test runs them. A
// test fills the script, lets Transfer run one round from Acquire to the last GetImage, then
// compares pixels, events, state and stored errors. Strips and pending counts are used up as they
// are answered, so a test that runs several rounds must refill them.
struct sBlock {
    std::uint16_t Rc = TWRC_SUCCESS;
    // BytesWritten is reported independently of Bytes.size(), so a case can claim 100000 written
    // bytes while holding only three.
    std::uint32_t Rows = 0, Columns = 0, XOffset = 0, BytesWritten = 0;
    std::vector<std::uint8_t> Bytes;
};

// Answers by data type, and anything it does not recognise succeeds. A test therefore sets only
// the answers it cares about, and the climb through the states works by default.
class CScriptedDsm : public IDsmEntry {
public:
    std::uint16_t Entry(TW_IDENTITY*, TW_IDENTITY* dest, std::uint32_t group, std::uint16_t dat, std::uint16_t msg,
                        void* data) override
    {
        // A null destination means the call is for the manager (M), otherwise for the source (S).
        // Numbers are decimal: ending a transfer reads "S:1/5/1793", where 1793 is 0x701.
        Calls.push_back(std::string(dest ? "S" : "M") + ":" + std::to_string(group) + "/" + std::to_string(dat) + "/" +
                        std::to_string(msg));
        // The query itself succeeds while reporting condition code 7, which gives the two
        // different numbers in the log line "rc2: 0, condition_code: 7".
        if (dat == DAT_STATUS) {
            static_cast<TW_STATUS*>(data)->ConditionCode = 7;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_CAPABILITY) {
            auto* cap = static_cast<TW_CAPABILITY*>(data);
            // Only a query of the transfer mechanism is answered with a value; this is how Mech
            // steers the control to memory or native transfer. Other capability requests succeed
            // with the structure left as it came.
            if (msg == MSG_GET && cap->Cap == ICAP_XFERMECH) {
                cap->Value = Mech;
            }
            return TWRC_SUCCESS;
        }
        // Only enabling can be made to fail. Disabling falls through to the success at the end, so
        // a walk down the states still works after EnableRc was set.
        if (dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
            return EnableRc;
        }
        if (dat == DAT_IMAGEINFO) {
            *static_cast<TW_IMAGEINFO*>(data) = Info;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_SETUPMEMXFER) {
            *static_cast<TW_SETUPMEMXFER*>(data) = Setup;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_PALETTE8) {
            *static_cast<TW_PALETTE8*>(data) = Palette;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_IMAGEMEMXFER) {
            auto* block = static_cast<TW_IMAGEMEMXFER*>(data);
            // A control that asks for more strips than were scripted gets a failure, so an endless
            // strip loop cannot hang the test.
            if (Blocks.empty()) {
                return TWRC_FAILURE;
            }
            // Copied before the pop, because pop_front destroys the element and its bytes are
            // still needed below.
            sBlock b = Blocks.front();
            Blocks.pop_front();
            // A script that holds more than the control's buffer fails the test here, and the copy
            // is still clamped so that it cannot overrun the buffer.
            EXPECT_LE(b.Bytes.size(), block->Memory.Length);
            // An empty block copies nothing (and may have no buffer at all).
            if (!b.Bytes.empty())
                std::memcpy(block->Memory.TheMem, b.Bytes.data(),
                            std::min<std::size_t>(b.Bytes.size(), block->Memory.Length));
            block->Rows = b.Rows;
            block->Columns = b.Columns;
            block->XOffset = b.XOffset;
            block->BytesWritten = b.BytesWritten;
            return b.Rc;
        }
        if (dat == DAT_IMAGENATIVEXFER) {
            // Any result but TWRC_XFERDONE returns before a handle is set, so the control has no
            // bitmap to read or to hand back.
            if (NativeRc != TWRC_XFERDONE) {
                return NativeRc;
            }
            auto* xfer = static_cast<TW_NATIVEXFER*>(data);
            // Each transfer gets its own heap copy. Handles stores pointers to the vectors, so
            // growing that list does not move the bitmap bytes the control is reading.
            auto* copy = new std::vector<std::uint8_t>(Dib);
            xfer->Handle = copy->data();
            xfer->Size = copy->size();
            Handles.push_back(copy);
            return TWRC_XFERDONE;
        }
        if (dat == DAT_PENDINGXFERS) {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            // A reset leaves the Pending script untouched and has its own result, so a test can
            // fail the end of a transfer and still let the reset that follows succeed.
            if (msg == MSG_RESET) {
                return ResetRc;
            }
            if (EndRc != TWRC_SUCCESS) {
                return EndRc;
            }
            // An exhausted script reports zero, meaning no more images. A test of one image can
            // leave Pending empty.
            pending->Count = Pending.empty() ? 0 : Pending.front();
            if (!Pending.empty()) {
                Pending.pop_front();
            }
            return TWRC_SUCCESS;
        }
        return TWRC_SUCCESS;
    }
    // Finds the bitmap by its data address, the value handed out as the handle. Freed goes up only
    // on a match, so a second return of the same bitmap or an unknown pointer would not be
    // counted.
    void FreeHandle(void* handle) override
    {
        for (auto it = Handles.begin(); it != Handles.end(); ++it) {
            if ((*it)->data() == handle) {
                delete *it;
                Handles.erase(it);
                ++Freed;
                return;
            }
        }
    }
    std::vector<std::string> Calls;
    std::uint16_t Mech = TWSX_MEMORY;
    std::uint16_t EnableRc = TWRC_SUCCESS;
    std::uint16_t ResetRc = TWRC_SUCCESS;
    std::uint16_t EndRc = TWRC_SUCCESS;
    std::uint16_t NativeRc = TWRC_XFERDONE;
    TW_IMAGEINFO Info;
    // In order: minimum, maximum and preferred buffer size. The preferred 4096 bytes lie within
    // the limit and are plenty for the strips used here.
    TW_SETUPMEMXFER Setup{0, 1 << 20, 4096};
    TW_PALETTE8 Palette;
    std::deque<sBlock> Blocks;
    // One entry is consumed by each successful end of a transfer: {1, 0} announces one further
    // image after the first and none after the second.
    std::deque<std::uint16_t> Pending;
    std::vector<std::uint8_t> Dib;
    // Bitmaps handed out and not yet returned; FreeHandle deletes them and takes them off the
    // list.
    std::vector<std::vector<std::uint8_t>*> Handles;
    int Freed = 0;
};

// Stores events in posting order, so comparing the whole list checks order and number as well as
// content.
struct CRecordingSink : IClassEventSink {
    void PostEvent(std::uint32_t message, std::uint32_t w, std::uint32_t l) override
    {
        // The l value is written before w, the reverse of the parameter order. Message 0x8001 with
        // w = 1 and l = 2097154 becomes "32769:2097154/1".
        Events.push_back(std::to_string(message) + ":" + std::to_string(l) + "/" + std::to_string(w));
    }
    std::vector<std::string> Events;
};

// Builds a consistent header that a refusal case can then spoil in one field. Values are narrowed
// but not checked, so a length of -1 or an unknown pixel type passes through as given. The sample
// count must fit the BitsPerSample array.
TW_IMAGEINFO MakeInfo(int width, int height, int pixelType, int samples, int bitsPerSample, int resolution = 300)
{
    TW_IMAGEINFO info;
    info.XResolution.Whole = info.YResolution.Whole = static_cast<std::int16_t>(resolution);
    info.ImageWidth = width;
    info.ImageLength = height;
    info.SamplesPerPixel = static_cast<std::int16_t>(samples);
    for (int i = 0; i < samples; ++i) {
        info.BitsPerSample[i] = static_cast<std::int16_t>(bitsPerSample);
    }
    // Derived from the other two, so three samples of 16 bits give 48 bits per pixel.
    info.BitsPerPixel = static_cast<std::int16_t>(samples * bitsPerSample);
    info.PixelType = static_cast<std::int16_t>(pixelType);
    return info;
}

// The control is declared last and so destroyed first, while the sink, the log lines and the
// deferred list it refers to still exist.
struct CControlFixture : ::testing::Test {
    std::shared_ptr<CScriptedDsm> dsm = std::make_shared<CScriptedDsm>();
    CRecordingSink sink;
    std::vector<std::function<void()>> deferred;
    std::vector<std::string> lines;
    std::unique_ptr<CTwainControl> control;
    void SetUp() override { Make(false); }
    // Replaces any earlier control. A test that needs the flip calls this again before its
    // transfer; the script in dsm is kept, and the new control starts with its own state.
    void Make(bool flip)
    {
        // The provider returns the same script object on every call, so a control that unloads and
        // reloads the manager meets the same script. Deferred calls are only stored; nothing runs
        // them until a test does.
        control = std::make_unique<CTwainControl>([this] { return dsm; }, nullptr, flip,
                                                  [this](std::function<void()> f) { deferred.push_back(std::move(f)); });
        control->AddListener(&sink, 0x8001);
        control->OnLog = [this](const std::string& l) { lines.push_back(l); };
    }
    bool HasLine(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    // Acquires and transfers one round; answers the images taken.
    std::vector<CSafePtr<CImage>> Transfer()
    {
        EXPECT_TRUE(control->Acquire());
        // Passed straight to the control, not through dsm->OnSourceEvent, so the transfer runs at
        // once and needs no deferred call.
        control->ProcessSourceEvent(MSG_XFERREADY);
        std::vector<CSafePtr<CImage>> images;
        CSafePtr<CImage> image;
        // Empties the control's image queue, so images taken before a later failure are returned
        // too.
        while (control->GetImage(image)) {
            images.push_back(image);
        }
        return images;
    }
    std::string LastError()
    {
        eTwainControl error;
        if (!control->GetError(static_cast<int>(control->GetStoredErrorCount() ? 1 : 0) + LastId() - 1, error)) {
            return "";
        }
        return error.GetMessage();
    }
    // Takes the id of the newest stored-error event, or 0 if none was posted. Later matches
    // overwrite earlier ones, so the last event wins.
    int LastId()
    {
        int id = 0;
        for (const std::string& e : sink.Events) {
            // With start position 0, rfind tests for a prefix only. What follows the slash is the
            // event's w value, the id that GetError expects.
            if (e.rfind("32769:2097154/", 0) == 0) {
                id = std::stoi(e.substr(std::strlen("32769:2097154/")));
            }
        }
        return id;
    }
    // Gives the text of the newest error, or an empty string if the control does not hold it.
    // Assertions on an image count print it to show why a transfer failed.
    std::string ErrorText()
    {
        eTwainControl error;
        return control->GetError(LastId(), error) ? error.GetMessage() : std::string();
    }
};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

TEST_F(CControlFixture, AcquireClimbsToStateFiveAndResetWalksDown)
{
    EXPECT_TRUE(control->Acquire());
    EXPECT_EQ(control->GetState(), 5);
    dsm->Calls.clear();
    lines.clear();
    // The argument makes the walk begin at seven although the control stands at five. That is why
    // an end of transfer is sent first, while the log line still names the real state.
    control->ResetState(7);
    EXPECT_EQ(lines.front(), "State reset: 5->1");
    // End the transfer, disable the source, close it, close the manager. The last two go to the
    // manager, hence M.
    EXPECT_EQ(dsm->Calls, (std::vector<std::string>{"S:1/5/1793", "S:1/9/1281", "M:1/3/1026", "M:1/4/770"}));
    EXPECT_EQ(control->GetState(), 1);
    EXPECT_TRUE(HasLine("Unload Source Manager: 2->1"));
    dsm->Calls.clear();
    // At state one there is nothing left to undo, so no call may go out.
    control->ResetState(1);
    EXPECT_TRUE(dsm->Calls.empty());
}

// The failed end adds two calls to the walk of the previous test: a status query (5 becomes 8 in
// the data type) and the reset of all pending transfers, message 7. The rest of the walk must
// still follow.
TEST_F(CControlFixture, ResetFromSevenWithAFailedEndResetsTheTransfers)
{
    EXPECT_TRUE(control->Acquire());
    dsm->Calls.clear();
    dsm->EndRc = TWRC_FAILURE;  // the end of transfer fails: the transfers are reset
    control->ResetState(7);
    EXPECT_EQ(dsm->Calls, (std::vector<std::string>{"S:1/5/1793", "S:1/8/1", "S:1/5/7", "S:1/9/1281", "M:1/3/1026",
                                                    "M:1/4/770"}));
}

TEST_F(CControlFixture, FailedEnableFallsBackToStateThreeAndStoresTheError)
{
    dsm->EnableRc = TWRC_FAILURE;
    EXPECT_FALSE(control->Acquire());
    EXPECT_EQ(control->GetState(), 3);
    ASSERT_EQ(sink.Events.size(), 2u);
    EXPECT_EQ(sink.Events[0], "32769:2097154/1");
    // The error is announced first, then a second event with value 3 and no id. A listener can
    // therefore look up the message before it learns that the round is over.
    EXPECT_EQ(sink.Events[1], "32769:3/0");
    EXPECT_EQ(ErrorText(), "Source not enabled");
    // The failure asked for the status: "rc2" with the condition code.
    EXPECT_TRUE(HasLine("rc2: 0, condition_code: 7"));
    // The second attempt starts from state three and fails alike. Ids keep counting, so it stores
    // error 2 rather than reusing 1.
    EXPECT_FALSE(control->Acquire());
    EXPECT_EQ(sink.Events[2], "32769:2097154/2");
    EXPECT_EQ(sink.Events[3], "32769:3/0");
}

// Seventy failures use ids 1 to 70. Keeping 64 drops the six oldest, so 7 is the first id still
// found; ids are not renumbered when old entries go.
TEST_F(CControlFixture, AtMostTheNewestSixtyFourErrorsAreKept)
{
    dsm->EnableRc = TWRC_FAILURE;
    for (int i = 0; i < 70; ++i) {
        control->Acquire();
    }
    EXPECT_EQ(control->GetStoredErrorCount(), 64u);
    eTwainControl error;
    EXPECT_FALSE(control->GetError(6, error));
    EXPECT_TRUE(control->GetError(7, error));
    EXPECT_TRUE(control->GetError(70, error));
}

TEST_F(CControlFixture, SourceEventsAreQueuedThroughTheDeferral)
{
    EXPECT_TRUE(control->Acquire());
    dsm->OnSourceEvent(MSG_CLOSEDSREQ);
    // The event has been accepted but not acted on: the state may change only when the queued call
    // runs.
    EXPECT_EQ(control->GetState(), 5);
    ASSERT_EQ(deferred.size(), 1u);
    deferred[0]();
    EXPECT_EQ(control->GetState(), 3);
    // A deferred event of a control that is gone is dropped.
    dsm->OnSourceEvent(MSG_XFERREADY);
    control.reset();
    // The queued call outlives the control, so it has to notice that the control is gone before
    // using it. The check is that this returns without touching freed memory.
    deferred[1]();
}

// ---- Memory transfer ----

struct sMemoryCase {
    const char* Name;
    TW_IMAGEINFO Info;
    std::vector<sBlock> Blocks;
    // Expected first frame bytes in stored order.
    std::vector<std::uint8_t> Frame;
};

void PrintTo(const sMemoryCase& c, std::ostream* out) { *out << c.Name; }

// Runs the cases below on a fresh fixture each, so no strip, event or error carries over from one
// to the next.
class MemoryTransferTest : public CControlFixture, public ::testing::WithParamInterface<sMemoryCase> {};

TEST_P(MemoryTransferTest, StripsRebuildTheImage)
{
    const sMemoryCase& c = GetParam();
    dsm->Info = c.Info;
    dsm->Blocks.assign(c.Blocks.begin(), c.Blocks.end());
    // The first number of an entry is its index and the other three are its channels. Index 1 thus
    // yields 40, 50, 60, stored as 60, 50, 40 after the swap.
    if (c.Info.PixelType == TWPT_PALETTE) {
        dsm->Palette.PaletteType = TWPA_RGB;
        dsm->Palette.NumColors = 2;
        dsm->Palette.Colors[0] = {0, 10, 20, 30};
        dsm->Palette.Colors[1] = {1, 40, 50, 60};
    }
    auto images = Transfer();
    // Fatal on purpose, since images[0] is read next.
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    CImage& image = *images[0];
    // Memory transfers give 7 and the native ones below give 5: strips arrive top row first,
    // bitmaps bottom row first.
    EXPECT_EQ(image.orientation, 7u);
    // Reads the whole frame, so row padding that slipped through would show up as extra or shifted
    // bytes.
    std::vector<std::uint8_t> frame(image.GetFrameBuffer(0), image.GetFrameBuffer(0) + image.frameSize);
    EXPECT_EQ(frame, c.Frame);
    EXPECT_EQ(control->GetState(), 5);
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"32769:1/0"}));
}

// Writes each value low byte first, as 16-bit samples lie in the buffer: 1000 becomes 0xE8, 0x03.
// Values must lie between 0 and 65535.
std::vector<std::uint8_t> Le16(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// The row step is the written bytes divided by the rows. For BlackWhite that is 8 / 2 = 4, though
// ten pixels fill only two bytes. 0xA0 0x40 reads as 1010 0000 01, giving 255, 0, 255, six zeros
// and 255. Grey8Padded steps by four in the same way and keeps three.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryTransferTest,
    ::testing::Values(
        // 8-bit grey in two strips.
        sMemoryCase{"Grey8", MakeInfo(3, 2, TWPT_GRAY, 1, 8),
                    {{TWRC_SUCCESS, 1, 3, 0, 3, Bytes({1, 2, 3})}, {TWRC_XFERDONE, 1, 3, 0, 3, Bytes({4, 5, 6})}},
                    Bytes({1, 2, 3, 4, 5, 6})},
        // Rows padded to four bytes are copied row by row.
        sMemoryCase{"Grey8Padded", MakeInfo(3, 2, TWPT_GRAY, 1, 8),
                    {{TWRC_XFERDONE, 2, 3, 0, 8, Bytes({1, 2, 3, 0, 4, 5, 6, 0})}},
                    Bytes({1, 2, 3, 4, 5, 6})},
        // 16-bit grey of odd width.
        sMemoryCase{"Grey16Odd", MakeInfo(3, 1, TWPT_GRAY, 1, 16),
                    {{TWRC_XFERDONE, 1, 3, 0, 8, [] { auto v = Le16({1000, 2000, 65535}); v.push_back(0); v.push_back(0); return v; }()}},
                    Le16({1000, 2000, 65535})},
        // 24-bit colour: red and blue trade places.
        sMemoryCase{"Colour24", MakeInfo(2, 1, TWPT_RGB, 3, 8),
                    {{TWRC_XFERDONE, 1, 2, 0, 6, Bytes({1, 2, 3, 4, 5, 6})}}, Bytes({3, 2, 1, 6, 5, 4})},
        // 48-bit colour: the 16-bit samples trade places.
        sMemoryCase{"Colour48", MakeInfo(1, 1, TWPT_RGB, 3, 16),
                    {{TWRC_XFERDONE, 1, 1, 0, 6, Le16({100, 200, 300})}}, Le16({300, 200, 100})},
        // Black and white: bit 1 is white, rows step by the written width.
        sMemoryCase{"BlackWhite", MakeInfo(10, 2, TWPT_BW, 1, 1),
                    {{TWRC_XFERDONE, 2, 10, 0, 8, Bytes({0xA0, 0x40, 0, 0, 0xFF, 0xC0, 0, 0})}},
                    Bytes({255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255})},
        // Palette indices expand to the entries' channels (then swapped).
        sMemoryCase{"Palette", MakeInfo(2, 1, TWPT_PALETTE, 1, 8),
                    {{TWRC_XFERDONE, 1, 2, 0, 2, Bytes({1, 0})}}, Bytes({60, 50, 40, 30, 20, 10})}),
    [](const auto& info) { return std::string(info.param.Name); });

struct sRefusal {
    const char* Name;
    TW_IMAGEINFO Info;
    // Left as {} where the image header alone must cause the refusal. The expected text then names
    // the header's problem, not the strip's.
    sBlock Block;
    const char* Error;
};

void PrintTo(const sRefusal& c, std::ostream* out) { *out << c.Name; }

class MemoryRefusalTest : public CControlFixture, public ::testing::WithParamInterface<sRefusal> {};

// Whatever is wrong, the outcome is the same: no image, the control back at state three, and one
// error event followed by the closing one.
TEST_P(MemoryRefusalTest, ABadBlockFailsBeforeAnyCopy)
{
    const sRefusal& c = GetParam();
    dsm->Info = c.Info;
    dsm->Blocks = {c.Block};
    auto images = Transfer();
    EXPECT_TRUE(images.empty());
    EXPECT_EQ(ErrorText(), c.Error);
    EXPECT_EQ(control->GetState(), 3);
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"32769:2097154/1", "32769:3/0"}));
}

// WrittenTooNarrow reports four bytes for two rows, only two per row where three pixels need
// three. MoreRowsThanTheImage sends two rows for a one-row image. ZeroRows appears for grey and
// for black and white because the row step divides by the row count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryRefusalTest,
    ::testing::Values(
        sRefusal{"XOffset", MakeInfo(3, 2, TWPT_GRAY, 1, 8), {TWRC_XFERDONE, 1, 3, 1, 3, Bytes({1, 2, 3})},
                 "Cannot receive image: Block is not a strip"},
        sRefusal{"Narrow", MakeInfo(3, 2, TWPT_GRAY, 1, 8), {TWRC_XFERDONE, 1, 2, 0, 2, Bytes({1, 2})},
                 "Cannot receive image: Block is not a strip"},
        sRefusal{"WrittenTooNarrow", MakeInfo(3, 2, TWPT_GRAY, 1, 8), {TWRC_XFERDONE, 2, 3, 0, 4, Bytes({1, 2, 3, 4})},
                 "Image reconstruction error"},
        sRefusal{"ZeroRows", MakeInfo(3, 2, TWPT_GRAY, 1, 8), {TWRC_XFERDONE, 0, 3, 0, 0, {}}, "Zero rows"},
        sRefusal{"ZeroRowsBlackWhite", MakeInfo(8, 2, TWPT_BW, 1, 1), {TWRC_XFERDONE, 0, 8, 0, 0, {}}, "Zero rows"},
        sRefusal{"MoreRowsThanTheImage", MakeInfo(3, 1, TWPT_GRAY, 1, 8),
                 {TWRC_XFERDONE, 2, 3, 0, 6, Bytes({1, 2, 3, 4, 5, 6})}, "Image reconstruction error"},
        sRefusal{"MoreBytesThanTheBuffer", MakeInfo(3, 1, TWPT_GRAY, 1, 8), {TWRC_XFERDONE, 1, 3, 0, 100000, Bytes({1, 2, 3})},
                 "Image reconstruction error"},
        sRefusal{"Cancelled", MakeInfo(3, 1, TWPT_GRAY, 1, 8), {TWRC_CANCEL, 0, 0, 0, 0, {}}, "Xfer cancelled"},
        sRefusal{"Failure", MakeInfo(3, 1, TWPT_GRAY, 1, 8), {TWRC_FAILURE, 0, 0, 0, 0, {}}, "Xfer failure"},
        sRefusal{"UnknownLength", MakeInfo(3, -1, TWPT_GRAY, 1, 8), {}, "Unknown dimension"},
        sRefusal{"ZeroSamples", [] { auto i = MakeInfo(3, 1, TWPT_GRAY, 1, 8); i.SamplesPerPixel = 0; return i; }(), {},
                 "Unsupported samples per pixel: 0"},
        sRefusal{"Planar", [] { auto i = MakeInfo(3, 1, TWPT_RGB, 3, 8); i.Planar = 1; return i; }(), {}, "Planar image"},
        sRefusal{"Compressed", [] { auto i = MakeInfo(3, 1, TWPT_GRAY, 1, 8); i.Compression = 5; return i; }(), {},
                 "Compressed image 5"},
        sRefusal{"PaletteDepth", MakeInfo(3, 1, TWPT_PALETTE, 1, 4), {}, "Unsupported palette, depth: 4"},
        sRefusal{"PixelType", MakeInfo(3, 1, 9, 1, 8), {}, "Unsupported pixel type: 9"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The preferred size is limited by the maximum: 100000 against 50000 gives 50000. With no
// preferred size and an unlimited maximum the control takes 0xFFFFFF. A zero maximum is an error,
// and so is a huge preferred size that the source allows.
TEST_F(CControlFixture, BufferSizeRules)
{
    struct {
        TW_SETUPMEMXFER Setup;
        std::uint32_t Size;
        const char* Error;
    } cases[] = {{{0, 0xFFFFFFFF, 0}, 0xFFFFFF, ""},
                 {{0, 50000, 100000}, 50000, ""},
                 {{0, 0, 0}, 0, "Mem error: Preferred"},
                 {{0, 0, 5}, 0, "Mem error: Max is zero"},
                 {{16, 1 << 20, 4096}, 4096, ""},
                 {{0, 0xFFFFFFFF, 0x7FFFFFFF}, 0, "Mem error: TransferBuffer"}};
    for (const auto& c : cases) {
        // One control serves all cases, so old events must go; otherwise ErrorText could find the
        // error of an earlier case.
        sink.Events.clear();
        dsm->Info = MakeInfo(4, 1, TWPT_GRAY, 1, 8);
        dsm->Setup = c.Setup;
        // Refilled each time, since a case refused over its buffer size can leave its strip
        // unread.
        dsm->Blocks = {{TWRC_XFERDONE, 1, 4, 0, 4, Bytes({1, 2, 3, 4})}};
        auto images = Transfer();
        if (*c.Error) {
            EXPECT_EQ(ErrorText(), c.Error);
        } else {
            EXPECT_EQ(images.size(), 1u);
            EXPECT_EQ(control->GetTransferBufferSize(), c.Size);
        }
        // Brings the control down from wherever the case ended, state five or three, so that the
        // next Acquire climbs from the bottom.
        control->ResetState(control->GetState());
    }
}

TEST_F(CControlFixture, PendingImagesAreTakenInALoopWithOneEventEach)
{
    dsm->Info = MakeInfo(2, 1, TWPT_GRAY, 1, 8);
    // 0xFFFF counts as more images; a long run must not grow the stack.
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        dsm->Blocks.push_back({TWRC_XFERDONE, 1, 2, 0, 2, Bytes({i & 0xFF, 1})});
        // Every end but the last reports more images, so the loop stops exactly after image 2000.
        dsm->Pending.push_back(i + 1 < count ? 0xFFFF : 0);
    }
    auto images = Transfer();
    ASSERT_EQ(images.size(), static_cast<std::size_t>(count));
    // The first pixel carries the image's number modulo 256, so this shows that images come out in
    // the order they were taken.
    EXPECT_EQ(images[5]->GetFrameBuffer(0)[0], 5);
    EXPECT_EQ(sink.Events.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(control->GetState(), 5);
}

TEST_F(CControlFixture, AFailureInTheSecondImageKeepsTheFirst)
{
    dsm->Info = MakeInfo(2, 1, TWPT_GRAY, 1, 8);
    dsm->Blocks = {{TWRC_XFERDONE, 1, 2, 0, 2, Bytes({1, 2})}, {TWRC_CANCEL, 0, 0, 0, 0, {}}};
    dsm->Pending = {1, 0};
    auto images = Transfer();
    EXPECT_EQ(images.size(), 1u);
    // The event for the finished image comes after both failure events. A listener must not take
    // the failure as proof that nothing was received.
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"32769:2097154/1", "32769:3/0", "32769:1/0"}));
}

// ---- Native transfer ----

std::vector<std::uint8_t> MakeDib(int width, int height, int bitCount, const std::vector<std::uint8_t>& pixels,
                                  int tableEntries = 0)
{
    // The header is zeroed first, so fields not set here, such as the image size and compression,
    // stay 0. A negative height marks a top-down bitmap.
    tagBITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biClrUsed = static_cast<std::uint32_t>(tableEntries);
    std::vector<std::uint8_t> dib(sizeof h + 4 * tableEntries);
    std::memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < tableEntries; ++i) {
        // Entry i is the grey (i, i, i), so looking an index up in the table gives the index back.
        // The fourth byte stays 0.
        dib[sizeof h + 4 * i] = dib[sizeof h + 4 * i + 1] = dib[sizeof h + 4 * i + 2] = static_cast<std::uint8_t>(i);
    }
    // Pixels are appended as given; the caller must pad rows to four bytes itself.
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    return dib;
}

TEST_F(CControlFixture, Native16BitGreyOfOddWidthSkipsOnePaddingSample)
{
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(3, 2, TWPT_GRAY, 1, 16);
    // Three samples take six bytes and rows end on a four-byte boundary, so one zero sample
    // follows each row. It must not reach the frame.
    auto rows = Le16({1, 2, 3, 0, 4, 5, 6, 0});
    dsm->Dib = MakeDib(3, 2, 16, rows);
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    EXPECT_EQ(images[0]->orientation, 5u);
    auto* p = reinterpret_cast<std::uint16_t*>(images[0]->GetFrameBuffer(0));
    EXPECT_EQ(std::vector<std::uint16_t>(p, p + 6), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(dsm->Freed, 1);
}

TEST_F(CControlFixture, Native48BitOddWidthSwapsSamplesAndSkipsPadding)
{
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(1, 1, TWPT_RGB, 3, 16);
    // One pixel is six bytes, so a single padding sample brings the row to eight.
    dsm->Dib = MakeDib(1, 1, 48, Le16({10, 20, 30, 0}));
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    auto* p = reinterpret_cast<std::uint16_t*>(images[0]->GetFrameBuffer(0));
    EXPECT_EQ(std::vector<std::uint16_t>(p, p + 3), (std::vector<std::uint16_t>{30, 20, 10}));
}

TEST_F(CControlFixture, NativeTopDownBitmapKeepsTheStoredRowOrder)
{
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(2, 2, TWPT_GRAY, 1, 16);
    // The negative height puts row 1, 2 on top. The header's own length stays positive, so the row
    // order comes from the bitmap alone.
    dsm->Dib = MakeDib(2, -2, 16, Le16({1, 2, 3, 4}));
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    auto* p = reinterpret_cast<std::uint16_t*>(images[0]->GetFrameBuffer(0));
    // Stored bottom row first, as a bottom-up bitmap would have it.
    EXPECT_EQ(std::vector<std::uint16_t>(p, p + 4), (std::vector<std::uint16_t>{3, 4, 1, 2}));
}

TEST_F(CControlFixture, NativeFlipReversesTheRows)
{
    Make(true);
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(1, 2, TWPT_GRAY, 1, 8);
    // Each one-pixel row is padded to four bytes. Without the flip 10 would come first; the grey
    // table leaves both values unchanged.
    dsm->Dib = MakeDib(1, 2, 8, Bytes({10, 0, 0, 0, 20, 0, 0, 0}), 256);
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    EXPECT_EQ(images[0]->orientation, 5u);
    EXPECT_EQ(images[0]->GetFrameBuffer(0)[0], 20);
    EXPECT_EQ(images[0]->GetFrameBuffer(0)[1], 10);
}

TEST_F(CControlFixture, NativeSuccessWithoutAnImagePostsNothing)
{
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(1, 1, TWPT_GRAY, 1, 8);
    dsm->NativeRc = TWRC_SUCCESS;
    auto images = Transfer();
    EXPECT_TRUE(images.empty());
    // No transfer was completed, so the control stays in state seven, neither ending the transfer
    // nor falling back as it does after a failure.
    EXPECT_EQ(control->GetState(), 7);
    EXPECT_TRUE(sink.Events.empty());
}

TEST_F(CControlFixture, NativeShortBitmapIsRefusedAndHandedBack)
{
    dsm->Mech = TWSX_NATIVE;
    dsm->Info = MakeInfo(4, 4, TWPT_GRAY, 1, 16);
    // Four rows of four 16-bit samples need 32 bytes, but only four follow the header.
    dsm->Dib = MakeDib(4, 4, 16, Le16({1, 2}));
    EXPECT_TRUE(Transfer().empty());
    EXPECT_EQ(ErrorText(), "Image reconstruction error");
    // The bitmap belongs to the manager's side, so it has to be handed back on the refusal path as
    // well.
    EXPECT_EQ(dsm->Freed, 1);
}

// ---- Device record ----

TEST_F(CControlFixture, DeviceRecordKeysAndPixelSize)
{
    dsm->Info = MakeInfo(2, 1, TWPT_BW, 1, 1, 300);
    dsm->Blocks = {{TWRC_XFERDONE, 1, 2, 0, 1, Bytes({0x80})}};
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u) << ErrorText();
    CXmlTreeNode& info = *images[0]->info;
    CSafePtr<CXmlTreeNode> device = info.GetChild("device_data");
    ASSERT_TRUE(device.Get());
    // Millimetres per pixel: 25.4 / 300 = 0.0846667, written with six decimals.
    EXPECT_EQ(device->GetAttributeChildValue("pixel_width"), "0.084667");
    EXPECT_EQ(device->GetAttributeChildValue("resolution"), "8");
    EXPECT_EQ(device->GetAttributeChildValue("device_type"), "Twain image acquisition device");
    EXPECT_EQ(device->GetAttributeChildValue("sw_version"), "1.6");
    EXPECT_EQ(device->GetAttributeChildValue("device_description"), "; ; ; ");
    EXPECT_EQ(info.GetChild("general")->GetAttributeChildValue("source"), "Twain image acquisition device");
}

TEST_F(CControlFixture, ZeroResolutionWritesNoPixelSize)
{
    dsm->Info = MakeInfo(1, 1, TWPT_GRAY, 1, 8, 0);
    dsm->Blocks = {{TWRC_XFERDONE, 1, 1, 0, 1, Bytes({1})}};
    auto images = Transfer();
    ASSERT_EQ(images.size(), 1u);
    CSafePtr<CXmlTreeNode> device = images[0]->info->GetChild("device_data");
    // The second argument is returned when the attribute is missing. Zero dots per inch gives no
    // usable pixel size, so both attributes are left out while the device record itself is still
    // written.
    EXPECT_EQ(device->GetAttributeChildValue("pixel_width", "none"), "none");
    EXPECT_EQ(device->GetAttributeChildValue("pixel_height", "none"), "none");
}

}  // namespace

}  // namespace twain_control_test
