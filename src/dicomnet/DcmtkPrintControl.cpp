#include "dicomnet/DcmtkPrintControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmpstat/dvpspr.h"

#include "dicomnet/DcmNetRefusal.h"
#include "dicomnet/DcmNetTask.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomLibraryCall.h"
#include "dicomnet/DcmtkNet.h"

namespace {
// A text field of the film record: UTF-8, cut to the field's bytes; a
// character that the cut split is left out whole.
std::string FieldText(const TDcmFilmRecord& film, std::size_t at, std::size_t size)
{
    const char* begin = reinterpret_cast<const char*>(film.data() + at);
    std::string text(begin, strnlen(begin, size));
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (text.size() - (start - 1) < length)
            text.resize(start - 1);
    }
    return text;
}

// The UTF-8 text with every character outside ASCII as "?".
std::string PrintTextInAscii(const std::string& utf8)
{
    std::string ascii;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            ascii += static_cast<char>(c);
        else if ((c & 0xC0) != 0x80)
            ascii += '?';
    }
    return ascii;
}

std::int32_t FieldInt(const TDcmFilmRecord& film, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, film.data() + at, 4);
    return value;
}

void PutIfSet(DcmDataset& d, const DcmTagKey& key, const std::string& value)
{
    if (!value.empty())
        d.putAndInsertString(key, value.c_str());
}

// The film session's attributes from the film record; its texts declared in
// the set they need, or, for a printer that takes no Specific Character Set,
// in ASCII.
void FillFilmSession(DcmDataset& session, const TDcmFilmRecord& film, bool asciiOnly)
{
    session.clear();
    auto text = [asciiOnly](const std::string& utf8) { return asciiOnly ? PrintTextInAscii(utf8) : utf8; };
    session.putAndInsertString(DCM_NumberOfCopies, std::to_string(std::max(1, FieldInt(film, 4))).c_str());
    PutIfSet(session, DCM_PrintPriority, text(FieldText(film, 8, 16)));
    PutIfSet(session, DCM_MediumType, text(FieldText(film, 24, 16)));
    PutIfSet(session, DCM_FilmDestination, text(FieldText(film, 40, 16)));
    PutIfSet(session, DCM_FilmSessionLabel, text(FieldText(film, 56, 64)));
    if (!asciiOnly && !EncodeDicomTexts(session))
        FillFilmSession(session, film, true);
}

struct TJob {
    TDcmNetSettings Config;
    TDcmFilmRecord Film;
    std::string DisplayFormat;
    int Slots = 1;
    int Columns = 1;
    std::vector<TDcmtkPrintControl::TPage> Pages;
    bool RequestedSize = true;
};

bool RunJob(const TJob& job, std::string& error)
{
    DcmtkQuiet();
    const TDcmNetNode& node = job.Config.PrintNode;
    DVPSPrintMessageHandler printer;
    printer.setTimeout(DIMSE_NONBLOCKING, job.Config.TimeoutSeconds);
    dcmConnectionTimeout.set(job.Config.TimeoutSeconds);
    OFCondition cond = printer.negotiateAssociation(nullptr, job.Config.AETitle.c_str(), node.Title.c_str(),
                                                    node.Host.c_str(), node.Port, 16384, OFFalse, OFFalse, OFFalse);
    if (cond.bad()) {
        error = std::string("Association: ") + cond.text();
        if (cond == DUL_ASSOCIATIONREJECTED) {
            const std::string why =
                DescribeAssociationRejection(job.Config, node, UID_BasicGrayscalePrintManagementMetaSOPClass);
            if (!why.empty())
                error += " (" + why + ")";
        }
        return false;
    }
    auto fail = [&](const std::string& what, const OFCondition& c, Uint16 status) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", status);
        error = what + ": " + (c.bad() ? c.text() : std::string("status ") + text);
        printer.abortAssociation();
        return false;
    };
    // Film session.
    DcmDataset session;
    FillFilmSession(session, job.Film, false);
    OFString sessionUid;
    Uint16 status = 0;
    DcmDataset* out = nullptr;
    cond = GuardedDicomCall(
        [&] { return printer.createRQ(UID_BasicFilmSessionSOPClass, sessionUid, &session, status, out); });
    delete out;
    out = nullptr;
    if (cond.good() && (status == STATUS_N_NoSuchAttribute || status == STATUS_N_InvalidAttributeValue) &&
        session.tagExists(DCM_SpecificCharacterSet)) {
        // Printers may take no Specific Character Set in the film session
        // (DCMTK's print SCP refuses it as an unknown attribute): the film
        // is printed with the texts in ASCII rather than not at all.
        FillFilmSession(session, job.Film, true);
        sessionUid.clear();
        cond = GuardedDicomCall(
            [&] { return printer.createRQ(UID_BasicFilmSessionSOPClass, sessionUid, &session, status, out); });
        delete out;
        out = nullptr;
    }
    if (cond.bad() || DICOM_FAILURE_STATUS(status))
        return fail("Film session", cond, status);
    // Film box.
    DcmDataset box;
    box.putAndInsertString(DCM_ImageDisplayFormat, job.DisplayFormat.c_str());
    PutIfSet(box, DCM_FilmOrientation, FieldText(job.Film, 120, 16));
    PutIfSet(box, DCM_FilmSizeID, FieldText(job.Film, 136, 16));
    PutIfSet(box, DCM_BorderDensity, FieldText(job.Film, 152, 16));
    PutIfSet(box, DCM_EmptyImageDensity, FieldText(job.Film, 168, 16));
    DcmItem* reference = nullptr;
    box.findOrCreateSequenceItem(DCM_ReferencedFilmSessionSequence, reference, -2);
    reference->putAndInsertString(DCM_ReferencedSOPClassUID, UID_BasicFilmSessionSOPClass);
    reference->putAndInsertString(DCM_ReferencedSOPInstanceUID, sessionUid.c_str());
    OFString boxUid;
    cond = GuardedDicomCall([&] { return printer.createRQ(UID_BasicFilmBoxSOPClass, boxUid, &box, status, out); });
    if (cond.bad() || DICOM_FAILURE_STATUS(status) || !out) {
        delete out;
        return fail("Film box", cond, status);
    }
    std::vector<std::string> imageBoxes;
    DcmItem* item = nullptr;
    for (int i = 0; out->findAndGetSequenceItem(DCM_ReferencedImageBoxSequence, item, i).good(); ++i) {
        OFString uid;
        item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid);
        imageBoxes.push_back(uid.c_str());
    }
    delete out;
    out = nullptr;
    // One image box per page: the box of the page's column and row (boxes
    // run row by row), so that an empty slot stays empty on the film; a page
    // outside the grid takes the box of its place in the job.
    for (std::size_t p = 0; p < job.Pages.size() && p < imageBoxes.size(); ++p) {
        const auto& page = job.Pages[p];
        std::size_t slot = p;
        if (page.Column >= 0 && page.Row >= 0 && page.Column < job.Columns) {
            const std::size_t placed = static_cast<std::size_t>(page.Row) * static_cast<std::size_t>(job.Columns) +
                                       static_cast<std::size_t>(page.Column);
            if (placed < imageBoxes.size()) slot = placed;
        }
        DcmDataset set;
        set.putAndInsertUint16(DCM_ImageBoxPosition, static_cast<Uint16>(slot + 1));
        if (job.RequestedSize && page.RequestedSize > 0)
            set.putAndInsertString(DCM_RequestedImageSize, std::to_string(page.RequestedSize).c_str());
        DcmItem* grey = nullptr;
        set.findOrCreateSequenceItem(DCM_BasicGrayscaleImageSequence, grey, -2);
        grey->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        grey->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        grey->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(page.Height));
        grey->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(page.Width));
        grey->putAndInsertString(DCM_PixelAspectRatio, "1\\1");
        grey->putAndInsertUint16(DCM_BitsAllocated, 8);
        grey->putAndInsertUint16(DCM_BitsStored, 8);
        grey->putAndInsertUint16(DCM_HighBit, 7);
        grey->putAndInsertUint16(DCM_PixelRepresentation, 0);
        grey->putAndInsertUint8Array(DCM_PixelData, page.Grey.data(), static_cast<unsigned long>(page.Grey.size()));
        cond = GuardedDicomCall([&] {
            return printer.setRQ(UID_BasicGrayscaleImageBoxSOPClass, imageBoxes[slot].c_str(), &set, status, out);
        });
        delete out;
        out = nullptr;
        if (cond.bad() || DICOM_FAILURE_STATUS(status))
            return fail("Image box", cond, status);
    }
    cond = GuardedDicomCall(
        [&] { return printer.actionRQ(UID_BasicFilmBoxSOPClass, boxUid.c_str(), 1, nullptr, status, out); });
    delete out;
    out = nullptr;
    if (cond.bad() || DICOM_FAILURE_STATUS(status))
        return fail("Print", cond, status);
    GuardedDicomCall([&] { return printer.deleteRQ(UID_BasicFilmSessionSOPClass, sessionUid.c_str(), status); });
    printer.releaseAssociation();
    return true;
}
}  // namespace

TDcmtkPrintControl::TDcmtkPrintControl(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

TDcmtkPrintControl::TPage TDcmtkPrintControl::ToGreyPage(const TDcmBitmapPixels& pixels, int maxWidth, int maxHeight)
{
    TPage page;
    const double scale = std::min({1.0, maxWidth > 0 ? static_cast<double>(maxWidth) / pixels.Width : 1.0,
                                   maxHeight > 0 ? static_cast<double>(maxHeight) / pixels.Height : 1.0});
    // Rounded, not cut: 5000 pixels scaled to 4095 are 4095 wide, not 4094
    // (the product misses the whole number by a rounding error).
    auto scaled = [scale](int size, int limit) {
        int value = static_cast<int>(std::lround(size * scale));
        if (limit > 0)
            value = std::min(value, limit);
        return std::max(1, value);
    };
    page.Width = scaled(pixels.Width, maxWidth);
    page.Height = scaled(pixels.Height, maxHeight);
    page.Grey.resize(static_cast<std::size_t>(page.Width) * page.Height);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const int sx = std::min(pixels.Width - 1, static_cast<int>(x / scale));
            const int sy = std::min(pixels.Height - 1, static_cast<int>(y / scale));
            const std::uint8_t* p = pixels.Pixel(sx, sy);
            page.Grey[static_cast<std::size_t>(y) * page.Width + x] =
                static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    return page;
}

bool TDcmtkPrintControl::AddImage(const TDcmBitmapPixels& pixels, const TDcmImageRecord& record)
{
    if (pixels.IsEmpty())
        return false;
    TPage page = ToGreyPage(pixels, MaxPrintImageWidth, MaxPrintImageHeight);
    float scale = 0, x = 0, y = 0;
    std::memcpy(&scale, record.data() + 8, 4);
    std::memcpy(&x, record.data() + 20, 4);
    std::memcpy(&y, record.data() + 24, 4);
    page.RequestedSize = scale;
    page.Column = static_cast<int>(x);
    page.Row = static_cast<int>(y);
    Pages.push_back(std::move(page));
    return true;
}

bool TDcmtkPrintControl::SetPrintProperty(int property, const std::vector<std::uint8_t>& value)
{
    if ((property == kDcmPrintLayoutA || property == kDcmPrintLayoutB) && value.size() == 4) {
        std::int32_t count = 0;
        std::memcpy(&count, value.data(), 4);
        if (count < 1 || count > 32)
            return false;
        (property == kDcmPrintLayoutA ? CountA : CountB) = count;
        return true;
    }
    if (property == kDcmPrintFilmRecord && value.size() == kDcmFilmRecordSize) {
        std::copy(value.begin(), value.end(), Film.begin());
        return true;
    }
    return false;
}

bool TDcmtkPrintControl::StartPrinting()
{
    if (Pages.empty()) {
        LastError = "no page to print";
        return false;
    }
    auto job = std::make_shared<TJob>();
    job->Config = Config ? Config() : TDcmNetSettings();
    job->Film = Film;
    job->DisplayFormat = GetImageDisplayFormat();
    job->Columns = CountA;
    job->Pages = Pages;
    job->RequestedSize = ReqImgSizeOnFreeLayout;
    auto error = std::make_shared<std::string>();
    const auto outcome =
        TDcmNetTask::Execute("Printing", [job, error](const std::atomic<bool>&) { return RunJob(*job, *error); });
    // A cancelled print job still writes its error: it is left to it.
    LastError = outcome == TDcmNetTask::eOutcome::Cancelled ? std::string() : *error;
    return outcome == TDcmNetTask::eOutcome::Succeeded;
}

bool TDcmtkPrintControl::ClearPrintJob()
{
    Pages.clear();
    return true;
}
