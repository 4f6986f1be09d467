/*
 * Drives the document windows for single images and layer stacks inside a real QMdiArea, together
 * with the sizing and placement rules of their common form. Most tests build an Area, attach a
 * form to it, initialize the form with synthetic images and then compare captions, state codes,
 * grabbed pictures or metadata. Events are handled before pictures or geometry are read, since Qt
 * delivers part of the changes late. Tests that need the full image view are compiled only with it
 * or skip themselves when the plain view is built in. Forms created with new are deleted through
 * their window widget.
 */
#include "documents/qt/RQImageForm.h"
#include "documents/qt/RQImageStackForm.h"
#include "metadata/ImageGeometry.h"
#include "documents/qt/SimpleDocumentView.h"
#include "documents/qt/DocumentViewFactory.h"

#include "../DocumentFixtures.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"
#include "metadata/ImageInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#ifdef QL_HAVE_VIEW_QT
#include "processing/Currency.h"
#include "view/RQImageStubInterface.h"
#include "view/qt/UberImage.h"

// Implant graphics come from a file of their own (see there why).
CSafePtr<CGraphic> MakeImplantGraphic();
// Empty for an implant graphic without an implant element, which is how the tests below tell
// whether a choice was written into it.
std::string ImplantElementName(const CSafePtr<CGraphic>& graphic);
#endif

namespace {

// Wraps an image in a series with the given modality and a fixed date and time. The info node is
// replaced by a fresh one, so metadata the image came with is dropped.
CSafePtr<CImageSeries> SampleSeries(CSafePtr<CImage> image, const std::string& modality)
{
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    SetImageModality(image->info, TextToImageType(modality));
    SetImageDateTime(image->info, "2024-05-01", "10:20:30", "");
    return docfix::MakeSeries(image);
}

// Creates the application before any widget. It has to be a base class, because bases are built
// before members and a QWidget member needs the application to exist.
struct AppFirst {
    AppFirst() { qttest::EnsureQtApplication(); }
};

// A shown MDI area of 900 by 600. Tests declare it first, so it is destroyed last, after the
// locals that their callbacks refer to.
struct Area : AppFirst {
    QMdiArea area;
    Area()
    {
        area.resize(900, 600);
        area.show();
    }
};

#ifdef QL_HAVE_VIEW_QT
// A single image form in the area, its window of the size, with an intraoral
// image of 400 x 300 pixels.
void ShowIntraoralImageForm(Area& a, int width, int height, TRQImageForm*& form)
{
    // The form is handed out before the assertion. A failed ASSERT leaves just this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The caller deletes the window.
    form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    form->WindowWidget()->resize(width, height);
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra")));
}
#endif

// The window rectangle the form's sizing hook gives for a drag.
struct SizingRow {
    const char* name;
    bool keepAspect;
    // The edge being dragged, numbered like the WMSZ codes of Windows: 2 is right, 3 top, 6 bottom
    // and 8 the bottom right corner.
    int edge;
    QRect proposed;
    // The client size after the correction, without the window frame and without the aspect
    // margin.
    QSize expectedClient;
};

// A form whose top edge may not pass the top of its area, as the document
// windows answer.
struct BoundedForm : TRQCustomForm {
    // The bounds have the size given to Area, and their top at 0 is the limit for a dragged top
    // edge.
    bool GetSizingBounds(QRect& bounds) override
    {
        bounds = QRect(0, 0, 900, 600);
        return true;
    }
};

TEST(CustomFormSizing, DragsAreCorrectedInAnMdiSubWindow)
{
    Area a;
    BoundedForm form;
    QMdiSubWindow* sub = a.area.addSubWindow(&form);
    sub->setGeometry(10, 10, 300, 240);
    sub->show();
    QApplication::processEvents();
    const TRQFormRect frame = form.FrameWidths();
    // The margin of 20 is counted with the frame, because limits and aspect apply to what is left
    // of the client without it.
    const int fw = frame.Left + frame.Right + 20;  // with the left margin
    const int fh = frame.Top + frame.Bottom;
    // Without a frame a mix-up of window size and client size would go unnoticed in the rows
    // below.
    ASSERT_GT(fh, 0);
    form.SetMinimumSize(100, 80);
    form.SetMaximumSize(400, 300);
    form.SetAspectRatio(4, 3);
    form.SetAspectMargins(20, 0, 0, 0);

    // With the aspect of 4:3 kept, a right edge at 200 gives 200 * 3 / 4 = 150 in height and a
    // bottom edge at 120 gives 120 * 4 / 3 = 160 in width. At the corner the width leads: 240
    // gives 180. In the last row a width of 60 would give a height of 45, below the minimum of 80,
    // so the height becomes 80 and the width 80 * 4 / 3, rounded to 107.
    const SizingRow rows[] = {
        {"free, right edge within limits", false, 2, QRect(10, 10, 250 + fw, 200 + fh), QSize(250, 200)},
        {"free, below the minimum", false, 8, QRect(10, 10, 50 + fw, 20 + fh), QSize(100, 80)},
        {"free, above the maximum", false, 8, QRect(10, 10, 900 + fw, 900 + fh), QSize(400, 300)},
        {"aspect, right edge sets the height", true, 2, QRect(10, 10, 200 + fw, 100 + fh), QSize(200, 150)},
        {"aspect, bottom edge sets the width", true, 6, QRect(10, 10, 100 + fw, 120 + fh), QSize(160, 120)},
        {"aspect, corner keeps the ratio", true, 8, QRect(10, 10, 240 + fw, 120 + fh), QSize(240, 180)},
        {"aspect, corner clamped to the maximum", true, 8, QRect(10, 10, 2000, 2000), QSize(400, 300)},
        {"aspect, below the minimum height", true, 2, QRect(10, 10, 60 + fw, 40 + fh), QSize(107, 80)},
    };
    for (const SizingRow& row : rows) {
        form.SetKeepAspectRatio(row.keepAspect);
        // HandleSizing corrects the rectangle in place, so the row's own one is kept for the
        // comparison.
        QRect r = row.proposed;
        form.HandleSizing(row.edge, r);
        EXPECT_EQ(QSize(r.width() - fw, r.height() - fh), row.expectedClient) << row.name;
        EXPECT_EQ(r.topLeft(), row.proposed.topLeft()) << row.name;  // right / bottom edges dragged
    }

    // Dragging the top edge above the area keeps the window's top at the
    // area's top and moves the bottom by the same amount.
    form.SetKeepAspectRatio(true);
    // The proposed client is 200 by 150, already 4:3, so just the position is wrong. Cutting the
    // window off at the area's top instead of moving it would leave a height of 90 and break the
    // ratio.
    QRect top(10, -60, 200 + fw, 150 + fh);
    form.HandleSizing(3, top);
    EXPECT_EQ(top.top(), 0);
    EXPECT_EQ(top.height() - fh, (top.width() - fw) * 3 / 4);
    // Takes the form out of the sub-window, which would otherwise own an object that lives on the
    // stack.
    sub->setWidget(nullptr);
}

// The setters answer whether they changed something: refused values and values already set both
// give false.
TEST(CustomFormSizing, InvalidLimitsAreIgnored)
{
    TRQFormSizing s;
    EXPECT_FALSE(s.SetAspectRatio(0, 3));
    EXPECT_FALSE(s.SetAspectRatio(-4, 3));
    // The ratio the object started with is still there after the two refused calls.
    EXPECT_EQ(s.GetAspectRatio(), (TRQFormPoint{100, 100}));
    EXPECT_FALSE(s.SetMinimumSize(-1, 5));
    EXPECT_FALSE(s.SetMaximumSize(0, 5));
    EXPECT_TRUE(s.SetMaximumSize(500, 400));
    // The same limit a second time is no change.
    EXPECT_FALSE(s.SetMaximumSize(500, 400));
    // Two locks need two unlocks; an unbalanced unlock answers true.
    EXPECT_TRUE(s.BeginUpdate());
    EXPECT_FALSE(s.BeginUpdate());
    // One lock is still held here; the next unlock releases it and answers true.
    EXPECT_FALSE(s.EndUpdate());
    EXPECT_TRUE(s.EndUpdate());
    EXPECT_TRUE(s.EndUpdate());
    const TRQWindowRect fitted = TRQFormSizing::FitToWorkArea({-50, 700, 250, 900}, {0, 0, 800, 600}, 136, 39);
    // The window of 300 by 200 is moved and not resized: its left edge goes from -50 to 0, and its
    // bottom from 900 to 600, which puts the top at 400.
    EXPECT_EQ(fitted, (TRQWindowRect{0, 400, 300, 600}));
}

// Fitting the image to its window (the window keeps the image's aspect) never
// leaves the window past the visible area: a tall window near the right edge
// that turns to a wide picture's aspect stays whole in the area, title and
// all, whichever corner it was in.
TEST(CustomFormSizing, AFittedWindowStaysInsideTheVisibleArea)
{
    // Each window starts close to the right or bottom edge of the 900 by 600 area (right edges at
    // 860 and 880, a bottom at 590) and in a shape far from the aspect to come, so a correction
    // that grew it in place could push it out.
    struct Case {
        QRect start;
        int aspectX, aspectY;
    };
    const Case cases[] = {
        {QRect(560, 10, 300, 560), 2, 1},
        {QRect(20, 300, 280, 290), 3, 1},
        {QRect(600, 20, 280, 200), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x() << "," << c.start.y() << " " << c.aspectX << ":" << c.aspectY);
        Area a;
        // On the heap, because the sub-window takes over the form and deletes it with the area at
        // the end of each case.
        auto* form = new TRQCustomForm();
        QMdiSubWindow* sub = a.area.addSubWindow(form);
        sub->setGeometry(c.start);
        sub->show();
        QApplication::processEvents();
        form->SetAspectRatio(c.aspectX, c.aspectY);
        form->SetKeepAspectRatio(true);
        QApplication::processEvents();
        // The sub-window's geometry is given in the viewport's coordinates, so the two rectangles
        // can be compared directly.
        const QRect visible = a.area.viewport()->rect();
        EXPECT_TRUE(visible.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y() << " "
                                                       << sub->geometry().width() << "x" << sub->geometry().height();
        // The aspect is kept: the client's sides keep the ratio within a pixel or two.
        const double ratio = static_cast<double>(form->width()) / form->height();
        // The tolerance is 5 percent of the ratio, for example 0.1 for 2:1, as whole pixels cannot
        // meet every ratio exactly.
        EXPECT_NEAR(ratio, static_cast<double>(c.aspectX) / c.aspectY, 0.05 * c.aspectX / c.aspectY);
    }
}

// A window of its own (a tool window such as the navigator) is given by its
// client's rectangle, with the window system's frame around it. Applying the
// constraints leaves a client that already has the aspect and fits exactly as
// it is, however often they are applied (they are applied at every change of
// the navigator's picture), and keeps the frame, title bar too, in the area.
TEST(CustomFormSizing, AWindowOfItsOwnKeepsItsSizeUnderItsFrame)
{
    struct Case {
        // Given as left, top, right and bottom: {1016, 751, 1354, 920} is 338 by 169, exactly 2:1.
        TRQWindowRect client;
        // Frame widths in the same order, so {1, 22, 1, 1} has its title bar of 22 at the top. A
        // client at top 10 would put that bar at -12, hence the expected move to 22. A client
        // ending at 1000 would put the bottom frame at 1001, hence the move up by 1.
        TRQFormRect frame;
        int aspectX, aspectY;
        TRQWindowRect expected;
    };
    const TRQWindowRect area{0, 0, 1600, 1000};
    const Case cases[] = {
        // A panorama's navigator beside the Image control window.
        {{1016, 751, 1354, 920}, {1, 22, 1, 1}, 2, 1, {1016, 751, 1354, 920}},
        {{300, 200, 500, 400}, {4, 24, 4, 4}, 1, 1, {300, 200, 500, 400}},
        {{300, 200, 450, 400}, {0, 0, 0, 0}, 3, 4, {300, 200, 450, 400}},
        // Its title bar above the area's top: moved down by the bar.
        {{100, 10, 300, 110}, {1, 22, 1, 1}, 2, 1, {100, 22, 300, 122}},
        // Its bottom frame past the area's bottom: moved up by the frame.
        {{100, 900, 300, 1000}, {1, 22, 1, 1}, 2, 1, {100, 899, 300, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.Left << "," << c.client.Top << " frame " << c.frame.Left << ","
                                        << c.frame.Top << " " << c.aspectX << ":" << c.aspectY);
        TRQFormSizing s;
        s.SetAspectRatio(c.aspectX, c.aspectY);
        s.SetKeepAspectRatio(true);
        TRQWindowRect client = c.client;
        // The result is fed back in twenty times, so a drift of a single pixel per call would add
        // up and be seen.
        for (int i = 0; i < 20; ++i)
            client = s.ApplyClientConstraints(client, c.frame, area);
        EXPECT_EQ(client, c.expected) << client.Left << "," << client.Top << " " << client.Width() << "x"
                                      << client.Height();
    }
}

// The recorded placement follows resizes and moves announced as the user's. Moves made by the
// program leave it alone, so arranging windows does not overwrite the place the user chose.
TEST(CustomFormPlacement, ProgramMovesAreNotRecordedResizesAre)
{
    Area a;
    TRQCustomForm form;
    QMdiSubWindow* sub = a.area.addSubWindow(&form);
    sub->setGeometry(20, 30, 300, 200);
    sub->show();
    QApplication::processEvents();
    int changes = 0;
    form.OnSizeInfoChanged = [&](TRQCustomForm*) { ++changes; };
    // Records the placement as it stands, to give a known start. The counter is cleared after it,
    // so just the later changes count.
    form.StoreSizeInfo();
    EXPECT_EQ(form.GetSizeInfo(), TRQSizeInfo(20, 30, 300, 200, false));
    changes = 0;
    sub->move(60, 70);
    QApplication::processEvents();
    // The window now stands at 60, but the record keeps 20, because no UserMoving call came before
    // the move.
    EXPECT_EQ(form.GetSizeInfo().Left, 20);
    EXPECT_EQ(changes, 0);
    // Announces the following move as the user's, so 80 is recorded where 60 was not.
    form.UserMoving();
    sub->move(80, 90);
    QApplication::processEvents();
    EXPECT_EQ(form.GetSizeInfo().Left, 80);
    sub->resize(320, 210);
    QApplication::processEvents();
    EXPECT_EQ(form.GetSizeInfo().Width, 320);
    // One report for the move and one for the resize at least; Qt may send more events than that,
    // so no exact count is expected.
    EXPECT_GE(changes, 2);
    sub->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(form.GetSizeInfo().Maximized);
    EXPECT_EQ(form.GetSizeInfo().Width, 320);  // the last normal placement stays
    sub->setWidget(nullptr);
}

TEST(CustomFormPlacement, SetSizeInfoGripAndWorkArea)
{
    Area a;
    TRQCustomForm form;
    QMdiSubWindow* sub = a.area.addSubWindow(&form);
    sub->setGeometry(20, 30, 300, 200);
    sub->show();
    QApplication::processEvents();
    int changes = 0;
    form.OnSizeInfoChanged = [&](TRQCustomForm*) { ++changes; };
    // The same placement as the window's: nothing stored, nothing reported.
    form.SetSizeInfo(TRQSizeInfo(20, 30, 300, 200, false));
    EXPECT_EQ(changes, 0);
    form.SetSizeInfo(TRQSizeInfo(40, 50, 320, 220, false));
    EXPECT_GE(changes, 1);
    EXPECT_EQ(form.GetSizeInfo(), TRQSizeInfo(40, 50, 320, 220, false));
    // Moved out of the area, the window comes back inside it.
    sub->setGeometry(850, 550, 300, 200);
    form.FitToWorkArea();
    // The size stays and the position is pulled back: 900 - 300 = 600 and 600 - 200 = 400.
    EXPECT_EQ(sub->geometry(), QRect(600, 400, 300, 200));
    form.SetSizeGrip(true);
    EXPECT_TRUE(form.GetSizeGrip());
    form.SetSizeGrip(false);
    EXPECT_FALSE(form.GetSizeGrip());
    // Update locks nest.
    EXPECT_TRUE(form.BeginUpdate());
    form.BeginUpdate();
    // Painting of the whole sub-window is off from the first lock until the last unlock; the
    // unlock in between changes nothing.
    EXPECT_FALSE(sub->updatesEnabled());
    EXPECT_FALSE(form.EndUpdate());
    EXPECT_FALSE(sub->updatesEnabled());
    EXPECT_TRUE(form.EndUpdate());
    EXPECT_TRUE(sub->updatesEnabled());
    sub->setWidget(nullptr);
}

// Follows one image through the window: caption and aspect after loading, the painted picture, the
// pixel under the mouse, the clipboard and the full screen view.
TEST(ImageFormWidget, OpensASampleImageAndShowsIt)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    form->WindowWidget()->resize(420, 330);
    std::vector<int> states;
    form->OnStateChanged = [&](TRQImageDocument*, int code) { states.push_back(code); };
    auto series = SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra");
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(), series));
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->IsImageLoaded());
    EXPECT_EQ(form->windowTitle().toStdString(), form->GetCaption());
    // Compares the first 15 characters, the length of the expected words, and leaves the rest of
    // the caption open.
    EXPECT_EQ(form->windowTitle().left(15), "Intraoral image");
    EXPECT_TRUE(form->GetKeepAspectRatio());  // fitted
    // The form took its ratio from the image's pixel size, although the window was given 420 by
    // 330.
    EXPECT_EQ(form->GetSizing().GetAspectRatio(), (TRQFormPoint{400, 300}));

    const QImage shot = qttest::GrabImage(form);
    ASSERT_FALSE(shot.isNull());
    QColor first;
    // Looks at the middle half of the form, so that a frame or margin around an empty view cannot
    // pass for a picture.
    EXPECT_FALSE(qttest::IsUniform(shot, QRect(shot.width() / 4, shot.height() / 4, shot.width() / 2,
                                               shot.height() / 2), &first, 2));

    // Mouse over the image reports the pixel (state change 9) also while inactive.
    // (Qt drops a move to where the pointer last was, in this process: an
    // earlier test may have left it at the middle, so it goes elsewhere
    // first.)
    states.clear();
    QWidget* view = form->GetViewWidget();
    QTest::mouseMove(view, QPoint(view->width() / 4, view->height() / 4 + 1));
    QApplication::processEvents();
    // Drops the codes of the first move, so the 9 found below belongs to the second.
    states.clear();
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(form->GetCursorPixelValid());
    EXPECT_NE(std::find(states.begin(), states.end(), 9), states.end());

    // The clipboard takes the window as shown or the whole image at its size.
    std::uintptr_t token = 0;
    // 1 copies the whole image at its own 400 by 300 pixels, 0 the view at its size on screen. A
    // successful copy sets the token to a value other than 0.
    EXPECT_TRUE(form->CopyToClipboard(1, token));
    EXPECT_NE(token, 0u);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(400, 300));
    EXPECT_TRUE(form->CopyToClipboard(0, token));
    EXPECT_EQ(QApplication::clipboard()->image().size(), form->GetViewWidget()->size());
    QImage fullScreen;
    form->OnShowFullScreen = [&](TRQCustomImageForm*, const QImage& picture) {
        fullScreen = picture;
        return true;
    };
    // The picture goes to the window's callback, at the image's own size and not at the view's.
    EXPECT_TRUE(form->ViewFullScreen());
    EXPECT_EQ(fullScreen.size(), QSize(400, 300));

    // Delete without the capability is swallowed.
    QTest::keyClick(form, Qt::Key_Delete);
    // Deletes the sub-window and the form inside it. The callbacks refer to locals of this test,
    // which end before the area does, so the window must not be left for the area to delete.
    delete form->WindowWidget();
}

// A panoramic layer of a generated group: index of count, at a layer distance.
CSafePtr<CImageSeries> StackLayer(int index, int count, const std::string& distance)
{
    auto series = SampleSeries(dbsample::MakePanoramicImage(480, 240, 11 + static_cast<unsigned>(index)), "panorama");
    auto xml = series->GetImage(0)->info;
    // The same group for each layer, with its own index out of count, is what ties separate series
    // together as one stack.
    SetImageGroup(xml, "5e0c2f4a-7a1b-4c55-9a53-2f4f5b8c9d01", index, count);
    // The distance shows up in the stack's caption, for example "2.0" as "+2.0".
    docfix::SetAttr(xml, "device_data", "center_layer_distance", distance);
    return series;
}

// Opening a stack from one of its layers fetches the others through OnRetrieveImages and shows the
// layer it was opened from.
TEST(ImageFormWidget, StackFormShowsOneLayerAtATime)
{
    Area a;
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    stack->WindowWidget()->setGeometry(0, 0, 500, 300);
    const std::string distances[] = {"-3", "0", "2.0"};
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = StackLayer(index, 3, distances[index]);
        study = docfix::MakeStudy();
        return true;
    };
    // Starts from the middle layer, so the active index of 1 below cannot be a mere default of 0.
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), StackLayer(1, 3, "0")));
    QApplication::processEvents();
    ASSERT_EQ(stack->GetItemCount(), 3);
    EXPECT_EQ(stack->GetActiveIndex(), 1);
    EXPECT_TRUE(stack->GetLayerScrollBar()->isVisible());
    // The scroll bar's value is the layer index, so three layers end at 2.
    EXPECT_EQ(stack->GetLayerScrollBar()->maximum(), 2);
    // The 21 characters reach through the number: distance "0" is shown with a sign and one
    // decimal as "+0.0".
    EXPECT_EQ(stack->windowTitle().left(21), "Panoramic image (+0.0");
    // The scroll bar moves through the layers; one view visible at a time.
    stack->GetLayerScrollBar()->setValue(2);
    EXPECT_EQ(stack->GetActiveIndex(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stack->GetLayerWidget(i)->isVisible(), i == 2) << i;
    EXPECT_EQ(stack->windowTitle().left(21), "Panoramic image (+2.0");
    std::uintptr_t token = 0;
    EXPECT_TRUE(stack->CopyToClipboard(1, token));
    // The whole image of the shown layer at its own size, not the picture scaled to the 500 by 300
    // window.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(480, 240));
    delete stack->WindowWidget();
}

#ifdef QL_HAVE_VIEW_QT
// The image control and the mouse tools reach a stack through the form's
// interfaces: those of the shown layer, following it when the layer changes;
// the pointed interface is the widest layer's.
TEST(ImageFormWidget, StackFormWindowsTheShownLayerThroughItsInterfaces)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    stack->WindowWidget()->setGeometry(0, 0, 500, 300);
    // Before a stack is loaded there is no layer to take an interface from, so callers have to
    // expect null.
    EXPECT_EQ(stack->GetCustomImageInterface(), nullptr);
    EXPECT_EQ(stack->GetImageStubInterface(), nullptr);
    EXPECT_EQ(stack->GetPointedImageStubInterface(), nullptr);
    // The widest layer is in the middle, so the pointed interface (layer 1) differs from that of
    // the shown layer (layer 0) and the two cannot be confused.
    const int widths[] = {480, 520, 440};
    const std::string group = "0b6c3d1e-2f40-4a51-8b62-7c83d94e0f15";
    // Builds a layer of its own width. The fixed group keeps the layers together, as in
    // StackLayer.
    auto layer = [&](int index) {
        auto series = SampleSeries(dbsample::MakePanoramicImage(static_cast<unsigned>(widths[index]), 240, 21), "panorama");
        SetImageGroup(series->GetImage(0)->info, group, index, 3);
        return series;
    };
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = layer(index);
        study = docfix::MakeStudy();
        return true;
    };
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), layer(0)));
    QApplication::processEvents();
    ASSERT_EQ(stack->GetItemCount(), 3);
    ASSERT_EQ(stack->GetActiveIndex(), 0);

    TRQCustomImageInterface* first = stack->GetCustomImageInterface();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, stack->GetItem(0).View->GetCustomImageInterface());
    EXPECT_EQ(stack->GetImageStubInterface(), stack->GetItem(0).View->GetImageStubInterface());
    EXPECT_EQ(stack->GetPointedImageStubInterface(), stack->GetItem(1).View->GetImageStubInterface());

    // Windowing through the interface changes the shown layer's picture.
    first->SetWindowingPriority(wpKeepContrastBrightness);
    // Grabbed before the change, so the comparison shows that the new brightness was really
    // painted and not just stored.
    const QImage before = qttest::GrabImage(stack->GetLayerWidget(0));
    const int brightness = first->GetBrightness();
    first->SetBrightness(brightness + 30);
    first->Update();
    QApplication::processEvents();
    EXPECT_NE(qttest::GrabImage(stack->GetLayerWidget(0)), before);

    // Another layer shown: the interfaces are its own, and it took the
    // windowing along.
    stack->GetLayerScrollBar()->setValue(2);
    QApplication::processEvents();
    ASSERT_EQ(stack->GetActiveIndex(), 2);
    TRQCustomImageInterface* third = stack->GetCustomImageInterface();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_EQ(third, stack->GetItem(2).View->GetCustomImageInterface());
    EXPECT_EQ(stack->GetImageStubInterface(), stack->GetItem(2).View->GetImageStubInterface());
    // Layer 2 was not touched itself, so the raised brightness can just have come over with the
    // change of layer.
    EXPECT_EQ(third->GetBrightness(), first->GetBrightness());
    // Windowing it now leaves the hidden first layer as it was.
    const int firstContrast = first->GetContrast();
    third->SetContrast(third->GetContrast() + 25);
    third->Update();
    // The windowing is handed over at a change of layer and not shared, so the contrast set on
    // layer 2 does not reach back.
    EXPECT_EQ(first->GetContrast(), firstContrast);
    EXPECT_NE(third->GetContrast(), firstContrast);
    delete stack->WindowWidget();
}
#endif

// Applying a preset asks the owner for the settings record, puts it on the view and makes it the
// nearest preset, which the Is...PresetActive methods then report.
TEST(ImageFormWidget, ImagePresetsReachTheShownImage)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    form->WindowWidget()->resize(420, 330);
    int asked = 0;
    // Gives one plain record for any preset and counts the requests. It stays bound during the
    // whole set-up, so the count also covers loading.
    form->OnGetDefaultDisplaySettings = [&](TRQImageDocument*, int, const CSafePtr<CImage>&, TRQDisplaySettings& s) {
        ++asked;
        s.WindowingPriority = 0;
        s.Gamma = 1.0;
        return true;
    };
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(200, 150, 7), "intra")));
    QApplication::processEvents();
    const QImage linear = qttest::GrabImage(form->GetViewWidget());

    // Preset rows: linear 0, logarithmic 1, equalisations 2..4.
    struct Row {
        // Pairs the preset number with the method that must answer true once the preset is
        // applied; the method pointer belongs to the document base, hence the cast at the call.
        int preset;
        bool (TRQImageDocument::*active)();
    };
    const Row rows[] = {{1, &TRQImageDocument::IsLogarithmicPresetActive},
                        {2, &TRQImageDocument::IsHighEqualizationPresetActive},
                        {0, &TRQImageDocument::IsLinearPresetActive}};
    for (const Row& row : rows) {
        EXPECT_TRUE(form->ApplyImagePreset(row.preset)) << row.preset;
        EXPECT_EQ(form->GetNearestPreset(), row.preset);
        EXPECT_TRUE((static_cast<TRQImageDocument*>(form)->*row.active)()) << row.preset;
    }
    // One request for each of the three rows; loading the image asked for none through this
    // callback.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(form->ApplyImagePreset(1));
    QApplication::processEvents();
    EXPECT_NE(qttest::GrabImage(form->GetViewWidget()), linear);  // the picture follows the preset

    // No record for the preset: nothing applied.
    form->OnGetDefaultDisplaySettings = nullptr;
    EXPECT_FALSE(form->ApplyImagePreset(0));
    // The refused preset 0 leaves the logarithmic one from the last successful call in place.
    EXPECT_EQ(form->GetNearestPreset(), 1);
    delete form->WindowWidget();
}

// Builds a stack from the view of an open image window. The stack works on the same series and
// image objects and not on copies, so a change to the metadata made in one is seen by the other.
TEST(ImageFormWidget, StackFromAViewSharesItsImageAndState)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    auto series = StackLayer(0, 1, "1.5");
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(), series));
    // Gives the view an orientation of its own, so that taking it over can be told from starting
    // afresh.
    form->FlipHorizontal();
    const int turned = form->GetView()->GetOrientation();
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    ASSERT_TRUE(stack->InitializeFromImageView(form->GetView(), docfix::MakePatient(), docfix::MakeStudy()));
    ASSERT_EQ(stack->GetItemCount(), 1);
    const auto& item = stack->GetItem(0);
    // Compares the pointers: it must be the very same series object, not an equal one.
    EXPECT_EQ(item.Series.Get(), series.Get());
    EXPECT_EQ(item.Image.Get(), form->GetView()->GetCurrentImage().Get());
    if (DocumentViewsAreFullViews()) {
        // The view control takes over the image objects and the turned state.
        EXPECT_EQ(item.View->GetCurrentImage().Get(), item.Image.Get());
        EXPECT_EQ(item.View->GetOrientation(), turned);
    }
    EXPECT_EQ(stack->windowTitle().left(21), "Panoramic image (+1.5");
    // A second set-up of a loaded stack answers false.
    EXPECT_FALSE(stack->InitializeFromImageView(form->GetView(), docfix::MakePatient(), docfix::MakeStudy()));
    delete stack->WindowWidget();
    delete form->WindowWidget();
}

TEST(ImageFormWidget, StayOnTopCopyOfTheWindow)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    form->WindowWidget()->resize(420, 330);
    TRQCustomImageForm::TRQPreviewImage preview;
    // Filled in beforehand to show that a failed call clears the old contents and does not leave
    // them to be mistaken for a new picture.
    preview.Caption = "stale";
    EXPECT_FALSE(form->GetStayOnTopImage(preview));  // no image yet
    EXPECT_TRUE(preview.Bitmap.isNull());
    EXPECT_EQ(preview.Caption, "");
    EXPECT_EQ(preview.Form, nullptr);
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(200, 150, 7), "intra")));
    QApplication::processEvents();
    ASSERT_TRUE(form->GetStayOnTopImage(preview));
    EXPECT_EQ(preview.Bitmap.size(), form->GetViewWidget()->size());
    EXPECT_EQ(preview.Caption, form->GetCaption());
    // The position is in screen coordinates, so the copy can be placed right over the form.
    EXPECT_EQ(preview.Origin, form->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(preview.Form, form);
    delete form->WindowWidget();
}

#ifdef QL_HAVE_VIEW_QT
// Printing renders anew from the image and does not grab the widget, so the result does not depend
// on how small the window is.
TEST(ImageFormWidget, PrintsTheViewAtTheImagesOwnResolution)
{
    Area a;
    TRQImageForm* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowIntraoralImageForm(a, 320, 260, form));
    QApplication::processEvents();
    auto* view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    ASSERT_NE(view, nullptr);
    // The view must be narrower than the image, or a plain grab of the widget could also give 400
    // pixels.
    ASSERT_LT(view->width(), 400);  // shown smaller than the image

    // Fitted: the whole image, one printed pixel per image pixel.
    std::vector<TRQPrintImage> images;
    ASSERT_TRUE(form->GetPrintImages(images));
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0].Bitmap.Get());
    EXPECT_EQ(images[0].Bitmap->width, 400u);
    EXPECT_EQ(images[0].Bitmap->height, 300u);

    // Zoomed in: the visible part, still at the image's own resolution.
    view->SetFitToView(false);
    view->SetZoomPercentage(CurrencyFromInt(200));
    QApplication::processEvents();
    ASSERT_TRUE(form->GetPrintImages(images));
    ASSERT_EQ(images.size(), 1u);
    const int w = static_cast<int>(images[0].Bitmap->width);
    const int h = static_cast<int>(images[0].Bitmap->height);
    // At 200 percent one image pixel covers two pixels of the view, so a view 300 wide shows 150
    // image pixels. The tolerance of 2 allows for rounding at the edges.
    EXPECT_NEAR(w, view->width() / 2, 2);
    EXPECT_NEAR(h, view->height() / 2, 2);
    delete form->WindowWidget();
}

TEST(ImageFormWidget, AViewThatCannotBeRenderedAsShownGivesTheFittedPicture)
{
    Area a;
    TRQImageForm* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowIntraoralImageForm(a, 420, 330, form));
    QApplication::processEvents();
    // A view without an area to show: nothing as shown, so the whole image
    // fitted into a 1024 by 1024 picture (not a grab of the widget).
    form->GetViewWidget()->resize(0, 0);
    TRQCustomImageForm::TRQPreviewImage preview;
    ASSERT_TRUE(form->GetStayOnTopImage(preview));
    // The bitmap is square although the image is 4:3, so code that uses the picture must not take
    // its size for the image's aspect.
    EXPECT_EQ(preview.Bitmap.size(), QSize(1024, 1024));
    std::uintptr_t token = 0;
    ASSERT_TRUE(form->CopyToClipboard(0, token));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(1024, 1024));
    std::vector<TRQPrintImage> images;
    ASSERT_TRUE(form->GetPrintImages(images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Bitmap->width, 1024u);
    EXPECT_EQ(images[0].Bitmap->height, 1024u);
    delete form->WindowWidget();
}
#endif

// While a view loads an image it asks its window for display settings and calibration, and the
// window passes the question on to its owner with the image and series concerned.
TEST(ImageFormWidget, TheViewAsksItsWindowForSettingsAndCalibration)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    std::vector<const CImageSeries*> askedSeries;
    std::vector<bool> initializing;
    int calibrations = 0;
    // Binds the same answers to the form and the stack. This has to happen before the set-up call,
    // because the view asks during it.
    auto bind = [&](TRQImageDocument& doc) {
        doc.OnGetDefaultImageSettings = [&](TRQImageDocument*, const CSafePtr<CImage>& image,
                                            const CSafePtr<CImageSeries>& series, bool first, TRQDisplaySettings& s,
                                            bool& qa) {
            EXPECT_TRUE(image.Get());
            // Kept as plain pointers, since they are just compared with the series handed in.
            askedSeries.push_back(series.Get());
            initializing.push_back(first);
            s.BaseOperation = 1;  // logarithmic
            s.WindowingPriority = 0;
            qa = false;
        };
        doc.OnGetDefaultCalibration = [&](TRQImageDocument*, const CSafePtr<CImage>& image, double& w, double& h) {
            EXPECT_TRUE(image.Get());
            ++calibrations;
            w = h = 0.05;
            return true;
        };
    };
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    bind(*form);
    auto series = SampleSeries(dbsample::MakeIntraoralImage(200, 150, 7), "intra");
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(), series));
    ASSERT_FALSE(askedSeries.empty());
    EXPECT_EQ(askedSeries.front(), series.Get());
    // The first request comes with the flag set that tells a first set-up from a later request.
    EXPECT_TRUE(initializing.front());
    EXPECT_GE(calibrations, 1);
    EXPECT_EQ(form->GetNearestPreset(), 1);  // the answer reached the display

    // A stack asks with the series of the layer whose view asks.
    askedSeries.clear();
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    bind(*stack);
    auto layer = StackLayer(0, 1, "0");
    ASSERT_TRUE(stack->InitializeFromSeries(false, docfix::MakePatient(), docfix::MakeStudy(), layer));
    ASSERT_FALSE(askedSeries.empty());
    EXPECT_EQ(askedSeries.front(), layer.Get());
    // The stack reports the preset of its shown layer, so the logarithmic answer got through to
    // the layer's view as well.
    EXPECT_EQ(stack->GetNearestPreset(), 1);
    delete stack->WindowWidget();
    delete form->WindowWidget();
}

TEST(ImageFormWidget, ChangingLayersCarriesTheWindowing)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = StackLayer(index, 3, std::to_string(index));
        study = docfix::MakeStudy();
        return true;
    };
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), StackLayer(0, 3, "0")));
    ASSERT_EQ(stack->GetItemCount(), 3);
    const int active = stack->GetActiveIndex();
    // Picks a layer that is surely not the shown one: the last, or the first if the last is
    // active.
    const int next = active == 2 ? 0 : 2;
    TRQDisplaySettings logarithmic;
    logarithmic.BaseOperation = 1;
    logarithmic.WindowingPriority = 0;
    // Goes straight to the shown layer's view and past the stack, so the stack has to read the
    // state from the view when the layer changes.
    ASSERT_TRUE(stack->GetItem(active).View->ApplyDisplaySettings(1, logarithmic, true, false));
    EXPECT_EQ(stack->GetItem(active).View->GetNearestPreset(), 1);
    // Still the linear preset: windowing travels when a layer is shown, not when it is set on
    // another one.
    EXPECT_EQ(stack->GetItem(next).View->GetNearestPreset(), 0);
    stack->GetLayerScrollBar()->setValue(next);
    ASSERT_EQ(stack->GetActiveIndex(), next);
    EXPECT_EQ(stack->GetItem(next).View->GetNearestPreset(), 1);
    delete stack->WindowWidget();
}

// Zoom and position, unlike windowing, reach the hidden layers at once, so scrolling through the
// stack keeps the same spot in sight.
TEST(ImageFormWidget, StackLayersFollowTheScrolledLayerOutsideFitMode)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    stack->WindowWidget()->setGeometry(0, 0, 500, 300);
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = StackLayer(index, 3, std::to_string(index));
        study = docfix::MakeStudy();
        return true;
    };
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), StackLayer(0, 3, "0")));
    ASSERT_EQ(stack->GetItemCount(), 3);
    QApplication::processEvents();
    // In fit mode the window's size sets the zoom, so it must be off before a zoom and a position
    // can be given.
    stack->SetFitToView(false);
    const int active = stack->GetActiveIndex();
    // At 300 percent the layer of 480 by 240 measures 1440 by 720 and is far larger than the
    // window, so pixel 120, 40 can really be brought to the top left corner.
    stack->GetItem(active).View->SetZoomPercentage(300.0);
    stack->SetTopLeftPixelPosition(120, 40);
    QApplication::processEvents();
    const TRQFormPoint shown = stack->GetTopLeftPixelPosition();
    EXPECT_EQ(shown.x, 120);
    EXPECT_EQ(shown.y, 40);
    // Layers of equal width show the same pixel at the same zoom.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(stack->GetItem(i).View->GetZoomPercentage(), 300.0) << i;
        const TRQFormPoint p = stack->GetItem(i).View->GetTopLeftPixelPosition();
        EXPECT_EQ(p.x, 120) << i;
        EXPECT_EQ(p.y, 40) << i;
    }
    // The next layer shown keeps the place.
    const int next = active == 2 ? 0 : 2;
    stack->GetLayerScrollBar()->setValue(next);
    ASSERT_EQ(stack->GetActiveIndex(), next);
    QApplication::processEvents();
    EXPECT_EQ(stack->GetTopLeftPixelPosition().x, 120);
    delete stack->WindowWidget();
}

#ifdef QL_HAVE_VIEW_QT
// Overlay graphics with one selected graphic of a given kind.
struct SelectedGraphics : TRQKeptOverlayGraphics {
    // 0 means that nothing is selected: the method then answers false and leaves the node null.
    std::uint8_t Kind = 0;
    std::string Xml;
    bool GetSelectedGraphic(std::uint8_t& kind, tXmlTreeNodePtr& xml) override
    {
        kind = Kind;
        // Cleared first, so the caller does not keep the node of an earlier selection when the
        // answer is false.
        xml.Reset();
        if (Kind == 0)
            return false;
        xml = tXmlTreeNodePtr(new CXmlTreeNode());
        xml->ParseXml(Xml);
        return true;
    }
};

TEST(ImageFormWidget, SelectedImplantNamesComeFromTheImageView)
{
    Area a;
    TRQImageForm* form = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowIntraoralImageForm(a, 420, 330, form));
    auto* view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    ASSERT_NE(view, nullptr);
    SelectedGraphics graphics;
    // The view works with this local object from here on, so it is taken out again at the end,
    // before the object ends.
    view->SetOverlayGraphics(&graphics);
    // The blanks around the display name are there on purpose: the answer is expected without
    // them.
    const std::string implantXml = "<graphic><Attribute name=\"displayname\"> Ti 4.1 x 10 </Attribute>"
                                   "<Attribute name=\"ImplantGroupDisplayName\">Bone level</Attribute></graphic>";
    struct Row {
        std::uint8_t kind;
        bool answer;
        const char* implant;
        const char* group;
    };
    // The XML is the same in all rows, so the kind alone decides: 12 gives the names, while 13
    // gives none although the attributes are present.
    for (const Row& row : {Row{12, true, "Ti 4.1 x 10", "Bone level"}, Row{13, false, "", ""}, Row{0, false, "", ""}}) {
        graphics.Kind = row.kind;
        graphics.Xml = implantXml;
        // Old texts show that the names are emptied, and not just left alone, when there is no
        // implant.
        std::string implant = "old", group = "old";
        EXPECT_EQ(form->GetSelectedImplantInfo(implant, group), row.answer) << int(row.kind);
        EXPECT_EQ(implant, row.implant) << int(row.kind);
        EXPECT_EQ(group, row.group) << int(row.kind);
    }
    view->SetOverlayGraphics(nullptr);
    delete form->WindowWidget();
}
#endif

#ifdef QL_HAVE_VIEW_QT
// Setting the overlay graphics connects their events to the view. The test then fires the events
// itself, as the graphics would, and watches what arrives at the window's callbacks and in the
// image's metadata.
TEST(ImageFormWidget, GraphicEventsOfTheImageViewReachTheWindow)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra")));
    auto* view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    ASSERT_NE(view, nullptr);
    TRQKeptOverlayGraphics graphics;
    view->SetOverlayGraphics(&graphics);
    std::vector<int> states;
    std::vector<int> tools;
    form->OnStateChanged = [&](TRQImageDocument*, int code) { states.push_back(code); };
    form->OnRequestActiveTool = [&](TRQImageDocument*, int tool) { tools.push_back(tool); };

    // A changed selection is reported only by the active window.
    form->SetFormActive(false);
    // Changing the active state may report something itself, so the list is cleared after it and
    // holds just what the selection caused.
    states.clear();
    graphics.OnSelectionChanged();
    EXPECT_TRUE(states.empty());
    form->SetFormActive(true);
    states.clear();
    graphics.OnSelectionChanged();
    EXPECT_EQ(states, (std::vector<int>{21, 22, 29}));

    // The text tool ends when its dialog closes, not when the text is added;
    // a line ends when it is added.
    view->SetActiveTool(rqatText);
    tools.clear();
    graphics.OnGraphicAdded();
    EXPECT_TRUE(tools.empty());
    graphics.OnDialogClosed();
    // Asking for tool 0 is how the window ends a drawing tool. The window just asks; choosing the
    // tool is left to the owner of the callback.
    EXPECT_EQ(tools, std::vector<int>{0});
    view->SetActiveTool(rqatLine);
    tools.clear();
    graphics.OnDialogClosed();
    EXPECT_TRUE(tools.empty());
    graphics.OnGraphicAdded();
    EXPECT_EQ(tools, std::vector<int>{0});

    // An accepted calibration is written into the window's image at once.
    EXPECT_EQ(form->GetImage()->info->GetXml().find("0.0625"), std::string::npos);
    // 0.0625 is 1/16, which binary numbers hold exactly, so the text in the XML can be searched
    // without regard to rounding. The check before shows that it was not there already.
    graphics.OnCalibrated(0.0625, 0.0625);
    EXPECT_NE(form->GetImage()->info->GetXml().find("0.0625"), std::string::npos);

    // Implants come from the window's implant choice; none when cancelled.
    bool choose = true;
    int asked = 0;
    // The node arrives ready to be filled. The choice is read by reference at each call, so the
    // test can switch from accepting to cancelling.
    form->OnSelectImplant = [&](TRQImageDocument*, CSafePtr<CXmlTreeNode>& implant) {
        ++asked;
        implant->ParseXml("<implant_part/>");
        return choose;
    };
    tXmlTreeNodePtr xml;
    bool flip = true;
    graphics.OnGetNewImplant(xml, flip);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(xml.IsValid());
    EXPECT_NE(xml->GetXml().find("implant_part"), std::string::npos);
    // Started as true, so the handler must have set it.
    EXPECT_FALSE(flip);
    choose = false;
    graphics.OnGetNewImplant(xml, flip);
    EXPECT_EQ(asked, 2);
    // The callback filled the node this time too, but its false answer counts: the caller gets a
    // null node in place of the one from the first request.
    EXPECT_FALSE(xml.IsValid());

    // Editing a placed implant: it gets the new choice only when confirmed.
    CSafePtr<CGraphic> implant = MakeImplantGraphic();
    // Starts as true, so that the cancelled edit has to set it to false itself.
    bool changed = true;
    graphics.OnEditImplant(implant, changed);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(changed);
    // Nothing of the cancelled choice was written into the graphic, although the callback had
    // filled its node.
    EXPECT_EQ(ImplantElementName(implant), "");
    choose = true;
    graphics.OnEditImplant(implant, changed);
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(changed);
    EXPECT_NE(ImplantElementName(implant), "");
    view->SetOverlayGraphics(nullptr);
    delete form->WindowWidget();
}

// In a stack each layer has a view and graphics of its own. Selection and calibration count just
// for the shown layer, whereas an added graphic or a wish for an implant is passed on from any
// layer.
TEST(ImageFormWidget, GraphicEventsOfAStacksLayerViews)
{
    Area a;
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    stack->WindowWidget()->setGeometry(0, 0, 500, 300);
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = StackLayer(index, 2, std::to_string(index));
        study = docfix::MakeStudy();
        return true;
    };
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), StackLayer(0, 2, "0")));
    ASSERT_EQ(stack->GetItemCount(), 2);
    const int active = stack->GetActiveIndex();
    auto* shown = dynamic_cast<TRQUberImage*>(stack->GetLayerWidget(active));
    // With two layers, 1 - active is the index of the other one.
    auto* hidden = dynamic_cast<TRQUberImage*>(stack->GetLayerWidget(1 - active));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    TRQKeptOverlayGraphics shownGraphics, hiddenGraphics;
    shown->SetOverlayGraphics(&shownGraphics);
    hidden->SetOverlayGraphics(&hiddenGraphics);
    std::vector<int> states;
    std::vector<int> tools;
    stack->OnStateChanged = [&](TRQImageDocument*, int code) { states.push_back(code); };
    stack->OnRequestActiveTool = [&](TRQImageDocument*, int tool) { tools.push_back(tool); };
    stack->SetFormActive(true);

    states.clear();
    hiddenGraphics.OnSelectionChanged();
    EXPECT_TRUE(states.empty());
    shownGraphics.OnSelectionChanged();
    EXPECT_EQ(states, (std::vector<int>{21, 22, 29}));

    // Added graphics of any layer end the drawing tool.
    shown->SetActiveTool(rqatLine);
    tools.clear();
    hiddenGraphics.OnGraphicAdded();
    EXPECT_EQ(tools, std::vector<int>{0});

    // Only the shown layer's calibration is written into its image.
    const CSafePtr<CImage> hiddenImage = stack->GetItem(1 - active).View->GetCurrentImage();
    // Both images are fetched before the calibration, so each can be checked for the value, above
    // all the hidden one that must stay without it.
    const CSafePtr<CImage> shownImage = stack->GetItem(active).View->GetCurrentImage();
    hiddenGraphics.OnCalibrated(0.0625, 0.0625);
    EXPECT_EQ(hiddenImage->info->GetXml().find("0.0625"), std::string::npos);
    shownGraphics.OnCalibrated(0.0625, 0.0625);
    EXPECT_NE(shownImage->info->GetXml().find("0.0625"), std::string::npos);

    // Implant requests of any layer reach the implant choice.
    int asked = 0;
    // Cancels each request; here it matters just that the hidden layer's request arrives.
    stack->OnSelectImplant = [&](TRQImageDocument*, CSafePtr<CXmlTreeNode>&) {
        ++asked;
        return false;
    };
    tXmlTreeNodePtr xml;
    bool flip = false;
    hiddenGraphics.OnGetNewImplant(xml, flip);
    EXPECT_EQ(asked, 1);
    shown->SetOverlayGraphics(nullptr);
    hidden->SetOverlayGraphics(nullptr);
    delete stack->WindowWidget();
}
#endif

TEST(ImageFormWidget, AReloadedImageSetsTheWindowsAspect)
{
    if (!DocumentViewsAreFullViews())
        GTEST_SKIP() << "built with the plain view";
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    auto series = SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra");
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(), series));
    // Sets a ratio that does not fit the image, so a return to 400:300 can come from nothing but
    // the reload.
    form->SetAspectRatio(1, 1);
    ASSERT_EQ(form->GetSizing().GetAspectRatio(), (TRQFormPoint{1, 1}));
    // Reloads through the view and not the form, so the form must learn of the new image from its
    // view.
    form->GetView()->ReloadImageSeries(series);
    EXPECT_EQ(form->GetSizing().GetAspectRatio(), (TRQFormPoint{400, 300}));
    delete form->WindowWidget();
}

#ifdef QL_HAVE_VIEW_QT
TEST(ImageFormWidget, ADroppedRoiAsksForThePointTool)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra")));
    std::vector<int> tools;
    form->OnRequestActiveTool = [&](TRQImageDocument*, int tool) { tools.push_back(tool); };
    auto* view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    ASSERT_NE(view, nullptr);
    // The window has to have set this handler; without it the test stops here and does not call an
    // empty one.
    ASSERT_TRUE(view->OnRoiDrop);
    view->OnRoiDrop();
    EXPECT_EQ(tools, std::vector<int>{0});
    delete form->WindowWidget();
}

// Overlay graphics that count what the window's view asks of them.
struct CountingGraphics : TRQKeptOverlayGraphics {
    // The overrides just count and do not call the base, so no graphic is really unselected or
    // inserted.
    int Unselected = 0;
    int Inserted = 0;
    void UnselectAll() override { ++Unselected; }
    void InsertImplant() override { ++Inserted; }
};

TEST(ImageFormWidget, UnselectingAndTheImplantReachTheImageView)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    ASSERT_TRUE(form->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                 SampleSeries(dbsample::MakeIntraoralImage(400, 300, 7), "intra")));
    auto* view = dynamic_cast<TRQUberImage*>(form->GetViewWidget());
    ASSERT_NE(view, nullptr);
    CountingGraphics graphics;
    view->SetOverlayGraphics(&graphics);
    view->SetRoisVisible(true);
    // The view's list takes the lens over; the pointer returned stays valid as long as the lens is
    // in that list.
    TRQRoiTool* lens = view->RoiMaster().AddRoi(std::make_unique<TRQRoiTool>(), TRect{10, 10, 60, 60});
    lens->SetSelected(true);

    // Through the window's document interface: the lens and the graphics
    // lose their selection.
    form->GetView()->UnselectAllGraphicsItems();
    EXPECT_FALSE(lens->GetSelected());
    // Checked before the implant call, which unselects as well and could change the count.
    EXPECT_EQ(graphics.Unselected, 1);

    // The implant: implants shown, one inserted, lenses unselected.
    lens->SetSelected(true);
    // Hidden first, so that the call below has to switch the implants on by itself: a new implant
    // would otherwise not be seen.
    form->GetView()->SetImplantsVisible(false);
    form->GetView()->ShowImplantDialog();
    EXPECT_TRUE(form->GetView()->GetImplantsVisible());
    EXPECT_EQ(graphics.Inserted, 1);
    EXPECT_FALSE(lens->GetSelected());
    view->SetOverlayGraphics(nullptr);
    delete form->WindowWidget();
}
#endif

TEST(ImageFormWidget, ParentClientSizeAndPopupMenus)
{
    Area a;
    auto* form = new TRQImageForm();
    int w = 0, h = 0;
    // A form that is not yet attached has no parent area, so the sizes must not be used after a
    // false answer.
    EXPECT_FALSE(form->GetParentClientSize(w, h));
    form->AttachToMDIParent(&a.area);
    ASSERT_TRUE(form->GetParentClientSize(w, h));
    // The size is that of the viewport, the space where sub-windows can lie, and not that of the
    // area widget around it.
    EXPECT_EQ(QSize(w, h), a.area.viewport()->size());
    QMenu* menu = form->CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    // The form is the parent and deletes the menu, so the caller must not.
    EXPECT_EQ(menu->parent(), form);
    EXPECT_FALSE(menu->isVisible());
    delete form->WindowWidget();
}

TEST(ImageFormWidget, ClipboardErrorWithoutImage)
{
    Area a;
    auto* form = new TRQImageForm();
    form->AttachToMDIParent(&a.area);
    std::vector<TRQError> errors;
    form->OnError = [&](TRQImageDocument*, const TRQError& e) { errors.push_back(e); };
    // Starts with another value to show that a failed copy sets the token back to 0.
    std::uintptr_t token = 7;
    EXPECT_FALSE(form->CopyToClipboard(0, token));
    EXPECT_EQ(token, 0u);
    // The failure is reported once, besides the false answer.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Cannot copy image to clipboard. Image may be too big.");
    EXPECT_EQ(errors[0].ErrorMessage.Component, "TRQImageForm");
    delete form->WindowWidget();
}

// Shows a single image and a stack side by side and checks the painted area at chosen places,
// which covers layout and painting of both forms together.
TEST(ImageFormWidget, ScreenshotOfAnMdiAreaWithBothForms)
{
    Area a;
    a.area.setBackground(QColor(90, 90, 110));
    auto* intra = new TRQImageForm();
    intra->AttachToMDIParent(&a.area);
    intra->WindowWidget()->setGeometry(10, 10, 300, 380);
    ASSERT_TRUE(intra->Initialize(docfix::MakePatient(), docfix::MakeStudy(),
                                  SampleSeries(dbsample::MakeIntraoralImage(300, 400, 5), "intra")));
    auto* stack = new TRQImageStackForm();
    stack->AttachToMDIParent(&a.area);
    // Lies to the right of the first window, which ends at 310, so neither covers the other.
    stack->WindowWidget()->setGeometry(330, 60, 540, 300);
    const std::string distances[] = {"-3", "0", "2.0"};
    stack->OnRetrieveImages = [&](TRQImageDocument*, const std::string&, int index, CSafePtr<CStudy>& study,
                                  CSafePtr<CImageSeries>& series, CSafePtr<CImage>&, IRQDocumentView*&,
                                  TRQImageDocument*&) {
        series = StackLayer(index, 3, distances[index]);
        study = docfix::MakeStudy();
        return true;
    };
    ASSERT_TRUE(stack->InitializeFromSeries(true, docfix::MakePatient(), docfix::MakeStudy(), StackLayer(0, 3, "-3")));
    stack->SetShowOverlayInfo(true);
    QApplication::processEvents();
    const std::string path = qttest::SaveScreenshot(&a.area, "documents_image_forms");
    EXPECT_FALSE(path.empty());
    // The point 890, 590 lies outside both windows as placed above: the stack was given 330 to 870
    // across and 60 to 360 down, and the first window ends further left and at 390. The two
    // rectangles lie well inside one window each.
    const QImage shot = qttest::GrabImage(&a.area);
    // The background shows between the windows, the images inside them.
    EXPECT_TRUE(qttest::SameColor(qttest::ColorAt(shot, QPoint(890, 590)), QColor(90, 90, 110), 3));
    EXPECT_FALSE(qttest::IsUniform(shot, QRect(40, 80, 200, 200), nullptr, 2));
    EXPECT_FALSE(qttest::IsUniform(shot, QRect(400, 120, 300, 150), nullptr, 2));
    delete intra->WindowWidget();
    delete stack->WindowWidget();
}

}  // namespace

namespace {

TEST(ImageFormWidget, PopupMenusTranslateFromTheirUntranslatedCaptions)
{
    qttest::EnsureQtApplication();
    TRQImageForm form;
    QMenu menu;
    QAction* open = menu.addAction("Open image");
    menu.addSeparator();
    QAction* command = menu.addAction("Flip");
    // This property marks an item whose caption belongs to a command, which is why the translation
    // leaves it alone.
    command->setProperty("commandName", "ActionFlipHorizontal");
    QMenu* sub = menu.addMenu("More");
    QAction* inner = sub->addAction("Inner item");
    int events = 0;
    // Called once for the whole menu, with the top menu and its name; the submenu causes no call
    // of its own.
    form.OnTranslatePopupMenu = [&](TRQCustomImageForm*, QMenu* m, const std::string& name) {
        ++events;
        EXPECT_EQ(m, &menu);
        EXPECT_EQ(name, "Image");
    };
    // The first translation remembers the captions the items have now, so it must run before
    // anything changes them.
    form.TranslatePopupMenu(&menu, "Image");
    EXPECT_EQ(events, 1);
    // Whatever the items show now, the next translation starts from the
    // untranslated captions; command items are left to their commands.
    open->setText("Bild öffnen");
    // An item inside a submenu, to show that the captions are restored at the lower levels too.
    inner->setText("x");
    command->setText("Spiegeln");
    form.TranslatePopupMenu(&menu, "Image");
    EXPECT_EQ(open->text(), "Open image");
    EXPECT_EQ(inner->text(), "Inner item");
    // The text set by the command survives, where the two plain items went back to their first
    // captions.
    EXPECT_EQ(command->text(), "Spiegeln");
}

}  // namespace
