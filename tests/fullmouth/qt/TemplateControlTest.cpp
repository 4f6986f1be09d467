// The template control and its slots on screen: adding, selecting, deleting
// and renumbering slots, reading and writing the XML, the two modes, and the
// pixels a slot and its dressing paint.

#include "fullmouth/qt/RQTemplate.h"

#include <QImage>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/qt/QtTestSupport.h"

namespace {

struct Recorder {
    int activate = 0;
    int activity = 0;
    int edit = 0;
    std::vector<TRQError> errors;
    void Bind(TRQTemplate& t)
    {
        t.OnSlotActivate = [this](TRQTemplate*) { ++activate; };
        t.OnSlotActivityChange = [this](TRQTemplate*) { ++activity; };
        t.OnTemplateEdit = [this](TRQTemplate*) { ++edit; };
        t.OnError = [this](TRQTemplate*, const TRQError& e) { errors.push_back(e); };
    }
};

QImage Render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

int CountNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                     std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return count;
}

// A view stand-in: opaque, painting its whole place in one colour.
class TOpaqueFill : public QWidget {
public:
    explicit TOpaqueFill(QColor colour) : Colour(colour) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Colour); }

private:
    QColor Colour;
};

}  // namespace

class TemplateControl : public testing::Test {
protected:
    void SetUp() override { qttest::EnsureQtApplication(); }
};

TEST_F(TemplateControl, NewTemplateIsEmpty)
{
    TRQTemplate t;
    EXPECT_EQ(t.GetSlotCount(), 0);
    EXPECT_EQ(t.GetActiveSlotIndex(), -1);
    tXmlTreeNodePtr root(new CXmlTreeNode("full_mouth_series_template"));
    ASSERT_TRUE(root->ParseXml(t.GetXml()));
    EXPECT_EQ(root->GetAttributeChildValue("slot_count"), "0");
    EXPECT_EQ(root->GetChildCount(), 1u);
}

TEST_F(TemplateControl, AddedPanoramicSlotLiesAtItsDefaultPlaceAndIsActive)
{
    TRQTemplate t;
    t.resize(400, 300);
    Recorder r;
    r.Bind(t);
    TRQTemplateSlot* slot = t.AddSlot(stPanoramic);
    EXPECT_EQ(slot->GetSlotHint(), "Panorama");
    EXPECT_EQ(slot->geometry().topLeft(), QPoint(50, 0));
    EXPECT_NEAR(slot->width(), 180, 1);
    EXPECT_NEAR(slot->height(), 90, 1);
    EXPECT_TRUE(slot->GetActive());
    EXPECT_GE(r.activate, 1);
    EXPECT_GE(r.activity, 1);
    EXPECT_GE(r.edit, 1);

    // A second slot takes the selection: both report their change.
    r.activity = 0;
    TRQTemplateSlot* second = t.AddSlot(stIntraoral);
    EXPECT_FALSE(slot->GetActive());
    EXPECT_TRUE(second->GetActive());
    EXPECT_EQ(r.activity, 2);
    EXPECT_EQ(t.GetActiveSlotIndex(), 2);

    // Normal mode: nothing selected, the slots together fill the control.
    t.SetMode(tmNormal);
    EXPECT_EQ(t.GetActiveSlotIndex(), -1);
    QRect united = slot->geometry().united(second->geometry());
    EXPECT_TRUE(united.height() >= 299 || united.width() >= 399);
    t.SetMode(tmEditTemplate);
    EXPECT_EQ(slot->geometry().topLeft(), QPoint(50, 0));
}

TEST_F(TemplateControl, XmlRoundTripAndRenumberingAfterDelete)
{
    TRQTemplate t;
    t.resize(400, 300);
    t.AddSlot(stPanoramic)->SetSlotTitle("pano");
    t.AddSlot(stIntraoral)->SetSlotTitle("b");
    t.AddSlot(stPhotographic)->SetSlotTitle("c");
    t.GetSlot(2)->SetToothSelected(18, true);
    t.GetSlot(2)->SetToothSelected(150, true);  // outside 0..99: ignored
    t.GetSlot(2)->RotateRight();
    const std::string xml = t.GetXml();

    TRQTemplate copy;
    copy.resize(400, 300);
    copy.SetXml(xml);
    ASSERT_EQ(copy.GetSlotCount(), 3);
    EXPECT_EQ(copy.GetActiveSlotIndex(), 3);  // edit mode: the last slot built stays active
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.GetSlot(i)->GetSlotType(), t.GetSlot(i)->GetSlotType());
        EXPECT_EQ(copy.GetSlot(i)->GetOrientation(), t.GetSlot(i)->GetOrientation());
        EXPECT_EQ(copy.GetSlot(i)->GetSlotTitle(), t.GetSlot(i)->GetSlotTitle());
        EXPECT_EQ(copy.GetSlot(i)->geometry(), t.GetSlot(i)->geometry());
    }
    EXPECT_EQ(copy.GetSlot(2)->GetOrientation(), 2u);  // 7 turned right
    EXPECT_TRUE(copy.GetSlot(2)->GetToothSelected(18));
    EXPECT_FALSE(copy.GetSlot(2)->GetToothSelected(150));

    TRQTemplateSlot* third = copy.GetSlot(3);
    ASSERT_TRUE(copy.DeleteSlot(2));
    EXPECT_EQ(copy.GetSlotCount(), 2);
    EXPECT_EQ(copy.GetSlot(2), third);
    EXPECT_EQ(copy.GetSlotIndex(third), 2);
    EXPECT_FALSE(copy.DeleteSlot(0));
    EXPECT_FALSE(copy.DeleteSlot(3));
    tXmlTreeNodePtr root(new CXmlTreeNode("full_mouth_series_template"));
    ASSERT_TRUE(root->ParseXml(copy.GetXml()));
    EXPECT_EQ(root->GetChildByAttribute("slot", "index", "2")->GetAttributeChildValue("slot_title"), "c");
}

TEST_F(TemplateControl, NotXmlReportsTheSilentCountError)
{
    TRQTemplate t;
    Recorder r;
    r.Bind(t);
    t.AddSlot(stIntraoral);
    t.SetXml("<<not xml");
    EXPECT_EQ(t.GetSlotCount(), 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].ErrorMessage.Details, "SlotCount == ?");
    EXPECT_TRUE(r.errors[0].ErrorMessage.Silent);
    EXPECT_EQ(r.errors[0].ErrorMessage.Type, 0);
}

TEST_F(TemplateControl, ClickOnTheBackgroundDeselectsEverySlot)
{
    TRQTemplate t;
    t.resize(400, 300);
    t.AddSlot(stIntraoral);
    ASSERT_EQ(t.GetActiveSlotIndex(), 1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(390, 290), QPointF(390, 290), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&t, &press);
    EXPECT_EQ(t.GetActiveSlotIndex(), -1);
}

TEST_F(TemplateControl, SlotsPaintTheirDesign)
{
    TRQTemplate t;
    t.resize(400, 300);
    t.SetShowOrigo(false);
    TRQTemplateSlot* pano = t.AddSlot(stPanoramic);
    TRQTemplateSlot* intra = t.AddSlot(stIntraoral);
    intra->SetRelativeRect(TRQRelativeRect(0.2, 0.2, 0.9, 0.9));
    t.UnselectAllSlots();
    const QImage image = Render(t);
    qttest::SaveScreenshot(&t, "fullmouth-template-edit");
    // The panoramic slot: white slot colour with the dark caption in it.
    const QRect p = pano->geometry().adjusted(2, 2, -2, -2);
    EXPECT_GT(CountNear(image, p, Qt::white, 10), p.width() * p.height() / 2);
    EXPECT_GT(CountNear(image, QRect(p.center() - QPoint(30, 8), QSize(60, 16)), Qt::black, 90), 10);
    // The intraoral slot: the sensor picture on its light grey.
    const QRect s = intra->geometry();
    EXPECT_GT(CountNear(image, s, QColor(211, 211, 211), 6), 50);
    EXPECT_GT(CountNear(image, s, QColor(80, 80, 80), 12), 50);
    // The background between them: the template's colour.
    EXPECT_EQ(image.pixelColor(395, 150), t.GetBackGroundColor());
    // The slot number is drawn black with a white outline near the corner.
    EXPECT_GT(CountNear(image, QRect(s.topLeft() + QPoint(3, 3), QSize(20, 20)), Qt::black, 60), 3);
}

// A template rendered while hidden (as a window's first paint or a picture
// of it) shows an attached view alone over its slot and the template's
// colour around the slots; a dressing with nothing to draw is hidden, and is
// shown and drawn again once it has a caption, the active frame or a number.
TEST_F(TemplateControl, AViewOverASlotShowsAloneAndAnEmptyDressingIsHidden)
{
    TRQTemplate t;
    t.resize(400, 300);
    t.SetShowOrigo(false);
    t.SetShowSlotNumbers(false);
    TRQTemplateSlot* left = t.AddSlot(stIntraoral);
    left->SetRelativeRect(TRQRelativeRect(-0.9, -0.5, -0.1, 0.5));
    TRQTemplateSlot* right = t.AddSlot(stIntraoral);
    right->SetRelativeRect(TRQRelativeRect(0.1, -0.5, 0.9, 0.5));
    t.UnselectAllSlots();
    EXPECT_TRUE(left->Dressing()->isHidden());
    EXPECT_TRUE(right->Dressing()->isHidden());
    right->AttachControl(new TOpaqueFill(Qt::green));
    const QImage image = Render(t);
    const QRect g = right->geometry();
    EXPECT_EQ(CountNear(image, g, Qt::green, 0), g.width() * g.height());
    // The other slot paints its design picture; the room around both is
    // the template's colour, nothing left unpainted.
    const QRect s = left->geometry();
    EXPECT_GT(CountNear(image, s, QColor(211, 211, 211), 6), 50);
    EXPECT_EQ(CountNear(image, image.rect(), Qt::magenta, 0), 0);
    for (const QPoint p : {QPoint(2, 2), QPoint(200, 150), QPoint(397, 297), QPoint(s.left() - 2, s.center().y())})
        EXPECT_EQ(image.pixelColor(p), t.GetBackGroundColor()) << p.x() << "," << p.y();
    // A caption shows the dressing over the view, and is drawn there.
    right->Dressing()->SetCaptionFont(QFont(), Qt::red);
    right->Dressing()->SetCaption("EDITING");
    EXPECT_FALSE(right->Dressing()->isHidden());
    EXPECT_GT(CountNear(Render(t), g, Qt::red, 60), 10);
    right->Dressing()->SetCaption(std::string());
    EXPECT_TRUE(right->Dressing()->isHidden());
    EXPECT_EQ(CountNear(Render(t), g, Qt::green, 0), g.width() * g.height());
    right->SetActive(true);
    EXPECT_FALSE(right->Dressing()->isHidden());
    EXPECT_GT(CountNear(Render(t), QRect(g.left() + 1, g.center().y(), 2, 10), Qt::blue, 30), 5);
    right->SetActive(false);
    t.SetShowSlotNumbers(true);
    EXPECT_FALSE(left->Dressing()->isHidden());
    EXPECT_FALSE(right->Dressing()->isHidden());
}

// The room around views over slots, rendered while hidden: every pixel is
// the template's colour or its grid's and axes' (drawn there), none left
// unpainted, and each view shows alone over its slot; as the shown
// template paints it.
TEST_F(TemplateControl, TheRoomAroundTheSlotsIsPaintedWithItsGridAndAxes)
{
    TRQTemplate t;
    t.resize(400, 300);
    t.SetShowSlotNumbers(false);
    t.SetShowGrid(true);
    t.SetShowOrigo(true);
    t.SetGridColor(Qt::yellow);
    t.SetOrigoColor(Qt::red);
    const TRQRelativeRect places[] = {
        TRQRelativeRect(-0.95, -0.9, -0.35, -0.1), TRQRelativeRect(-0.3, -0.9, 0.3, -0.1),
        TRQRelativeRect(0.35, -0.9, 0.95, -0.1),   TRQRelativeRect(-0.95, 0.1, -0.35, 0.9),
        TRQRelativeRect(0.35, 0.1, 0.95, 0.9),
    };
    std::vector<TRQTemplateSlot*> placed;
    for (const TRQRelativeRect& place : places) {
        TRQTemplateSlot* slot = t.AddSlot(stIntraoral);
        slot->SetRelativeRect(place);
        slot->AttachControl(new TOpaqueFill(Qt::green));
        placed.push_back(slot);
    }
    t.UnselectAllSlots();
    const QImage image = Render(t);
    QRegion room(image.rect());
    for (TRQTemplateSlot* slot : placed) {
        const QRect g = slot->geometry();
        EXPECT_EQ(CountNear(image, g, Qt::green, 0), g.width() * g.height());
        room -= g;
    }
    int background = 0;
    int lines = 0;
    int other = 0;
    for (const QRect& part : room)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == t.GetBackGroundColor())
                    ++background;
                else if (c == QColor(Qt::yellow) || c == QColor(Qt::red))
                    ++lines;
                else
                    ++other;
            }
    EXPECT_GT(background, 0);
    EXPECT_GT(lines, 100);
    EXPECT_EQ(other, 0);
    t.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
    EXPECT_EQ(t.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(TemplateControl, ActiveSlotShowsTheBlueFrameAndEachOrientationItsPicture)
{
    TRQTemplate t;
    t.resize(400, 300);
    TRQTemplateSlot* slot = t.AddSlot(stIntraoral);
    slot->SetRelativeRect(TRQRelativeRect(-0.5, -0.5, 0.5, 0.5));
    const QImage active = Render(t);
    const QRect g = slot->geometry();
    EXPECT_GT(CountNear(active, QRect(g.left() + 1, g.center().y(), 2, 10), Qt::blue, 30), 5);
    std::vector<QImage> pictures;
    for (unsigned code = 0; code < 8; ++code) {
        slot->SetOrientation(code);
        pictures.push_back(Render(*slot));
    }
    // Eight different pictures; a code out of range paints as 7.
    for (unsigned a = 0; a < 8; ++a)
        for (unsigned b = a + 1; b < 8; ++b)
            EXPECT_NE(pictures[a], pictures[b]) << a << " " << b;
    slot->SetOrientation(12);
    EXPECT_EQ(Render(*slot), pictures[7]);
}

// Every template, the first and any later one, holds for each sensor set and
// orientation the picture drawn for it, and switches between the sets.
TEST_F(TemplateControl, EachTemplateHoldsTheDrawnSensorPicturesOfBothSets)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TRQTemplate t;
        for (const auto& [name, set] : {std::pair<std::string, int>{"Zenta", 0}, {"Vistrel", 1}}) {
            SCOPED_TRACE(name);
            t.SetSensorImageSetName(name);
            const TRQSensorImageSet* pictures = t.GetActiveSensorImageSet();
            ASSERT_TRUE(pictures);
            for (unsigned code = 0; code < 8; ++code) {
                EXPECT_FALSE((*pictures)[code].isNull());
                EXPECT_EQ((*pictures)[code], MakeSensorDesignImage(set, code)) << code;
            }
        }
    }
}

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(TemplateControl, DraggingACornerKeepsTheSlotsProportions)
{
    TRQTemplate t;
    t.resize(800, 600);
    t.show();
    QApplication::processEvents();
    TRQTemplateSlot* slot = t.AddSlot(stIntraoral);
    // 200 x 100 pixels at (100, 100): S = 600, one relative unit is 300 px.
    slot->SetRelativeRect(TRQRelativeRect(-1, -(2.0 / 3), -1 + 200.0 / 300, -(2.0 / 3) + 100.0 / 300));
    ASSERT_EQ(slot->geometry(), QRect(100, 100, 200, 100));
    int edits = 0;
    t.OnTemplateEdit = [&](TRQTemplate*) { ++edits; };
    Mouse(slot, QEvent::MouseButtonPress, QPoint(199, 99), Qt::LeftButton, Qt::LeftButton);
    Mouse(slot, QEvent::MouseMove, QPoint(299, 299), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(slot->size(), QSize(200, 100));  // nothing moves before the release
    Mouse(slot, QEvent::MouseButtonRelease, QPoint(299, 299), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(slot->pos(), QPoint(100, 100));
    EXPECT_NEAR(slot->width(), 300, 1);
    EXPECT_NEAR(slot->height(), 150, 1);
    EXPECT_GE(edits, 1);
    EXPECT_NEAR(slot->GetRelativeRect().GetWidth(), 1.0, 0.01);

    // A drag from the middle moves it; with the grid shown the corner snaps
    // to the grid step.
    t.SetShowGrid(true);
    const QPoint middle(slot->width() / 2, slot->height() / 2);
    Mouse(slot, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    Mouse(slot, QEvent::MouseMove, middle + QPoint(37, 23), Qt::NoButton, Qt::LeftButton);
    Mouse(slot, QEvent::MouseButtonRelease, middle + QPoint(37, 23), Qt::LeftButton, Qt::NoButton);
    const double step = 2.0 / t.GetGridSize();
    const double left = slot->GetRelativeRect().GetLeft() / step;
    const double top = slot->GetRelativeRect().GetTop() / step;
    EXPECT_NEAR(left, std::round(left), 1e-9);
    EXPECT_NEAR(top, std::round(top), 1e-9);
    EXPECT_NEAR(slot->x(), 137, 7);
    EXPECT_NEAR(slot->y(), 123, 7);
    // Normal mode: the slot is fixed.
    t.SetMode(tmNormal);
    const QRect fixed = slot->geometry();
    Mouse(slot, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(slot, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    Mouse(slot, QEvent::MouseButtonRelease, QPoint(60, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(slot->geometry(), fixed);
}
