#pragma once
// The label font of a 3D measurement in Qt terms, and the font dialog the
// reconstruction window edits it with (scalable fonts only).

#include <QFont>

#include "tomo/RecoMeasurementRules.h"

class QFontDialog;
class QWidget;

TZQMFontStyle ZQMFontStyleOfQFont(const QFont& font);
QFont ZQMQFontOf(const TZQMFontStyle& style);

// Shows the dialog owned by owner, starting on style; on OK style becomes
// the chosen font and the result is true. prepare (tests) sees the dialog
// before it runs.
bool ZQMRunMeasurementFontDialog(QWidget* owner, TZQMFontStyle& style,
                                 const std::function<void(QFontDialog&)>& prepare = {});
