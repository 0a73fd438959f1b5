// The main window: its layout, keyboard, the Calculate and About buttons.
#include "gui_support.h"

#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <locale.h>
#include <array>
#include <typeinfo>

#include "About.h"
#include "KestranoGen.h"
#include "controls.h"
#include "exceptions.h"

namespace {

// qRgb() sets the alpha to 255, so these values differ from the 0 that marks a label without a
// colour of its own.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

// Every control of the main window, in the order of the layout.
// clang-format off
const ControlCase kMainWindow[] = {
    {"Bevel3",    Kind::Bevel,       8,   8,   631, 489, ""},
    {"Label7",    Kind::Label,       40,  32,  473, 29,  "Kestrano Transformation Generalized", 18, true, kBlue},
    {"Image2",    Kind::Image,       571, 27,  32,  32,  ""},
    {"Bevel1",    Kind::Bevel,       32,  88,  273, 265, ""},
    {"Bevel2",    Kind::Bevel,       320, 88,  281, 289, ""},
    {"Bevel4",    Kind::Bevel,       32,  368, 273, 97,  ""},
    {"Label38",   Kind::Label,       67,  103, 177, 24,  "Reference System A:", 14, false, kRed},
    {"Label45",   Kind::Label,       69,  141, 68,  13,  "Equator radius"},
    {"Edit19",    Kind::FlatEdit,    176, 140, 97,  13,  "6378388"},
    {"Label46",   Kind::Label,       70,  167, 84,  13,  "Inverse Flattening"},
    {"Edit20",    Kind::FlatEdit,    176, 168, 97,  17,  "297"},
    {"Label49",   Kind::Label,       69,  195, 129, 13,  "(default: International 1924)"},
    {"LabelPhiL", Kind::Label,       67,  264, 27,  13,  "Phi_L"},
    {"Edit1",     Kind::FlatEdit,    160, 258, 98,  19,  ""},
    {"Label20",   Kind::UnitLabel,   265, 264, 32,  13,  "arcsec"},
    {"Label2",    Kind::Label,       67,  290, 32,  13,  "Lam_L"},
    {"Edit2",     Kind::FlatEdit,    160, 288, 97,  17,  ""},
    {"Label21",   Kind::UnitLabel,   265, 290, 32,  13,  "arcsec"},
    {"Label3",    Kind::Label,       67,  324, 43,  13,  "Height_L"},
    {"Edit3",     Kind::FlatEdit,    160, 318, 97,  19,  ""},
    {"Label22",   Kind::UnitLabel,   265, 324, 31,  13,  "meters"},
    {"Label1",    Kind::Label,       40,  392, 52,  13,  "Geocentric"},
    {"Label8",    Kind::Label,       40,  416, 21,  13,  "Shift"},
    {"Label4",    Kind::Label,       107, 378, 16,  13,  "d X"},
    {"Edit4",     Kind::FlatEdit,    152, 380, 89,  21,  ""},
    {"Label23",   Kind::UnitLabel,   250, 380, 26,  13,  "meter"},
    {"Label5",    Kind::Label,       107, 404, 16,  13,  "d Y"},
    {"Edit5",     Kind::FlatEdit,    152, 406, 89,  19,  ""},
    {"Label24",   Kind::UnitLabel,   250, 406, 26,  13,  "meter"},
    {"Label6",    Kind::Label,       107, 430, 16,  13,  "d Z"},
    {"Edit6",     Kind::FlatEdit,    152, 432, 89,  17,  ""},
    {"Label25",   Kind::UnitLabel,   250, 432, 26,  13,  "meter"},
    {"Label19",   Kind::Label,       341, 103, 181, 24,  "Reference System B: ", 14, false, kRed},
    {"Label39",   Kind::Label,       340, 136, 68,  13,  "Equator radius"},
    {"Edit7",     Kind::BorderEdit,  448, 136, 121, 21,  "6378137"},
    {"Label40",   Kind::Label,       340, 168, 84,  13,  "Inverse Flattening"},
    {"Edit8",     Kind::BorderEdit,  448, 168, 121, 21,  "298"},
    {"Label50",   Kind::Label,       339, 192, 97,  13,  "(default: WGS 1984)"},
    {"BitBtn1",   Kind::Button,      337, 219, 108, 25,  "Calculate"},
    {"Label10",   Kind::Label,       347, 264, 32,  13,  "Phi_W"},
    {"Edit21",    Kind::ResultEdit,  434, 260, 96,  21,  ""},
    {"Label29",   Kind::UnitLabel,   539, 271, 32,  13,  "arcsec"},
    {"Label11",   Kind::Label,       347, 290, 37,  13,  "Lam_W"},
    {"Edit22",    Kind::ResultEdit,  434, 289, 96,  21,  ""},
    {"Label30",   Kind::UnitLabel,   539, 297, 32,  13,  "arcsec"},
    {"Label12",   Kind::Label,       347, 316, 48,  13,  "Height_W"},
    {"Edit23",    Kind::ResultEdit,  434, 318, 96,  19,  ""},
    {"Label31",   Kind::UnitLabel,   539, 323, 32,  13,  "meters"},
    {"BitBtn3",   Kind::GlyphButton, 405, 417, 75,  26,  "About"},
    {"BitBtn2",   Kind::CloseButton, 510, 416, 75,  25,  "&Close"},
};
// clang-format on

const char *const kInputs[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};
const char *const kResults[] = {"Edit21", "Edit22", "Edit23"};

// The framework builds a new fixture for each test, so every test starts with a main window and an
// About box in their initial state.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The About button reaches its box through this global pointer, so it has to be set before
        // a test clicks that button.
        Aboutfrm = &about;
        TakeCaughtFailures();
    }
    // Runs before the members are destroyed, so the global pointer is not left pointing at a dead
    // form.
    void TearDown() override { Aboutfrm = nullptr; }

    // The name has to be one of the window's: Child() records a failure and returns null for an
    // unknown one, and the tests use the result directly.
    QLineEdit *Edit(const char *name) { return Child<QLineEdit>(&form, name); }
    TBitBtn *Button(const char *name) { return Child<TBitBtn>(&form, name); }
    QString Focused() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    void ShowActive() {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Fills Edit1 to Edit6 in the order of kInputs. The radius and flattening fields, Edit7,
    // Edit8, Edit19 and Edit20, keep what they hold.
    void SetInputs(const std::array<const char *, 6> &texts) {
        for (size_t i = 0; i < texts.size(); ++i)
            Edit(kInputs[i])->setText(QString::fromUtf8(texts[i]));
    }
    // Returns copies of the three texts, so a result taken before a later calculation can be
    // compared with the one after it.
    std::array<std::string, 3> Results() {
        return {Edit("Edit21")->text().toStdString(), Edit("Edit22")->text().toStdString(),
                Edit("Edit23")->text().toStdString()};
    }

    TForm1 form;
    TAboutfrm about;
};

TEST_F(MainWindowTest, WindowHasItsCaptionClientAreaAndFont) {
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Kestrano Generalized");
    EXPECT_EQ(form.ClientArea()->size(), QSize(647, 505));
    EXPECT_EQ(form.size(), QSize(647, 505));
    // The font in use has the designed text height, so nothing is scaled.
    EXPECT_EQ(QFontMetrics(form.font()).height(), TForm::DesignTextHeight);
    EXPECT_EQ(form.font().pointSize(), 8);
    // Button face behind the controls.
    EXPECT_EQ(form.ClientArea()->grab().toImage().pixelColor(4, 4),
              form.palette().color(QPalette::Window));
}

TEST_F(MainWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
    ExpectLayout(form.ClientArea(), kMainWindow);
}

// Starts on Edit1 and takes sixteen steps to come back to it. The order is not that of the layout
// table: the fields of system A, Edit19 and Edit20, come after the shifts, and those of system B
// come last.
TEST_F(MainWindowTest, TabWalksTheOrderSelectingWholeTextsAndWraps) {
    ShowActive();
    EXPECT_EQ(Focused(), "Edit1");
    const char *const order[] = {"Edit2",   "Edit3",   "Edit4",  "Edit5",  "Edit6",  "Edit19",
                                 "Edit20",  "BitBtn1", "Edit21", "Edit22", "Edit23", "BitBtn2",
                                 "BitBtn3", "Edit7",   "Edit8",  "Edit1"};
    for (const char *name : order) {
        // The key goes to whatever has the focus now, so each step builds on the one before. That
        // is why a wrong stop ends the test at once: all later names would be off as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(Focused(), name);
        if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            EXPECT_EQ(edit->selectedText(), edit->text()) << name;
        }
    }
    // And backwards from Edit1 to the last of the order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(Focused(), "Edit8");
    EXPECT_EQ(Edit("Edit8")->selectedText(), "298");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(Focused(), "Edit7");
}

// The first row can be followed by hand. At zero latitude and longitude the d X of -87 acts along
// the radius: 6378388 - 87 - 6378137 = 164, the new height. The d Y of -98 turns the longitude by
// 98 / 6378301 radians, which is 3.17 arcseconds. In the second row 187200 and 18000 arcseconds
// are 52 and 5 degrees.
TEST_F(MainWindowTest, CalculateShiftsTheWorkedExamples) {
    struct Case {
        std::array<const char *, 6> in;  // Edit1..Edit6
        std::array<std::string, 3> out;  // Edit21..Edit23
    };
    // clang-format off
    const Case cases[] = {
        {{"0",      "0",     "0", "-87", "-98", "-121"}, {"-3.94",     "-3.17",    "164"}},
        {{"187200", "18000", "0", "-87", "-98", "-121"}, {"187197.73", "17995.28", "51.82"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in[0]);
        SetInputs(c.in);
        // Called directly, so a failure would be thrown into the test and not end up in the
        // record.
        Button("BitBtn1")->Click();
        EXPECT_EQ(Results(), c.out);
    }
}

TEST_F(MainWindowTest, CalculateButtonRunsTheCommandThroughTheMouse) {
    SetInputs({"0", "0", "0", "-87", "-98", "-121"});
    ShowActive();
    QTest::mouseClick(Button("BitBtn1"), Qt::LeftButton);
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Results(), (std::array<std::string, 3>{"-3.94", "-3.17", "164"}));
    EXPECT_TRUE(TakeCaughtFailures().empty());
}

// Results must change all together or not at all: after each kind of failure the three fields
// still show the last good calculation. The text with percent signs must come back unchanged in
// the message, and 1e400 is beyond the largest double, about 1.8e308.
TEST_F(MainWindowTest, FailingCalculateThrowsAndKeepsThePreviousResults) {
    struct Case {
        const char *field;
        const char *text;
        const std::type_info *type;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"Edit8",  "abc",    &typeid(EConvertError), "'abc' is not a valid floating point value"},
        {"Edit1",  " %1 %s", &typeid(EConvertError), "' %1 %s' is not a valid floating point value"},
        {"Edit20", "0",      &typeid(EZeroDivide),   "Floating point division by zero"},
        {"Edit3",  "1e400",  &typeid(EOverflow),     "Floating point overflow"},
    };
    // clang-format on
    SetInputs({"187200", "18000", "0", "-87", "-98", "-121"});
    form.BitBtn1Click();
    const auto before = Results();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit *edit = Edit(c.field);
        // The good text is put back at the end of the round, so each case has exactly one bad
        // field and the failure can only come from that one.
        const QString good = edit->text();
        edit->setText(QString::fromUtf8(c.text));
        try {
            form.BitBtn1Click();
            ADD_FAILURE() << "no failure";
        } catch (const Exception &e) {
            // Applied to a reference, typeid gives the type of the object thrown, so a base class
            // or a sibling with the same message would not pass.
            EXPECT_EQ(typeid(e), *c.type);
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Results(), before);
        edit->setText(good);
    }
    // The initial texts fail on Edit1, the first empty field read.
    TForm1 fresh;
    try {
        fresh.BitBtn1Click();
        ADD_FAILURE() << "no failure";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), "'' is not a valid floating point value");
    }
}

TEST_F(MainWindowTest, FailureLeavesTheClickToTheEventLoopAndTheButtonUsable) {
    ShowActive();
    TBitBtn *calculate = Button("BitBtn1");
    // The input fields are still empty here, so this click has to fail. It goes through event
    // dispatch, which is why the failure is looked for in the record and not caught.
    QTest::mouseClick(calculate, Qt::LeftButton);
    EXPECT_EQ(TakeCaughtFailures(),
              std::vector<std::string>{"'' is not a valid floating point value"});
    EXPECT_FALSE(calculate->isDown());
    EXPECT_EQ(Results(), (std::array<std::string, 3>{"", "", ""}));
    // The same button works again once the fields are right.
    SetInputs({"0", "0", "0", "-87", "-98", "-121"});
    QTest::mouseClick(calculate, Qt::LeftButton);
    EXPECT_TRUE(TakeCaughtFailures().empty());
    EXPECT_EQ(Results()[2], "164");
}

// The Close button's letter works with Alt from anywhere, but alone or with Shift only while a
// button has the focus, since an edit keeps plain letters to itself, even a read-only one. Return
// and Enter press the focused button and do nothing in an edit, and Escape closes nothing.
TEST_F(MainWindowTest, KeyboardRules) {
    struct Case {
        const char *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
        bool calculates;
    };
    // clang-format off
    const Case cases[] = {
        {"Edit1",   Qt::Key_Return, Qt::NoModifier,     false, false},
        {"Edit6",   Qt::Key_Enter,  Qt::KeypadModifier, false, false},
        {"Edit7",   Qt::Key_Escape, Qt::NoModifier,     false, false},
        {"BitBtn1", Qt::Key_Escape, Qt::NoModifier,     false, false},
        {"Edit1",   Qt::Key_C,      Qt::NoModifier,     false, false},
        {"Edit21",  Qt::Key_C,      Qt::NoModifier,     false, false},
        {"BitBtn1", Qt::Key_Return, Qt::NoModifier,     false, true},
        {"BitBtn1", Qt::Key_Enter,  Qt::KeypadModifier, false, true},
        {"BitBtn1", Qt::Key_Space,  Qt::NoModifier,     false, true},
        {"Edit1",   Qt::Key_C,      Qt::AltModifier,    true,  false},
        {"Edit21",  Qt::Key_C,      Qt::AltModifier,    true,  false},
        {"BitBtn1", Qt::Key_C,      Qt::NoModifier,     true,  false},
        {"BitBtn3", Qt::Key_C,      Qt::ShiftModifier,  true,  false},
        {"BitBtn2", Qt::Key_Return, Qt::NoModifier,     true,  false},
        {"BitBtn2", Qt::Key_Space,  Qt::NoModifier,     true,  false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.focus << " key " << int(c.key) << " mods " << int(c.modifiers));
        // Each case gets a window of its own, because many of them close it.
        TForm1 window;
        for (size_t i = 0; i < std::size(kInputs); ++i) {
            // Valid numbers in all six fields make sure that a calculation started by the key
            // would succeed, so filled results tell whether one ran.
            window.findChild<QLineEdit *>(kInputs[i])->setText(i < 3 ? "0" : "-87");
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget *target = window.findChild<QWidget *>(c.focus);
        target->setFocus(Qt::OtherFocusReason);
        auto *edit = qobject_cast<QLineEdit *>(target);
        const QString textBefore = edit ? edit->text() : QString();
        QTest::keyClick(target, c.key, c.modifiers);
        // Mnemonics and the dialog character click with a short press delay.
        const bool closed =
            QTest::qWaitFor([&] { return !window.isVisible(); }, c.closes ? 2000 : 300);
        // The wait ends early only when the window closes. Where it should stay open, the full 300
        // ms pass, which gives a delayed click time to do harm.
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(!window.findChild<QLineEdit *>("Edit21")->text().isEmpty(), c.calculates);
        EXPECT_TRUE(TakeCaughtFailures().empty());
        // Edit1 goes from "0" to "0c": focus given from code does not select the text as Tab does,
        // so the letter is added and does not replace it.
        if (edit != nullptr && !c.closes && c.key == Qt::Key_C && c.modifiers == Qt::NoModifier) {
            // A plain letter is text in an input field, nothing in a result field.
            EXPECT_EQ(edit->text(), edit->isReadOnly() ? textBefore : textBefore + "c");
        }
    }
}

TEST_F(MainWindowTest, ResultFieldsCanBeFocusedSelectedAndCopied) {
    SetInputs({"0", "0", "0", "-87", "-98", "-121"});
    form.BitBtn1Click();
    ShowActive();
    Button("BitBtn1")->setFocus(Qt::OtherFocusReason);
    // Arriving by Tab selects the whole text, so the copy below needs no selecting of its own.
    QTest::keyClick(Button("BitBtn1"), Qt::Key_Tab);
    ASSERT_EQ(Focused(), "Edit21");
    EXPECT_EQ(Edit("Edit21")->selectedText(), "-3.94");
    QTest::keyClick(Edit("Edit21"), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "-3.94");
    // The text is still selected at this point. In an editable field the typing would replace it
    // and Delete would remove a character, so an unchanged text shows that the field refuses both.
    QTest::keyClicks(Edit("Edit21"), "12");
    QTest::keyClick(Edit("Edit21"), Qt::Key_Delete);
    EXPECT_EQ(Edit("Edit21")->text(), "-3.94");
}

// Sets LC_ALL for the life of the object and announces the change to a form.
class ScopedLcAll {
public:
    ScopedLcAll(const char *value, QWidget &form) : form_(form) {
        const char *old = std::getenv("LC_ALL");
        had_ = old != nullptr;
        // Copied at once, because the pointer from getenv() may no longer be valid after the
        // setenv() below.
        if (had_) saved_ = old;
        ::setenv("LC_ALL", value, 1);
        Announce();
    }
    ~ScopedLcAll() {
        // A variable that was not set is removed again and not set to an empty text, so the
        // environment ends up as it was found.
        if (had_)
            ::setenv("LC_ALL", saved_.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        Announce();
    }

private:
    // Changing the environment tells a running window nothing, so the event is sent by hand.
    // sendEvent() delivers it before returning and does not take ownership, so the event can live
    // on the stack and the form has dealt with it when this returns.
    void Announce() {
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(&form_, &change);
    }
    // Used again in the destructor, so the form has to outlive this object.
    QWidget &form_;
    bool had_ = false;
    std::string saved_;
};

// Tries to load the locale and frees it again. The locale of the program itself is not changed.
bool LocaleInstalled(const char *name) {
    const locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) return false;
    ::freelocale(l);
    return true;
}

// The separator kestrano-batch writes under LC_ALL=`lcAll`.
std::string BatchSeparator(const char *lcAll) {
    // env -i empties the environment, so that LC_ALL alone decides. The name is put between single
    // quotes and must not contain one. The zeros and the three shifts are those of the first
    // worked example, hence the known output.
    const std::string command = std::string("printf '0 0 0\\n' | env -i LC_ALL='") + lcAll + "' '" +
                                KESTRANO_BATCH_PATH + "' --dx -87 --dy -98 --dz -121";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "<no batch program>";
    std::string out;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    // "-3.94\t-3.17\t164\n": the separator follows "-3".
    const std::size_t tab = out.find('\t');
    // In "-3.94" the tab is at position 5, so one character is taken from position 2. A longer
    // separator moves the tab and is still cut out whole. Other output is returned as a marked
    // text, so that the failed comparison shows it.
    return tab != std::string::npos && tab > 4 ? out.substr(2, tab - 4) : "<output " + out + ">";
}

// The window takes its separator by the C library's rule, as kestrano-batch
// and printf do, not from Qt's own locale data: the two programs agree for an
// installed locale, for one that is not installed, and for C.
TEST_F(MainWindowTest, SeparatorFollowsTheCLibraryLikeTheBatchProgram) {
    if (!LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // The second case needs a locale that the system lacks, so the test makes no sense where this
    // one is present.
    if (LocaleInstalled("fr_FR.UTF-8")) GTEST_SKIP() << "locale fr_FR.UTF-8 is installed";
    struct Case {
        const char *lcAll;
        const char *separator;
    };
    // clang-format off
    const Case cases[] = {
        {"de_DE.UTF-8", ","},
        {"fr_FR.UTF-8", "."},  // Qt knows it, the system does not
        {"C",           "."},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Lives for one round, so the old value is back and announced before the next locale is
        // set.
        const ScopedLcAll locale(c.lcAll, form);
        EXPECT_EQ(form.Separator().Text(), c.separator) << c.lcAll;
        EXPECT_EQ(BatchSeparator(c.lcAll), c.separator) << c.lcAll;
    }
    // Qt's default locale has no say.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        // Announced after Qt's default has become German, so the form looks up its separator while
        // that default is in force. A window following Qt would now show a comma.
        const ScopedLcAll locale("C", form);
        EXPECT_EQ(form.Separator().Text(), ".");
    }
    // The default belongs to the whole process and would carry over into later tests.
    QLocale::setDefault(saved);
}

TEST_F(MainWindowTest, CommaLocaleReadsAndWritesCommas) {
    if (!LocaleInstalled("de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // Reference results with the point, to compare the comma ones against.
    const ScopedLcAll c("C", form);
    SetInputs({"187200.5", "18000", "0", "-87", "-98", "-121.25"});
    Edit("Edit19")->setText("6378388.5");
    form.BitBtn1Click();
    std::array<std::string, 3> expected = Results();
    for (std::string &s : expected) std::replace(s.begin(), s.end(), '.', ',');
    // Without a fraction in the first result there would be no separator to compare, and the test
    // would prove nothing.
    ASSERT_NE(expected[0].find(','), std::string::npos);

    // Nested inside the first one: the objects end in reverse order, so this one returns to C and
    // the outer one then restores the original value.
    const ScopedLcAll german("de_DE.UTF-8", form);
    EXPECT_EQ(form.Separator().Text(), ",");

    // The fields are filled again with commas, because the texts with points would no longer be
    // read as numbers, as the last check shows.
    SetInputs({"187200,5", "18000", "0", "-87", "-98", "-121,25"});
    Edit("Edit19")->setText("6378388,5");
    form.BitBtn1Click();
    EXPECT_EQ(Results(), expected);

    Edit("Edit19")->setText("6378388.5");
    EXPECT_THROW(form.BitBtn1Click(), EConvertError);
}

TEST_F(MainWindowTest, AboutButtonShowsTheAboutBoxModally) {
    ShowActive();
    bool wasModal = false;
    // The click below does not return until the About box is closed, so the look at it and the
    // closing are queued first and run inside the box's own event loop. Without the close() the
    // test would hang there.
    QTimer::singleShot(0, [&] {
        wasModal = about.isVisible() && QApplication::activeModalWidget() == &about;
        about.close();
    });
    QTest::mouseClick(Button("BitBtn3"), Qt::LeftButton);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(TakeCaughtFailures().empty());
}

TEST_F(MainWindowTest, SmallWindowScrollsAndLargeWindowKeepsControlsInPlace) {
    auto *scroller = form.findChild<QScrollArea *>();
    ASSERT_NE(scroller, nullptr);
    form.show();
    // Smaller than the client area of 647 x 505 in both directions, so both scroll bars are
    // needed; 900 x 700 further down has room for all of it.
    form.resize(400, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return scroller->horizontalScrollBar()->isVisible() &&
               scroller->verticalScrollBar()->isVisible();
    }));

    form.resize(900, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !scroller->horizontalScrollBar()->isVisible() &&
               !scroller->verticalScrollBar()->isVisible();
    }));
    // In a window with room to spare the client area stays in the top left corner; it is neither
    // centred nor stretched along with its controls.
    EXPECT_EQ(form.ClientArea()->mapTo(&form, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(Edit("Edit19")->geometry(), QRect(176, 140, 97, 13));
}

}  // namespace
