/*
 * Elements live in one vector, while data, the shape and the row accessor mirror it; Allocate is
 * the one place that sets them together, so they agree. A matrix without storage has shape 0 x 0
 * and a null data pointer, which the operations test before touching elements. The free operators
 * copy the left operand and apply the compound form, so on a shape mismatch they return that left
 * operand unchanged.
 */
#pragma once
// CBaseMatrix<T>: a small dense row-major matrix with a forgiving element
// read (NaN for a bad index), a forgiving write (ignored for a bad index) and
// a guarded row read m.GetRow(r)[c] that throws std::out_of_range with the
// failed access's text. Element-wise sum and difference, the matrix product
// and scaling leave the target unchanged on a shape mismatch.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "graphics/Geometry.h"

// A view of one row that borrows the matrix's storage and owns nothing. Allocate refreshes its
// pointer and shape, and GetRow picks the row.
template <class T> class CReferenceMatrixRow
{
public:
    CReferenceMatrixRow() = default;
    CReferenceMatrixRow(T* pData, int nRows, int nCols) : data(pData), rows(nRows), cols(nCols) {}

    // Returns a copy of the element, so writing goes through Set. With 3 columns, row 1 and c = 2
    // read position 1 * 3 + 2 = 5.
    T operator[](int c) const
    {
        if (data == nullptr || rows < 1 || c < 0 || c >= cols)
            throw std::out_of_range("Matrix Row Indexing Error - []");
        return data[static_cast<std::size_t>(row) * cols + c];
    }

private:
    T* data = nullptr;
    int rows = 0;
    int cols = 0;
    int row = 0;

    template <class U> friend class CBaseMatrix;
};

template <class T> class CBaseMatrix
{
public:
    CBaseMatrix() = default;
    CBaseMatrix(int r, int c) { Allocate(r, c); }
    // Copies r * c values in row order; a null pointer or a non-positive size gives an empty
    // matrix.
    CBaseMatrix(const T* values, int r, int c)
    {
        if (r <= 0 || c <= 0 || values == nullptr)
            return;
        Allocate(r, c);
        for (int i = 0; data && i < r * c; ++i)
            data[i] = values[i];
    }
    CBaseMatrix(const T* values, int n) : CBaseMatrix(values, n, 1) {}
    // Written out because data and rowRef point into the matrix's own store; a memberwise copy
    // would leave them pointing into the other's.
    CBaseMatrix(const CBaseMatrix& other)
    {
        if (!other.data)
            return;
        Allocate(other.rows, other.cols);
        for (int i = 0; data && i < rows * cols; ++i)
            data[i] = other.data[i];
    }
    ~CBaseMatrix() = default;

    int GetRows() const { return rows; }
    int GetCols() const { return cols; }
    bool HasStorage() const { return data != nullptr; }

    // An unchanged shape keeps the contents; any other shape discards them and starts from zeros.
    void SetSize(int r, int c)
    {
        if (r < 0)
            r = 0;
        if (c < 0)
            c = 0;
        if (r == rows && c == cols)
            return;
        Allocate(r, c);
    }

    // With c < 0, r is a position in the storage.
    T Get(int r, int c) const
    {
        std::size_t pos = 0;
        if (c >= 0) {
            if (r < 0 || r >= rows || c >= cols)
                return std::numeric_limits<T>::quiet_NaN();
            pos = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c);
        } else {
            // Only the storage size limits r here, so in a 2 x 3 matrix Get(4, -1) reads row 1,
            // column 1.
            if (r < 0)
                return std::numeric_limits<T>::quiet_NaN();
            pos = static_cast<std::size_t>(r);
        }
        if (!data || pos >= store.size())
            return std::numeric_limits<T>::quiet_NaN();
        return store[pos];
    }
    void Set(int r, int c, T value)
    {
        if (data && r >= 0 && r < rows && c >= 0 && c < cols)
            data[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] = value;
    }
    // Number of elements held.
    std::size_t Size() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }
    CReferenceMatrixRow<T>& GetRow(int r)
    {
        if (data == nullptr || r < 0 || r >= rows || cols < 1)
            throw std::out_of_range("Matrix Indexing Error - GetRow");
        // The matrix has a single row accessor: a later GetRow also moves references obtained
        // earlier, so read one row before asking for the next.
        rowRef.row = r;
        return rowRef;
    }

    CBaseMatrix& operator+=(const CBaseMatrix& b)
    {
        if (rows == b.rows && cols == b.cols && data && b.data)
            for (int i = 0; i < rows * cols; ++i)
                data[i] = data[i] + b.data[i];
        return *this;
    }
    CBaseMatrix& operator-=(const CBaseMatrix& b)
    {
        if (rows == b.rows && cols == b.cols && data && b.data)
            for (int i = 0; i < rows * cols; ++i)
                data[i] = data[i] - b.data[i];
        return *this;
    }
    CBaseMatrix& operator*=(const CBaseMatrix& b)
    {
        if (cols != b.rows || !data || !b.data)
            return *this;
        // The left factor is kept aside because SetSize and the clearing below destroy it.
        CBaseMatrix copy(*this);
        int m = rows, n = cols, p = b.cols;
        SetSize(m, p);
        if (!data)
            return *this;
        // SetSize leaves old values in place when the shape stays the same, so the sums must be
        // cleared here.
        for (int i = 0; i < m * p; ++i)
            data[i] = T(0);
        for (int k = 0; k < p; ++k)
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < n; ++j) {
                    // For 2 x 3 times 3 x 2, n = 3 and p = 2, and each result element sums three
                    // products.
                    T product = copy.data[i * n + j] * b.data[j * p + k];
                    data[i * p + k] = static_cast<T>(data[i * p + k] + product);
                }
        return *this;
    }
    CBaseMatrix& operator*=(T s)
    {
        for (int i = 0; data && i < rows * cols; ++i)
            data[i] = s * data[i];
        return *this;
    }

    // A target with storage keeps its own shape; only an empty one takes the shape of b. An empty
    // b changes nothing.
    CBaseMatrix& operator=(const CBaseMatrix& b)
    {
        if (&b == this || !b.data)
            return *this;
        if (!data)
            SetSize(b.rows, b.cols);
        if (!data)
            return *this;
        if (rows == b.rows && cols == b.cols) {
            for (int i = 0; i < rows * cols; ++i)
                data[i] = b.data[i];
        } else if (IsVector() && b.IsVector()) {
            // Vectors copy by position whatever their direction, up to the shorter length; the
            // target's remaining elements stay.
            int n = std::min(rows * cols, b.rows * b.cols);
            for (int i = 0; i < n; ++i)
                data[i] = b.data[i];
        } else {
            // Other shapes share only the top left overlap: a 2 x 2 target given a 3 x 3 takes the
            // first two rows and columns.
            for (int c = 0; c < cols && c < b.cols; ++c)
                for (int r = 0; r < rows && r < b.rows; ++r)
                    data[r * cols + c] = b.data[r * b.cols + c];
        }
        return *this;
    }

    // A column of two or more rows, or a row of two or more columns.
    bool IsVector() const { return (rows >= 2 && cols == 1) || (rows == 1 && cols >= 2); }

private:
    // Drops the old contents and makes zeroed storage. When memory runs out or either size is 0,
    // the shape falls back to 0 x 0, so callers must test data afterwards.
    void Allocate(int r, int c)
    {
        rows = r < 0 ? 0 : r;
        cols = c < 0 ? 0 : c;
        data = nullptr;
        store.clear();
        store.shrink_to_fit();
        if (rows > 0 && cols > 0) {
            try {
                store.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
                data = store.data();
            } catch (const std::bad_alloc&) {
                data = nullptr;
            }
        }
        if (!data)
            rows = cols = 0;
        // The accessor must follow each reallocation, or it would read released memory.
        rowRef.data = data;
        rowRef.rows = rows;
        rowRef.cols = cols;
    }

    int rows = 0;
    int cols = 0;
    T* data = nullptr;
    CReferenceMatrixRow<T> rowRef;
    std::vector<T> store;
};

template <class T> CBaseMatrix<T> operator+(const CBaseMatrix<T>& a, const CBaseMatrix<T>& b)
{
    CBaseMatrix<T> result(a);
    result += b;
    return result;
}
template <class T> CBaseMatrix<T> operator-(const CBaseMatrix<T>& a, const CBaseMatrix<T>& b)
{
    CBaseMatrix<T> result(a);
    result -= b;
    return result;
}
template <class T> CBaseMatrix<T> operator*(const CBaseMatrix<T>& a, const CBaseMatrix<T>& b)
{
    CBaseMatrix<T> result(a);
    result *= b;
    return result;
}

// The 3 x 1 column (p.x, p.y, p.z).
CBaseMatrix<double> PointToMatrix(const CGPoint& p);
