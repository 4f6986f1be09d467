/*
 * Copies property values between objects of matching class, with the base class Assign as the
 * common refusal. Each override tests the source with dynamic_cast, which gives null for a foreign
 * type, and then falls through to the base, which throws before anything is changed.
 */
#include "controls/PersistentTypes.h"

#include <string>

void TPersistentValue::Assign(const TPersistentValue& source)
{
    throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}

void TPointEx::Assign(const TPersistentValue& source)
{
    if (const auto* point = dynamic_cast<const TPointEx*>(&source)) {
        SetX(point->GetX());
        SetY(point->GetY());
        return;
    }
    TPersistentValue::Assign(source);
}

void TRectEx::Assign(const TPersistentValue& source)
{
    if (const auto* rect = dynamic_cast<const TRectEx*>(&source)) {
        SetTop(rect->GetTop());
        SetLeft(rect->GetLeft());
        SetBottom(rect->GetBottom());
        SetRight(rect->GetRight());
        return;
    }
    TPersistentValue::Assign(source);
}

void TDoubleRectEx::Assign(const TPersistentValue& source)
{
    // A TRectEx is not accepted here, since the two rectangle classes are unrelated.
    if (const auto* rect = dynamic_cast<const TDoubleRectEx*>(&source)) {
        SetTop(rect->GetTop());
        SetLeft(rect->GetLeft());
        SetBottom(rect->GetBottom());
        SetRight(rect->GetRight());
        return;
    }
    TPersistentValue::Assign(source);
}
