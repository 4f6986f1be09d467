#include "image/ImageD32.h"

#include "image/DecodeLimits.h"

#include "image/Image.h"
#include "image/ImageFiles.h"
#include "image/ImageFormatContainer.h"
#include "image/PixelUtils.h"
#include "image/XmlChildren.h"
#include "coretal/StdFilePtr.h"

#include "coretal/AtomicFile.h"
#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <new>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kErrAccess = 0x200001;
constexpr std::uint32_t kErrNotD32 = 0x200002;
constexpr std::uint32_t kErrCorrupted = 0x200003;
constexpr std::uint32_t kErrWrite = 0x200004;
constexpr std::uint32_t kErrCannotStore = 0x200005;

[[noreturn]] void Throw(std::uint32_t error, const char* templ, const std::string& fileName)
{
    throw eD32FileExcpt(error, kD32FileModuleDesc.Id, kD32FileModuleDesc, templ, fileName);
}

// Refuses an image information of more elements than an image's may hold
// (kMaxImageXmlMarks), before anything reads it as XML.
void CheckD32Text(const std::string& text, const std::string& fileName)
{
    if (const std::uint64_t marks = ImageXmlMarksOverLimit(text); marks != 0)
        Throw(kErrCorrupted, ImageXmlLimitMessage(marks).c_str(), fileName);
}

[[noreturn]] void ThrowAccessError(const std::string& fileName, bool write)
{
    CheckImageFileAccess(fileName, write);
    Throw(kErrAccess, "Unknown error on trying to access path %1%", fileName);
}

// Runs a handler body: file-access and d32 errors pass; memory exhaustion and
// every other failure become d32 errors naming the file.
template <typename Body>
auto Guard(const std::string& fileName, bool writing, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (eFileAccessExcpt&) {
        throw;
    } catch (eD32FileExcpt&) {
        throw;
    } catch (std::bad_alloc&) {
        throw eD32FileExcpt(kErrorOutOfMemory, 0, kD32FileModuleDesc,
                            writing ? "Fatal memory allocation error on error writing d32 file %1%"
                                    : "Fatal memory allocation error on error reading d32 file %1%",
                            fileName);
    } catch (...) {
        throw eD32FileExcpt(kErrorUnexpected, 0, kD32FileModuleDesc,
                            writing ? "Unexpected error on writing d32 file %1%" : "Unexpected error reading d32 file %1%",
                            fileName);
    }
}

bool IsD32Magic(std::uint32_t magic)
{
    return magic == kD32MagicNative || magic == kD32MagicArgd || magic == kD32MagicD120;
}

// Up to n bytes at offset, continuing short reads; the count read (less at
// the end of the file or on an error).
std::size_t D32ReadAt(int fd, void* to, std::size_t n, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<char*>(to) + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The size of the regular file behind a descriptor, -1 for anything else.
long long D32FileSize(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

// A file descriptor read at given offsets, leaving no position behind.
struct D32DescriptorSource {
    int fd;
    bool LengthAt(std::uint64_t offset, std::uint32_t& length) const
    {
        return D32ReadAt(fd, &length, 4, offset) == 4;
    }
};

// True when two texts (length, bytes) starting at offset end exactly at the
// end of the file.
template <typename Source>
bool TextsEndAt(const Source& source, std::uint64_t offset, std::uint64_t fileSize)
{
    for (int i = 0; i < 2; ++i) {
        std::uint32_t length = 0;
        if (offset + 4 > fileSize || !source.LengthAt(offset, length)) return false;
        offset += 4 + static_cast<std::uint64_t>(length);
    }
    return offset == fileSize;
}

// The header and where the frames lie, checked against the file's size.
struct D32Layout {
    tD32Header header;
    std::uint64_t dataStart = 44;
    std::uint64_t frameBytes = 0;
    std::uint64_t fileSize = 0;
    unsigned frames = 1;
};

// Checks a header read whole (headerRead) against the file it came from.
template <typename Source>
D32Layout CheckLayout(D32Layout layout, bool headerRead, long long fileSize, const Source& source,
                      const std::string& fileName)
{
    tD32Header& h = layout.header;
    if (!headerRead || !IsD32Magic(h.magic)) Throw(kErrNotD32, "File %1% is not d32 format", fileName);
    if (h.magic == kD32MagicArgd) {
        std::memset(h.reserved, 0, sizeof h.reserved);
        h.tag = 0;
    }
    layout.dataStart = h.dataOffset > 44 ? h.dataOffset : 44;
    if (fileSize < 0 || layout.dataStart > static_cast<std::uint64_t>(fileSize))
        Throw(kErrCorrupted, "Image data seek failed. File %1% is corrupted", fileName);
    layout.fileSize = static_cast<std::uint64_t>(fileSize);
    // Sizes in 64 bits, checked against the file before anything is allocated.
    const std::uint64_t available = static_cast<std::uint64_t>(fileSize) - layout.dataStart;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(h.width) * 2, static_cast<std::uint64_t>(h.height),
                               &layout.frameBytes) ||
        layout.frameBytes > CImage::MaxFrameBytes || layout.frameBytes > available)
        Throw(kErrCorrupted, "Image data read failed. File %1% is corrupted", fileName);
    // Native files written here hold every frame the header counts, followed by
    // the two texts up to the end of the file. Older files hold only the first
    // frame's rows whatever the count: they are read as a single frame.
    // A file that fits neither layout is truncated.
    if (h.magic == kD32MagicNative && h.frameCount > 1 && layout.frameBytes != 0) {
        const auto size = static_cast<std::uint64_t>(fileSize);
        const bool allFit = h.frameCount <= available / layout.frameBytes;
        const bool allEnd = allFit && TextsEndAt(source, layout.dataStart + layout.frameBytes * h.frameCount, size);
        const bool oneEnds = TextsEndAt(source, layout.dataStart + layout.frameBytes, size);
        if (allEnd || (allFit && !oneEnds)) layout.frames = h.frameCount;
        else if (!oneEnds) Throw(kErrCorrupted, "Image data read failed. File %1% is corrupted", fileName);
    }
    return layout;
}

D32Layout ReadLayout(int fd, const std::string& fileName)
{
    D32Layout layout;
    const bool headerRead = D32ReadAt(fd, &layout.header, sizeof layout.header, 0) == sizeof layout.header;
    return CheckLayout(layout, headerRead, headerRead ? D32FileSize(fd) : -1, D32DescriptorSource{fd}, fileName);
}

// One text (length, bytes) from a reader of the file's next bytes
// (read(to, n): the count read, less only at the end of the file). `view(n)`
// gives the next n bytes where the reader holds them already (taken as
// read), else null: the text is then copied from them at once, instead of
// being made room for and read into.
template <typename Read, typename View>
bool ReadD32Text(std::string& target, Read&& read, View&& view, bool* cut = nullptr)
{
    target.clear();
    std::uint32_t length = 0;
    const std::size_t lengthRead = read(&length, 4);
    if (lengthRead != 4) {
        // Some bytes of a length, but not all: the file ends within it.
        if (cut && lengthRead > 0) *cut = true;
        return false;
    }
    if (const char* bytes = view(std::size_t{length})) {
        target.assign(bytes, length);
    } else {
        // The bytes are read in large blocks straight into the text, so a
        // length beyond the end of the file costs no more than the bytes
        // that are there.
        constexpr std::size_t kBlock = 1 << 16;
        std::size_t remaining = length;
        while (remaining > 0) {
            const std::size_t old = target.size();
            const std::size_t want = std::min(remaining, kBlock);
            target.resize(old + want);
            const std::size_t got = read(target.data() + old, want);
            target.resize(old + got);
            if (got == 0) break;
            remaining -= got;
        }
        // The file ends before the text does.
        if (cut && target.size() < length) *cut = true;
    }
    // The text ends at its first zero byte. Every byte of its length is still
    // consumed, so the next text is read from its own place; nothing behind
    // the zero is spliced onto what comes before it.
    const std::size_t zero = target.find('\0');
    if (zero != std::string::npos) target.resize(zero);
    return true;
}

template <typename Read>
bool ReadD32Text(std::string& target, Read&& read)
{
    return ReadD32Text(target, read, [](std::size_t) -> const char* { return nullptr; });
}

// The bytes behind the pixels, read in order: the first few kilobytes (all
// the texts hold, as a rule) with one read, the rest straight from the file.
class D32TailReader
{
public:
    D32TailReader(int fd, std::uint64_t start, std::uint64_t fileSize) : m_fd(fd), m_next(start)
    {
        const std::uint64_t tail = fileSize > start ? fileSize - start : 0;
        m_size = D32ReadAt(fd, m_buffer, static_cast<std::size_t>(std::min<std::uint64_t>(tail, sizeof m_buffer)), start);
    }
    std::size_t operator()(void* to, std::size_t n)
    {
        std::size_t done = 0;
        if (m_used < m_size) {
            done = std::min(n, m_size - m_used);
            std::memcpy(to, m_buffer + m_used, done);
            m_used += done;
            m_next += done;
        }
        // Past the buffer only when it held everything up to its end.
        if (done < n && m_size == sizeof m_buffer) {
            const std::size_t got = D32ReadAt(m_fd, static_cast<char*>(to) + done, n - done, m_next);
            m_next += got;
            done += got;
        }
        return done;
    }
    // The next n bytes where the first read holds them all (taken as read),
    // else null.
    const char* View(std::size_t n)
    {
        if (n > m_size - m_used) return nullptr;
        const char* bytes = m_buffer + m_used;
        m_used += n;
        m_next += n;
        return bytes;
    }

private:
    int m_fd;
    std::uint64_t m_next;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
    char m_buffer[16384];
};

// A text from the bytes behind the pixels, straight from the first read where
// it holds the whole text.
bool ReadD32Text(std::string& target, D32TailReader& tail)
{
    return ReadD32Text(target, tail, [&tail](std::size_t n) { return tail.View(n); });
}

// Closes the descriptor it holds.
struct D32Descriptor {
    int fd = -1;
    ~D32Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// A 16-bit sample with this bit set uses all 16 bits.
constexpr std::uint64_t kTopSampleBit = 0x8000;

// Deeper texts are left to the parser (which refuses the deepest).
constexpr int kD32ScanMaxDepth = 64;

// Reads one frame's rows straight into the frame buffer, bottom row first
// unless topDown. With sampleBits, the bits the samples use are combined into
// it while the rows are read, until a sample uses the top bit.
//
// While the samples are combined, the rows come in bands of kD32ScanBandBytes
// (whole rows, at least one; about the per-core cache of current processors):
// each band is read with one call into the part of the frame its rows fill,
// as the file holds them, and its rows are then put in their order in one
// pass that also combines their samples. Combining rows read straight into
// their places in reverse order (one piece per row) took a pass of its own
// after the read, 0.1-0.2 ms on a 9 MB frame, which the exchange spares.
//
// Once they are not combined (or no longer), the remaining rows are read with
// one call as the file holds them and (bottom up) exchanged pairwise in place.
bool ReadFrameRows(int fd, std::uint64_t offset, unsigned char* frame, unsigned width, unsigned height,
                   bool topDown, std::uint64_t* sampleBits)
{
    const std::size_t row = static_cast<std::size_t>(width) * 2;
    if (row == 0 || height == 0) return true;
    unsigned r = 0;
    const unsigned bandRows = static_cast<unsigned>(std::clamp<std::size_t>(kD32ScanBandBytes / row, 1, height));
    while (r < height && sampleBits && *sampleBits < kTopSampleBit) {
        const unsigned n = std::min(bandRows, height - r);
        const std::size_t bytes = row * n;
        unsigned char* band = frame + static_cast<std::size_t>(topDown ? r : height - r - n) * row;
        if (D32ReadAt(fd, band, bytes, offset) != bytes) return false;
        if (topDown) {
            // Already in order. Combined in pieces, so that a top-bit sample
            // early in the band spares the rest.
            constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
            for (std::size_t at = 0; at < bytes && *sampleBits < kTopSampleBit; at += kPieceBytes)
                *sampleBits |= CombineSampleBits(band + at, std::min(kPieceBytes, bytes - at), 2);
        } else {
            // File row r + k lies in the band's row k and belongs in its row
            // n - 1 - k: the rows are exchanged pairwise from both ends.
            std::uint64_t bits = 0;
            for (unsigned i = 0, j = n - 1; i < j; ++i, --j)
                bits |= SwapAndCombineSamples16(band + static_cast<std::size_t>(i) * row,
                                                band + static_cast<std::size_t>(j) * row, row);
            if (n % 2) bits |= CombineSampleBits(band + static_cast<std::size_t>(n / 2) * row, row, 2);
            *sampleBits |= bits;
        }
        offset += bytes;
        r += n;
    }
    if (r == height) return true;
    // Once a sample with the top bit has been seen, the count is 16 whatever
    // the other samples hold: the rest are not combined. They are read with
    // one call into the part of the frame they fill, as the file holds them,
    // and rows stored bottom up are then exchanged pairwise from both ends.
    // A read scattered row by row into their places in reverse order cost
    // several times the copy of one run (a piece per row, written backwards),
    // more than the exchange of rows in the cache.
    const unsigned n = height - r;
    const std::size_t bytes = row * n;
    unsigned char* rest = frame + static_cast<std::size_t>(topDown ? r : 0) * row;
    if (D32ReadAt(fd, rest, bytes, offset) != bytes) return false;
    if (!topDown) {
        for (unsigned i = 0, j = n - 1; i < j; ++i, --j)
            std::swap_ranges(rest + static_cast<std::size_t>(i) * row, rest + static_cast<std::size_t>(i + 1) * row,
                             rest + static_cast<std::size_t>(j) * row);
    }
    return true;
}

// ---- frames copied from a mapping of the file ----
//
// Reading a frame copies its bytes from the page cache into the frame in the
// kernel, and rows that are stored bottom up need a call (or a piece of a
// scattered call) each. A mapping costs about what its page tables take, and
// its rows are then copied into their places with plain copies in any order:
// the whole load comes within a few per cent of one read of the file. The
// pages are mapped as the copy first reads them (several at a fault), not
// all at once when the mapping is made: making them present at once holds
// the process's lock on its mappings for the whole while, so that loads on
// other threads waited at their own mapping and unmapping (at eight threads
// a fifth of each load's time).
//
// A mapped file that shrinks while it is read (truncated by another program)
// raises SIGBUS on the first access past its new end. The copy runs under a
// guard: a handler installed once jumps back out of the copy when the fault
// lies in the mapping that the faulting thread is copying from, and the load
// fails as for a file cut short. Faults anywhere else go to the handler that
// was there before (or to the default action).

std::atomic<void (*)(const char*)> g_mappedHook{nullptr};

struct D32MapGuard {
    sigjmp_buf jump;
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
};

thread_local D32MapGuard* t_mapGuard = nullptr;
struct sigaction g_previousBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    D32MapGuard* guard = t_mapGuard;
    const auto* address = static_cast<const unsigned char*>(info ? info->si_addr : nullptr);
    if (guard && address >= guard->begin && address < guard->end) siglongjmp(guard->jump, 1);
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction) g_previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previousBusAction.sa_handler == SIG_IGN) return;
    if (g_previousBusAction.sa_handler == SIG_DFL) {
        // Back to the default: the faulting access runs again and ends the
        // process as it would have without this handler; a signal that was
        // sent (no fault) is sent again, to be taken once this returns.
        ::sigaction(SIGBUS, &g_previousBusAction, nullptr);
        if (!info || info->si_code <= 0) ::raise(signal);
        return;
    }
    g_previousBusAction.sa_handler(signal);
}

bool InstallBusHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        installed = ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    });
    return installed;
}

// Copies the frame's rows from the mapping (bottom row first unless topDown),
// combining the bits the samples use into sampleBits (when given) until a
// sample uses the top bit. False when the mapping faulted.
//
// With `flipped` each row goes to the place of the other order (the frame
// comes out flipped vertically), and each row copied goes through visitor
// (when given) while it is in the nearest cache, with the index it would
// have had unflipped.
bool CopyMappedRows(D32MapGuard& guard, const unsigned char* rows, unsigned char* frame, std::size_t row,
                    unsigned height, bool topDown, std::uint64_t* sampleBits, bool flipped = false,
                    CImage::CRowVisitor* visitor = nullptr)
{
    // Nothing that changes after sigsetjmp is read after the jump back.
    if (sigsetjmp(guard.jump, 1) != 0) {
        t_mapGuard = nullptr;
        return false;
    }
    t_mapGuard = &guard;
    std::uint64_t bits = sampleBits ? *sampleBits : kTopSampleBit;
    const bool down = topDown != flipped;
    for (unsigned r = 0; r < height; ++r) {
        const unsigned place = down ? r : height - 1 - r;
        unsigned char* to = frame + static_cast<std::size_t>(place) * row;
        const unsigned char* from = rows + static_cast<std::size_t>(r) * row;
        // The row is combined on its way, until a sample with the top bit
        // has been seen.
        if (bits < kTopSampleBit)
            bits |= CopyAndCombineSamples16(to, from, row);
        else
            std::memcpy(to, from, row);
        // Visited there too; what it looks at next is the next row of the
        // mapping, which the copy reads next. (Only the copy reads the
        // mapping: a fault jumps back from the copy, never from the visitor.)
        if (visitor) {
            const unsigned index = flipped ? height - 1 - place : place;
            try {
                visitor->VisitRow(to, row, index, r + 1 < height ? from + row : nullptr);
            } catch (...) {
                // What the visitor throws ends the load, the guard first.
                t_mapGuard = nullptr;
                throw;
            }
        }
    }
    t_mapGuard = nullptr;
    if (sampleBits) *sampleBits = bits;
    return true;
}

enum class D32MapResult { Copied, Faulted, Unavailable };

D32MapResult MapFrameRows(int fd, const std::string& fileName, std::uint64_t offset, unsigned char* frame,
                          unsigned width, unsigned height, bool topDown, std::uint64_t* sampleBits,
                          bool flipped = false, CImage::CRowVisitor* visitor = nullptr)
{
    const std::size_t row = static_cast<std::size_t>(width) * 2;
    const std::size_t bytes = row * height;
    if (bytes < kD32MapBytes || !InstallBusHandler()) return D32MapResult::Unavailable;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    const auto length = static_cast<std::size_t>(offset + bytes - start);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (map == MAP_FAILED) return D32MapResult::Unavailable;
    // Unmapped however the copy ends (a row visitor may throw).
    struct Unmap {
        void* map;
        std::size_t length;
        ~Unmap() { ::munmap(map, length); }
    } unmap{map, length};
    if (void (*hook)(const char*) = g_mappedHook.load()) hook(fileName.c_str());
    D32MapGuard guard;
    guard.begin = static_cast<const unsigned char*>(map);
    guard.end = guard.begin + length;
    const bool copied = CopyMappedRows(guard, guard.begin + (offset - start), frame, row, height, topDown, sampleBits,
                                       flipped, visitor);
    return copied ? D32MapResult::Copied : D32MapResult::Faulted;
}

// ---- what the image XML says of the geometry, without parsing it ----
//
// Loaded for a caller that gives the image its information from elsewhere,
// a file's image XML still counts for two values: the orientation and the
// frame count saved in the first "general" element below the root (as
// <Attribute name="saved_orientation">5</Attribute>), which CImage::SetInfo
// applies. Parsing the whole text for them takes far longer than reading the
// pixels, so a text of plain markup is scanned for them instead. The scan
// takes only what it can judge as a parser would: ASCII, no comments, CDATA
// sections, type declarations or processing instructions (but a leading XML
// declaration), no references but the five named ones, tags well formed and
// closed in order, one root. Anything else is left to the parser.

struct D32SavedGeometry {
    bool hasGeneral = false;
    // The raw texts of the saved values (present: found).
    bool hasOrientation = false;
    std::string orientation;
    bool hasFrames = false;
    std::string frames;
};

bool D32XmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The ASCII characters of names: 1 may start one, 2 may follow.
struct D32NameBytes {
    unsigned char kind[256] = {};
    constexpr D32NameBytes()
    {
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':')
                kind[c] = 1;
            else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
                kind[c] = 2;
        }
    }
};
constexpr D32NameBytes kD32Names;

bool D32NameStart(char c) { return kD32Names.kind[static_cast<unsigned char>(c)] == 1; }

bool D32NameChar(char c) { return kD32Names.kind[static_cast<unsigned char>(c)] != 0; }

// Bytes that character data cannot simply hold: beyond ASCII, controls but
// blanks, and those that start markup or references.
struct D32SpecialBytes {
    bool special[256] = {};
    constexpr D32SpecialBytes()
    {
        for (int c = 0; c < 256; ++c)
            special[c] = c >= 0x80 || (c < 0x20 && c != ' ' && c != '\t' && c != '\n' && c != '\r') || c == '<' ||
                         c == '&' || c == ']';
    }
};
constexpr D32SpecialBytes kD32Special;

// Character data as a parser accepts it without looking anything up.
bool D32PlainText(std::string_view text, bool inAttribute)
{
    static constexpr std::string_view kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!kD32Special.special[c]) continue;
        if (c >= 0x80 || c < 0x20 || (c == '<' && inAttribute)) return false;
        if (c == ']' && text.substr(i, 3) == "]]>") return false;
        if (c == '&') {
            if (inAttribute) return false;
            bool known = false;
            for (std::string_view named : kNamed) known = known || text.substr(i, named.size()) == named;
            if (!known) return false;
        }
    }
    return true;
}

bool D32AllSpace(std::string_view text)
{
    for (char c : text)
        if (!D32XmlSpace(c)) return false;
    return true;
}

// False when the text is not of the plain kind (see above).
bool ScanSavedGeometry(std::string_view t, D32SavedGeometry& geometry)
{
    std::size_t i = 0;
    while (i < t.size() && D32XmlSpace(t[i])) ++i;
    if (i == 0 && t.substr(0, 5) == "<?xml") {
        const std::size_t end = t.find("?>");
        if (end == std::string_view::npos || !D32PlainText(t.substr(5, end - 5), true)) return false;
        i = end + 2;
    }
    std::vector<std::string_view> open;
    open.reserve(16);
    // The tag's attributes, kept for the whole scan (cleared per tag).
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    attributes.reserve(8);
    bool rootClosed = false;
    bool generalSeen = false;
    // Open "general" element (its depth in open), and the saved value whose
    // element is open (its text is taken when it closes).
    std::size_t generalDepth = 0;
    std::string* capture = nullptr;
    bool* captureFound = nullptr;
    std::size_t captureDepth = 0;
    std::string_view captureText;
    while (i < t.size()) {
        const std::size_t lt = t.find('<', i);
        const std::string_view text = t.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i);
        if (open.empty() ? !D32AllSpace(text) : !D32PlainText(text, false)) return false;
        if (capture) captureText = text;
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        if (rootClosed || i >= t.size() || t[i] == '!' || t[i] == '?') return false;
        const bool closing = t[i] == '/';
        if (closing) ++i;
        const std::size_t nameStart = i;
        if (i >= t.size() || !D32NameStart(t[i])) return false;
        while (i < t.size() && D32NameChar(t[i])) ++i;
        const std::string_view name = t.substr(nameStart, i - nameStart);
        if (closing) {
            while (i < t.size() && D32XmlSpace(t[i])) ++i;
            if (i >= t.size() || t[i] != '>' || open.empty() || open.back() != name) return false;
            ++i;
            if (capture && open.size() == captureDepth) {
                *capture = std::string(captureText);
                *captureFound = true;
                capture = nullptr;
            }
            if (generalDepth != 0 && open.size() == generalDepth) generalDepth = 0;
            open.pop_back();
            rootClosed = open.empty();
            continue;
        }
        // A child of a saved value's element: its value is not plain.
        if (capture) return false;
        attributes.clear();
        bool selfClosing = false;
        while (true) {
            const std::size_t before = i;
            while (i < t.size() && D32XmlSpace(t[i])) ++i;
            if (i >= t.size()) return false;
            if (t[i] == '>') {
                ++i;
                break;
            }
            if (t[i] == '/') {
                if (i + 1 >= t.size() || t[i + 1] != '>') return false;
                i += 2;
                selfClosing = true;
                break;
            }
            if (i == before || !D32NameStart(t[i])) return false;  // attributes are set apart by blanks
            const std::size_t attributeStart = i;
            while (i < t.size() && D32NameChar(t[i])) ++i;
            const std::string_view attribute = t.substr(attributeStart, i - attributeStart);
            while (i < t.size() && D32XmlSpace(t[i])) ++i;
            if (i >= t.size() || t[i] != '=') return false;
            ++i;
            while (i < t.size() && D32XmlSpace(t[i])) ++i;
            if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return false;
            const char quote = t[i++];
            const std::size_t valueEnd = t.find(quote, i);
            if (valueEnd == std::string_view::npos) return false;
            const std::string_view value = t.substr(i, valueEnd - i);
            if (!D32PlainText(value, true)) return false;
            for (const auto& [seen, unused] : attributes)
                if (seen == attribute) return false;
            attributes.emplace_back(attribute, value);
            i = valueEnd + 1;
        }
        const std::size_t depth = open.size();  // 0: the root
        if (depth == 1 && name == "general" && !generalSeen) {
            generalSeen = true;
            geometry.hasGeneral = true;
            if (!selfClosing) generalDepth = depth + 1;
        } else if (generalDepth != 0 && depth == generalDepth && name == "Attribute") {
            // The element's name attribute names an attribute child.
            const std::string_view* childName = nullptr;
            for (const auto& [attribute, value] : attributes) {
                if (attribute == "name") {
                    childName = &value;
                    break;
                }
            }
            std::string* target = nullptr;
            bool* found = nullptr;
            if (childName && *childName == "saved_orientation" && !geometry.hasOrientation) {
                target = &geometry.orientation;
                found = &geometry.hasOrientation;
            } else if (childName && *childName == "saved_frames" && !geometry.hasFrames) {
                target = &geometry.frames;
                found = &geometry.hasFrames;
            }
            if (target && selfClosing) {
                target->clear();
                *found = true;
            } else if (target) {
                capture = target;
                captureFound = found;
                captureDepth = depth + 1;
                captureText = std::string_view();
            }
        }
        if (!selfClosing) {
            if (open.size() + 1 >= static_cast<std::size_t>(kD32ScanMaxDepth)) return false;
            open.push_back(name);
        } else if (depth == 0) {
            rootClosed = true;
        }
    }
    return rootClosed;
}

// Applies what the file's image XML says of the geometry, as SetInfoXmlText
// would, leaving the image an information XML of nothing else.
// `scanned`: the text's scan, when it was scanned already.
void ApplyTextGeometry(CImage& image, const std::string& text, const D32SavedGeometry* scanned = nullptr)
{
    D32SavedGeometry geometry;
    if (scanned) {
        geometry = *scanned;
    } else if (!ScanSavedGeometry(text, geometry)) {
        image.SetInfoXmlText(text);
        return;
    }
    CSafePtr<CXmlTreeNode> info(new CXmlTreeNode("image"));
    if (geometry.hasGeneral) {
        CSafePtr<CXmlTreeNode> general = GetOrAddElementChild(info, "general");
        if (geometry.hasOrientation) SetAttributeChildText(general, "saved_orientation", geometry.orientation);
        if (geometry.hasFrames) SetAttributeChildText(general, "saved_frames", geometry.frames);
    }
    image.SetInfo(info);
}

} // namespace

void SetD32MappedHook(void (*hook)(const char* fileName)) { g_mappedHook.store(hook); }

bool ReadD32String(std::string& target, std::FILE* file)
{
    return ReadD32Text(target, [file](void* to, std::size_t n) { return std::fread(to, 1, n, file); });
}

void AppendD32String(std::string& content, const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    content.append(reinterpret_cast<const char*>(&length), 4);
    content += text;
}

bool WriteD32String(const std::string& text, std::FILE* file)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    if (std::fwrite(&length, 1, 4, file) != 4) return false;
    return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

namespace {

// The orientation SetInfo gives an image of orientation 7 for the file's
// image XML as ApplyTextGeometry applies it: false where only the parser can
// tell.
// `geometry` receives the scan of the text.
bool PredictTextOrientation(const std::string& text, unsigned& orientation, D32SavedGeometry& geometry)
{
    orientation = 7;
    if (text.empty()) return true;
    if (!ScanSavedGeometry(text, geometry)) return false;
    if (geometry.hasGeneral && geometry.hasOrientation) {
        // As CXmlTreeNode::GetAttributeChildInt reads the value.
        const long saved = std::strtol(geometry.orientation.c_str(), nullptr, 10);
        if (saved >= 0 && saved <= 7) orientation = static_cast<unsigned>(saved);
    }
    return true;
}

// A flip of the rows of every frame asked of the load (LoadD32ImagePixelsFlippedTo).
struct D32Flip {
    unsigned target = 0;
    const std::function<CImage::CRowVisitor*(const CImage&)>* rowsFor = nullptr;
    CImage::CRowVisitor* rows = nullptr;
    bool flipped = false;
};

// The file's image; its texts (the image XML and the second text) are read
// only withTexts. With flip, the rows are flipped to flip->target as
// FlipRowsTo(flip->target, *flip->rows) does after the load, by the copy of
// the rows where it can.
CSafePtr<CImage> LoadD32(const char* fileName, bool withTexts, bool withSecondText = false, D32Flip* flip = nullptr)
{
    const std::string name = fileName ? fileName : "";
    return Guard(name, false, [&] {
        // The file is read with a few positioned reads on its descriptor: the
        // header, the rows in large batches, the texts behind them. A buffered
        // stream would add a call for its buffer and for every seek.
        D32Descriptor file;
        file.fd = ::open(platform::ToNativePath(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0) ThrowAccessError(name, false);
        const D32Layout layout = ReadLayout(file.fd, name);
        const tD32Header& h = layout.header;
        unsigned bits = h.bits;
        bool recompute = false;
        if (bits < 8) {
            bits = 12;
            recompute = true;
        } else if (bits > 16) {
            // Samples are 16-bit whatever the header says: a larger count would
            // size the image's pixels wider than the rows that are read.
            bits = 16;
            recompute = true;
        } else if (bits > 12 && h.magic == kD32MagicNative) {
            recompute = true;
        }
        CSafePtr<CImage> image(new CImage(h.width, h.height, bits, 2, layout.frames, CImage::TypeGrey));
        image->orientation = 7;
        // A flip asked of the load is made by the copy of the rows where
        // the orientation the texts give the image is known before: the
        // texts (behind the pixels) are then read first, and applied after
        // the pixels as always.
        const bool native = h.magic == kD32MagicNative;
        std::string text;
        std::string secondText;
        bool textsRead = false;
        bool copyFlipped = false;
        unsigned predicted = 7;
        D32SavedGeometry geometry;
        bool scannedText = false;
        const std::size_t rowBytes = std::size_t{h.width} * 2;
        // The visitor is asked for once the image's size is known.
        if (flip && flip->rowsFor && *flip->rowsFor) flip->rows = (*flip->rowsFor)(*image);
        if (flip && !withTexts && flip->rows && flip->target <= 7 && !image->IsFramePagingOn() && rowBytes != 0 &&
            h.height != 0 && rowBytes * h.height <= image->frameSize) {
            if (native) {
                D32TailReader tail(file.fd, layout.dataStart + layout.frameBytes * layout.frames, layout.fileSize);
                ReadD32Text(text, tail);
                CheckD32Text(text, name);
                if (withSecondText) ReadD32Text(secondText, tail);
                textsRead = true;
            }
            // Bit 2 of an orientation: the rows flipped.
            scannedText = PredictTextOrientation(text, predicted, geometry);
            copyFlipped = scannedText && (predicted ^ flip->target) == 2u;
        }
        // The bits the samples use are gathered while the rows are read.
        std::uint64_t sampleBits = 0;
        for (unsigned f = 0; f < layout.frames && layout.frameBytes; ++f) {
            unsigned char* frame = image->GetFrameBuffer(f);
            const std::uint64_t offset = layout.dataStart + layout.frameBytes * f;
            const bool topDown = h.magic == kD32MagicD120;
            std::uint64_t* bitsTarget = recompute ? &sampleBits : nullptr;
            CImage::CRowVisitor* visitor = copyFlipped && f == 0 ? flip->rows : nullptr;
            const D32MapResult mapped = frame ? MapFrameRows(file.fd, name, offset, frame, h.width, h.height, topDown,
                                                             bitsTarget, copyFlipped, visitor)
                                              : D32MapResult::Faulted;
            if (mapped == D32MapResult::Faulted ||
                (mapped == D32MapResult::Unavailable &&
                 !ReadFrameRows(file.fd, offset, frame, h.width, h.height, topDown != copyFlipped, bitsTarget)))
                Throw(kErrCorrupted, "Image data read failed. File %1% is corrupted", name);
            // Rows read rather than copied are visited after the read.
            if (mapped == D32MapResult::Unavailable && visitor) {
                for (unsigned y = 0; y < h.height; ++y)
                    visitor->VisitRow(frame + rowBytes * y, rowBytes, h.height - 1 - y,
                                      y + 1 < h.height ? frame + rowBytes * (y + 1) : nullptr);
            }
        }
        image->fileTag = (image->fileTag & 0xFFFFFFFF00000000ull) | h.tag;
        if (native && textsRead) {
            if (!text.empty()) ApplyTextGeometry(*image, text, scannedText ? &geometry : nullptr);
            if (withSecondText) image->extraText = std::move(secondText);
        } else if (native) {
            const std::uint64_t textStart = layout.dataStart + layout.frameBytes * layout.frames;
            D32TailReader tail(file.fd, textStart, layout.fileSize);
            ReadD32Text(text, tail);
            CheckD32Text(text, name);
            if (withTexts) {
                if (!text.empty()) image->SetInfoXmlText(text);
                ReadD32Text(image->extraText, tail);
            } else {
                if (!text.empty()) ApplyTextGeometry(*image, text);
                if (withSecondText) ReadD32Text(image->extraText, tail);
            }
        }
        if (recompute) image->bits = BitLength(sampleBits);
        image->SetModified(false);
        if (flip && flip->rows) {
            if (copyFlipped && image->orientation == predicted) {
                // As FlipRowsTo leaves it.
                image->orientation = flip->target;
                image->SetModified(true);
                flip->flipped = true;
            } else {
                if (copyFlipped) {
                    // The texts said otherwise after all: the rows back as
                    // the file holds them, and turned as asked.
                    const unsigned orientation = image->orientation;
                    image->FlipVertical();
                    image->orientation = orientation;
                    image->SetModified(false);
                }
                flip->flipped = image->FlipRowsTo(flip->target, *flip->rows);
            }
        }
        return image;
    });
}

} // namespace

CSafePtr<CImage> LoadD32Image(const char* fileName) { return LoadD32(fileName, true); }

CSafePtr<CImage> LoadD32ImagePixels(const char* fileName) { return LoadD32(fileName, false); }

CSafePtr<CImage> LoadD32ImageWithoutInfo(const char* fileName) { return LoadD32(fileName, false, true); }

CSafePtr<CImage> LoadD32ImagePixelsFlippedTo(const char* fileName, unsigned target,
                                             const std::function<CImage::CRowVisitor*(const CImage&)>& rowsFor,
                                             bool& flipped, bool withSecondText)
{
    D32Flip flip;
    flip.target = target;
    flip.rowsFor = &rowsFor;
    flipped = false;
    CSafePtr<CImage> image = LoadD32(fileName, false, withSecondText, &flip);
    flipped = flip.flipped;
    return image;
}

namespace {

// The first bytes of a file, read with one call, and the rest read at given
// offsets straight from its descriptor. The info of a small image (header,
// pixels and texts: a few kilobytes) comes whole from the one read.
class D32PrefixReader
{
public:
    // `regular`: the file is known to be a regular file, for which a read
    // that gives fewer bytes than asked for has met the end of the file (a
    // regular file's read stops short of the count at its end only), so no
    // further read is made just to hear that. Otherwise reads go on until
    // one gives nothing.
    D32PrefixReader(int fd, bool regular) : m_fd(fd)
    {
        // As D32ReadAt, noting whether a read gave the end of the file.
        while (m_size < sizeof m_buffer) {
            const std::size_t asked = sizeof m_buffer - m_size;
            const ssize_t got = ::pread(fd, m_buffer + m_size, asked, static_cast<off_t>(m_size));
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) m_atEnd = true;
            if (got <= 0) break;
            m_size += static_cast<std::size_t>(got);
            if (regular && static_cast<std::size_t>(got) < asked) {
                m_atEnd = true;
                break;
            }
        }
    }
    // The file ended within the first bytes: of a regular file, its size.
    bool AtEnd() const { return m_atEnd; }
    std::size_t Size() const { return m_size; }
    // Up to n bytes at offset (less at the end of the file or on an error).
    std::size_t ReadAt(void* to, std::size_t n, std::uint64_t offset) const
    {
        std::size_t done = 0;
        if (offset < m_size) {
            done = std::min<std::size_t>(n, m_size - static_cast<std::size_t>(offset));
            std::memcpy(to, m_buffer + offset, done);
        }
        // Past the buffer only when it held everything up to its end.
        if (done < n && m_size == sizeof m_buffer)
            done += D32ReadAt(m_fd, static_cast<char*>(to) + done, n - done, offset + done);
        return done;
    }
    bool LengthAt(std::uint64_t offset, std::uint32_t& length) const { return ReadAt(&length, 4, offset) == 4; }
    // The n bytes at offset where the first read holds them all, else null.
    const char* View(std::uint64_t offset, std::size_t n) const
    {
        return offset <= m_size && n <= m_size - offset ? m_buffer + offset : nullptr;
    }

private:
    int m_fd;
    std::size_t m_size = 0;
    bool m_atEnd = false;
    char m_buffer[16384];
};

} // namespace

namespace {

// Whether the last info text read on this thread was cut off by the end
// of its file.
bool& D32InfoCutFlag()
{
    thread_local bool cut = false;
    return cut;
}

// The info text read from the open file: the header and then the text behind
// the pixels from the file's first bytes, taken with one read on its
// descriptor (a stream would add its opening, a call for its buffer and one
// for every seek on every file of a folder scan); a larger file is read
// further at the places asked for. `size`: the file's size when the caller
// knows it to be a regular file of that size, else -1 (a file listed as
// regular that ends within the first read then has the size read).
void ReadD32InfoFrom(int fd, long long size, bool listedRegular, const std::string& name, std::string& text)
{
    const D32PrefixReader reader(fd, listedRegular || size >= 0);
    D32Layout layout;
    const bool headerRead = reader.ReadAt(&layout.header, sizeof layout.header, 0) == sizeof layout.header;
    if (!headerRead)
        size = -1;
    else if (size < 0)
        size = listedRegular && reader.AtEnd() ? static_cast<long long>(reader.Size()) : D32FileSize(fd);
    layout = CheckLayout(layout, headerRead, size, reader, name);
    if (layout.header.magic != kD32MagicNative) return;
    // The checked layout ends the frames within the file.
    std::uint64_t next = layout.dataStart + layout.frameBytes * layout.frames;
    bool& cut = D32InfoCutFlag();
    ReadD32Text(
        text,
        [&](void* to, std::size_t n) {
            const std::size_t got = reader.ReadAt(to, n, next);
            next += got;
            return got;
        },
        [&](std::size_t n) {
            const char* bytes = reader.View(next, n);
            if (bytes) next += n;
            return bytes;
        },
        &cut);
    CheckD32Text(text, name);
}

} // namespace

void LoadD32InfoInto(const char* fileName, std::string& text, bool listedRegular)
{
    text.clear();
    D32InfoCutFlag() = false;
    // The name in room the thread keeps: a folder scan reads the info of
    // every file of the folder.
    thread_local std::string name;
    name.assign(fileName ? fileName : "");
    Guard(name, false, [&] {
        D32Descriptor file;
        // A name without a backslash is its own native form: no copy is made.
        file.fd = name.find('\\') == std::string::npos
                      ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC)
                      : ::open(platform::ToNativePath(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0) ThrowAccessError(name, false);
        ReadD32InfoFrom(file.fd, -1, listedRegular, name, text);
    });
}

void LoadD32InfoOpen(int fd, long long size, const char* fileName, std::string& text)
{
    text.clear();
    D32InfoCutFlag() = false;
    thread_local std::string name;
    name.assign(fileName ? fileName : "");
    Guard(name, false, [&] { ReadD32InfoFrom(fd, size, false, name, text); });
}

bool D32InfoWasCut() { return D32InfoCutFlag(); }

std::string LoadD32Info(const char* fileName)
{
    std::string text;
    LoadD32InfoInto(fileName, text, false);
    return text;
}

void SaveD32Image(const char* fileName, CImage* image, const char* /*params*/)
{
    const std::string name = fileName ? fileName : "";
    Guard(name, true, [&] {
        // The file holds 16-bit grey samples: one-byte grey samples are widened,
        // any other layout cannot be stored.
        if (!image || image->samplesPerPixel != 1 || image->type == CImage::TypeFloat ||
            (image->bytesPerPixel != 1 && image->bytesPerPixel != 2))
            Throw(kErrCannotStore, "Image can not be saved as d32 format. File %1%", name);
        const bool wide = image->bytesPerPixel == 2;
        tD32Header h;
        h.magic = kD32MagicNative;
        h.dataOffset = 44;
        h.tag = static_cast<std::uint32_t>(image->fileTag & 0xFFFFFFFFu);
        h.frameCount = image->frameCount;
        h.height = image->height;
        h.width = image->width;
        h.bits = image->bits;
        const std::string xml = image->GetInfoXmlText();
        const std::size_t row = static_cast<std::size_t>(image->width) * 2;
        const unsigned frames = image->frameSize ? image->frameCount : 0;
        // The whole file is built in memory and written under a temporary name,
        // then renamed over the target: a failed save leaves the old file whole.
        std::string content;
        content.reserve(sizeof h + row * image->height * frames + 8 + xml.size() + image->extraText.size());
        content.append(reinterpret_cast<const char*>(&h), sizeof h);
        for (unsigned f = 0; f < frames; ++f) {
            const unsigned char* frame = image->GetFrameBuffer(f);
            if (!frame) Throw(kErrWrite, "Failed to write image data. File %1% write failed", name);
            for (unsigned i = 0; i < image->height; ++i) {
                const unsigned r = image->height - 1 - i;
                if (wide) {
                    content.append(reinterpret_cast<const char*>(frame) + static_cast<std::size_t>(r) * row, row);
                } else {
                    const unsigned char* src = frame + static_cast<std::size_t>(r) * image->width;
                    for (unsigned x = 0; x < image->width; ++x) {
                        content.push_back(static_cast<char>(src[x]));
                        content.push_back('\0');
                    }
                }
            }
        }
        const std::size_t pixelsEnd = content.size();
        AppendD32String(content, xml);
        AppendD32String(content, image->extraText);
        // A write that stops short names the part of the file it stopped in;
        // one that stops in the texts is a plain short write of the file.
        SaveFileAtomically(name, content, [&](std::size_t written) {
            if (written < sizeof h)
                Throw(kErrWrite, "Failed to write D32 header. File %1% write failed", name);
            if (written < pixelsEnd)
                Throw(kErrWrite, "Failed to write image data. File %1% write failed", name);
        });
    });
}

bool ProbeD32File(const char* fileName)
{
    try {
        if (!fileName) return false;
        CStdFilePtr file(platform::ToNativePath(fileName).c_str(), "rb");
        std::uint32_t magic = 0;
        return file.Get() && std::fread(&magic, 1, 4, file.Get()) == 4 && IsD32Magic(magic);
    } catch (...) {
        return false;
    }
}

bool CanSaveD32Image(CImage* image)
{
    return image && image->type == CImage::TypeGrey && image->samplesPerPixel == 1 && image->bytesPerPixel == 2;
}

int RegisterD32Format(bool canSave, bool canLoad)
{
    static int index = -1;
    if (index == -1)
        index = RegisterImageFormat("d32;d12", "Requant File Format", canSave ? SaveD32Image : nullptr,
                                    canLoad ? LoadD32Image : nullptr, CanSaveD32Image, ProbeD32File, LoadD32Info,
                                    nullptr);
    if (index >= 0) SetImageFormatInfoReader(index, LoadD32InfoInto);
    if (index >= 0) SetImageFormatOpenInfoReader(index, LoadD32InfoOpen);
    return index;
}
