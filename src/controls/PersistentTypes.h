#pragma once
// A point and two rectangles that components publish as properties and copy
// with Assign.

#include "settings/ConvertError.h"

// Base of the copyable property values: Assign from an unrelated value type
// raises the conversion error.
class TPersistentValue {
public:
    virtual ~TPersistentValue() = default;
    virtual void Assign(const TPersistentValue& source);
    virtual const char* ClassName() const = 0;
};

// Assign raises EConvertError (settings/ConvertError.h) for a source of
// another class.

class TPointEx : public TPersistentValue {
public:
    TPointEx() = default;
    TPointEx(int x, int y) : x_(x), y_(y) {}

    int GetX() const { return x_; }
    int GetY() const { return y_; }
    void SetX(int value) { x_ = value; }
    void SetY(int value) { y_ = value; }

    void Assign(const TPersistentValue& source) override;
    const char* ClassName() const override { return "TPointEx"; }

private:
    int x_ = 0;
    int y_ = 0;
};

class TRectEx : public TPersistentValue {
public:
    TRectEx() = default;

    int GetTop() const { return top_; }
    int GetLeft() const { return left_; }
    int GetBottom() const { return bottom_; }
    int GetRight() const { return right_; }
    void SetTop(int value) { top_ = value; }
    void SetLeft(int value) { left_ = value; }
    void SetBottom(int value) { bottom_ = value; }
    void SetRight(int value) { right_ = value; }

    void Assign(const TPersistentValue& source) override;
    const char* ClassName() const override { return "TRectEx"; }

private:
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
};

class TDoubleRectEx : public TPersistentValue {
public:
    TDoubleRectEx() = default;
    TDoubleRectEx(double left, double top, double right, double bottom)
        : top_(top), left_(left), bottom_(bottom), right_(right)
    {
    }

    double GetTop() const { return top_; }
    double GetLeft() const { return left_; }
    double GetBottom() const { return bottom_; }
    double GetRight() const { return right_; }
    double GetWidth() const { return right_ - left_; }
    double GetHeight() const { return bottom_ - top_; }
    void SetTop(double value) { top_ = value; }
    void SetLeft(double value) { left_ = value; }
    void SetBottom(double value) { bottom_ = value; }
    void SetRight(double value) { right_ = value; }
    // Moves the right (bottom) edge; the left (top) edge stays.
    void SetWidth(double value) { right_ = left_ + value; }
    void SetHeight(double value) { bottom_ = top_ + value; }

    void Assign(const TPersistentValue& source) override;
    const char* ClassName() const override { return "TDoubleRectEx"; }

private:
    double top_ = 0;
    double left_ = 0;
    double bottom_ = 0;
    double right_ = 0;
};
