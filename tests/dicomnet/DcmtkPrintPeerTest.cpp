#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include "dicomnet/DcmPageSetup.h"
#include "dicomnet/DcmPrint.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkPrintControl.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

TEST(DcmtkPrintControl, PagesAreGreyAndWithinTheSizeLimits)
{
    TDcmBitmapPixels pixels(400, 100);
    for (int x = 0; x < 400; ++x) {
        std::uint8_t* p = pixels.Pixel(x, 50);
        p[0] = 255;  // red
    }
    const auto page = TDcmtkPrintControl::ToGreyPage(pixels, 200, 4095);
    EXPECT_EQ(page.Width, 200);
    EXPECT_EQ(page.Height, 50);
    EXPECT_EQ(page.Grey[static_cast<std::size_t>(25) * 200 + 10], 76);  // 255 * 0.299
    EXPECT_EQ(page.Grey[0], 0);
    TDcmtkPrintControl control([] { return TDcmNetSettings(); });
    EXPECT_FALSE(control.SetPrintProperty(256, {0, 0, 0, 0}));
    EXPECT_TRUE(control.SetPrintProperty(256, {3, 0, 0, 0}));
    EXPECT_TRUE(control.SetPrintProperty(257, {2, 0, 0, 0}));
    EXPECT_EQ(control.GetImageDisplayFormat(), "STANDARD\\3,2");
    EXPECT_FALSE(control.StartPrinting());  // no page
}

TEST(DcmtkPrintControl, ScaledPagesFillTheLimitExactly)
{
    struct {
        int width, height, maxWidth, maxHeight, expectedWidth, expectedHeight;
    } cases[] = {{5000, 100, 4095, 4095, 4095, 82}, {100, 5000, 4095, 4095, 82, 4095},
                 {8190, 10, 4095, 4095, 4095, 5},   {4095, 4095, 4095, 4095, 4095, 4095},
                 {3, 2, 4095, 4095, 3, 2}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.width) + "x" + std::to_string(entry.height));
        TDcmBitmapPixels pixels(entry.width, entry.height);
        const auto page = TDcmtkPrintControl::ToGreyPage(pixels, entry.maxWidth, entry.maxHeight);
        EXPECT_EQ(page.Width, entry.expectedWidth);
        EXPECT_EQ(page.Height, entry.expectedHeight);
        EXPECT_EQ(page.Grey.size(), static_cast<std::size_t>(page.Width) * page.Height);
    }
}

// dcmprscp with a generated printer offering the twelve film sizes: a page
// printed through TDcmPrint arrives as a stored print with its film settings.
TEST(DcmtkPrintPeer, APagePrintedOnDcmprscpIsStoredWithItsFilmSettings)
{
    const std::string tool = peertest::FindTool("dcmprscp");
    if (tool.empty())
        GTEST_SKIP() << "dcmprscp is not installed (Debian package dcmtk)";
    peertest::TempFolder folder;
    const int port = peertest::FreePort();
    const std::string db = folder.Path + "/database";
    fs::create_directories(db);
    std::string sizes;
    for (const auto& size : DcmFilmSizes())
        sizes += (sizes.empty() ? "" : "\\") + std::string(size.Id);
    const std::string cfg = folder.Path + "/print.cfg";
    std::ofstream(cfg) << "[[GENERAL]]\n[DATABASE]\nDirectory = " << db << "\n[PRINT]\nDump = false\n"
                       << "[[COMMUNICATION]]\n[QLPRINTER]\nAetitle = QLPRINTER\nDescription = Test printer\n"
                       << "Hostname = localhost\nPort = " << port << "\nType = LOCALPRINTER\n"
                       << "DisplayFormat = 1,1\\2,1\\2,2\nFilmSizeID = " << sizes
                       << "\nMediumType = PAPER\\CLEAR FILM\\BLUE FILM\nFilmDestination = MAGAZINE\\PROCESSOR\n"
                       << "BorderDensity = BLACK\\WHITE\nEmptyImageDensity = BLACK\\WHITE\nMaxDensity = 320\n"
                       << "MinDensity = 20\nMaxPDU = 32768\nImplicitOnly = false\nDisableNewVRs = false\n"
                       << "Supports12Bit = true\nSupportsImageSize = true\nSupportsPresentationLUT = false\n"
                       << "SupportsDecimateCrop = false\nSupportsTrim = false\n"
                       << "MagnificationType = REPLICATE\\NONE\nSmoothingType = NONE\nResolutionID = STANDARD\n"
                       << "OmitSOPClassUIDFromCreateResponse = false\nPresentationLUTMatchRequired = false\n"
                       << "PresentationLUTinFilmSession = false\n";
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({tool, "-c", cfg, "-p", "QLPRINTER"}, folder.Path));
    ASSERT_TRUE(peer.WaitForPort(port)) << "dcmprscp did not listen";
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 10;
    config.PrintNode = {"QLPRINTER", "127.0.0.1", port};
    EXPECT_TRUE(DcmtkEcho(config, config.PrintNode, nullptr).Ok);
    auto* control = new TDcmtkPrintControl([config] { return config; });
    TDcmPrint print{std::unique_ptr<IDcmPrintControl>(control)};
    std::vector<std::string> errors;
    print.OnError = [&](TDcmPrint*, TRQError& e) { errors.push_back(e.ErrorMessage.Message); };
    TDcmPageSetupInfo film;
    film.FilmSizeID = "14INX17IN";
    film.FilmOrientation = "LANDSCAPE";
    film.MediumType = "BLUE FILM";
    film.NumberOfCopies = 2;
    print.SetPageSetup(film);
    TDcmBitmapPtr bitmap(new TDcmBitmap);
    bitmap->Bitmap = new TDcmBitmapPixels(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = bitmap->Bitmap->Pixel(x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x * 4);
        }
    ASSERT_TRUE(print.AddImage(bitmap));
    const bool printed = print.Execute();
    EXPECT_TRUE(printed) << control->GetLastError();
    EXPECT_TRUE(errors.empty());
    // The stored print (and its hardcopy image) land in the printer's database.
    bool storedPrint = false;
    std::string filmSize, orientation;
    for (int wait = 0; wait < 1800 && !storedPrint; ++wait) {
        for (const auto& entry : fs::recursive_directory_iterator(db)) {
            if (!entry.is_regular_file())
                continue;
            DcmFileFormat file;
            if (file.loadFile(entry.path().c_str()).bad())
                continue;
            OFString sopClass;
            file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
            if (sopClass != "1.2.840.10008.5.1.1.27")  // Stored Print Storage
                continue;
            storedPrint = true;
            OFString value;
            file.getDataset()->findAndGetOFString(DCM_FilmSizeID, value, 0, OFTrue);
            filmSize = value.c_str();
            file.getDataset()->findAndGetOFString(DCM_FilmOrientation, value, 0, OFTrue);
            orientation = value.c_str();
        }
        if (!storedPrint)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(storedPrint);
    EXPECT_EQ(filmSize, "14INX17IN");
    EXPECT_EQ(orientation, "LANDSCAPE");
}

// The N-CREATE requests of Basic Film Sessions in dcmprscp's dump of every
// DIMSE message it received: the declared set and the label, as bytes.
struct DumpedFilmSession {
    std::string Declared;
    std::string Label;
};

std::vector<DumpedFilmSession> FilmSessionsInDump(const std::string& path)
{
    std::vector<DumpedFilmSession> sessions;
    std::ifstream log(path, std::ios::binary);
    std::string line;
    bool inCreate = false;
    DumpedFilmSession current;
    bool isSession = false;
    const auto valueOf = [&line]() {
        const auto open = line.find('[');
        const auto close = line.rfind(']');
        return open == std::string::npos || close == std::string::npos || close < open
                   ? std::string()
                   : line.substr(open + 1, close - open - 1);
    };
    while (std::getline(log, line)) {
        if (line.find("Message Type") != std::string::npos) {
            if (inCreate && isSession)
                sessions.push_back(current);
            inCreate = line.find("N-CREATE RQ") != std::string::npos;
            current = DumpedFilmSession();
            isSession = false;
        } else if (inCreate && line.find("Affected SOP Class UID") != std::string::npos) {
            isSession = line.find("BasicFilmSession") != std::string::npos ||
                        line.find("1.2.840.10008.5.1.1.1") != std::string::npos;
        } else if (inCreate && line.find("(0008,0005)") != std::string::npos) {
            current.Declared = valueOf();
        } else if (inCreate && line.find("(2000,0050)") != std::string::npos) {
            current.Label = valueOf();
        }
    }
    if (inCreate && isSession)
        sessions.push_back(current);
    return sessions;
}

// A non-ASCII film session label goes out in the set it declares (Latin-1
// where it fits, else UTF-8). DCMTK's print SCP takes no Specific Character
// Set in a film session and refuses the attribute: the film is printed with
// the label in ASCII, each other character as "?". An ASCII label goes once,
// as it is, without a declaration.
TEST(DcmtkPrintPeer, AFilmSessionLabelOutsideAsciiGoesInItsSetAndInAsciiWhereThePrinterRefusesTheSet)
{
    const std::string tool = peertest::FindTool("dcmprscp");
    if (tool.empty())
        GTEST_SKIP() << "dcmprscp is not installed (Debian package dcmtk)";
    struct Case {
        std::string label;  // UTF-8
        const char* declared;
        std::string bytes;  // the label in the declared set
        std::string ascii;  // the label the printer accepts
    };
    const Case cases[] = {
        {"Praxis M\xc3\xbcller", "ISO_IR 100", "Praxis M\xfcller", "Praxis M?ller"},
        {"\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae 7", "ISO_IR 192",
         "\xce\x94\xce\xbf\xce\xba\xce\xb9\xce\xbc\xce\xae 7", "?????? 7"},
        {"Praxis Berg", "", "Praxis Berg", "Praxis Berg"},
        // The film record keeps 64 bytes: a character it splits is left out.
        {std::string(63, 'A') + "\xc3\xbc", "", std::string(63, 'A'), std::string(63, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        peertest::TempFolder folder;
        const int port = peertest::FreePort();
        const std::string db = folder.Path + "/database";
        fs::create_directories(db);
        const std::string cfg = folder.Path + "/print.cfg";
        std::ofstream(cfg) << "[[GENERAL]]\n[DATABASE]\nDirectory = " << db << "\n[PRINT]\nDump = false\n"
                           << "[[COMMUNICATION]]\n[QLPRINTER]\nAetitle = QLPRINTER\nDescription = Test printer\n"
                           << "Hostname = localhost\nPort = " << port << "\nType = LOCALPRINTER\n"
                           << "DisplayFormat = 1,1\nFilmSizeID = 8INX10IN\nMediumType = PAPER\n"
                           << "FilmDestination = MAGAZINE\nMaxDensity = 320\nMinDensity = 20\nMaxPDU = 32768\n"
                           << "ImplicitOnly = false\nDisableNewVRs = false\nSupports12Bit = true\n"
                           << "SupportsImageSize = true\nSupportsPresentationLUT = false\n"
                           << "SupportsDecimateCrop = false\nSupportsTrim = false\nMagnificationType = REPLICATE\n"
                           << "SmoothingType = NONE\nResolutionID = STANDARD\n"
                           << "OmitSOPClassUIDFromCreateResponse = false\nPresentationLUTMatchRequired = false\n"
                           << "PresentationLUTinFilmSession = false\n";
        peertest::PeerProcess peer;
        ASSERT_TRUE(peer.Start({tool, "+d", "-c", cfg, "-p", "QLPRINTER"}, folder.Path));
        ASSERT_TRUE(peer.WaitForPort(port)) << "dcmprscp did not listen";
        TDcmNetSettings config;
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 10;
        config.PrintNode = {"QLPRINTER", "127.0.0.1", port};
        auto* control = new TDcmtkPrintControl([config] { return config; });
        TDcmPrint print{std::unique_ptr<IDcmPrintControl>(control)};
        TDcmPageSetupInfo film;
        film.FilmSizeID = "8INX10IN";
        film.MediumType = "PAPER";
        film.FilmSessionLabel = c.label;
        print.SetPageSetup(film);
        TDcmBitmapPtr bitmap(new TDcmBitmap);
        bitmap->Bitmap = new TDcmBitmapPixels(16, 8);
        ASSERT_TRUE(print.AddImage(bitmap));
        EXPECT_TRUE(print.Execute()) << control->GetLastError();
        peer.Stop();
        const std::vector<DumpedFilmSession> sessions = FilmSessionsInDump(folder.Path + "/peer.log");
        const bool ascii = *c.declared == 0;
        ASSERT_EQ(sessions.size(), ascii ? 1u : 2u);
        EXPECT_EQ(sessions.front().Declared, c.declared);
        EXPECT_EQ(sessions.front().Label, c.bytes);
        EXPECT_EQ(sessions.back().Declared, "");
        EXPECT_EQ(sessions.back().Label, c.ascii);
    }
}

}  // namespace
