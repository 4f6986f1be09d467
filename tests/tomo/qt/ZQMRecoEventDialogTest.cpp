#include "tomo/qt/ZQMRecoEventDialog.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "support/qt/QtTestSupport.h"

using namespace qttest;

namespace {

TZQMRecoEventTaskInfo Completed(double time)
{
    TZQMRecoEventTaskInfo info;
    info.EventTime = time;
    info.EventKind = 2;
    info.PatientGuid = "p-1";
    info.PatientName = "Lindqvist, Anna";
    info.ProjectionSeriesTime = 45453.40625;
    info.VTArea = 7;
    return info;
}

}  // namespace

TEST(RecoEventDialog, ShowsAnEventAsATextBlockWithButtonsAndHidesWhenAnswered)
{
    EnsureQtApplication();
    TZQMRecoEventDialog dialog;
    // Every line 16 pixels high, captions 6 pixels a letter.
    dialog.Measurer.TextHeight = [](const std::string& text, int) {
        int lines = 1;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            lines += text.compare(i, 2, "\r\n") == 0 ? 1 : 0;
        }
        return lines * 16;
    };
    dialog.Measurer.CaptionWidth = [](const std::string& caption) { return static_cast<int>(caption.size()) * 6; };
    dialog.SetAnchor({900, 700});
    EXPECT_EQ(dialog.Form(), nullptr);

    dialog.Model().AddTaskInfo(Completed(10));
    dialog.RefreshEvents();
    TZQMRecoEventDialogForm* form = dialog.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_EQ(form->Items().size(), 1u);
    const TZQMRecoEventDisplayItem& item = form->Items()[0];
    // Seven lines of text (name and area included), then the buttons.
    EXPECT_EQ(item.ItemRect.Bottom, 7 * 16 + 40);
    EXPECT_EQ(form->height(), 7 * 16 + 40);
    EXPECT_EQ(form->x() + form->width(), 900);
    EXPECT_EQ(form->y() + form->height(), 700);

    // The text is painted in its box and the buttons below it.
    const QImage picture = GrabImage(form);
    SaveScreenshot(picture, "reco-event-notice");
    const QRect text(item.TextRect.Left, item.TextRect.Top, item.TextRect.Right - item.TextRect.Left,
                     item.TextRect.Bottom - item.TextRect.Top);
    EXPECT_GT(CountPixels(picture, text, Qt::black, 100), 50);
    const TRQFormRect yes = item.ButtonRects[0];
    const QRect yesRect(yes.Left + 2, yes.Top + 2, yes.Right - yes.Left - 4, yes.Bottom - yes.Top - 4);
    EXPECT_GT(CountPixels(picture, yesRect, QColor(225, 225, 225), 4), 20);
    // Outside the blocks' text and buttons the window keeps its face.
    EXPECT_TRUE(IsUniform(picture, QRect(1, item.TextRect.Bottom + 1, 20, 6), nullptr, 4));

    // "Yes" asks to open the slices; the answered event leaves and the window goes.
    std::vector<double> opened;
    dialog.OnOpenSlices = [&](const TZQMRecoEventTaskInfo& info) { opened.push_back(info.EventTime); };
    QTest::mouseClick(form, Qt::LeftButton, Qt::NoModifier,
                      QPoint((yes.Left + yes.Right) / 2, (yes.Top + yes.Bottom) / 2));
    EXPECT_EQ(opened, (std::vector<double>{10}));
    EXPECT_EQ(dialog.Form(), nullptr);
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.Model().GetTaskInfos().empty());
}
