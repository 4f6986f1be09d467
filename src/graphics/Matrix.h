/*
 * Keeps matrix storage and its shape in step through copying, in-place arithmetic and inversion.
 * Transpose and Multiply hand the old block to a temporary view, allocate a packed result and let
 * the view free the old block if it was owned. Invert and Inverse both go through Solve, which
 * factors a copy with LUDecompose and then calls LUBackSubstitute once per unit vector, passing on
 * the row exchanges recorded in the index array. The private Ref indexes without a check, so rows,
 * cols and stride must match the allocated block whenever it is used.
 */
#pragma once
// tArray<T>: an array whose element access never fails (a bad index reaches
// the spare element). tMatrix<T>: a dense row-major matrix on top of it with
// multiplication, transposition and inversion by LU decomposition. Neither
// throws: wrong sizes make an operation do nothing, a failed inversion is a
// false result.

#include <cmath>
#include <cstddef>
#include <new>

template <class T> class tArray
{
public:
    tArray() = default;
    explicit tArray(unsigned n) { Allocate(n); }
    // Wraps outside storage without copying; a null pointer allocates n elements.
    tArray(unsigned n, T* pData, bool bOwns)
    {
        // With bOwns true the block is later freed by delete[], so it has to come from new[].
        if (pData) {
            data = pData;
            count = n;
            owns = bOwns;
        } else {
            Allocate(n);
        }
    }
    tArray(const tArray&) = delete;
    tArray& operator=(const tArray&) = delete;
    virtual ~tArray() { Release(); }

    // Does not free earlier storage: callers release it first or hand it to a view.
    void Allocate(unsigned n)
    {
        owns = true;
        count = n;
        data = nullptr;
        if (n == 0)
            return;
        // Elements are default-initialised, so plain numbers have no defined value until written.
        // Running out of memory leaves an empty array.
        data = new (std::nothrow) T[n];
        if (!data) {
            count = 0;
            owns = false;
        }
    }
    void Release()
    {
        if (owns && data)
            delete[] data;
        data = nullptr;
        count = 0;
    }
    T& operator[](unsigned i) { return i < count ? data[i] : spare; }
    const T& operator[](unsigned i) const { return i < count ? data[i] : spare; }
    unsigned GetCount() const { return count; }
    T* GetData() const { return data; }

protected:
    bool owns = false;
    unsigned count = 0;
    T* data = nullptr;
    // Receives writes made through a bad index; a later bad read of the same array gives that
    // value back.
    mutable T spare = T();

    // tMatrix sets the protected members of its row object, which is a plain tArray and so out of
    // reach by inheritance alone.
    template <class U> friend class tMatrix;
};

template <class T> class tMatrix : public tArray<T>
{
public:
    tMatrix() = default;
    tMatrix(unsigned nRows, unsigned nCols, unsigned nStride = 0)
    {
        // The stride is the distance between row starts, in elements. With 2 rows, 3 columns and
        // stride 4, element (1, 2) lies at 1 * 4 + 2 = 6 of 8.
        unsigned s = nStride == 0 ? nCols : nStride;
        if (nRows != 0 && nCols != 0 && s != 0)
            this->Allocate(nRows * s);
        if (this->count == 0) {
            this->owns = false;
            return;
        }
        rows = nRows;
        cols = nCols;
        stride = s;
    }
    // A view on outside storage.
    tMatrix(unsigned nRows, unsigned nCols, unsigned nStride, T* pData, bool bOwns)
        : tArray<T>(nRows * (nStride == 0 ? nCols : nStride), pData, bOwns), rows(nRows), cols(nCols),
          stride(nStride == 0 ? nCols : nStride)
    {
        if (this->count == 0)
            rows = cols = stride = 0;
    }
    tMatrix(const tMatrix& other) : tArray<T>() { *this = other; }
    ~tMatrix() override = default;

    tMatrix& operator=(const tMatrix& other)
    {
        if (&other == this)
            return *this;
        // Equal sizes keep the present storage and stride, so assigning to a view writes into the
        // outside memory. Other sizes drop the block and allocate a packed one.
        if (rows != other.rows || cols != other.cols) {
            this->Release();
            rows = other.rows;
            cols = other.cols;
            stride = cols;
            if (rows != 0 && cols != 0)
                this->Allocate(rows * cols);
        }
        for (unsigned i = 0; i < rows && i < other.rows; ++i)
            for (unsigned j = 0; j < cols && j < other.cols; ++j) {
                unsigned dst = i * stride + j;
                if (dst < this->count)
                    this->data[dst] = other.At(i, j);
            }
        return *this;
    }

    // Row reference, valid until the next operator[] on this matrix.
    tArray<T>& operator[](unsigned i)
    {
        // The row object never owns its memory: owns stays false, so its destructor leaves the
        // matrix data alone. A bad row gets count 0, which sends element access to the row's own
        // spare.
        if (this->data == nullptr || i >= rows) {
            row.data = nullptr;
            row.count = 0;
        } else {
            row.data = this->data + static_cast<std::size_t>(i) * stride;
            row.count = cols;
        }
        return row;
    }

    unsigned GetRows() const { return rows; }
    unsigned GetCols() const { return cols; }
    unsigned GetStride() const { return stride; }
    // Element (i, j) without the row reference; the spare element when outside.
    T At(unsigned i, unsigned j) const
    {
        if (i >= rows || j >= cols || this->data == nullptr)
            return this->spare;
        return this->data[static_cast<std::size_t>(i) * stride + j];
    }

    void Fill(T diagonal, T other)
    {
        for (unsigned i = 0; i < rows; ++i)
            for (unsigned j = 0; j < cols; ++j)
                Ref(i, j) = i == j ? diagonal : other;
    }
    void SetIdentity() { Fill(T(1), T(0)); }

    bool Transpose()
    {
        // The view takes over the old block together with the duty to free it. Clearing data and
        // count without Release keeps that block readable until the loop below has finished. A
        // matrix that wrapped outside memory owns a new block afterwards, and the outside values
        // stay as they were.
        tMatrix view(rows, cols, stride, this->data, this->owns);
        unsigned oldRows = rows, oldCols = cols;
        this->data = nullptr;
        this->count = 0;
        this->Allocate(oldRows * oldCols);
        // An empty matrix and a failed allocation both end here as 0 x 0, still with a true
        // result.
        if (this->count == 0) {
            rows = cols = stride = 0;
            return true;
        }
        rows = oldCols;
        cols = oldRows;
        stride = cols;
        for (unsigned i = 0; i < rows; ++i)
            for (unsigned j = 0; j < cols; ++j)
                Ref(i, j) = view.At(j, i);
        return true;
    }

    void Multiply(const tMatrix& b)
    {
        // A 2 x 3 matrix times a 3 x 4 one becomes 2 x 4; if the inner sizes differ, this matrix
        // stays unchanged.
        if (cols != b.rows)
            return;
        tMatrix view(rows, cols, stride, this->data, this->owns);
        unsigned n = cols;
        this->data = nullptr;
        this->count = 0;
        this->Allocate(rows * b.cols);
        if (this->count == 0) {
            rows = cols = stride = 0;
            return;
        }
        cols = stride = b.cols;
        for (unsigned i = 0; i < rows; ++i)
            for (unsigned j = 0; j < cols; ++j) {
                T sum = T(0);
                for (unsigned k = 0; k < n; ++k)
                    sum += view.At(i, k) * b.At(k, j);
                Ref(i, j) = sum;
            }
    }

    // Crout's method with implicit row scaling and partial pivoting.
    bool LUDecompose(tArray<long>& index, double tiny)
    {
        if (rows != cols || rows == 0)
            return false;
        unsigned n = rows;
        tArray<double> scale(n);
        if (scale.GetCount() != n)
            return false;
        for (unsigned i = 0; i < n; ++i) {
            double big = 0.0;
            for (unsigned j = 0; j < n; ++j) {
                double v = std::fabs(static_cast<double>(At(i, j)));
                if (v > big)
                    big = v;
            }
            // A row of zeros has no scale factor and makes the matrix singular. This is the only
            // singular case reported; others get tiny as a pivot below.
            if (big == 0.0)
                return false;
            // Weighs each pivot candidate against its row's largest element, so a row multiplied
            // by a big constant gains no advantage.
            scale[i] = 1.0 / big;
        }
        for (unsigned j = 0; j < n; ++j) {
            // Elements above the diagonal belong to U and need no pivot search. They come first
            // because the sums for the rest of the column use them.
            for (unsigned i = 0; i < j; ++i) {
                T sum = At(i, j);
                for (unsigned k = 0; k < i; ++k)
                    sum -= At(i, k) * At(k, j);
                Ref(i, j) = sum;
            }
            double big = 0.0;
            unsigned p = j;
            for (unsigned i = j; i < n; ++i) {
                T sum = At(i, j);
                for (unsigned k = 0; k < j; ++k)
                    sum -= At(i, k) * At(k, j);
                Ref(i, j) = sum;
                double figure = scale[i] * std::fabs(static_cast<double>(sum));
                // The strict comparison keeps the upper row on a tie. For rows (0, 2) and (4, 0)
                // the scales are 0.5 and 0.25; column 0 gives figures 0 and 1, so row 1 becomes
                // the pivot row.
                if (figure > big) {
                    big = figure;
                    p = i;
                }
            }
            if (p != j) {
                for (unsigned k = 0; k < n; ++k) {
                    T t = At(p, k);
                    Ref(p, k) = At(j, k);
                    Ref(j, k) = t;
                }
                // Row j is finished, so only the scale of the row moved down to p is still needed.
                scale[p] = scale[j];
            }
            // Records the exchange made at step j, not a final permutation; back substitution must
            // replay the entries in the same order.
            index[j] = static_cast<long>(p);
            if (j < n - 1) {
                // Replaces a zero pivot to avoid dividing by zero. Rows (1, 1) and (1, 1) with
                // tiny 1e-20 therefore invert "successfully" into elements of about 1e20.
                if (At(j, j) == T(0))
                    Ref(j, j) = static_cast<T>(tiny);
                T factor = T(1) / At(j, j);
                for (unsigned i = j + 1; i < n; ++i)
                    Ref(i, j) = At(i, j) * factor;
            }
        }
        // The loop skips this test for the last column, yet back substitution divides by this
        // pivot too.
        if (At(n - 1, n - 1) == T(0))
            Ref(n - 1, n - 1) = static_cast<T>(tiny);
        return true;
    }

    // Solves for one right-hand side and overwrites b with the solution. The forward pass replays
    // the row exchanges and needs no division, as L has a unit diagonal; the backward pass divides
    // by the pivots of U.
    void LUBackSubstitute(const tArray<long>& index, tArray<double>& b) const
    {
        unsigned n = rows;
        bool bFirst = false;
        unsigned first = 0;
        for (unsigned i = 0; i < n; ++i) {
            unsigned p = static_cast<unsigned>(index[i]);
            double sum = b[p];
            b[p] = b[i];
            // Leading zeros in b contribute nothing, so the sums start at the first nonzero entry.
            // Unit vectors gain most from this.
            if (bFirst) {
                for (unsigned k = first; k < i; ++k)
                    sum -= At(i, k) * b[k];
            } else if (sum != 0.0) {
                bFirst = true;
                first = i;
            }
            b[i] = sum;
        }
        for (unsigned ii = n; ii-- > 0;) {
            double sum = b[ii];
            for (unsigned k = ii + 1; k < n; ++k)
                sum -= At(ii, k) * b[k];
            b[ii] = sum / At(ii, ii);
        }
    }

    // The result has the same size, so it is copied into the existing storage; a view thus updates
    // the outside memory. On failure the matrix keeps its values.
    bool Invert(double tiny)
    {
        tMatrix result;
        if (!Solve(result, tiny))
            return false;
        *this = result;
        return true;
    }

    // Leaves this matrix alone and answers a failed inversion with an identity of the same size.
    // Callers that must notice the failure need Invert.
    tMatrix Inverse(double tiny) const
    {
        tMatrix result;
        if (!Solve(result, tiny)) {
            result = tMatrix(rows, cols);
            result.SetIdentity();
        }
        return result;
    }

private:
    T& Ref(unsigned i, unsigned j) { return this->data[static_cast<std::size_t>(i) * stride + j]; }

    // The inverse into result; false (result untouched) when not square or singular by a zero row.
    bool Solve(tMatrix& result, double tiny) const
    {
        if (rows != cols || rows == 0)
            return false;
        tMatrix lu(*this);
        tArray<long> index(rows);
        if (index.GetCount() != rows || !lu.LUDecompose(index, tiny))
            return false;
        tMatrix solved(rows, cols);
        solved.SetIdentity();
        tArray<double> b(cols);
        // Row i still holds unit vector i when it is read, and is then replaced by column i of the
        // inverse. For rows (0, 2) and (4, 0), the first pass yields (0, 0.5).
        for (unsigned i = 0; i < rows; ++i) {
            for (unsigned j = 0; j < cols; ++j)
                b[j] = static_cast<double>(solved.At(i, j));
            lu.LUBackSubstitute(index, b);
            for (unsigned j = 0; j < cols; ++j)
                solved.Ref(i, j) = static_cast<T>(b[j]);
        }
        // The solutions were stored as rows but are columns of the inverse.
        solved.Transpose();
        result = solved;
        return true;
    }

    unsigned rows = 0;
    unsigned cols = 0;
    unsigned stride = 0;
    tArray<T> row;
};
