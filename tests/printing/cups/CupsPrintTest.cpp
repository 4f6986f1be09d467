// The print editor's page through a real CUPS queue: the test starts its own
// cupsd on a free loopback port with a queue whose backend (a script of the
// test's own) copies each job to a file; Qt's CUPS support lists the queue,
// the page is printed on it, and the job that arrives (Qt's PDF) is
// rasterised and checked. cupsd runs as root: without root the test skips.

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QAbstractButton>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "image/Image.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/RQPrintDialog.h"
#include "support/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

bool Accepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

void Write(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write)
{
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// cupsd with one raw queue "QLTest" whose jobs land in <folder>/out.pdf.
class TPrivateCups {
public:
    fs::path Folder;
    int Port = 0;
    pid_t Pid = -1;
    std::string Error;

    bool Start()
    {
        char pattern[] = "/tmp/ql-cups-XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no temporary folder");
        Folder = pattern;
        fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const char* sub : {"bin", "bin/backend", "cache", "state", "spool", "tmp", "log", "root", "root/ppd"})
            fs::create_directories(Folder / sub);
        // The server's programs, with a backend of our own beside the system's.
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups")) {
            if (entry.path().filename() == "backend") continue;
            fs::create_symlink(entry.path(), Folder / "bin" / entry.path().filename());
        }
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups/backend"))
            fs::create_symlink(entry.path(), Folder / "bin/backend" / entry.path().filename());
        Write(Folder / "bin/backend/qlfile",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct qlfile \"Unknown\" \"QuentarLite test file\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#qlfile:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n",
              fs::perms::owner_all);  // 0700: CUPS runs it as root
        const std::string f = Folder.string();
        Port = FreePort();
        Write(Folder / "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(Port) +
                                         "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        Write(Folder / "cups-files.conf",
              "ServerRoot " + f + "/root\nServerBin " + f + "/bin\nDataDir /usr/share/cups\nCacheDir " + f +
                  "/cache\nStateDir " + f + "/state\nRequestRoot " + f + "/spool\nTempDir " + f + "/tmp\nAccessLog " + f +
                  "/log/access_log\nErrorLog " + f + "/log/error_log\nPageLog " + f +
                  "/log/page_log\nSystemGroup root\nFileDevice Yes\nSandboxing Relaxed\n");
        Pid = fork();
        if (Pid == 0) {
            execlp("cupsd", "cupsd", "-f", "-c", (f + "/cupsd.conf").c_str(), "-s", (f + "/cups-files.conf").c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1800 && !Accepts(Port); ++i) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return Fail("cupsd ended at start: " + Log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!Accepts(Port)) return Fail("cupsd does not listen: " + Log());
        const std::string server = "127.0.0.1:" + std::to_string(Port);
        setenv("CUPS_SERVER", server.c_str(), 1);
        const std::string add = "lpadmin -h " + server + " -p QLTest -E -v qlfile:" + f + "/out.pdf -m raw > " + f +
                                "/log/lpadmin 2>&1";
        if (std::system(add.c_str()) != 0) return Fail("lpadmin failed: " + Log());
        return true;
    }

    std::string Log() const
    {
        std::ifstream in(Folder / "log/error_log");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream admin(Folder / "log/lpadmin");
        text += std::string((std::istreambuf_iterator<char>(admin)), std::istreambuf_iterator<char>());
        return text;
    }

    ~TPrivateCups()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && waitpid(Pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(Pid, &status, WNOHANG) == 0) {
                kill(Pid, SIGKILL);
                waitpid(Pid, &status, 0);
            }
        }
        std::error_code ignored;
        if (!Folder.empty()) fs::remove_all(Folder, ignored);
    }

private:
    bool Fail(const std::string& text)
    {
        Error = text;
        return false;
    }
};

// One private cupsd for the process's life: the print system's client takes
// the server's address from the environment once per process, so that a
// second server started by a later run of the test would not be seen.
TPrivateCups& SharedCups()
{
    static TPrivateCups cups;
    return cups;
}

TRQBitmapPtr RedRecord()
{
    auto* image = new CImage(600, 400, 8, 3, CImage::TypeColour);
    std::vector<unsigned char> row(600 * 3);
    for (int x = 0; x < 600; ++x) row[static_cast<std::size_t>(x) * 3 + 2] = 220;  // BGR: red
    for (int y = 0; y < 400; ++y) image->WriteFramePixels(0, row.data(), 600, static_cast<unsigned>(y * 600));
    TRQBitmapPtr record(new TRQBitmap);
    record->Bitmap = CSafePtr<CImage>(image);
    record->ImageXml = "<image><calibration><Attribute name=\"pixel_width\">0.1</Attribute>"
                       "<Attribute name=\"pixel_height\">0.1</Attribute></calibration></image>";
    return record;
}

}  // namespace

TEST(CupsPrinting, ThePageArrivesThroughAPrivateQueue)
{
    if (geteuid() != 0) GTEST_SKIP() << "starting a private cupsd needs root";
    TPrivateCups& cups = SharedCups();
    if (cups.Pid <= 0) {
        ASSERT_TRUE(cups.Start()) << cups.Error;
    }
    // What an earlier run printed is not this run's page.
    std::error_code ignored;
    fs::remove(cups.Folder / "out.pdf", ignored);
    fs::remove(cups.Folder / "page.png", ignored);
    qttest::EnsureQtApplication();
    InstallQtPrintCanvas();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains("QLTest")) << "Qt does not list the queue";

    TRQPrintDialog component;
    TFormPrintDialog form(component);
    ASSERT_TRUE(form.AddImage(RedRecord()));
    form.show();
    QApplication::processEvents();
    TImageElement* image = form.Document()->FindImage(0);
    image->SetLeft(30);
    image->SetTop(50);
    QPrinter printer(QPrinterInfo::printerInfo("QLTest"), QPrinter::HighResolution);
    // A raw queue has no paper list of its own: where it keeps a paper
    // smaller than the A4 page, the editor asks, and the user goes on.
    printer.setPageSize(QPageSize(QPageSize::A4));
    const bool smaller = printer.paperRect(QPrinter::Millimeter).height() < 296.0;
    std::unique_ptr<qttest::ModalDialogDriver> answer;
    if (smaller) {
        answer = std::make_unique<qttest::ModalDialogDriver>([](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->text().startsWith("The selected printer paper is smaller than the preview."));
            message->button(QMessageBox::Yes)->click();
        });
    }
    ASSERT_TRUE(form.PrintOn(printer));
    if (answer) { EXPECT_TRUE(answer->Ran()); }

    const fs::path out = cups.Folder / "out.pdf";
    for (int i = 0; i < 1800 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(out)) << "no job arrived: " << cups.Log();
    std::ifstream in(out, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    const std::string png = (cups.Folder / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 150 -png -singlefile '" + out.string() + "' '" + png + "'").c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    qttest::SaveScreenshot(page, "print_cups_page_150dpi");
    const double px = 150 / 25.4;
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // The queue prints in grey (no colour for a printer without a
            // driver): the red image shows dark on the white page.
            if (qGray(page.pixel(x, y)) < 128)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "the image is not on the printed page";
    EXPECT_NEAR(left / px, 30.0, 1.0);
    EXPECT_NEAR(top / px, 50.0, 1.0);
    EXPECT_NEAR((right + 1 - left) / px, 60.0, 1.0);
    EXPECT_NEAR((bottom + 1 - top) / px, 40.0, 1.0);
}
