#pragma once
// Small crafted DICOM files that declare far more than they hold, written
// byte by byte (the library's writer would not make them), and the growth of
// the address space that reading one costs, measured in a child process.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace dicomtest {

inline std::string CraftedLe16(unsigned v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string CraftedLe32(std::uint32_t v)
{
    return CraftedLe16(v & 0xFFFF) + CraftedLe16(v >> 16);
}

// One element in explicit VR little endian; LENGTH replaces the value's own.
inline std::string CraftedElement(unsigned group, unsigned element, const char* vr, const std::string& value,
                                  std::uint32_t length = 0xFFFFFFFEu)
{
    const std::uint32_t declared = length == 0xFFFFFFFEu ? static_cast<std::uint32_t>(value.size()) : length;
    const std::string head = CraftedLe16(group) + CraftedLe16(element) + vr;
    const std::string v = vr;
    if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT")
        return head + CraftedLe16(0) + CraftedLe32(declared) + value;
    return head + CraftedLe16(declared) + value;
}

// How the meta information of a crafted deflated file is laid out.
enum class CraftedMeta {
    Plain,          // the transfer syntax only
    OtherGroupFirst, // a group length, then an element of group 0008 before the transfer syntax
    GroupLengthLast, // a group length of 4 GB after the transfer syntax (the library reads it as one more element)
    GroupLengthShort // a group length that ends inside the element before the transfer syntax
};

// A deflated DICOM file whose data set, stored in one uncompressed deflate
// block, declares pixel data of 4 GB and holds eight bytes of it.
inline std::string CraftedDeflatedFileDeclaringGigabytes(CraftedMeta layout = CraftedMeta::Plain)
{
    const std::string data = CraftedElement(0x7FE0, 0x0010, "OB", std::string(8, '\0'), 0xFFFFFFF0u);
    const std::string block = std::string(1, '\x01') + CraftedLe16(static_cast<unsigned>(data.size())) +
                              CraftedLe16(~static_cast<unsigned>(data.size()) & 0xFFFF) + data;
    const std::string syntax = CraftedElement(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1.99", 22));
    std::string meta = syntax;
    if (layout == CraftedMeta::OtherGroupFirst) {
        const std::string body = CraftedElement(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                                 CraftedElement(0x0008, 0x0016, "UI", std::string("1.2.3\0", 6)) + syntax;
        meta = CraftedElement(0x0002, 0x0000, "UL", CraftedLe32(static_cast<std::uint32_t>(body.size()))) + body;
    }
    if (layout == CraftedMeta::GroupLengthLast)
        meta = syntax + CraftedElement(0x0002, 0x0000, "UL", CraftedLe32(0xFFFFFFF0u));
    if (layout == CraftedMeta::GroupLengthShort)
        meta = CraftedElement(0x0002, 0x0000, "UL", CraftedLe32(4)) +
               CraftedElement(0x0002, 0x0001, "OB", std::string("\0\1", 2)) + syntax;
    return std::string(128, '\0') + "DICM" + meta + block;
}

// One element in implicit VR little endian.
inline std::string CraftedImplicitElement(unsigned group, unsigned element, const std::string& value)
{
    return CraftedLe16(group) + CraftedLe16(element) + CraftedLe32(static_cast<std::uint32_t>(value.size())) + value;
}

// A UID value padded to even length as the standard pads it.
inline std::string CraftedUid(const std::string& uid) { return uid.size() % 2 ? uid + std::string(1, '\0') : uid; }

// A Directory Record Sequence (0004,1220) of one record whose Directory
// Record Type (0004,1430) holds 34 characters, more than twice the 16 of a
// code string: the library shortens the value while it reads the record and
// computes a position before its start, and std::out_of_range comes out of
// the read. Explicit VR little endian, or implicit.
inline std::string CraftedRecordSequenceTheLibraryThrowsOn(bool implicitVr = false)
{
    const std::string type(34, 'A');
    const std::string record =
        implicitVr ? CraftedImplicitElement(0x0004, 0x1430, type) : CraftedElement(0x0004, 0x1430, "CS", type);
    const std::string item =
        CraftedLe16(0xFFFE) + CraftedLe16(0xE000) + CraftedLe32(static_cast<std::uint32_t>(record.size())) + record;
    return implicitVr ? CraftedImplicitElement(0x0004, 0x1220, item) : CraftedElement(0x0004, 0x1220, "SQ", item);
}

// The explicit VR little endian data set of an object of the class and
// instance that holds that sequence.
inline std::string CraftedDataSetTheLibraryThrowsOn(const std::string& sopClass, const std::string& uid)
{
    return CraftedRecordSequenceTheLibraryThrowsOn() + CraftedElement(0x0008, 0x0016, "UI", CraftedUid(sopClass)) +
           CraftedElement(0x0008, 0x0018, "UI", CraftedUid(uid));
}

// That data set as a Part 10 file.
inline std::string CraftedFileTheLibraryThrowsOn(const std::string& sopClass = "1.2.840.10008.5.1.4.1.1.77.1.1",
                                                 const std::string& uid = "1.2.826.0.1.3680043.2.1125.92.9.1")
{
    const std::string meta = CraftedElement(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                             CraftedElement(0x0002, 0x0002, "UI", CraftedUid(sopClass)) +
                             CraftedElement(0x0002, 0x0003, "UI", CraftedUid(uid)) +
                             CraftedElement(0x0002, 0x0010, "UI", CraftedUid("1.2.840.10008.1.2.1"));
    return std::string(128, '\0') + "DICM" +
           CraftedElement(0x0002, 0x0000, "UL", CraftedLe32(static_cast<std::uint32_t>(meta.size()))) + meta +
           CraftedDataSetTheLibraryThrowsOn(sopClass, uid);
}

// A data set whose Content Sequences (0040,A730) nest DEPTH deep, each of
// one item, the innermost holding a code value; of defined lengths, or of
// undefined lengths with their delimiters. At some thousands of levels the
// library's recursive reader would overflow its stack.
inline std::string CraftedNestedSequences(int depth, bool definedLength)
{
    const std::string innermost = CraftedElement(0x0008, 0x0100, "SH", "CODE01");
    const std::string item = CraftedLe16(0xFFFE) + CraftedLe16(0xE000);
    if (definedLength) {
        std::string inner = innermost;
        for (int level = 0; level < depth; ++level)
            inner = CraftedElement(0x0040, 0xA730, "SQ",
                                   item + CraftedLe32(static_cast<std::uint32_t>(inner.size())) + inner);
        return inner;
    }
    std::string open;
    std::string close;
    const std::string itemEnd = CraftedLe16(0xFFFE) + CraftedLe16(0xE00D) + CraftedLe32(0);
    const std::string sequenceEnd = CraftedLe16(0xFFFE) + CraftedLe16(0xE0DD) + CraftedLe32(0);
    for (int level = 0; level < depth; ++level) {
        open += CraftedElement(0x0040, 0xA730, "SQ", "", 0xFFFFFFFFu) + item + CraftedLe32(0xFFFFFFFFu);
        close += itemEnd + sequenceEnd;
    }
    return open + innermost + close;
}

// A Part 10 file in explicit VR little endian (or another transfer syntax
// of that encoding) of a secondary capture object of the UID whose data set
// holds, after its identity and a patient's name, the bytes BODY.
inline std::string CraftedPart10File(const std::string& uid, const std::string& body,
                                     const std::string& sopClass = "1.2.840.10008.5.1.4.1.1.7",
                                     const std::string& transferSyntax = "1.2.840.10008.1.2.1")
{
    const std::string meta = CraftedElement(0x0002, 0x0001, "OB", std::string("\0\1", 2)) +
                             CraftedElement(0x0002, 0x0002, "UI", CraftedUid(sopClass)) +
                             CraftedElement(0x0002, 0x0003, "UI", CraftedUid(uid)) +
                             CraftedElement(0x0002, 0x0010, "UI", CraftedUid(transferSyntax));
    return std::string(128, '\0') + "DICM" +
           CraftedElement(0x0002, 0x0000, "UL", CraftedLe32(static_cast<std::uint32_t>(meta.size()))) + meta +
           CraftedElement(0x0008, 0x0016, "UI", CraftedUid(sopClass)) + CraftedElement(0x0008, 0x0018, "UI", CraftedUid(uid)) +
           CraftedElement(0x0010, 0x0010, "PN", "Doe^Jane") + body;
}

// CraftedPart10File in deflated explicit VR little endian: its data set
// deflated in uncompressed blocks.
inline std::string CraftedDeflatedPart10File(const std::string& uid, const std::string& body)
{
    const std::string plain = CraftedPart10File(uid, body, "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.1.2.1.99");
    const auto byte = [&](std::size_t at) { return static_cast<std::size_t>(static_cast<unsigned char>(plain[at])); };
    const std::size_t dataSet = 144 + (byte(140) | byte(141) << 8 | byte(142) << 16 | byte(143) << 24);
    std::string deflated;
    for (std::size_t at = dataSet; at < plain.size(); at += 0xFFFF) {
        const std::size_t size = std::min<std::size_t>(0xFFFF, plain.size() - at);
        const bool last = at + size == plain.size();
        deflated += std::string(1, last ? '\x01' : '\x00') + CraftedLe16(static_cast<unsigned>(size)) +
                    CraftedLe16(~static_cast<unsigned>(size) & 0xFFFF) + plain.substr(at, size);
    }
    return plain.substr(0, dataSet) + deflated;
}

// A sequence (0008,1140) of COUNT empty items of defined length.
inline std::string CraftedSequenceOfEmptyItems(std::size_t count)
{
    std::string items;
    items.reserve(count * 8);
    const std::string empty = CraftedLe16(0xFFFE) + CraftedLe16(0xE000) + CraftedLe32(0);
    for (std::size_t i = 0; i < count; ++i)
        items += empty;
    return CraftedElement(0x0008, 0x1140, "SQ", items);
}

// COUNT empty elements (LO, explicit VR) in descending tag order, from
// (4000,FFFF) down, none of them a group length: all but the first stand
// below an element before them. Placed after the identity of
// CraftedPart10File, each of them is out of order.
inline std::string CraftedDescendingElements(std::size_t count)
{
    std::string elements;
    elements.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned group = 0x4000 - static_cast<unsigned>(i / 0xFFFF);
        const unsigned element = 0xFFFF - static_cast<unsigned>(i % 0xFFFF);
        elements += CraftedElement(group, element, "LO", "");
    }
    return elements;
}

inline void WriteCraftedFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The largest address space of this process so far ("VmPeak:"), in bytes.
inline std::uint64_t PeakAddressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmPeak:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        std::getline(status, key);
    }
    return 0;
}

// What READ did in a child process: its answer, and by how much the largest
// address space grew while it ran (an allocation of gigabytes shows, even if
// it is never touched).
struct CraftedReadOutcome {
    bool ran = false;      // the child finished and reported
    bool answer = false;   // what READ answered
    std::uint64_t grown = 0;
};

inline CraftedReadOutcome ReadInChild(const std::function<bool()>& read)
{
    CraftedReadOutcome outcome;
    std::fflush(nullptr);
    int ends[2];
    if (pipe(ends) != 0) return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::uint64_t before = PeakAddressSpaceBytes();
        bool answer = false;
        try {
            answer = read();
        } catch (...) {
            answer = false;
        }
        const std::uint64_t after = PeakAddressSpaceBytes();
        const std::uint64_t report[2] = {answer ? 1u : 0u, after >= before ? after - before : 0};
        const ssize_t written = write(ends[1], report, sizeof report);
        _exit(written == static_cast<ssize_t>(sizeof report) && before != 0 ? 0 : 1);
    }
    close(ends[1]);
    std::uint64_t report[2] = {0, 0};
    std::size_t got = 0;
    while (got < sizeof report) {
        const ssize_t n = ::read(ends[0], reinterpret_cast<char*>(report) + got, sizeof report - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return outcome;
    outcome.ran = got == sizeof report && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.answer = report[0] != 0;
    outcome.grown = report[1];
    return outcome;
}

} // namespace dicomtest
