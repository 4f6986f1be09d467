#pragma once
// The print control over DCMTK's Basic Grayscale Print Management: properties
// 256 and 257 give the film box's image display format "STANDARD\A,B", 272
// the film record (copies, priority, medium, destination, label,
// orientation, size, densities); each added page becomes one grayscale image
// box, scaled down to fit MaxPrintImageWidth x MaxPrintImageHeight, with the
// image record's scale as Requested Image Size when ReqImgSizeOnFreeLayout
// is set. Colour is not sent: pages are printed in grey.

#include <functional>
#include <string>
#include <vector>

#include "dicomnet/DcmNetConfig.h"
#include "dicomnet/DcmPrint.h"

class TDcmtkPrintControl : public IDcmPrintControl {
public:
    explicit TDcmtkPrintControl(std::function<TDcmNetSettings()> config);

    int MaxPrintImageWidth = 4095;
    int MaxPrintImageHeight = 4095;
    bool ReqImgSizeOnFreeLayout = true;

    bool AddImage(const TDcmBitmapPixels& pixels, const TDcmImageRecord& record) override;
    bool SetPrintProperty(int property, const std::vector<std::uint8_t>& value) override;
    bool StartPrinting() override;
    bool ClearPrintJob() override;

    const std::string& GetLastError() const { return LastError; }
    std::string GetImageDisplayFormat() const { return DcmImageDisplayFormat(CountA, CountB); }

    struct TPage {
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Grey;
        double RequestedSize = 0;
        int Column = 0;
        int Row = 0;
    };
    const std::vector<TPage>& GetPages() const { return Pages; }
    // An RGB page as 8-bit grey within the size limits (aspect kept).
    static TPage ToGreyPage(const TDcmBitmapPixels& pixels, int maxWidth, int maxHeight);

private:
    std::function<TDcmNetSettings()> Config;
    int CountA = 1;
    int CountB = 1;
    TDcmFilmRecord Film{};
    std::vector<TPage> Pages;
    std::string LastError;
};
