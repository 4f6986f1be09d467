/*
 * Exercises a filter object that holds a kernel as one factor array per depth plane, together with
 * its XML form and an oriented copy in single precision. Tests fill factors directly or through
 * SetXml, then read them back through GetFactorsAtDepth, GetXml and GetOrientedFactors. XML output
 * is parsed again rather than compared as text, so element order and content are checked
 * independently of whitespace. SetXml also keeps its input in XmlText, and a later GetXml combines
 * that stored document with the current factors. Size refusals, fallback values and the handling
 * of malformed input are covered alongside the normal path.
 */
#include <gtest/gtest.h>

#include <string>

#include "coretal/XmlTreeNode.h"
#include "processing/RQFilter.h"

namespace {

// Builds a filter whose factors reveal their position: plane 2, index 3 holds 2 * 100 + 3 + 0.25 =
// 203.25. Values stay distinct while a plane has at most 100 factors. The quarter is exact in
// binary, so a difference after a round trip comes from the conversion and not from the starting
// value.
CSafePtr<TRQFilter> MakeFilter(int w, int h, int d, TFilterOperationType type = fotFir)
{
    CSafePtr<TRQFilter> f(new TRQFilter(w, h, d, type));
    for (int p = 0; p < d; ++p)
        for (int i = 0; i < w * h; ++i)
            f->GetFactorsAtDepth(p)[i] = p * 100 + i + 0.25;
    return f;
}

CSafePtr<CXmlTreeNode> Parse(const std::string& xml)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode());
    // A parse failure is recorded without stopping the test, and the node is returned regardless;
    // the text is printed to show what was rejected.
    EXPECT_TRUE(node->ParseXml(xml, true)) << xml;
    return node;
}

std::string FilterXml(const std::string& scalars, const std::string& kernel)
{
    return "<filter_operation>" + scalars + kernel + "</filter_operation>";
}

} // namespace

TEST(RQFilter, DefaultFilterIsEmpty)
{
    TRQFilter f;
    EXPECT_EQ(f.KernelOrientation, 7u);
    EXPECT_EQ(f.OperationType, fotFir);
    EXPECT_EQ(f.KernelDepth, 1);
    ASSERT_EQ(f.KernelFactors.size(), 1u);
    // A default filter has depth 1 and one plane slot, but the slot is null. The length of
    // KernelFactors therefore doesn't tell whether factors exist.
    EXPECT_EQ(f.KernelFactors[0], nullptr);
    EXPECT_EQ(f.GetFactors(), nullptr);
    EXPECT_TRUE(f.ProgressiveDisplay);
    EXPECT_EQ(f.GetXml(), "");
    EXPECT_FALSE(f.CalculateOrientedFilter());
    EXPECT_EQ(f.GetOrientedFactors(), nullptr);
}

TEST(RQFilter, InitializeFactorsAllocatesZeroPlanes)
{
    TRQFilter f(3, 2, 2, fotMedian);
    ASSERT_EQ(f.KernelFactors.size(), 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.GetFactorsAtDepth(1)[i], 0.0);
    // Valid planes for depth 2 are 0 and 1; an index outside that range yields null instead of
    // reading past the list.
    EXPECT_EQ(f.GetFactorsAtDepth(2), nullptr);
    EXPECT_EQ(f.GetFactorsAtDepth(-1), nullptr);
    EXPECT_TRUE(f.GetIs3DFilter());
    // Depth 0 removes the plane list entirely, unlike the default filter, which keeps one null
    // slot. GetFactors has to cope with both states.
    f.InitializeFactors(2, 2, 0);
    EXPECT_TRUE(f.KernelFactors.empty());
    EXPECT_EQ(f.GetFactors(), nullptr);
}

TEST(RQFilter, AbsurdSizesAreRefused)
{
    TRQFilter f(3, 3, 1, fotFir);
    // 100000 * 100000 is 10,000,000,000 factors, which already exceeds a 32-bit int.
    EXPECT_THROW(f.InitializeFactors(100000, 100000, 1), std::length_error);
    // The product of these three sizes doesn't fit in 64 bits either, so the limit must be checked
    // without relying on the finished multiplication.
    EXPECT_THROW(f.InitializeFactors(2147483647, 2147483647, 2147483647), std::length_error);
    // Width 0 makes the factor count zero, yet the depth alone would ask for over two billion
    // plane slots. Checking just the product would let this through.
    EXPECT_THROW(f.InitializeFactors(0, 5, 2147483647), std::length_error);
    // the filter is unchanged after a refusal
    EXPECT_EQ(f.KernelWidth, 3);
    ASSERT_NE(f.GetFactors(), nullptr);

    TRQFilter g;
    // Through SetXml the same kind of refusal arrives as a false result, not as an exception. The
    // 4e18 factors fit in a signed 64-bit count, but their size in bytes at 8 per double does not.
    EXPECT_FALSE(g.SetXml(FilterXml("<filter_width>2000000000</filter_width><filter_height>2000000000</filter_height>"
                                    "<filter_depth>1</filter_depth>",
                                    "")));
    EXPECT_EQ(g.GetFactors(), nullptr);
    EXPECT_EQ(g.GetXml(), "");
}

TEST(RQFilter, XmlOfTwoDimensionalKernel)
{
    CSafePtr<TRQFilter> f(new TRQFilter(3, 3, 1, fotFir));
    f->GetFactors()[0] = 0.2;
    // Factors are stored row by row, so index 4 in a kernel of width 3 is row 1, column 1. The
    // value is looked up at that place in the XML below.
    f->GetFactors()[4] = 1.0 / 3.0;
    f->FilterName = "noise";
    CSafePtr<CXmlTreeNode> doc = Parse(f->GetXml());
    EXPECT_EQ(doc->GetName(), "filter_operation");
    const char* order[] = {"filter_width", "filter_height", "filter_depth", "filter_orientation",
                           "filter_operation_type", "filter_name", "filter_kernel"};
    ASSERT_EQ(doc->GetChildCount(), 7u);
    // Position matters here: the elements must appear in this sequence, not merely exist.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(doc->GetChildAt(i)->GetName(), order[i]);
    EXPECT_EQ(doc->GetChildValue("filter_operation_type"), "fir");
    EXPECT_EQ(doc->GetChildValue("filter_orientation"), "7");
    CSafePtr<CXmlTreeNode> kernel = doc->GetChild("filter_kernel");
    ASSERT_EQ(kernel->GetChildCount(), 3u);
    CSafePtr<CXmlTreeNode> row0 = kernel->GetChildAt(0);
    EXPECT_EQ(row0->AttributeValue("index"), "0");
    ASSERT_EQ(row0->GetChildCount(), 3u);
    EXPECT_EQ(row0->GetChildAt(0)->GetValue(), "0.2");
    EXPECT_EQ(row0->GetChildAt(2)->AttributeValue("index"), "2");
    const std::string third = kernel->GetChildAt(1)->GetChildAt(1)->GetValue();
    // A third has no finite decimal form, so the test requires plain notation without an exponent
    // and compares leading digits instead of the full text.
    EXPECT_EQ(third.find('e'), std::string::npos);
    EXPECT_EQ(third.find('E'), std::string::npos);
    EXPECT_EQ(third.substr(0, 6), "0.3333");
}

TEST(RQFilter, XmlOfThreeDimensionalKernel)
{
    CSafePtr<TRQFilter> f = MakeFilter(1, 1, 3);
    CSafePtr<CXmlTreeNode> doc = Parse(f->GetXml());
    for (int d = 0; d < 3; ++d) {
        // With several planes there is one filter_kernel element per plane, told apart by its
        // filter_kernel_depthindex attribute.
        CSafePtr<CXmlTreeNode> k =
            doc->GetChildByAttribute("filter_kernel", "filter_kernel_depthindex", std::to_string(d));
        ASSERT_TRUE(k.IsValid()) << d;
        ASSERT_EQ(k->GetChildCount(), 1u);
        EXPECT_EQ(k->GetChildAt(0)->GetChildCount(), 1u);
    }
}

TEST(RQFilter, XmlRoundTripReproducesTheFilter)
{
    for (TFilterOperationType type : {fotFir, fotMedian, fotEmboss, fotUnsharpenMask, fotUnsharpenMask2,
                                      fotUnsharpenMask3, fotAdaptive, fotRemoveFilters}) {
        CSafePtr<TRQFilter> f = MakeFilter(4, 2, 3, type);
        f->KernelOrientation = 6;
        // The ampersand and angle brackets have to be escaped on writing and restored on reading,
        // or the document would not parse.
        f->FilterName = "name & <more>";
        TRQFilter g;
        EXPECT_TRUE(g.SetXml(f->GetXml()));
        EXPECT_EQ(g.KernelWidth, 4);
        EXPECT_EQ(g.KernelHeight, 2);
        EXPECT_EQ(g.KernelDepth, 3);
        EXPECT_EQ(g.KernelOrientation, 6u);
        // fotRemoveFilters does not survive the round trip: it is read back as fotFir, while the
        // other listed types return unchanged.
        EXPECT_EQ(g.OperationType, type == fotRemoveFilters ? fotFir : type);
        EXPECT_EQ(g.FilterName, "name & <more>");
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 8; ++i)
                EXPECT_DOUBLE_EQ(g.GetFactorsAtDepth(d)[i], f->GetFactorsAtDepth(d)[i]);
    }
}

TEST(RQFilter, ReadingTypeNamesAndNumbers)
{
    const std::string sizes = "<filter_width>2</filter_width><filter_height>1</filter_height>";
    // The first value uses a decimal comma and must read as 0.25; the second is not a number and
    // must become 0.
    const std::string kernel = "<filter_kernel><filter_row index=\"0\"><filter_value index=\"0\">0,25</filter_value>"
                               "<filter_value index=\"1\">x</filter_value></filter_row></filter_kernel>";
    TRQFilter f;
    // Blanks and the line break around the type name are trimmed before it is matched.
    f.SetXml(FilterXml(sizes + "<filter_operation_type>  median \n</filter_operation_type>", kernel));
    EXPECT_EQ(f.OperationType, fotMedian);
    EXPECT_DOUBLE_EQ(f.GetFactors()[0], 0.25);
    EXPECT_DOUBLE_EQ(f.GetFactors()[1], 0.0);

    // Type names are case-sensitive. The filter was fotMedian after the previous read, so fotFir
    // here proves a reset to the fallback and not a leftover value.
    f.SetXml(FilterXml(sizes + "<filter_operation_type>Median</filter_operation_type>", kernel));
    EXPECT_EQ(f.OperationType, fotFir);
}

TEST(RQFilter, FirstOfRepeatedIndicesWinsAndStrayIndicesAreIgnored)
{
    TRQFilter f;
    // Rows are placed by their index attribute, not by document order. Row 1, column 1 lands at 1
    // * 2 + 1 = 3 and keeps 4, since the later 5 repeats the index; column 9 lies outside width 2
    // and is dropped.
    EXPECT_TRUE(f.SetXml(FilterXml("<filter_width>2</filter_width><filter_height>2</filter_height>"
                                   "<filter_depth>1</filter_depth>",
                                   "<filter_kernel><filter_row index=\"1\"><filter_value index=\"1\">4</filter_value>"
                                   "<filter_value index=\"1\">5</filter_value><filter_value index=\"9\">6</filter_value>"
                                   "</filter_row><filter_row index=\"0\"><filter_value index=\"0\">1</filter_value>"
                                   "</filter_row></filter_kernel>")));
    EXPECT_EQ(f.GetFactors()[0], 1.0);
    EXPECT_EQ(f.GetFactors()[1], 0.0);
    EXPECT_EQ(f.GetFactors()[2], 0.0);
    EXPECT_EQ(f.GetFactors()[3], 4.0);
}

TEST(RQFilter, MissingDepthKeepsPreviousDepth)
{
    TRQFilter f(1, 1, 3, fotFir);
    // Without a filter_depth element the depth 3 set by the constructor stays in force, and three
    // planes are allocated for it.
    f.SetXml(FilterXml("<filter_width>1</filter_width><filter_height>1</filter_height>", ""));
    EXPECT_EQ(f.KernelDepth, 3);
    EXPECT_EQ(f.KernelFactors.size(), 3u);
    // a missing plane of a three-dimensional kernel keeps zero factors
    EXPECT_EQ(f.GetFactorsAtDepth(2)[0], 0.0);
}

TEST(RQFilter, UnparsableTextLeavesAnEmptyKernel)
{
    TRQFilter f(2, 2, 1, fotEmboss);
    f.FilterName = "x";
    // A failed parse clears the previous state: the width drops from 2 to 0, the type from
    // fotEmboss to fotFir, and the name becomes empty. This differs from a refused
    // InitializeFactors, which leaves the filter as it was.
    EXPECT_FALSE(f.SetXml("<filter_operation"));
    EXPECT_EQ(f.KernelWidth, 0);
    EXPECT_EQ(f.OperationType, fotFir);
    EXPECT_EQ(f.FilterName, "");
    EXPECT_EQ(f.GetXml(), "");
}

TEST(RQFilter, RewritingKeepsUnknownElements)
{
    CSafePtr<TRQFilter> f = MakeFilter(2, 1, 1);
    std::string xml = f->GetXml();
    // Inserting before the closing tag makes the extra element a child of the root.
    xml.insert(xml.find("</filter_operation>"), "<vendor_note>keep me</vendor_note>");
    TRQFilter g;
    g.SetXml(xml);
    // The factor changes after the read, so GetXml can't simply return the stored text; it must
    // put 5.5 into the kernel and still keep the foreign element.
    g.GetFactors()[0] = 5.5;
    CSafePtr<CXmlTreeNode> doc = Parse(g.GetXml());
    EXPECT_EQ(doc->GetChildValue("vendor_note"), "keep me");
    EXPECT_EQ(doc->GetChild("filter_kernel")->GetChildAt(0)->GetChildAt(0)->GetValue(), "5.5");

    // a clone does not carry the stored text
    CSafePtr<TRQFilter> source(new TRQFilter());
    source->SetXml(xml);
    TRQFilter clone;
    clone.Clone(source);
    EXPECT_TRUE(clone.XmlText.empty());
    EXPECT_FALSE(Parse(clone.GetXml())->GetChild("vendor_note").IsValid());
}

TEST(RQFilter, CloneCopiesEverythingButTheText)
{
    CSafePtr<TRQFilter> f = MakeFilter(3, 2, 2, fotUnsharpenMask2);
    f->FilterName = "n";
    f->KernelOrientation = 1;
    f->ProgressiveDisplay = false;
    // The oriented kernel is computed before cloning so that there is one to copy. Orientation 1
    // swaps the sides, turning 3 x 2 into 2 x 3.
    ASSERT_TRUE(f->CalculateOrientedFilter());
    TRQFilter c;
    c.Clone(f);
    EXPECT_EQ(c.FilterName, "n");
    EXPECT_EQ(c.KernelOrientation, 1u);
    EXPECT_EQ(c.OperationType, fotUnsharpenMask2);
    EXPECT_FALSE(c.ProgressiveDisplay);
    EXPECT_EQ(c.OrientedKernelWidth, 2);
    EXPECT_EQ(c.OrientedKernelHeight, 3);
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(c.GetFactorsAtDepth(d)[i], f->GetFactorsAtDepth(d)[i]);
            // Reading the field directly compares the copied planes without going through the
            // getter.
            EXPECT_EQ(c.OrientedKernelFactors[d][i], f->OrientedKernelFactors[d][i]);
        }
}

TEST(RQFilter, OrientedKernel)
{
    // orientation 7: the same factors in single precision
    CSafePtr<TRQFilter> f(new TRQFilter(3, 1, 1, fotFir));
    f->GetFactors()[0] = 0.1;
    f->GetFactors()[1] = 2.0;
    f->GetFactors()[2] = 3.0;
    ASSERT_NE(f->GetOrientedFactors(), nullptr);
    // 0.1 has different nearest values in float and double, so the expected value is rounded to
    // float first and then widened.
    EXPECT_EQ(f->GetOrientedFactors()[0], static_cast<double>(0.1f));
    EXPECT_EQ(f->GetOrientedWidth(), 3);

    // orientation 6: each row mirrored
    f->KernelOrientation = 6;
    // No explicit recalculation follows the orientation change; the getter itself must deliver
    // factors for the current setting.
    EXPECT_EQ(f->GetOrientedFactors()[0], 3.0);
    EXPECT_EQ(f->GetOrientedFactors()[2], static_cast<double>(0.1f));

    // orientation 1: a 3 x 1 kernel becomes 1 x 3
    f->KernelOrientation = 1;
    EXPECT_EQ(f->GetOrientedWidth(), 1);
    EXPECT_EQ(f->GetOrientedHeight(), 3);

    // 9 is treated as 5 (vertical flip): a 1 x 3 column is reversed
    CSafePtr<TRQFilter> column(new TRQFilter(1, 3, 1, fotFir));
    column->GetFactors()[0] = 1;
    column->GetFactors()[1] = 2;
    column->GetFactors()[2] = 3;
    column->KernelOrientation = 9;
    const double* o9 = column->GetOrientedFactors();
    ASSERT_NE(o9, nullptr);
    EXPECT_EQ(o9[0], 3.0);
    EXPECT_EQ(o9[2], 1.0);
    // The factors are fetched again after this change instead of reusing the earlier pointer.
    column->KernelOrientation = 5;
    EXPECT_EQ(column->GetOrientedFactors()[0], 3.0);

    // factors beyond single precision are clamped
    f->KernelOrientation = 7;
    f->GetFactors()[1] = 1e300;
    // 1e300 is outside the float range, and the expected result is the largest finite float rather
    // than infinity.
    EXPECT_EQ(f->GetOrientedFactors()[1], static_cast<double>(3.4028234663852886e38f));
}
