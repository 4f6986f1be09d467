// Weighted median over a window: each window element enters the sorted
// sample list as often as its weight says, and the result is the sample at
// half the total weight.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "PixelKinds.h"

namespace filtrix {

class WeightedMedian
{
public:
    WeightedMedian(const double* weights, int32_t kernelWidth, int32_t kernelHeight)
        : m_width(kernelWidth), m_height(kernelHeight)
    {
        // The total is accumulated with truncation after every weight; an
        // element of weight w > 0 is taken ceil(w) times, one of weight 0 or
        // less not at all.
        int64_t total = 0;
        for (int32_t i = 0; i < kernelWidth * kernelHeight; ++i)
        {
            const double w = weights[i];
            total = Trunc(static_cast<double>(total) + w);
            if (w > 0.0)
            {
                const double c = std::ceil(w);
                m_elements.push_back(i);
                m_counts.push_back(c >= 1e6 ? int64_t{1000000} : static_cast<int64_t>(c));
                m_samples += m_counts.back();
                m_allOnes = m_allOnes && m_counts.back() == 1;
            }
        }
        // The wanted sample, kept inside the list when the weights are not
        // whole numbers or not all positive.
        m_index = std::clamp<int64_t>(Trunc(0.5 * static_cast<double>(total)), 0, std::max<int64_t>(m_samples - 1, 0));
    }

    // Filters rows y0 .. y1 - 1 of the destination.
    template <class K>
    void Rows(const typename K::Pixel* source, typename K::Pixel* destination, int32_t width, int32_t height, int32_t y0,
              int32_t y1) const
    {
        const int32_t hw = m_width / 2, hh = m_height / 2;
        const std::vector<int> columns = BorderMap(width, hw, m_width - 1 - hw, MirrorIndex);
        const size_t k = m_elements.size();
        std::vector<size_t> offsets(k);      // row start of each element, per output row
        std::vector<int32_t> columnOf(k);    // column offset of each element in the window
        for (size_t e = 0; e < k; ++e)
            columnOf[e] = m_elements[e] % m_width;
        std::vector<std::pair<uint32_t, int64_t>> samples(k);
        std::vector<uint32_t> values(k);

        for (int32_t y = y0; y < y1; ++y)
        {
            for (size_t e = 0; e < k; ++e)
                offsets[e] = static_cast<size_t>(MirrorIndex(int64_t{y} + m_elements[e] / m_width - hh, height)) * width;
            const size_t base = static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x)
            {
                if (k == 0)
                {
                    // No element has weight: the pixel keeps its value.
                    K::Write(destination, base + x, K::Read(source, base + x));
                    continue;
                }
                uint32_t result;
                if (m_allOnes)
                {
                    for (size_t e = 0; e < k; ++e)
                        values[e] = K::Read(source, offsets[e] + columns[x + columnOf[e]]);
                    std::nth_element(values.begin(), values.begin() + m_index, values.end());
                    result = values[m_index];
                }
                else
                {
                    for (size_t e = 0; e < k; ++e)
                        samples[e] = {K::Read(source, offsets[e] + columns[x + columnOf[e]]), m_counts[e]};
                    std::sort(samples.begin(), samples.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
                    int64_t seen = 0;
                    result = samples.back().first;
                    for (const auto& s : samples)
                    {
                        seen += s.second;
                        if (seen > m_index)
                        {
                            result = s.first;
                            break;
                        }
                    }
                }
                K::Write(destination, base + x, result);
            }
        }
    }

private:
    int32_t m_width, m_height;
    std::vector<int32_t> m_elements;  // window positions with a weight above 0
    std::vector<int64_t> m_counts;    // how often each enters the sample list
    int64_t m_samples = 0;
    int64_t m_index = 0;
    bool m_allOnes = true;
};

}  // namespace filtrix
