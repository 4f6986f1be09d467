/*
 * Holds the factor planes of a convolution-style kernel, one row-major array of doubles a depth
 * step, and converts them to and from XML. InitializeFactors sets the sizes and allocates the
 * planes, so loading and cloning both go through it before they fill in factors. Beside each plane
 * lies a second one for the turned copy, which the oriented getters recalculate on every call by
 * way of a float image. SetXml keeps the text it was given, and GetXml later writes the current
 * values into a parsed copy of that text, so unknown elements survive a round trip.
 */
#include "processing/RQFilter.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "settings/ValueConversions.h"

namespace {

// Sets the text of a leaf child unless it already holds exactly that text.
void SetLeafText(CXmlTreeNode& child, const std::string& text)
{
    // A leaf that already holds the text is left alone, so its modified flag is raised only by a
    // real change. A node with children or CDATA is rewritten even when the text is equal.
    if (child.GetChildCount() == 0 && !child.IsCData() && child.GetOwnValue() == text)
        return;
    child.SetText(text);
    child.SetModified(true);
}

// Appends the element when it is missing, so callers can dereference the result at once. SetXml
// reads through it too; the empty elements this adds go into its local tree, not into the stored
// text.
tXmlTreeNodePtr FindOrAppendElement(CXmlTreeNode& parent, const std::string& name)
{
    std::size_t pos = 0;
    if (!parent.FindChild(name, false, nullptr, 0, pos))
        pos = parent.AppendChild(name, false);
    return parent.GetChildAt(pos);
}

// The children of one node with one element name, by the text of one tag
// attribute (the first such child wins). A kernel of n factors then costs n
// hashed look-ups instead of n scans of a child list that the XML text, not
// the kernel size, decides the length of.
class ChildIndex
{
public:
    // Scans the children once. The index holds a reference to the node, which must outlive it, and
    // it does not see children that are appended past it later.
    ChildIndex(CXmlTreeNode& node, std::string elementName, std::string attrName)
        : Node(node)
        , ElementName(std::move(elementName))
        , AttrName(std::move(attrName))
    {
        for (std::size_t pos = 0; pos < node.GetChildCount(); ++pos) {
            tXmlTreeNodePtr child = node.GetChildAt(pos);
            if (!child.IsValid() || child->IsAttributeChild() || child->GetName() != ElementName)
                continue;
            std::size_t attr = 0;
            // A child without the attribute is not indexed, and emplace ignores a repeated value,
            // which is what makes the first child win.
            if (child->FindAttribute(AttrName, attr))
                Children.emplace((*child->GetAttributes())[attr].Value, child);
        }
    }

    tXmlTreeNodePtr Find(const std::string& value) const
    {
        auto it = Children.find(value);
        return it == Children.end() ? tXmlTreeNodePtr() : it->second;
    }

    // The child, appended with that one tag attribute when missing.
    tXmlTreeNodePtr FindOrAppend(const std::string& value)
    {
        tXmlTreeNodePtr child = Find(value);
        if (child.IsValid())
            return child;
        auto attributes = std::make_unique<tXmlNodeAttributes>(tXmlNodeAttributes{tXmlNodeAttribute{AttrName, value}});
        child = Node.GetChildAt(Node.AppendChild(ElementName, false, std::move(attributes)));
        // The new child is recorded as well, so asking for the same value again returns it instead
        // of appending a second one.
        Children.emplace(value, child);
        return child;
    }

private:
    CXmlTreeNode& Node;
    std::string ElementName;
    std::string AttrName;
    std::unordered_map<std::string, tXmlTreeNodePtr> Children;
};

// Clamps before narrowing, because converting a double beyond the float range is undefined: 1e300
// becomes FLT_MAX. NaN fails both comparisons and passes through as NaN.
float ToSingle(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

} // namespace

std::string FilterOperationTypeToText(TFilterOperationType type)
{
    switch (type) {
    case fotMedian: return "median";
    case fotEmboss: return "emboss";
    case fotUnsharpenMask: return "unsharpen_mask";
    case fotUnsharpenMask2: return "unsharpen_mask2";
    case fotUnsharpenMask3: return "unsharpen_mask3";
    case fotAdaptive: return "adaptive";
    // Covers fotFir and any value without a case of its own, matching the fallback of
    // TextToFilterOperationType.
    default: return "fir";
    }
}

// Surrounding blanks are ignored but case counts: " median " gives fotMedian, while "Median" falls
// through to fotFir like any unknown text.
TFilterOperationType TextToFilterOperationType(const std::string& text)
{
    const std::string t = TrimText(text);
    if (t == "median")
        return fotMedian;
    if (t == "emboss")
        return fotEmboss;
    if (t == "adaptive")
        return fotAdaptive;
    if (t == "unsharpen_mask")
        return fotUnsharpenMask;
    if (t == "unsharpen_mask2")
        return fotUnsharpenMask2;
    if (t == "unsharpen_mask3")
        return fotUnsharpenMask3;
    return fotFir;
}

TRQFilter::TRQFilter()
{
    // An empty filter has depth 1 and a single null plane, so GetFactors returns null for it.
    InitializeFactors(0, 0, 1);
}

TRQFilter::TRQFilter(std::int32_t width, std::int32_t height, std::int32_t depth, TFilterOperationType type)
    : OperationType(type)
{
    InitializeFactors(width, height, depth);
}

TRQFilter::~TRQFilter()
{
    ClearAllFactors();
}

// Replaces the kernel by one of zero factors. The size checks come before anything is cleared, so
// when length_error is thrown the old kernel is still whole. A width or height of zero or less is
// accepted and gives one null plane for each depth step.
void TRQFilter::InitializeFactors(std::int32_t width, std::int32_t height, std::int32_t depth)
{
    if (width > 0 && height > 0 && depth > 0) {
        // Each size is at most MaxKernelFactors first, so the product cannot overflow.
        const bool sizesFit = width <= MaxKernelFactors && height <= MaxKernelFactors && depth <= MaxKernelFactors;
        if (!sizesFit || static_cast<std::int64_t>(width) * height * depth > MaxKernelFactors)
            throw std::length_error("TRQFilter: kernel of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " x " + std::to_string(depth) + " factors is too large");
    } else if (depth > MaxKernelFactors) {
        // Without planes the product check does not apply, yet the lists still get one entry a
        // depth step, so the depth alone has to be limited.
        throw std::length_error("TRQFilter: kernel depth " + std::to_string(depth) + " is too large");
    }
    ClearAllFactors();
    KernelWidth = width;
    KernelHeight = height;
    KernelDepth = depth;
    OrientedKernelHeight = 0;
    OrientedKernelWidth = 0;
    const bool hasPlanes = width > 0 && height > 0;
    const std::size_t planeSize = hasPlanes ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    for (std::int32_t d = 0; d < depth; ++d) {
        if (hasPlanes) {
            // The empty parentheses zero the array; SetXml relies on this for rows and kernels
            // that it skips.
            KernelFactors.emplace_back(new double[planeSize]());
            OrientedKernelFactors.emplace_back(new double[planeSize]());
        } else {
            KernelFactors.emplace_back(nullptr);
            OrientedKernelFactors.emplace_back(nullptr);
        }
    }
}

void TRQFilter::ClearAllFactors()
{
    KernelFactors.clear();
    OrientedKernelFactors.clear();
}

// Makes a deep copy of the sizes, factors and settings. XmlText is not copied, so GetXml of the
// copy builds on the copy's own text.
void TRQFilter::Clone(CSafePtr<TRQFilter> source)
{
    // Cloning from itself must stop here, since InitializeFactors would clear the source planes
    // before they are read.
    if (!source.IsValid() || source.Get() == this)
        return;
    const TRQFilter& s = *source;
    FilterName = s.FilterName;
    InitializeFactors(s.KernelWidth, s.KernelHeight, s.KernelDepth);
    const std::size_t planeSize = (KernelWidth > 0 && KernelHeight > 0)
                                      ? static_cast<std::size_t>(KernelWidth) * static_cast<std::size_t>(KernelHeight)
                                      : 0;
    for (std::size_t d = 0; d < s.KernelFactors.size() && d < KernelFactors.size(); ++d) {
        if (s.KernelFactors[d] && KernelFactors[d])
            std::memcpy(KernelFactors[d].get(), s.KernelFactors[d].get(), planeSize * sizeof(double));
    }
    // InitializeFactors has set the oriented sizes to 0, so they are taken over only after it.
    OrientedKernelWidth = s.OrientedKernelWidth;
    OrientedKernelHeight = s.OrientedKernelHeight;
    const std::size_t orientedSize =
        (OrientedKernelWidth > 0 && OrientedKernelHeight > 0)
            ? static_cast<std::size_t>(OrientedKernelWidth) * static_cast<std::size_t>(OrientedKernelHeight)
            : 0;
    // The oriented planes were allocated with planeSize factors, so the copy is made only when it
    // fits. A 3 x 5 kernel turned to 5 x 3 still has 15.
    if (orientedSize <= planeSize) {
        for (std::size_t d = 0; d < s.OrientedKernelFactors.size() && d < OrientedKernelFactors.size(); ++d) {
            if (s.OrientedKernelFactors[d] && OrientedKernelFactors[d])
                std::memcpy(OrientedKernelFactors[d].get(), s.OrientedKernelFactors[d].get(),
                            orientedSize * sizeof(double));
        }
    }
    KernelOrientation = s.KernelOrientation;
    OperationType = s.OperationType;
    ProgressiveDisplay = s.ProgressiveDisplay;
}

// Turns one plane by loading it into a float image marked with the kernel's orientation and
// letting the image change to orientation 7. The turned factors therefore have single precision
// only, and the oriented width and height are those the image ends up with.
bool TRQFilter::CalculateOrientedFilter(std::int32_t depthIndex)
{
    if (KernelWidth == 0 || KernelHeight == 0 || KernelDepth == 0)
        return false;
    if (depthIndex < 0 || static_cast<std::size_t>(depthIndex) >= KernelFactors.size() ||
        static_cast<std::size_t>(depthIndex) >= OrientedKernelFactors.size())
        return false;
    const double* plane = KernelFactors[depthIndex].get();
    double* oriented = OrientedKernelFactors[depthIndex].get();
    if (plane == nullptr || oriented == nullptr)
        return false;
    try {
        const std::size_t count = static_cast<std::size_t>(KernelWidth) * static_cast<std::size_t>(KernelHeight);
        CImage image(static_cast<unsigned>(KernelWidth), static_cast<unsigned>(KernelHeight), 32, 4,
                     CImage::TypeFloat);
        // The number read from XML is not range-checked: a text of -1 is stored as 4294967295 and
        // is treated here as 5.
        image.orientation = KernelOrientation >= 8 ? 5u : KernelOrientation;
        float* pixels = reinterpret_cast<float*>(image.GetFrameBuffer(0));
        if (pixels == nullptr)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = ToSingle(plane[i]);
        image.SetOrientation(7);
        // The buffer is fetched again because the pointer from before the turn need not hold
        // afterwards. The size check keeps the copy below within the count factors that both
        // buffers have.
        const float* turned = reinterpret_cast<const float*>(image.GetFrameBuffer(0));
        if (turned == nullptr || static_cast<std::size_t>(image.width) * image.height != count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            oriented[i] = turned[i];
        OrientedKernelWidth = static_cast<std::int32_t>(image.width);
        OrientedKernelHeight = static_cast<std::int32_t>(image.height);
        return true;
    } catch (...) {
        // An exception, such as a failed allocation, becomes a plain false; the oriented sizes
        // then keep their earlier values.
        return false;
    }
}

// Stops at the first plane that fails, with the planes before it already turned. A depth of zero
// or less runs no step and returns true, which is why GetOrientedFactors also checks for an empty
// list.
bool TRQFilter::CalculateOrientedFilter()
{
    for (std::int32_t d = 0; d < KernelDepth; ++d) {
        if (!CalculateOrientedFilter(d))
            return false;
    }
    return true;
}

// The result of the calculation is not looked at: after a failure this is the last width found, or
// 0 if there was none since the kernel was set up.
std::int32_t TRQFilter::GetOrientedWidth()
{
    CalculateOrientedFilter();
    return OrientedKernelWidth;
}

std::int32_t TRQFilter::GetOrientedHeight()
{
    CalculateOrientedFilter();
    return OrientedKernelHeight;
}

// The filter keeps ownership. The pointer ends with the next InitializeFactors, SetXml or Clone
// from another filter.
double* TRQFilter::GetFactors() const
{
    return KernelFactors.empty() ? nullptr : KernelFactors[0].get();
}

double* TRQFilter::GetFactorsAtDepth(std::int32_t depthIndex) const
{
    if (depthIndex < 0 || depthIndex >= KernelDepth || static_cast<std::size_t>(depthIndex) >= KernelFactors.size())
        return nullptr;
    return KernelFactors[depthIndex].get();
}

// Turns all planes anew on each call, so factors changed through GetFactors show up in the result.
// The values are rewritten in place in the same buffer.
double* TRQFilter::GetOrientedFactors()
{
    if (!CalculateOrientedFilter() || OrientedKernelFactors.empty())
        return nullptr;
    return OrientedKernelFactors[0].get();
}

double* TRQFilter::GetOrientedFactorsAtDepth(std::int32_t depthIndex)
{
    // One plane that cannot be turned withholds them all, including the one asked for.
    if (!CalculateOrientedFilter())
        return nullptr;
    if (depthIndex < 0 || depthIndex >= KernelDepth ||
        static_cast<std::size_t>(depthIndex) >= OrientedKernelFactors.size())
        return nullptr;
    return OrientedKernelFactors[depthIndex].get();
}

std::string TRQFilter::GetXml()
{
    // A kernel without factors has no XML form and gives an empty text.
    if (KernelHeight <= 0 || KernelWidth <= 0 || KernelFactors.empty())
        return std::string();
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode("filter_operation"));
    if (!XmlText.empty()) {
        // Keep what the filter does not know of a document it was read from;
        // a stored text that does not parse is replaced by a fresh element.
        CSafePtr<CXmlTreeNode> parsed(new CXmlTreeNode());
        if (parsed->ParseXml(XmlText, false) && !parsed->GetName().empty())
            root = parsed;
    }
    CXmlTreeNode& doc = *root;
    SetLeafText(*FindOrAppendElement(doc, "filter_width"), std::to_string(KernelWidth));
    SetLeafText(*FindOrAppendElement(doc, "filter_height"), std::to_string(KernelHeight));
    SetLeafText(*FindOrAppendElement(doc, "filter_depth"), std::to_string(KernelDepth));
    SetLeafText(*FindOrAppendElement(doc, "filter_orientation"), std::to_string(KernelOrientation));
    SetLeafText(*FindOrAppendElement(doc, "filter_operation_type"), FilterOperationTypeToText(OperationType));
    SetLeafText(*FindOrAppendElement(doc, "filter_name"), FilterName);

    ChildIndex kernels(doc, "filter_kernel", "filter_kernel_depthindex");
    for (std::int32_t d = 0; d < KernelDepth; ++d) {
        // A single kernel is found by its element name alone, whatever depth index it carries;
        // deeper kernels are keyed "0", "1" and so on.
        tXmlTreeNodePtr kernel = KernelDepth == 1 ? FindOrAppendElement(doc, "filter_kernel")
                                                  : kernels.FindOrAppend(std::to_string(d));
        const double* plane = GetFactorsAtDepth(d);
        // Rows and values beyond the kernel's present sizes are not removed from a stored
        // document. They do no harm on reading, as SetXml looks up only indices below the sizes.
        ChildIndex rows(*kernel, "filter_row", "index");
        for (std::int32_t r = 0; r < KernelHeight; ++r) {
            tXmlTreeNodePtr row = rows.FindOrAppend(std::to_string(r));
            ChildIndex values(*row, "filter_value", "index");
            for (std::int32_t c = 0; c < KernelWidth; ++c) {
                tXmlTreeNodePtr value = values.FindOrAppend(std::to_string(c));
                const double factor =
                    plane != nullptr ? plane[static_cast<std::size_t>(r) * KernelWidth + c] : 0.0;
                std::string text;
                FloatToPlainText(text, -1, false, factor);
                SetLeafText(*value, text);
            }
        }
    }
    return doc.GetXml();
}

// Loads the filter from XML and returns whether the text parsed and its sizes were accepted. True
// does not promise factors: a document without a width or height leaves an empty kernel.
bool TRQFilter::SetXml(const std::string& xml)
{
    XmlText = xml;
    ClearAllFactors();
    KernelWidth = 0;
    KernelHeight = 0;
    OrientedKernelWidth = 0;
    OrientedKernelHeight = 0;
    KernelOrientation = 7;

    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode());
    const bool parsed = root->ParseXml(xml, true);
    if (!parsed)
        root = CSafePtr<CXmlTreeNode>(new CXmlTreeNode());
    CXmlTreeNode& doc = *root;

    int number = 0;
    // The member is assigned only when the text is a number; otherwise the 0 set above stays.
    if (TryParseInt(FindOrAppendElement(doc, "filter_width")->GetValue(), number))
        KernelWidth = number;
    if (TryParseInt(FindOrAppendElement(doc, "filter_height")->GetValue(), number))
        KernelHeight = number;
    // The depth is not reset above, so without a readable element the filter keeps the depth it
    // had.
    if (TryParseInt(FindOrAppendElement(doc, "filter_depth")->GetValue(), number))
        KernelDepth = number;
    if (TryParseInt(FindOrAppendElement(doc, "filter_orientation")->GetValue(), number))
        KernelOrientation = static_cast<std::uint32_t>(number);
    OperationType = TextToFilterOperationType(FindOrAppendElement(doc, "filter_operation_type")->GetValue());
    FilterName = FindOrAppendElement(doc, "filter_name")->GetValue();

    try {
        // When this throws, the members already hold the refused sizes while the plane lists are
        // empty. The second call brings sizes and planes back into agreement.
        InitializeFactors(KernelWidth, KernelHeight, KernelDepth);
    } catch (const std::length_error&) {
        // Sizes no real kernel has: refuse them rather than allocate.
        InitializeFactors(0, 0, 1);
        return false;
    }
    if (KernelWidth <= 0 || KernelHeight <= 0)
        return parsed;

    // Missing kernels, rows and values read as zero factors.
    ChildIndex kernels(doc, "filter_kernel", "filter_kernel_depthindex");
    for (std::int32_t d = 0; d < KernelDepth; ++d) {
        tXmlTreeNodePtr kernel;
        if (GetIs3DFilter())
            kernel = kernels.Find(std::to_string(d));
        else
            kernel = FindOrAppendElement(doc, "filter_kernel");
        if (!kernel.IsValid())
            continue;
        // Not null here, because width and height are positive and d is below the depth.
        double* plane = KernelFactors[d].get();
        ChildIndex rows(*kernel, "filter_row", "index");
        for (std::int32_t r = 0; r < KernelHeight; ++r) {
            tXmlTreeNodePtr row = rows.Find(std::to_string(r));
            if (!row.IsValid())
                continue;
            ChildIndex values(*row, "filter_value", "index");
            for (std::int32_t c = 0; c < KernelWidth; ++c) {
                tXmlTreeNodePtr value = values.Find(std::to_string(c));
                // Starts at zero for each column, so a missing value does not take over its
                // neighbour's factor.
                double factor = 0.0;
                if (value.IsValid())
                    TryStrToFloatAnySeparator(value->GetValue(), factor, 0.0);
                plane[static_cast<std::size_t>(r) * KernelWidth + c] = factor;
            }
        }
    }
    return parsed;
}

// Returns the reason why the kernel's shape or factors are refused, or an empty text when there is
// none. A kernel without factors is not refused.
std::string TRQFilter::StoredShapeRefusal() const
{
    if (KernelWidth <= 0 || KernelHeight <= 0 || KernelDepth <= 0)
        return std::string();
    const std::string size = std::to_string(KernelWidth) + " x " + std::to_string(KernelHeight) +
                             (KernelDepth > 1 ? " x " + std::to_string(KernelDepth) : std::string());
    const std::string kind = "\"" + FilterOperationTypeToText(OperationType) + "\"";
    if (KernelDepth > 1) {
        // A 1 x 1 x 5 "fir" kernel passes; 3 x 3 x 5, or any other kind with a depth above 1, is
        // refused.
        if (OperationType != fotFir || KernelWidth != 1 || KernelHeight != 1)
            return "a 3D kernel of " + size + " factors of kind " + kind +
                   "; 3D filters are convolutions over slices of 1 x 1 factors a plane";
    } else {
        // These starting values hold for the kinds without a case below, fotFir and fotAdaptive:
        // up to 11 x 11.
        int longest = 11, shortest = 11;
        switch (OperationType) {
        case fotMedian:
        case fotEmboss: longest = shortest = 3; break;
        // A single line of factors in either direction: 32 x 1 and 1 x 32 both pass, but 2 x 2
        // fails because its shorter side exceeds 1.
        case fotUnsharpenMask: longest = 32, shortest = 1; break;
        case fotUnsharpenMask2:
        case fotUnsharpenMask3: longest = shortest = 5; break;
        default: break;
        }
        // Comparing the longer and the shorter side makes the limit independent of which one is
        // the width.
        if (std::max(KernelWidth, KernelHeight) > longest || std::min(KernelWidth, KernelHeight) > shortest)
            return "a kernel of " + size + " factors of kind " + kind + "; a filter of this kind has at most " +
                   std::to_string(longest) + " x " + std::to_string(shortest) + " factors";
    }
    const std::size_t plane = static_cast<std::size_t>(KernelWidth) * static_cast<std::size_t>(KernelHeight);
    for (const std::unique_ptr<double[]>& factors : KernelFactors)
        for (std::size_t i = 0; factors && i < plane; ++i)
            if (!std::isfinite(factors[i]))
                return "a kernel of " + size + " factors of kind " + kind + " with a factor that is not a finite number";
    return std::string();
}
