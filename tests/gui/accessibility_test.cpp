// Both windows as a screen reader sees them: the accessibility tree Qt
// builds (the same interfaces its AT-SPI bridge serves), walked from each
// window down. Every field, button and picture is checked for role, name,
// description, state and the label that names it; every label for its text.
#include "gui_support.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <map>
#include <string>

#include "About.h"
#include "KestranoGen.h"

namespace {

struct AccessibleCase {
    const char *object;  // the control's object name
    QAccessible::Role role;
    const char *name;
    const char *description;
    bool focusable;
    bool readOnly;
    const char *labelledBy;  // object name of the label that names it, or nullptr
};

constexpr auto Edit = QAccessible::EditableText;
constexpr auto Button = QAccessible::Button;
constexpr auto Picture = QAccessible::Graphic;

// Rows in tab order, then the controls outside it.
// clang-format off
const AccessibleCase kMainWindow[] = {
    {"Edit1",   Edit,    "Phi_L",              "latitude on system A, arc-seconds",                        true,  false, "LabelPhiL"},
    {"Edit2",   Edit,    "Lam_L",              "longitude on system A, arc-seconds",                       true,  false, "Label2"},
    {"Edit3",   Edit,    "Height_L",           "height on system A, meters",                               true,  false, "Label3"},
    {"Edit4",   Edit,    "d X",                "geocentric shift in X from system A to system B, meters",  true,  false, "Label4"},
    {"Edit5",   Edit,    "d Y",                "geocentric shift in Y from system A to system B, meters",  true,  false, "Label5"},
    {"Edit6",   Edit,    "d Z",                "geocentric shift in Z from system A to system B, meters",  true,  false, "Label6"},
    {"Edit19",  Edit,    "Equator radius",     "equator radius of reference system A, meters",             true,  false, "Label45"},
    {"Edit20",  Edit,    "Inverse Flattening", "inverse flattening of reference system A",                 true,  false, "Label46"},
    {"BitBtn1", Button,  "Calculate",          "shift the position from system A to system B",             true,  false, nullptr},
    {"Edit21",  Edit,    "Phi_W",              "result: latitude on system B, arc-seconds",                true,  true,  "Label10"},
    {"Edit22",  Edit,    "Lam_W",              "result: longitude on system B, arc-seconds",               true,  true,  "Label11"},
    {"Edit23",  Edit,    "Height_W",           "result: height on system B, meters",                       true,  true,  "Label12"},
    {"BitBtn2", Button,  "Close",              "close the program",                                        true,  false, nullptr},
    {"BitBtn3", Button,  "About",              "show the program's version",                               true,  false, nullptr},
    {"Edit7",   Edit,    "Equator radius",     "equator radius of reference system B, meters",             true,  false, "Label39"},
    {"Edit8",   Edit,    "Inverse Flattening", "inverse flattening of reference system B",                 true,  false, "Label40"},
    {"Image2",  Picture, "Kestrano emblem",    "",                                                         false, false, nullptr},
};
// clang-format on

// clang-format off
const AccessibleCase kAboutBox[] = {
    {"BitBtn1", Button,  "OK",                 "close the About box",                                      true,  false, nullptr},
    {"Image1",  Picture, "Kestrano emblem",    "",                                                         false, false, nullptr},
};
// clang-format on

// Every interface below root (root included), by object name; unnamed
// objects (Qt's own parts of a scroll area) are walked through.
void Collect(QAccessibleInterface *iface, std::map<std::string, QAccessibleInterface *> &out) {
    if (iface == nullptr) return;
    if (QObject *o = iface->object(); o != nullptr && !o->objectName().isEmpty())
        out.emplace(o->objectName().toStdString(), iface);
    for (int i = 0; i < iface->childCount(); ++i) Collect(iface->child(i), out);
}

QString NameOf(QAccessibleInterface *iface) {
    return iface != nullptr && iface->object() != nullptr ? iface->object()->objectName()
                                                          : QString();
}

// The table's rows found by walking down from the window, each as the row
// says; every label read out as the text it shows; and no focusable control
// in the tree that the table does not name or that has no name.
void ExpectAccessibleTree(QWidget *window, std::span<const AccessibleCase> rows) {
    std::map<std::string, QAccessibleInterface *> tree;
    Collect(QAccessible::queryAccessibleInterface(window), tree);

    std::map<std::string, bool> inTable;
    for (const AccessibleCase &c : rows) {
        SCOPED_TRACE(c.object);
        inTable[c.object] = true;
        const auto found = tree.find(c.object);
        ASSERT_NE(found, tree.end()) << "not reached from the window";
        QAccessibleInterface *iface = found->second;
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(c.description));
        EXPECT_EQ(bool(iface->state().focusable), c.focusable);
        EXPECT_EQ(bool(iface->state().readOnly), c.readOnly);
        EXPECT_FALSE(iface->state().invisible);
        const auto labels = iface->relations(QAccessible::Label);
        if (c.labelledBy == nullptr) {
            EXPECT_TRUE(labels.isEmpty())
                << "labelled by " << NameOf(labels.value(0).first).toStdString();
        } else {
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(NameOf(labels.front().first), QString::fromLatin1(c.labelledBy));
            // The label names its field the way the user reads it on screen.
            EXPECT_EQ(labels.front().first->text(QAccessible::Name), QString::fromUtf8(c.name));
        }
    }
    for (const auto &[name, iface] : tree) {
        SCOPED_TRACE(name);
        if (auto *label = qobject_cast<QLabel *>(iface->object())) {
            EXPECT_EQ(iface->role(), QAccessible::StaticText);
            EXPECT_EQ(iface->text(QAccessible::Name), label->text());
            EXPECT_FALSE(iface->state().focusable);
        } else if (iface->state().focusable) {
            EXPECT_TRUE(inTable.count(name)) << "a focusable control the table does not name";
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
        }
    }
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        main.show();
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    }
    TForm1 main;
    TAboutfrm about;
};

TEST_F(AccessibilityTest, MainWindowIsAFrameWithEveryControlNamed) {
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&main);
    ASSERT_NE(window, nullptr);
    // QAccessible::Window is what AT-SPI calls a frame.
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Kestrano Generalized"));
    ExpectAccessibleTree(&main, kMainWindow);
}

TEST_F(AccessibilityTest, AboutBoxIsADialogThatReadsOutItsTexts) {
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&about);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::Dialog);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Aboutfrm"));
    EXPECT_EQ(
        box->text(QAccessible::Description),
        QStringLiteral("Kestrano Tranformation, Version 1.0, December 1999, Designer: Vandrelo"));
    ExpectAccessibleTree(&about, kAboutBox);
}

TEST_F(AccessibilityTest, ResultsReportTheirTextAndFieldsTheirEdits) {
    // What a screen reader reads out of a field is its current text, typed
    // or calculated.
    const char *const typed[][2] = {{"Edit1", "180000"}, {"Edit2", "36000"}, {"Edit3", "100"},
                                    {"Edit4", "-87"},    {"Edit5", "-98"},   {"Edit6", "-121"}};
    for (const auto &[name, text] : typed) QTest::keyClicks(Child<QLineEdit>(&main, name), text);
    Child<TBitBtn>(&main, "BitBtn1")->Click();
    for (const char *name : {"Edit1", "Edit21", "Edit22", "Edit23"}) {
        SCOPED_TRACE(name);
        auto *edit = Child<QLineEdit>(&main, name);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(iface, nullptr);
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(iface->text(QAccessible::Value), edit->text());
    }
}

}  // namespace
