#pragma once
// Printing the page on a QPrinter: the chosen printer (through QPrintDialog)
// or a PDF file (tests, benchmarks).

#include <QPainter>
#include <QPrinter>

#include <memory>
#include <string>

#include "printing/PrintTarget.h"
#include "printing/qt/QtPrintCanvas.h"

class TQtPrintTarget : public IRQPrintTarget {
public:
    // The printer is not owned and must outlive the target.
    explicit TQtPrintTarget(QPrinter* printer);
    int ResolutionX() const override;
    int PhysicalWidth() const override;
    int PhysicalHeight() const override;
    // Qt keeps paper sizes in whole points: up to a point less than the
    // paper's millimetres.
    int SizeTolerance() const override;
    int OffsetX() const override;
    int OffsetY() const override;
    bool BeginDocument(const std::string& name) override;
    IPrintCanvas* Canvas() override;
    void FillSheet(unsigned color) override;
    bool EndPage() override;
    bool EndDocument() override;
    void AbortDocument() override;

    // A printer in high resolution writing a PDF file, landscape on request.
    static std::unique_ptr<QPrinter> MakePdfPrinter(const std::string& path, bool landscape, int dpi = 300);

private:
    QPrinter* Printer;
    QPainter Painter;
    std::unique_ptr<TQtPrintCanvas> PageCanvas;
};
