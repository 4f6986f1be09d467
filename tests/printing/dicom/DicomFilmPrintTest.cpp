// DICOM film printing from the print editor through the component
// container's DICOM print events and the DCMTK print front end to a real
// print SCP (dcmprscp): a free-layout page and the slots of a grid arrive as
// hardcopy images whose pixels are the grey form of the bitmaps the editor
// handed out.

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcstack.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "PeerProcess.h"
#include "container/RQComponentContainer.h"
#include "dicomnet/DcmPrint.h"
#include "dicomnet/DcmtkPrintControl.h"
#include "image/Image.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/RQPrintDialog.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The print front end as the container drives it, over the DCMTK print
// control; keeps every bitmap it was handed.
class TFilmPrinter : public IRQDicomPrint {
public:
    // Control is built first and then wrapped in the unique_ptr given to Front, so it must stay
    // declared before Front; the other way round, Front would wrap a pointer not yet set. The
    // config is captured by value, so the printer does not depend on the caller's settings object.
    explicit TFilmPrinter(const TDcmNetSettings& config)
        : Control(new TDcmtkPrintControl([config] { return config; })),
          Front(std::unique_ptr<IDcmPrintControl>(Control))
    {
        // The handler captures this, so a copied or moved printer would still report into the old
        // object's Errors.
        Front.OnError = [this](TDcmPrint*, TRQError& e) { Errors.push_back(e.ErrorMessage.Message); };
    }
    bool IsAvailable() const override { return Front.IsReady(); }
    // Mode 1 alone switches the layout on; any other value switches it off.
    void SetMode(int mode) override { Front.SetUseLayout(mode == 1); }
    void SetColumns(int columns) override { Front.SetLayoutCountA(columns); }
    void SetRows(int rows) override { Front.SetLayoutCountB(rows); }
    // Starts a new job: the page setup goes in first, then the queue and Sent are emptied, so that
    // Sent counts the bitmaps of one job only.
    void Initialize(TDcmPageSetupInfo info) override
    {
        Front.SetPageSetup(info);
        Front.ClearPrintJob();
        Sent.clear();
    }
    bool AddImage(const TDcmBitmapPtr& image) override
    {
        // Kept before the front end answers, so a bitmap it refuses still shows up in Sent.
        Sent.push_back(image);
        return Front.AddImage(image);
    }
    bool ClearPrintJob() override { return Front.ClearPrintJob(); }
    bool Print() override { return Front.Execute(); }

    // A plain pointer beside the unique_ptr handed to Front; the tests use it to read the last
    // error and it must not be deleted here.
    TDcmtkPrintControl* Control;
    TDcmPrint Front;
    std::vector<TDcmBitmapPtr> Sent;
    std::vector<std::string> Errors;
};

// dcmprscp on a free port with a database folder of its own.
struct PrintScp {
    // Members are destroyed in reverse order, so Peer goes before the folder that holds its
    // configuration and database.
    peertest::TempFolder Folder;
    peertest::PeerProcess Peer;
    std::string Database;
    int Port = 0;

    bool Start()
    {
        const std::string tool = peertest::FindTool("dcmprscp");
        // Without the tool Start gives false, which the fixture turns into a skipped test.
        if (tool.empty()) return false;
        Port = peertest::FreePort();
        Database = Folder.Path + "/database";
        fs::create_directories(Database);
        const std::string cfg = Folder.Path + "/print.cfg";
        // The doubled backslashes reach the file as single ones, which separate the values of a
        // list. DisplayFormat has to contain 1,1 and 2,2, the two film layouts printed below.
        std::ofstream(cfg) << "[[GENERAL]]\n[DATABASE]\nDirectory = " << Database << "\n[PRINT]\nDump = false\n"
                           << "[[COMMUNICATION]]\n[QLPRINTER]\nAetitle = QLPRINTER\nDescription = Test printer\n"
                           << "Hostname = localhost\nPort = " << Port << "\nType = LOCALPRINTER\n"
                           << "DisplayFormat = 1,1\\2,1\\2,2\\3,3\nFilmSizeID = 8INX10IN\\14INX17IN\\A4\n"
                           << "MediumType = PAPER\\CLEAR FILM\\BLUE FILM\nFilmDestination = MAGAZINE\\PROCESSOR\n"
                           << "BorderDensity = BLACK\\WHITE\nEmptyImageDensity = BLACK\\WHITE\nMaxDensity = 320\n"
                           << "MinDensity = 20\nMaxPDU = 65536\nImplicitOnly = false\nDisableNewVRs = false\n"
                           << "Supports12Bit = true\nSupportsImageSize = true\nSupportsPresentationLUT = false\n"
                           << "SupportsDecimateCrop = false\nSupportsTrim = false\n"
                           << "MagnificationType = REPLICATE\\NONE\nSmoothingType = NONE\nResolutionID = STANDARD\n"
                           << "OmitSOPClassUIDFromCreateResponse = false\nPresentationLUTMatchRequired = false\n"
                           << "PresentationLUTinFilmSession = false\n";
        // The -p argument names the QLPRINTER section written above. The port is waited for only
        // if the process could be started.
        return Peer.Start({tool, "-c", cfg, "-p", "QLPRINTER"}, Folder.Path) && Peer.WaitForPort(Port);
    }

    TDcmNetSettings Settings() const
    {
        TDcmNetSettings config;
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 20;
        // Title and port must agree with Aetitle and Port in the configuration written by Start.
        config.PrintNode = {"QLPRINTER", "127.0.0.1", Port};
        return config;
    }

    struct Stored {
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Grey;
        std::string Uid;
        // Stays 0 when no stored print refers to the image; real boxes count from 1, so 0 cannot
        // be mistaken for one.
        int Position = 0;  // image box position on the film, from the stored print
    };
    // The hardcopy images and the display formats of the stored prints,
    // once the expected number of images arrived (or after a wait).
    void Collect(std::size_t images, std::vector<Stored>& stored, std::vector<std::string>& formats) const
    {
        // Up to 100 rounds with a pause of 100 ms, so about ten seconds plus reading time. Each
        // round rebuilds both lists from nothing, which keeps a file from being counted twice.
        // When the rounds run out, the caller gets what the last one found and has to check the
        // sizes itself.
        for (int wait = 0; wait < 100; ++wait) {
            stored.clear();
            formats.clear();
            std::map<std::string, int> positions;
            for (const auto& entry : fs::recursive_directory_iterator(Database)) {
                if (!entry.is_regular_file()) continue;
                DcmFileFormat file;
                // Skips whatever is not readable as DICOM; a file that was incomplete in this
                // round gets another chance in the next.
                if (file.loadFile(entry.path().c_str()).bad()) continue;
                DcmDataset* set = file.getDataset();
                OFString sopClass;
                set->findAndGetOFString(DCM_SOPClassUID, sopClass);
                if (sopClass == UID_RETIRED_StoredPrintStorage) {
                    OFString format;
                    set->findAndGetOFString(DCM_ImageDisplayFormat, format, 0, OFTrue);
                    formats.push_back(format.c_str());
                    DcmStack stack;
                    // The stack remembers where the last hit was, so each call moves on to the
                    // next image box sequence until none is left. It has to be a fresh stack for
                    // each file.
                    while (set->search(DCM_RETIRED_ImageBoxContentSequence, stack, ESM_afterStackTop, OFTrue).good()) {
                        auto* sequence = dynamic_cast<DcmSequenceOfItems*>(stack.top());
                        for (unsigned long i = 0; sequence && i < sequence->card(); ++i) {
                            DcmItem* box = sequence->getItem(i);
                            Uint16 position = 0;
                            box->findAndGetUint16(DCM_ImageBoxPosition, position);
                            DcmItem* reference = nullptr;
                            OFString uid;
                            if (box->findAndGetSequenceItem(DCM_ReferencedImageSequence, reference, 0).good())
                                reference->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid);
                            // Noted by UID because the directory walk may meet the stored print
                            // before or after its images; the two are joined once the walk is
                            // over.
                            positions[uid.c_str()] = position;
                        }
                    }
                    continue;
                }
                if (sopClass != UID_RETIRED_HardcopyGrayscaleImageStorage) continue;
                Uint16 rows = 0, columns = 0;
                const Uint8* pixels = nullptr;
                unsigned long count = 0;
                set->findAndGetUint16(DCM_Rows, rows);
                set->findAndGetUint16(DCM_Columns, columns);
                set->findAndGetUint8Array(DCM_PixelData, pixels, &count);
                OFString uid;
                set->findAndGetOFString(DCM_SOPInstanceUID, uid);
                Stored image{columns, rows, {}, uid.c_str(), 0};
                // The bytes belong to the file object, which ends with this loop pass, so they are
                // copied. DICOM pads pixel data to an even length: a page of 2895 x 4095 has
                // 11855025 pixels but 11855026 bytes, and the extra one would spoil the comparison
                // of Grey.
                if (pixels) image.Grey.assign(pixels, pixels + std::min<unsigned long>(count, 1ul * rows * columns));
                stored.push_back(std::move(image));
            }
            for (Stored& image : stored)
                if (positions.count(image.Uid)) image.Position = positions[image.Uid];
            // Images alone are not enough: without a stored print there would be no format and no
            // box positions.
            if (stored.size() >= images && !formats.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

// A w x h picture with a diagonal pattern, calibrated at 0.1 mm.
TRQBitmapPtr Picture(int w, int h, int seed)
{
    auto* image = new CImage(static_cast<unsigned>(w), static_cast<unsigned>(h), 8, 3, CImage::TypeColour);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The seed sets the slope of the diagonals, so pictures with different seeds differ.
            // With seed 2, x = 100 and y = 100 the sum is 300, which wraps to 44; the second
            // channel is then 211 and the third 80.
            const auto v = static_cast<unsigned char>((x + y * seed) % 256);
            row[static_cast<std::size_t>(x) * 3] = v;
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(255 - v);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(seed * 40);
        }
        // The start is counted in pixels, not bytes: row 2 of a picture 300 wide begins at 600,
        // although each row buffer holds 900 bytes.
        image->WriteFramePixels(0, row.data(), static_cast<unsigned>(w), static_cast<unsigned>(y * w));
    }
    TRQBitmapPtr record(new TRQBitmap);
    record->Bitmap = CSafePtr<CImage>(image);
    record->ImageXml = "<image><general><Attribute name=\"modality\">panorama</Attribute></general><calibration>"
                       "<Attribute name=\"pixel_width\">0.1</Attribute><Attribute name=\"pixel_height\">0.1</Attribute>"
                       "</calibration></image>";
    return record;
}

// The container with the program's print dialog in DICOM print mode, its
// DICOM events answered by the film printer.
struct Container {
    TRQComponentContainer container;
    TRQPrintDialog* component = nullptr;
    explicit Container(TFilmPrinter& printer)
    {
        // The creator must be set before CreatePrintDialog is called. It captures this, so a
        // Container must stay where it was built.
        container.Creators.PrintDialog = [this](TRQComponentContainer&,
                                                const TRQComponentKeys& keys) -> std::unique_ptr<IRQComponent> {
            auto made = MakeQtPrintDialog(keys.Path);
            // Taken before the return gives the ownership away; the pointer is only for looking at
            // the dialog component.
            component = made.get();
            return made;
        };
        container.CreatePrintDialog();
        if (component) component->PrintMode = PM_DICOM_PRINT_MODE;
        // Only the address is kept, so the printer has to outlive the container; the tests declare
        // it first for that reason.
        container.DicomPrint = &printer;
    }
};

bool SameStored(const PrintScp::Stored& stored, const TDcmtkPrintControl::TPage& page)
{
    // The sizes are compared too, since a 2 x 3 and a 3 x 2 image can hold the same bytes.
    return stored.Width == page.Width && stored.Height == page.Height && stored.Grey == page.Grey;
}

// Each test gets its own server, port and database, so prints of one test cannot be collected by
// another.
class DicomFilmPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        // A skip in SetUp also keeps the test body from running.
        if (!scp.Start()) GTEST_SKIP() << "dcmprscp is not installed or did not start (Debian package dcmtk)";
    }
    PrintScp scp;
};


TEST_F(DicomFilmPrint, AFreeLayoutPageArrivesAsOneHardcopyImageOfThePageBitmap)
{
    TFilmPrinter printer(scp.Settings());
    Container c(printer);
    ASSERT_TRUE(c.component);
    TFormPrintDialog form(*c.component);
    ASSERT_TRUE(form.AddImage(Picture(600, 400, 1)));
    form.show();
    QApplication::processEvents();
    ASSERT_FALSE(form.IsGridMode());
    ASSERT_TRUE(form.PrintDicom()) << (printer.Errors.empty() ? printer.Control->GetLastError() : printer.Errors[0]);
    ASSERT_EQ(printer.Sent.size(), 1u);
    // What was sent is the editor's page bitmap.
    const TDcmBitmapPtr page = form.Document()->GetDicomBitmapPage();
    ASSERT_TRUE(page.Get() && page->Bitmap);
    EXPECT_EQ(printer.Sent[0]->Bitmap->Width, page->Bitmap->Width);
    EXPECT_EQ(printer.Sent[0]->Bitmap->Height, page->Bitmap->Height);
    EXPECT_TRUE(printer.Sent[0]->Bitmap->Rgb == page->Bitmap->Rgb);

    std::vector<PrintScp::Stored> stored;
    std::vector<std::string> formats;
    scp.Collect(1, stored, formats);
    ASSERT_EQ(stored.size(), 1u) << "the page did not arrive";
    // A single entry also shows that just one film was printed.
    EXPECT_EQ(formats, std::vector<std::string>{"STANDARD\\1,1"});
    // An A4 page at the film's 4095 pixels height.
    EXPECT_EQ(stored[0].Width, 2895);
    // The width follows from the A4 proportions: 4095 * 210 / 297 = 2895.45, cut to 2895.
    EXPECT_EQ(stored[0].Height, 4095);
    // The expected page comes from the control's own grey conversion, so this checks that the
    // pixels survive the transfer, not the grey formula itself.
    const auto grey = TDcmtkPrintControl::ToGreyPage(*page->Bitmap, 4095, 4095);
    EXPECT_TRUE(SameStored(stored[0], grey)) << stored[0].Width << "x" << stored[0].Height << " against " << grey.Width
                                             << "x" << grey.Height;
    EXPECT_TRUE(form.Printed());
}

TEST_F(DicomFilmPrint, GridSlotsArriveAsOneHardcopyImageEachInTheirBoxesOfTheFilm)
{
    TFilmPrinter printer(scp.Settings());
    Container c(printer);
    ASSERT_TRUE(c.component);
    TFormPrintDialog form(*c.component);
    // Widths of 300, 400 and 500 with seeds 1 to 3 make the pictures distinct, which the search by
    // pixels below relies on.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(form.AddImage(Picture(300 + 100 * i, 200, i + 1)));
    form.show();
    QApplication::processEvents();
    form.EnterGridLayout();
    form.GridSizeSelected(2, 2);
    for (int i = 0; i < 3; ++i) form.SetImageChecked(i, true);
    ASSERT_TRUE(form.IsGridMode());
    // The third image goes to the last slot: the slot left of it stays empty.
    TImageElement* third = form.Document()->FindImage(2);
    ASSERT_TRUE(third);
    form.Document()->SetImageToGridPosition(third, 3);
    // Position 2 is the first column of the second row.
    ASSERT_EQ(form.Document()->GetImageInGridPosition(2), nullptr);
    ASSERT_TRUE(form.PrintDicom()) << (printer.Errors.empty() ? printer.Control->GetLastError() : printer.Errors[0]);
    ASSERT_EQ(printer.Sent.size(), 3u) << "one bitmap per filled slot";

    std::vector<PrintScp::Stored> stored;
    std::vector<std::string> formats;
    scp.Collect(3, stored, formats);
    EXPECT_EQ(formats, std::vector<std::string>{"STANDARD\\2,2"});
    ASSERT_EQ(stored.size(), 3u);
    // Each slot's bitmap, as the editor renders it, arrived once in grey, in
    // the film's box of that slot (boxes count row by row from 1).
    for (int slot : {0, 1, 3}) {
        // Column first, then row: slot 1 is column 1 of row 0, slot 3 is column 1 of row 1.
        const TDcmBitmapPtr bitmap = form.Document()->GetDicomBitmap(slot % 2, slot / 2);
        ASSERT_TRUE(bitmap.Get() && bitmap->Bitmap) << slot;
        const auto grey = TDcmtkPrintControl::ToGreyPage(*bitmap->Bitmap, 4095, 4095);
        // Found by content, because the order of the directory walk says nothing about the slots.
        const auto found = std::find_if(stored.begin(), stored.end(), [&](const PrintScp::Stored& s) { return SameStored(s, grey); });
        ASSERT_NE(found, stored.end()) << "slot " << slot;
        // Slot 3 must be in box 4, not 3: the empty slot keeps its box and the later images do not
        // move up.
        EXPECT_EQ(found->Position, slot + 1) << "slot " << slot;
        EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [&](const PrintScp::Stored& s) { return SameStored(s, grey); }), 1);
    }
}

}  // namespace
