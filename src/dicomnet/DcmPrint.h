#pragma once
// The DICOM print front end: film settings from the page set-up, one queued
// page per bitmap, the layout counts and the film record handed to the print
// control behind IDcmPrintControl (a recording fake in the tests).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicomnet/DcmPageSetup.h"
#include "dicom/DcmBitmap.h"
#include "settings/RQError.h"

constexpr int kDcmPrintLayoutA = 256;
constexpr int kDcmPrintLayoutB = 257;
constexpr int kDcmPrintFilmRecord = 272;
constexpr std::size_t kDcmFilmRecordSize = 184;
constexpr std::size_t kDcmImageRecordSize = 68;

using TDcmFilmRecord = std::array<std::uint8_t, kDcmFilmRecordSize>;
using TDcmImageRecord = std::array<std::uint8_t, kDcmImageRecordSize>;

class IDcmPrintControl {
public:
    virtual ~IDcmPrintControl() = default;
    // One page: the 24-bit pixels (rows top-down, R, G, B) and the image record.
    virtual bool AddImage(const TDcmBitmapPixels& pixels, const TDcmImageRecord& record) = 0;
    // Properties 256 and 257 take a 32-bit integer; 272 the film record.
    virtual bool SetPrintProperty(int property, const std::vector<std::uint8_t>& value) = 0;
    virtual bool StartPrinting() = 0;
    virtual bool ClearPrintJob() = 0;
};

class TDcmPrint {
public:
    explicit TDcmPrint(std::unique_ptr<IDcmPrintControl> control);

    std::function<void(TDcmPrint*, TRQError& error)> OnError;

    bool IsReady() const { return Control != nullptr; }
    void SetUseLayout(bool use) { UseLayout = use; }
    void SetLayoutCountA(int count) { LayoutCountA = count; }
    void SetLayoutCountB(int count) { LayoutCountB = count; }
    void SetPageSetup(TDcmPageSetupInfo info);
    bool AddImage(const TDcmBitmapPtr& bitmap);
    bool Execute();
    bool ClearPrintJob();
    bool IsPrinting() const { return Printing; }

    // The film record of the current settings; texts cut to their field.
    TDcmFilmRecord BuildFilmRecord() const;
    static TDcmImageRecord BuildImageRecord(const TDcmBitmap& bitmap);

private:
    void Error(const std::string& message, const std::string& function);

    std::unique_ptr<IDcmPrintControl> Control;
    bool UseLayout = false;
    int LayoutCountA = 1;
    int LayoutCountB = 1;
    bool Printing = false;
    TDcmPageSetupInfo Film;
};

// The printer's "STANDARD\A,B" image display format of the layout counts.
std::string DcmImageDisplayFormat(int countA, int countB);
