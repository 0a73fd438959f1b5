// The form and control layer on its own, with small forms built in code.
#include "gui_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "controls.h"
#include "exceptions.h"
#include "forms.h"

namespace {

// A form with a button whose handler fails on demand, an edit and a label
// with a font of its own.
class SmallForm : public TForm {
public:
    // The children get their designed places and fonts first and Loaded() comes last. The scaling
    // tests read the edit and label straight after construction and expect them to be at their
    // scaled places already.
    explicit SmallForm(int pointSize = 8) {
        QWidget *client = ClientArea();
        client->resize(200, 100);
        // Like a layout file: the designed family, which is not installed.
        client->setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
        button = new TBitBtn(client);
        button->setObjectName("Button");
        button->setText("&Go");
        button->setGeometry(10, 10, 75, 25);
        button->OnClick(this, &SmallForm::ButtonClick);
        edit = new QLineEdit(client);
        // The four numbers are all odd, so a scale of 3/2 puts each of them on a half and shows
        // which way halves are rounded.
        edit->setGeometry(7, 45, 5, 13);
        label = new QLabel("x", client);
        label->setGeometry(100, 60, 30, 24);
        // Setting a changed copy gives the label a font of its own, apart from the one it would
        // take from the client area. The scaling tests need both sorts: this one must be scaled by
        // itself, the edit's must not.
        QFont big = label->font();
        big.setPointSize(14);
        label->setFont(big);
        Loaded();
    }
    void ButtonClick() {
        // Counts before it may throw, so a failed click is counted as well and a test can wait for
        // the count even when the handler fails.
        ++clicks;
        if (fail) throw EConvertError("'x' is not a valid floating point value");
    }
    TBitBtn *button;
    QLineEdit *edit;
    QLabel *label;
    int clicks = 0;
    bool fail = true;
};

// Key presses and focus need an active window, so this waits until it is one. A failed ASSERT_TRUE
// returns from this helper only; the calling test is marked as failed but carries on.
void ShowActive(QWidget &w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Clicks twice in each way, on a form of its own: first with a failing handler, whose message must
// be recorded by the application's notify(), then with a quiet one.
TEST(BitBtnTest, HandlerFailureReachesTheEventLoopFromEveryWayOfClicking) {
    struct Case {
        const char *how;
        std::function<void(TBitBtn *)> click;
    };
    // clang-format off
    const Case cases[] = {
        {"mouse",     [](TBitBtn *b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"Space",     [](TBitBtn *b) { QTest::keyClick(b, Qt::Key_Space); }},
        {"Enter",     [](TBitBtn *b) { QTest::keyClick(b, Qt::Key_Return); }},
        {"Alt+G",     [](TBitBtn *b) { QTest::keyClick(b, Qt::Key_G, Qt::AltModifier); }},
        {"plain G",   [](TBitBtn *b) { QTest::keyClick(b, Qt::Key_G); }},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        SmallForm form;
        ShowActive(form);
        form.button->setFocus(Qt::OtherFocusReason);
        // Empties the record, so that the comparison below sees only what this click causes.
        TakeCaughtFailures();
        c.click(form.button);
        // Polls instead of checking at once, because a click made by a mnemonic or a plain letter
        // may run its handler after the key event has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.clicks == 1; }, 1000));
        // Runs the event loop a little longer. The record must hold exactly one message, so a
        // second failure arriving late would show up too.
        QTest::qWait(20);
        EXPECT_EQ(TakeCaughtFailures(),
                  std::vector<std::string>{"'x' is not a valid floating point value"});
        EXPECT_FALSE(form.button->isDown());
        // The button is not left half-clicked: the next click runs again.
        form.fail = false;
        c.click(form.button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.clicks == 2; }, 1000));
        EXPECT_TRUE(TakeCaughtFailures().empty());
    }
}

TEST(BitBtnTest, ClickFromCodeThrowsToTheCaller) {
    SmallForm form;
    // Click() is an ordinary call with no event dispatch in between, so the exception reaches the
    // caller and not notify(). The failed call still counts, which makes two clicks by the end.
    EXPECT_THROW(form.button->Click(), EConvertError);
    form.fail = false;
    EXPECT_NO_THROW(form.button->Click());
    EXPECT_EQ(form.clicks, 2);
}

TEST(BitBtnTest, StockKindsDrawTheStylesOwnIcons) {
    struct Case {
        const char *name;
        TBitBtn::TBitBtnKind kind;
        QStyle::StandardPixmap icon;
    };
    // clang-format off
    const Case cases[] = {
        {"bkOK",    TBitBtn::bkOK,    QStyle::SP_DialogOkButton},
        {"bkClose", TBitBtn::bkClose, QStyle::SP_DialogCloseButton},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(200, 40);
        auto *stock = new TBitBtn(&parent);
        stock->setKind(c.kind);
        stock->setGeometry(0, 0, 100, 40);
        // The same button given the style's icon directly.
        auto *direct = new TBitBtn(&parent);
        // The caption and default state are copied after setKind() has run, as either may change
        // how a button is drawn. With equal sizes too, only the icon can make the two grabs
        // differ.
        direct->setText(stock->text());
        direct->setDefault(stock->isDefault());
        direct->setIcon(direct->style()->standardIcon(c.icon, nullptr, direct));
        direct->setGeometry(100, 0, 100, 40);

        const QIcon expected = direct->icon();
        EXPECT_EQ(stock->icon().availableSizes(), expected.availableSizes());
        for (const QSize size : {QSize(16, 16), QSize(32, 32)})
            EXPECT_EQ(stock->icon().pixmap(size).toImage(), expected.pixmap(size).toImage())
                << size.width();
        EXPECT_EQ(stock->grab().toImage(), direct->grab().toImage());
    }
}

// A mnemonic matches in either case, and a letter without the mark does not match. A doubled
// ampersand stands for a plain one, so "A && B" has no mnemonic, while in "A && &B" the third
// ampersand marks the B.
TEST(BitBtnTest, DialogCharMatchesMnemonicsOnly) {
    struct Case {
        const char *caption;
        QChar typed;
        bool clicks;
    };
    // clang-format off
    const Case cases[] = {
        {"&Go",      u'g', true},
        {"&Go",      u'G', true},
        {"&Go",      u'o', false},
        {"Go",       u'g', false},
        {"A && B",   u'B', false},
        {"A && &B",  u'b', true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        SmallForm form;
        form.fail = false;
        form.button->setText(c.caption);
        ShowActive(form);
        EXPECT_EQ(form.DialogChar(c.typed), c.clicks);
        // The answer may come before the click itself has run. The wait lets a delayed click
        // arrive, and in the false cases it gives an unwanted one time to show.
        QTest::qWait(150);
        EXPECT_EQ(form.clicks, c.clicks ? 1 : 0);
    }
}

// The 4 x 4 picture sits in a 9 x 9 box, so other ways of drawing it would move the marked pixels:
// centred, the red one would land at (2, 2), and stretched, the blue one would leave (3, 3).
TEST(ImageTest, PictureIsDrawnAtItsOwnSizeFromTheTopLeft) {
    QImage art(4, 4, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    art.setPixelColor(0, 0, Qt::red);
    art.setPixelColor(3, 3, Qt::blue);
    // This pixel is off the diagonal, so swapped rows and columns would be noticed.
    art.setPixelColor(1, 2, Qt::green);

    QWidget background;
    background.setAutoFillBackground(true);
    QPalette pal = background.palette();
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    background.setPalette(pal);
    TImage image(&background);
    image.setPicture(QPixmap::fromImage(art));
    image.setGeometry(0, 0, 9, 9);
    background.resize(9, 9);

    const QImage shot = background.grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(1, 2), QColor(Qt::green));
    // Transparent parts and the rest of the box show the background.
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(10, 20, 30));
    // The first pixel past the picture on the diagonal; (8, 8) below is the last one of the box.
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(10, 20, 30));
    EXPECT_EQ(shot.pixelColor(8, 8), QColor(10, 20, 30));
}

TEST(ImageTest, ArtworkIsCompiledInAtItsSizes) {
    const QImage emblem(":/icons/MAINICON.png");
    ASSERT_FALSE(emblem.isNull());
    EXPECT_EQ(emblem.size(), QSize(32, 32));
    EXPECT_LE(emblem.colorCount(), 16);
    EXPECT_TRUE(emblem.hasAlphaChannel());
    EXPECT_EQ(emblem.pixelColor(0, 31).alpha(), 0);  // transparent corner
    EXPECT_EQ(QImage(":/icons/aboutglyph.png").size(), QSize(17, 17));
}

TEST(ImageTest, LoadPictureReadsByNameAndFallsBackToTheContents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The emblem under a name that promises another format.
    const QString misnamed = dir.filePath(QStringLiteral("emblem.jpg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/icons/MAINICON.png"), misnamed));
    const QString notAPicture = dir.filePath(QStringLiteral("text.png"));
    {
        // The inner block closes the file, so its contents are written out before LoadPicture()
        // opens it.
        QFile f(notAPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture\n");
    }
    struct Case {
        QString name;
        QSize size;  // empty: no picture
    };
    // clang-format off
    const Case cases[] = {
        {QStringLiteral(":/icons/MAINICON.png"),   QSize(32, 32)},
        {QStringLiteral(":/icons/aboutglyph.png"), QSize(17, 17)},
        {misnamed,                                 QSize(32, 32)},
        {notAPicture,                              QSize()},
        {QStringLiteral(":/icons/missing.png"),    QSize()},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QPixmap picture = LoadPicture(c.name);
        // A default QSize is -1 x -1 and counts as empty, so those rows expect a null pixmap and
        // no exception.
        EXPECT_EQ(picture.isNull(), c.size.isEmpty());
        if (!c.size.isEmpty()) {
            EXPECT_EQ(picture.size(), c.size);
        }
    }
    // The same as Qt's own reading, and read once for all its users.
    const QPixmap emblem = LoadPicture(":/icons/MAINICON.png");
    EXPECT_EQ(emblem.toImage(), QPixmap(QStringLiteral(":/icons/MAINICON.png")).toImage());
    // Equal cache keys mean that both pixmaps share the same data, so the second call did not
    // decode the file again.
    EXPECT_EQ(LoadPicture(QStringLiteral(":/icons/MAINICON.png")).cacheKey(), emblem.cacheKey());
}

TEST(BevelTest, DrawnAsALoweredRectangle) {
    TBevel bevel;
    bevel.resize(20, 10);
    const QImage shot = bevel.grab().toImage();
    const QRgb shadow = bevel.palette().color(QPalette::Dark).rgb();
    const QRgb light = bevel.palette().color(QPalette::Light).rgb();
    // If the palette gave both colours the same value, the checks below could not tell the raised
    // edges from the sunken ones.
    ASSERT_NE(shadow, light);
    EXPECT_EQ(shot.pixel(0, 0), shadow);
    EXPECT_EQ(shot.pixel(10, 0), shadow);
    EXPECT_EQ(shot.pixel(0, 5), shadow);
    EXPECT_EQ(shot.pixel(10, 9), light);
    EXPECT_EQ(shot.pixel(19, 5), light);
    EXPECT_TRUE(bevel.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(FormTest, ScaleByScalesPlacesSizesAndOwnFontsRoundingHalvesUp) {
    SmallForm form;
    // Read before scaling, to show that ScaleBy() leaves an inherited font alone.
    const int formFontSize = form.edit->font().pointSize();
    form.ScaleBy(3, 2);
    // Width and height are rounded by themselves, not taken from rounded edges. The width 5
    // becomes 7.5 and then 8, whereas the right edge, 12 scaled to 18, less the left edge 11 would
    // give only 7.
    EXPECT_EQ(form.edit->geometry(), QRect(11, 68, 8, 20));  // 10.5, 67.5, 7.5, 19.5
    EXPECT_EQ(form.label->geometry(), QRect(150, 90, 45, 36));
    EXPECT_EQ(form.label->font().pointSize(), 21);
    EXPECT_EQ(form.edit->font().pointSize(), formFontSize);  // follows the form's font
    EXPECT_EQ(form.ClientArea()->size(), QSize(300, 150));
    EXPECT_EQ(form.size(), QSize(300, 150));
}

TEST(FormTest, LayoutIsScaledWhenTheFontsTextHeightIsNot13) {
    SmallForm form(16);
    // The height depends on the font found on the machine, so the expected places are worked out
    // from it. With a height of 20, for example, 7 would become 10.77 and so 11.
    const int height = QFontMetrics(form.font()).height();
    ASSERT_NE(height, TForm::DesignTextHeight);
    const auto scaled = [&](int v) {
        return static_cast<int>(std::lround(v * double(height) / 13));
    };
    EXPECT_EQ(form.edit->geometry(), QRect(scaled(7), scaled(45), scaled(5), scaled(13)));
    EXPECT_EQ(form.ClientArea()->size(), QSize(scaled(200), scaled(100)));
    // Font sizes keep their fraction here, unlike places and sizes, which are rounded to whole
    // pixels.
    EXPECT_EQ(form.label->font().pointSizeF(), 14.0 * height / 13);
}

// Asks for a family that cannot be found, so the result has to come from the list of substitutes
// and still give the text height the layouts were designed for.
TEST(FormTest, FormFontIsAnInstalledFamilyWithTheDesignedTextHeight) {
    QFont designed(QStringLiteral("No Such Family Anywhere"));
    designed.setPointSize(8);
    const QFont font = TForm::ResolveFormFont(designed);
    ASSERT_TRUE(TForm::SubstituteFamilies().contains(font.family())) << font.family().toStdString();
    EXPECT_EQ(QFontMetrics(font).height(), TForm::DesignTextHeight);
}

TEST(FormTest, ShowModalEndsWhenHiddenWithTheButtonsResult) {
    SmallForm form;
    form.fail = false;
    form.button->setModalResult(mrOk);
    // ShowModal() does not return until the form is hidden, so the click is queued beforehand and
    // runs inside its event loop. The handler must not fail here, hence the cleared flag.
    QTimer::singleShot(0, [&] { form.button->click(); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.clicks, 1);
    // A modal result set on a form that is not modal does not hide it.
    ShowActive(form);
    form.button->click();
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
