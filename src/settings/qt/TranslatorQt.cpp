/*
 * Sets a form's layout direction, which Qt passes on to child widgets that have none set of their
 * own.
 */
#include "settings/qt/TranslatorQt.h"

#include "settings/Translator.h"

#include <QWidget>

void ApplyFontSettings(const TRQTranslator& translator, QWidget* form)
{
    if (form == nullptr) {
        return;
    }
    form->setLayoutDirection(translator.RightToLeft.load() ? Qt::RightToLeft : Qt::LeftToRight);
}

void ApplyFontSettings(QWidget* form)
{
    ApplyFontSettings(GetRQTranslator(), form);
}
