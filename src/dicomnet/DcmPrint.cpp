/*
 * Turns film settings and bitmaps into the fixed-size byte records a print control expects, and
 * runs the print job through that control. Pages are queued first with AddImage; Execute then
 * sends the layout counts and the film record and starts printing. Without a control these calls
 * just return false, while other failures detected here are also reported through OnError.
 */
#include "dicomnet/DcmPrint.h"

#include <cstring>

namespace {
// Copied bytewise because a record offset need not be aligned for the type; the bytes keep the
// machine's own order.
void PutInt32(std::uint8_t* at, std::int32_t value) { std::memcpy(at, &value, 4); }
void PutFloat(std::uint8_t* at, float value) { std::memcpy(at, &value, 4); }
// At most size characters; a text of full length has no terminating zero.
void PutText(std::uint8_t* at, std::size_t size, const std::string& text)
{
    // Copies only the text's own characters, so the rest of the field must already be zero:
    // "PORTRAIT" in a 16-byte field leaves 8 zero bytes.
    std::memcpy(at, text.data(), text.size() < size ? text.size() : size);
}
std::vector<std::uint8_t> Int32Bytes(std::int32_t value)
{
    std::vector<std::uint8_t> bytes(4);
    PutInt32(bytes.data(), value);
    return bytes;
}
}  // namespace

std::string DcmImageDisplayFormat(int countA, int countB)
{
    // Counts 2 and 3 give STANDARD\2,3; the doubled backslash in the source is a single character
    // in the result.
    return "STANDARD\\" + std::to_string(countA) + "," + std::to_string(countB);
}

TDcmPrint::TDcmPrint(std::unique_ptr<IDcmPrintControl> control) : Control(std::move(control)) {}

void TDcmPrint::SetPageSetup(TDcmPageSetupInfo info)
{
    // The parameter is a copy, so clearing the flag does not touch the caller's settings.
    info.ColorPrinting = false;  // colour is not part of the film record
    Film = info;
}

void TDcmPrint::Error(const std::string& message, const std::string& function)
{
    TRQError error(message, 2, "TDcmPrint", function, "", false);
    if (OnError)
        OnError(this, error);
}

TDcmFilmRecord TDcmPrint::BuildFilmRecord() const
{
    // Zeroed first, because PutText does not pad. The fields from offset 4 on follow one another
    // without gaps, such as 8 + 16 = 24 and 56 + 64 = 120, and the last ends at 168 + 16 = 184,
    // the record size; widening one means moving all that follow.
    TDcmFilmRecord record{};
    PutInt32(record.data() + 4, Film.NumberOfCopies);
    PutText(record.data() + 8, 16, Film.PrintPriority);
    PutText(record.data() + 24, 16, Film.MediumType);
    PutText(record.data() + 40, 16, Film.FilmDestination);
    PutText(record.data() + 56, 64, Film.FilmSessionLabel);
    PutText(record.data() + 120, 16, Film.FilmOrientation);
    PutText(record.data() + 136, 16, Film.FilmSizeID);
    PutText(record.data() + 152, 16, Film.BorderDensity);
    PutText(record.data() + 168, 16, Film.EmptyImageDensity);
    return record;
}

TDcmImageRecord TDcmPrint::BuildImageRecord(const TDcmBitmap& bitmap)
{
    TDcmImageRecord record{};
    // The record opens with its own size, 68. The doubles of the bitmap are narrowed to 4-byte
    // floats, and bytes not written here stay zero.
    PutInt32(record.data(), static_cast<std::int32_t>(kDcmImageRecordSize));
    PutFloat(record.data() + 8, static_cast<float>(bitmap.RequestedImageSize));
    PutFloat(record.data() + 20, static_cast<float>(bitmap.Position.X));
    PutFloat(record.data() + 24, static_cast<float>(bitmap.Position.Y));
    return record;
}

bool TDcmPrint::AddImage(const TDcmBitmapPtr& bitmap)
{
    if (!Control)
        return false;
    // The tests run from the outside in, each guarding the next: the handle, its pixel object,
    // then whether that holds any pixels.
    if (!bitmap.Get() || !bitmap->Bitmap || bitmap->Bitmap->IsEmpty()) {
        Error("Cannot print image. Image data is missing.", "AddImage");
        return false;
    }
    try {
        return Control->AddImage(*bitmap->Bitmap, BuildImageRecord(*bitmap));
    } catch (const std::bad_alloc&) {
        Error("Cannot print image. System has run out of memory.", "AddImage");
        return false;
    }
}

bool TDcmPrint::Execute()
{
    if (!Control)
        return false;
    Printing = true;
    bool result = false;
    try {
        // With the layout off, 1 x 1 is still sent, so counts set on the control by an earlier run
        // do not stay in force.
        const int a = UseLayout ? LayoutCountA : 1;
        const int b = UseLayout ? LayoutCountB : 1;
        // The second count is not sent when the first is refused, and a refusal of either ends the
        // run before the film record.
        if (!Control->SetPrintProperty(kDcmPrintLayoutA, Int32Bytes(a)) ||
            !Control->SetPrintProperty(kDcmPrintLayoutB, Int32Bytes(b))) {
            Error("Failed to configure DICOM layout. Please check the version of DICOM components.", "Execute");
        } else {
            const TDcmFilmRecord film = BuildFilmRecord();
            if (!Control->SetPrintProperty(kDcmPrintFilmRecord, std::vector<std::uint8_t>(film.begin(), film.end()))) {
                Error("DICOM parameters for printing could not be set.", "Execute");
            } else {
                result = Control->StartPrinting();
                // Runs whether or not printing started. Its answer is dropped so that the result
                // remains that of StartPrinting.
                Control->ClearPrintJob();
            }
        }
    } catch (...) {
        Error("Printing failed for unknown reason.", "Execute");
        result = false;
    }
    // Reset only after errors have been reported, so an OnError handler called from here still
    // sees IsPrinting as true.
    Printing = false;
    return result;
}

bool TDcmPrint::ClearPrintJob() { return Control ? Control->ClearPrintJob() : false; }
