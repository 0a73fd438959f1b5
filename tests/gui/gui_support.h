#pragma once
// Shared pieces of the window tests. gui_main.cpp runs them inside an
// application object that, like the program's own, catches the failures
// that leave an event handler in notify(); here they are recorded instead
// of shown, so a test can ask what reached the event loop.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

// The messages of the failures that reached notify() since the last call,
// oldest first; clears the record.
std::vector<std::string> TakeCaughtFailures();

// The child called name of the given class, or a failed test.
template <class T = QWidget>
T *Child(const QObject *parent, const char *name) {
    T *child = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// One control of a layout table: where it is, what it is and what it shows.
enum class Kind {
    Bevel,        // TBevel, a lowered frame
    Image,        // TImage showing the 32 x 32 emblem
    Label,        // QLabel in the given colour, or the system's window text
    UnitLabel,    // QLabel in grey at the form's font size
    FlatEdit,     // QLineEdit without a frame
    BorderEdit,   // QLineEdit with the style's frame
    ResultEdit,   // QLineEdit without a frame, read-only
    Button,       // TBitBtn with a plain caption
    GlyphButton,  // TBitBtn with a 17 x 17 glyph
    CloseButton,  // TBitBtn of the stock close kind
    OkButton,     // TBitBtn of the stock OK kind
};

struct ControlCase {
    const char *name;
    Kind kind;
    int left, top, width, height;
    const char *text;   // caption, or an edit's initial text
    int pointSize = 8;  // labels only
    bool bold = false;  // labels only
    QRgb colour = 0;    // labels only; 0: the system's window-text colour
};

// Checks one row against the control of that name among the client area's
// direct children. Labels may be wider than designed (they grow to show
// their text in the font in use) but keep their place and height.
void ExpectControl(const QWidget *client, const ControlCase &c);
// Every control of the table where it belongs, and no control the table
// does not name.
void ExpectLayout(const QWidget *client, std::span<const ControlCase> controls);
