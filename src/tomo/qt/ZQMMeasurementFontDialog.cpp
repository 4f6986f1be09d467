/*
 * Converts label fonts between the program's style record and QFont, and runs the font dialog on
 * top of these two conversions. The style goes in as the dialog's starting font and is overwritten
 * only when the user accepts.
 */
#include "tomo/qt/ZQMMeasurementFontDialog.h"

#include <QFontDialog>

#include "settings/Translator.h"

TZQMFontStyle ZQMFontStyleOfQFont(const QFont& font)
{
    TZQMFontStyle style;
    style.Name = font.family().toStdString();
    // Qt reports -1 for a font sized in pixels. Then -1 + 0.5 = -0.5 is cut to 0, which ZQMQFontOf
    // reads as "no size given".
    style.Size = font.pointSize() > 0 ? font.pointSize() : static_cast<int>(font.pointSizeF() + 0.5);
    style.Bold = font.bold();
    style.Italic = font.italic();
    style.Underline = font.underline();
    style.StrikeOut = font.strikeOut();
    return style;
}

QFont ZQMQFontOf(const TZQMFontStyle& style)
{
    QFont font(QString::fromStdString(style.Name));
    // A size of 0 or less keeps Qt's default, since setPointSize needs a positive value.
    if (style.Size > 0) {
        font.setPointSize(style.Size);
    }
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    font.setUnderline(style.Underline);
    font.setStrikeOut(style.StrikeOut);
    return font;
}

bool ZQMRunMeasurementFontDialog(QWidget* owner, TZQMFontStyle& style,
                                 const std::function<void(QFontDialog&)>& prepare)
{
    QFontDialog dialog(ZQMQFontOf(style), owner);
    dialog.setOption(QFontDialog::ScalableFonts, true);
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromStdString(Translate("Font")));
    if (prepare) {
        // This has to come before exec(), which blocks until the dialog is closed.
        prepare(dialog);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    style = ZQMFontStyleOfQFont(dialog.selectedFont());
    return true;
}
