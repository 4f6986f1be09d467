#include "image/dicom/DicomFileStream.h"
#include "image/dicom/DicomChecks.h"

#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcistrmf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// The producer of the stream. It answers as the library's file producer
// does: the size is taken once at opening, the end of the stream is the end
// of a read or that size, a skip goes no further than the size, and a
// put-back before the start fails the stream. Bytes are read in blocks of
// the size the library's stdio file uses, at the block boundaries it uses,
// so that the reads at the file's start are the same few; a skip or a
// put-back only moves the position.
class TDicomFileProducer : public DcmProducer
{
public:
    explicit TDicomFileProducer(const std::string& path) : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat status;
        // Anything but a regular file (a folder, a device) is left to the
        // library's stream.
        if (Fd < 0 || ::fstat(Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            Status = makeOFCondition(OFM_dcmdata, 18, OF_error, std::strerror(errno));
            Close();
            return;
        }
        Size = static_cast<offile_off_t>(status.st_size);
        End = Size;
    }
    ~TDicomFileProducer() override { Close(); }
    TDicomFileProducer(const TDicomFileProducer&) = delete;
    TDicomFileProducer& operator=(const TDicomFileProducer&) = delete;

    bool IsOpen() const { return Fd >= 0; }
    std::uint64_t FileSize() const { return Fd >= 0 ? static_cast<std::uint64_t>(Size) : 0; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        if (Fd < 0 || offset >= static_cast<std::uint64_t>(Size))
            return 0;
        std::size_t done = 0;
        auto* out = static_cast<unsigned char*>(buffer);
        while (done < count) {
            const ssize_t got = ::pread(Fd, out + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    OFBool good() const override { return Status.good(); }
    OFCondition status() const override { return Status; }
    // The stream ends at `end` (at most the file's size) until set again.
    void SetEnd(std::uint64_t end) { End = std::min<offile_off_t>(static_cast<offile_off_t>(end), Size); }

    OFBool eos() override { return Fd < 0 || AtEnd || Pos >= End; }
    offile_off_t avail() override { return Fd >= 0 && End > Pos ? End - Pos : 0; }

    offile_off_t read(void* buf, offile_off_t buflen) override
    {
        if (Status.bad() || Fd < 0 || !buf || buflen <= 0)
            return 0;
        // At the size taken at opening the stream has ended: no system call
        // is made to be told so (an inflating filter asks again and again).
        if (Pos >= End) {
            AtEnd = true;
            return 0;
        }
        const offile_off_t asked = buflen;
        buflen = std::min(buflen, End - Pos);
        auto* out = static_cast<unsigned char*>(buf);
        offile_off_t done = 0;
        while (done < buflen) {
            if (Pos >= BlockStart && Pos < BlockStart + BlockFill) {
                const offile_off_t from = Pos - BlockStart;
                const offile_off_t count = std::min(buflen - done, BlockFill - from);
                std::memcpy(out + done, Block + from, static_cast<std::size_t>(count));
                done += count;
                Pos += count;
                continue;
            }
            // A request that covers whole blocks goes straight to the
            // caller's memory; the rest through the block.
            const offile_off_t blockStart = Pos - Pos % kBlock;
            const offile_off_t want = buflen - done;
            offile_off_t got = 0;
            if (Pos == blockStart && want >= kBlock) {
                got = ReadAt(out + done, want - want % kBlock, Pos);
                if (got > 0) {
                    done += got;
                    Pos += got;
                }
                if (got < want - want % kBlock)
                    break;
                continue;
            }
            BlockStart = blockStart;
            BlockFill = 0;
            got = ReadAt(Block, kBlock, blockStart);
            BlockFill = std::max<offile_off_t>(got, 0);
            if (BlockFill <= Pos - BlockStart)
                break;
        }
        // A read that ends short marks the end of the stream, as the stdio
        // file's end-of-file flag does (until the next skip or put-back).
        if (done < asked)
            AtEnd = true;
        return done;
    }

    offile_off_t skip(offile_off_t skiplen) override
    {
        if (Status.bad() || Fd < 0 || !skiplen)
            return 0;
        const offile_off_t room = End > Pos ? End - Pos : 0;
        const offile_off_t result = room < skiplen ? room : skiplen;
        Pos += result;
        AtEnd = false;
        return result;
    }

    void putback(offile_off_t num) override
    {
        if (Status.bad() || Fd < 0 || !num)
            return;
        if (num <= Pos) {
            Pos -= num;
            AtEnd = false;
        } else {
            Status = EC_PutbackFailed;
        }
    }

private:
    static constexpr offile_off_t kBlock = 4096;

    // Up to count bytes at offset, fewer at the file's end.
    offile_off_t ReadAt(unsigned char* bytes, offile_off_t count, offile_off_t offset)
    {
        offile_off_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(Fd, bytes + done, static_cast<std::size_t>(count - done),
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
            // A short read at or past the size is the file's end (no
            // second call to be told so).
            if (done < count && offset + done >= Size)
                break;
        }
        return done;
    }

    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }

    int Fd;
    OFCondition Status = EC_Normal;
    offile_off_t Size = 0;
    offile_off_t End = 0;
    offile_off_t Pos = 0;
    bool AtEnd = false;
    offile_off_t BlockStart = 0;
    offile_off_t BlockFill = 0;
    unsigned char Block[kBlock];
};

TDicomFileStream::TDicomFileStream(const std::string& path)
    : TDicomFileStream(std::make_unique<TDicomFileProducer>(path), path)
{
}

TDicomFileStream::TDicomFileStream(std::unique_ptr<TDicomFileProducer> producer, const std::string& path)
    : DcmInputStream(producer.get()), Producer(std::move(producer)), Path(path)
{
}

TDicomFileStream::~TDicomFileStream() = default;

bool TDicomFileStream::IsOpen() const { return Producer->IsOpen(); }

std::size_t TDicomFileStream::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    return Producer->ReadAt(offset, buffer, count);
}

std::uint64_t TDicomFileStream::FileSize() const { return Producer->FileSize(); }

void TDicomFileStream::SetEnd(std::uint64_t end) { Producer->SetEnd(end); }

DcmInputStreamFactory* TDicomFileStream::newFactory() const
{
    if (currentProducer() != Producer.get())
        return nullptr;
    return new DcmInputFileStreamFactory(OFFilename(Path.c_str()), tell());
}

OFCondition TDicomFileStream::installCompressionFilter(E_StreamCompression filterType)
{
    if (filterType == ESC_zlib && currentProducer() == Producer.get()) {
        const offile_off_t at = tell();
        const OFCondition refusal =
            DicomStructureCondition(DeflatedDataSetStructureAt(Path, at > 0 ? static_cast<std::uint64_t>(at) : 0));
        if (refusal.bad())
            return refusal;
    }
    return DcmInputStream::installCompressionFilter(filterType);
}
