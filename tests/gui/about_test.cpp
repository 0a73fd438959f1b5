// The About box: its layout, and how it is shown, closed and shown again.
#include "gui_support.h"

#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "About.h"
#include "KestranoGen.h"
#include "controls.h"

namespace {

// clang-format off
const ControlCase kAboutBox[] = {
    {"Image1",  Kind::Image,    11, 11,  44, 44, ""},
    {"Label1",  Kind::Label,    70, 12,  125, 13, "Kestrano Tranformation"},
    {"Label2",  Kind::Label,    70, 31,  53, 13, "Version 1.0"},
    {"Label3",  Kind::Label,    70, 49,  76, 13, "December 1999"},
    {"Label4",  Kind::Label,    70, 68,  107, 13, "Designer: Vandrelo"},
    {"BitBtn1", Kind::OkButton, 193, 101, 75, 25, "OK"},
};
// clang-format on

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Aboutfrm = &about;
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    void TearDown() override { Aboutfrm = nullptr; }

    TBitBtn *Ok() { return Child<TBitBtn>(&about, "BitBtn1"); }

    // Shows the box modally and runs step inside its modal loop once the box
    // is active; returns the modal result. A box still open after a few
    // seconds is closed, so a failing test cannot hang.
    int ShowModalAnd(const std::function<void()> &step) {
        QTimer::singleShot(0, &about, [&] {
            // (A transient window counts as active with its parent, so wait
            // for the application's active window itself.)
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &about; }));
            step();
        });
        QTimer::singleShot(5000, &about, [&] {
            if (about.isVisible()) {
                ADD_FAILURE() << "About box still open";
                about.hide();
            }
        });
        const int result = about.ShowModal();
        // The main window is active again afterwards.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }));
        return result;
    }

    TForm1 main;
    TAboutfrm about;
};

TEST_F(AboutBoxTest, EveryControlSitsWhereTheLayoutPutsIt) {
    EXPECT_TRUE(about.isWindow());
    EXPECT_EQ(about.objectName(), "Aboutfrm");
    EXPECT_EQ(about.windowTitle(), "Aboutfrm");
    EXPECT_EQ(about.ClientArea()->size(), QSize(284, 138));
    ExpectLayout(about.ClientArea(), kAboutBox);
}

TEST_F(AboutBoxTest, ShownModallyWithTheFocusOnOkAndAboveTheMainWindow) {
    const int result = ShowModalAnd([&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &about);
        EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::focusWidget(), Ok());
        ASSERT_NE(about.windowHandle(), nullptr);
        EXPECT_EQ(about.windowHandle()->transientParent(), main.windowHandle());
        // Window managers honour the transient link for dialogs only.
        EXPECT_EQ(about.windowType(), Qt::Dialog);
        EXPECT_TRUE(about.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        Ok()->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBoxTest, WaysToCloseAndEscapeIsNotOne) {
    struct Case {
        const char *how;
        std::function<void(TAboutfrm &, TBitBtn *)> act;
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {"mouse on OK", [](TAboutfrm &, TBitBtn *ok) { QTest::mouseClick(ok, Qt::LeftButton); }, mrOk},
        {"Enter on OK", [](TAboutfrm &, TBitBtn *ok) { QTest::keyClick(ok, Qt::Key_Return); }, mrOk},
        {"Space on OK", [](TAboutfrm &, TBitBtn *ok) { QTest::keyClick(ok, Qt::Key_Space); }, mrOk},
        {"Enter, form", [](TAboutfrm &box, TBitBtn *) { QTest::keyClick(&box, Qt::Key_Return); }, mrOk},
        {"close box",   [](TAboutfrm &box, TBitBtn *) { box.close(); }, mrCancel},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const int result = ShowModalAnd([&] {
            // Escape first: it must leave the box open.
            QTest::keyClick(Ok(), Qt::Key_Escape);
            QTest::qWait(50);
            EXPECT_TRUE(about.isVisible());
            c.act(about, Ok());
        });
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(about.isVisible());
    }
    // Closing only hid it: the same box opens again.
    EXPECT_EQ(ShowModalAnd([&] { Ok()->click(); }), mrOk);
}

TEST_F(AboutBoxTest, CentredTheFirstTimeThenWhereItWasLeft) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint first;
    ShowModalAnd([&] {
        first = about.frameGeometry().topLeft();
        about.move(20, 30);
        Ok()->click();
    });
    EXPECT_EQ(first, QPoint(std::max(0, (screen.width() - about.frameGeometry().width()) / 2),
                            std::max(0, (screen.height() - about.frameGeometry().height()) / 2)));
    QPoint second;
    ShowModalAnd([&] {
        second = about.pos();
        Ok()->click();
    });
    EXPECT_EQ(second, QPoint(20, 30));
}

}  // namespace
