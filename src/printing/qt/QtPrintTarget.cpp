/*
 * Drives one QPrinter through a job and reports the sheet's geometry in device pixels.
 * BeginDocument opens the painter on the printer and wraps it in a canvas; drawing goes on while
 * that painter is active, and EndDocument or AbortDocument closes it. The canvas only points at
 * the painter, so the closing methods drop the canvas first.
 */
#include "printing/qt/QtPrintTarget.h"

#include <QPageLayout>

#include <algorithm>

TQtPrintTarget::TQtPrintTarget(QPrinter* printer) : Printer(printer) {}

int TQtPrintTarget::ResolutionX() const
{
    return Printer ? Printer->resolution() : 0;
}

int TQtPrintTarget::PhysicalWidth() const
{
    return Printer ? Printer->paperRect(QPrinter::DevicePixel).toRect().width() : 0;
}

int TQtPrintTarget::PhysicalHeight() const
{
    return Printer ? Printer->paperRect(QPrinter::DevicePixel).toRect().height() : 0;
}

int TQtPrintTarget::SizeTolerance() const
{
    // One point in pixels, rounded up, but at least 2: 300 dpi gives (300 + 71) / 72 = 5, while 72
    // dpi gives 1 and so 2.
    return std::max(2, (ResolutionX() + 71) / 72);
}

int TQtPrintTarget::OffsetX() const
{
    if (!Printer) return 0;
    return static_cast<int>(Printer->pageRect(QPrinter::DevicePixel).left() - Printer->paperRect(QPrinter::DevicePixel).left());
}

int TQtPrintTarget::OffsetY() const
{
    if (!Printer) return 0;
    return static_cast<int>(Printer->pageRect(QPrinter::DevicePixel).top() - Printer->paperRect(QPrinter::DevicePixel).top());
}

bool TQtPrintTarget::BeginDocument(const std::string& name)
{
    if (!Printer) return false;
    Printer->setDocName(QString::fromStdString(name));
    if (!Painter.begin(Printer)) return false;
    PageCanvas = std::make_unique<TQtPrintCanvas>(&Painter, true);
    return true;
}

IPrintCanvas* TQtPrintTarget::Canvas()
{
    return Painter.isActive() ? PageCanvas.get() : nullptr;
}

void TQtPrintTarget::FillSheet(unsigned color)
{
    if (!Painter.isActive()) return;
    // Outside full-page mode the painter's origin is the corner of the printable area, so the fill
    // starts at minus the offsets to cover the margins too.
    Painter.fillRect(QRect(-OffsetX(), -OffsetY(), PhysicalWidth(), PhysicalHeight()), TQtPrintCanvas::ToQColor(color));
}

// Qt hands the single page to the printer when the painter ends: here the page
// counts as taken while the painter still draws and the printer reports no
// error.
bool TQtPrintTarget::EndPage()
{
    // From here Canvas() gives null, although the painter stays open until the document ends.
    PageCanvas.reset();
    return Painter.isActive() && Printer && Printer->printerState() != QPrinter::Error;
}

bool TQtPrintTarget::EndDocument()
{
    PageCanvas.reset();
    const bool ended = !Painter.isActive() || Painter.end();
    return ended && Printer && Printer->printerState() != QPrinter::Error;
}

void TQtPrintTarget::AbortDocument()
{
    PageCanvas.reset();
    // The abort comes while the painter is still open, since ending the painter first would hand
    // the page to the printer.
    if (Printer) Printer->abort();
    if (Painter.isActive()) Painter.end();
}

std::unique_ptr<QPrinter> TQtPrintTarget::MakePdfPrinter(const std::string& path, bool landscape, int dpi)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setResolution(dpi);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setFullPage(false);
    return printer;
}
