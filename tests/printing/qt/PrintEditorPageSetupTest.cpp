// The page setup of the print editor: the logo of the header and footer,
// whatever depth its file has, and the header, footer and logo chosen in the
// setup dialog kept through changes of the page on the other tab.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "printing/HeaderFooter.h"
#include "printing/PreviewElements.h"
#include "printing/qt/FormPrintDialog.h"
#include "printing/qt/FormSetupDialog.h"
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/RQPrintDialog.h"
#include "support/qt/QtTestSupport.h"

namespace {

constexpr int kLogoWidth = 40, kLogoHeight = 20;

// A logo picture: the upper half red, the lower half blue, at 8 or 16 bits
// a sample, grey (light above, dark below) or colour; rows top first.
CSafePtr<CImage> LogoPicture(unsigned bits, bool colour)
{
    const unsigned bytes = (bits > 8 ? 2u : 1u) * (colour ? 3u : 1u);
    auto* image = new CImage(kLogoWidth, kLogoHeight, bits, bytes, colour ? CImage::TypeColour : CImage::TypeGrey);
    image->orientation = 7;
    const unsigned top = bits > 8 ? 65535u : 255u;
    for (int y = 0; y < kLogoHeight; ++y) {
        const bool upper = y < kLogoHeight / 2;
        // Stored blue, green, red.
        const unsigned sample[3] = {upper ? 0u : top, 0u, upper ? top : 0u};
        const unsigned grey = upper ? top * 9 / 10 : top / 10;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(kLogoWidth) * bytes);
        for (int x = 0; x < kLogoWidth; ++x)
            for (unsigned c = 0; c < (colour ? 3u : 1u); ++c) {
                const unsigned value = colour ? sample[c] : grey;
                const std::size_t at = (static_cast<std::size_t>(x) * (colour ? 3u : 1u) + c) * (bits > 8 ? 2u : 1u);
                if (bits > 8) {
                    const auto v = static_cast<std::uint16_t>(value);
                    std::memcpy(&row[at], &v, 2);
                } else {
                    row[at] = static_cast<std::uint8_t>(value);
                }
            }
        image->WriteFramePixels(0, row.data(), kLogoWidth, static_cast<unsigned>(y * kLogoWidth));
    }
    return CSafePtr<CImage>(image);
}

// A 24-bit Windows bitmap as such files are: rows bottom first.
void WriteBottomUpBmp(const std::string& path)
{
    const int rowBytes = (kLogoWidth * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = static_cast<std::uint32_t>(rowBytes * kLogoHeight);
    std::vector<std::uint8_t> file(54 + pixels, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kLogoWidth);
    put32(22, kLogoHeight);
    file[26] = 1;
    file[28] = 24;
    put32(34, pixels);
    for (int stored = 0; stored < kLogoHeight; ++stored) {
        const bool upper = kLogoHeight - 1 - stored < kLogoHeight / 2;
        for (int x = 0; x < kLogoWidth; ++x) {
            std::uint8_t* p = &file[54 + static_cast<std::size_t>(stored) * rowBytes + static_cast<std::size_t>(x) * 3];
            p[0] = upper ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = upper ? 255 : 0;  // red
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

// A folder of the test program's own, removed when the program ends.
std::string TempFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            char pattern[] = "/tmp/ql-logo-XXXXXX";
            if (mkdtemp(pattern)) path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    return folder.path;
}

TRQBitmapPtr Photo()
{
    auto* image = new CImage(200, 100, 8, 3, CImage::TypeColour);
    std::vector<std::uint8_t> row(600, 128);
    for (int y = 0; y < 100; ++y) image->WriteFramePixels(0, row.data(), 200, static_cast<unsigned>(y * 200));
    TRQBitmapPtr record(new TRQBitmap);
    record->BitmapType = BT_IMAGE;
    record->Bitmap = CSafePtr<CImage>(image);
    record->ImageXml = "<image/>";
    return record;
}

std::string SettingsWithLogo(const std::string& path)
{
    return "<print_settings><Attribute name=\"header_left\">Logo</Attribute><Attribute name=\"logo\">" + path +
           "</Attribute></print_settings>";
}

// The logo element of the page header, null when there is none.
TImageElement* HeaderLogo(TPreviewDocument& page)
{
    for (const auto& element : page.Elements())
        if (auto* image = dynamic_cast<TImageElement*>(element.get()); image && image->IsHeaderFooter)
            return image;
    return nullptr;
}

// The texts of the message boxes that came up (and were closed) while the
// work ran; empty when none did.
std::string MessagesWhile(const std::function<void()>& work)
{
    std::string texts;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts += box->text().toStdString();
            box->done(QMessageBox::Ok);
        }
    });
    timer.start();
    work();
    return texts;
}

class PrintEditorPageSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        InstallQtPrintCanvas();
        RegisterAllImageFormats();
    }
};


// A logo of 16 bits a sample (colour or grey) is a picture like any other:
// the header shows it, the right way up, without the message that the logo
// path is wrong; so does a bitmap file, whose rows are stored bottom first.
TEST_F(PrintEditorPageSetup, LogosOfEveryDepthShowInTheHeaderTheRightWayUp)
{
    struct Case {
        const char* name;
        unsigned bits;
        bool colour;
        bool bmp;
    };
    const Case cases[] = {
        {"logo8.png", 8, true, false},
        {"logo16.png", 16, true, false},
        {"grey16.png", 16, false, false},
        {"logo.bmp", 8, true, true},
    };
    for (const Case& c : cases) {
        const std::string path = TempFolder() + "/" + c.name;
        if (c.bmp) {
            WriteBottomUpBmp(path);
        } else {
            CImageFormatContainer formats;
            formats.Save(path.c_str(), LogoPicture(c.bits, c.colour), nullptr, -1, false);
        }
        TRQPrintDialog component;
        component.SetSettingsXml(SettingsWithLogo(path));
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(Photo()));
        const std::string message = MessagesWhile([&] {
            form.show();
            QApplication::processEvents();
        });
        EXPECT_EQ(message, "") << c.name;
        TImageElement* logo = HeaderLogo(*form.Document());
        ASSERT_TRUE(logo) << c.name << ": no logo in the header";
        const auto* picture = dynamic_cast<const TQtPrintPicture*>(logo->GetPicture().get());
        ASSERT_TRUE(picture) << c.name;
        const QImage& shown = picture->GetImage();
        ASSERT_EQ(shown.size(), QSize(kLogoWidth, kLogoHeight)) << c.name;
        const QColor upper = shown.pixelColor(kLogoWidth / 2, 2), lower = shown.pixelColor(kLogoWidth / 2, kLogoHeight - 3);
        if (c.colour) {
            EXPECT_EQ(upper, QColor(255, 0, 0)) << c.name;
            EXPECT_EQ(lower, QColor(0, 0, 255)) << c.name;
        } else {
            EXPECT_GT(upper.red(), 200) << c.name;
            EXPECT_LT(lower.red(), 50) << c.name;
        }
        form.reject();
    }
}

// Header, footer and logo chosen on their tab survive a change of the page
// on the other tab (orientation, paper type, a step of the width) before OK:
// the page's controls are shown anew, the header and footer lists are not.
TEST_F(PrintEditorPageSetup, HeaderFooterAndLogoChosenSurviveAChangeOfThePage)
{
    const std::string logo = TempFolder() + "/setup-logo.png";
    {
        CImageFormatContainer formats;
        formats.Save(logo.c_str(), LogoPicture(8, true), nullptr, -1, false);
    }
    struct Change {
        const char* name;
        void (*apply)(TFormSetupDialog&);
    };
    const Change changes[] = {
        {"landscape", [](TFormSetupDialog& d) { d.LandscapeButton()->click(); }},
        {"paper type",
         [](TFormSetupDialog& d) {
             d.PaperBox()->setCurrentIndex(1);
             emit d.PaperBox()->activated(1);
         }},
        {"units",
         [](TFormSetupDialog& d) {
             d.UnitsBox()->setCurrentIndex(1);
             emit d.UnitsBox()->activated(1);
         }},
        {"typed width",
         [](TFormSetupDialog& d) {
             d.WidthEdit()->setText("20 cm");
             emit d.WidthEdit()->editingFinished();
         }},
    };
    for (const Change& change : changes) {
        // A first use: the editor completed empty settings.
        TRQPrintDialog component;
        TFormPrintDialog form(component);
        ASSERT_TRUE(form.AddImage(Photo()));
        form.show();
        QApplication::processEvents();
        TFormSetupDialog* setup = form.SetupDialog();
        std::string message;
        {
            qttest::ModalDialogDriver driver([&](QWidget* w) {
                if (w != setup) {
                    if (auto* box = qobject_cast<QMessageBox*>(w)) message = box->text().toStdString();
                    w->close();
                    return;
                }
                // On the Header and Footer tab: the patient's name on the
                // left of the header, the logo on the right of the footer.
                setup->SelectHeaderFooterTab();
                setup->PositionBox(0)->setCurrentIndex(1);
                setup->PositionBox(5)->setCurrentIndex(9);
                setup->LogoEdit()->setText(QString::fromStdString(logo));
                // Back on the Page Setup tab, a change of the page; then OK.
                setup->SelectPageSetupTab();
                change.apply(*setup);
                setup->PressOk();
            });
            form.PageSetup();
        }
        EXPECT_EQ(message, "") << change.name;
        const std::vector<std::string> values = HeaderFooterValues(component.GetSettingsXml());
        ASSERT_EQ(values.size(), 6u);
        EXPECT_EQ(values[0], "Patient Name") << change.name;
        EXPECT_EQ(values[5], "Logo") << change.name;
        EXPECT_NE(component.GetSettingsXml().find(logo), std::string::npos) << change.name << ": the logo path was lost";
        EXPECT_TRUE(HeaderLogo(*form.Document())) << change.name << ": no logo on the page";
        form.reject();
    }
}

}  // namespace
