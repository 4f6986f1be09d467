#pragma once
// A DICOM input stream over a file read with positioned reads into a buffer
// of its own: what the library's file stream reads, without its stdio file
// (whose opening seeks to the end and reads the file's last block to learn
// the size, and whose every skip and put-back asks the system where the file
// stands). The folder scan reads every file's header through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrma.h>

class TDicomFileProducer;

class TDicomFileStream : public DcmInputStream
{
public:
    // Opens the file; IsOpen tells whether it could be opened as a regular
    // file (else the stream reads nothing and its status is bad).
    explicit TDicomFileStream(const std::string& path);
    ~TDicomFileStream() override;
    TDicomFileStream(const TDicomFileStream&) = delete;
    TDicomFileStream& operator=(const TDicomFileStream&) = delete;

    bool IsOpen() const;

    // Reads up to `count` bytes at `offset` of the file without moving the
    // stream; the count read (0 past the end or on failure).
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;
    // The file's size when opened.
    std::uint64_t FileSize() const;
    // The stream ends at `end` (at most the file's size: FileSize() for the
    // whole file) until this is called again; what lies past it is not read.
    void SetEnd(std::uint64_t end);

    // Long values left in the file are read later through the library's own
    // file stream, from the same place, as with the library's file stream;
    // none once a compression filter is installed.
    DcmInputStreamFactory* newFactory() const override;

    // The inflating filter of a deflated data set is installed only once the
    // rest of the file, inflated, has passed DeflatedDataSetStructureAt
    // (DicomChecks.h) from where the library starts to inflate it; else the
    // read fails with its refusal before the library reserves anything.
    OFCondition installCompressionFilter(E_StreamCompression filterType) override;

private:
    TDicomFileStream(std::unique_ptr<TDicomFileProducer> producer, const std::string& path);

    std::unique_ptr<TDicomFileProducer> Producer;
    const std::string Path;
};
