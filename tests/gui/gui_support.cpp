/*
 * Compares the live widgets of a window with a table of expected controls. ExpectLayout hands the
 * rows one by one to ExpectControl, then looks for children that the table does not name.
 * ExpectControl finds the widget by its object name, casts it to the class its kind calls for, and
 * leaves labels, edits and buttons to a helper. A missing widget or a wrong class ends the check
 * of that row only, since a fatal assertion returns just from the function it stands in, and the
 * rest of the table is still compared.
 */
#include "gui_support.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "controls.h"

namespace {

// Renders the widget by itself, so x and y count from its own top left corner and the window need
// not be on screen.
QColor PixelOf(QWidget *w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

void ExpectLabel(const QWidget *client, QLabel *label, const ControlCase &c) {
    const QRect g = label->geometry();
    EXPECT_EQ(g.topLeft(), QPoint(c.left, c.top));
    EXPECT_EQ(g.height(), c.height);
    EXPECT_GE(g.width(), c.width);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), g.width()) << "text cut off";
    EXPECT_EQ(label->text().toStdString(), c.text);
    EXPECT_EQ(label->font().pointSize(), c.pointSize);
    EXPECT_EQ(label->font().bold(), c.bold);
    const QColor ink = label->palette().color(QPalette::WindowText);
    // A unit label is grey whatever its row says about colour, so this test comes first. For other
    // labels 0 means that none was given; even black made with qRgb() is not 0, because its alpha
    // is 255.
    if (c.kind == Kind::UnitLabel) {
        EXPECT_EQ(ink, QColor(128, 128, 128));
    } else if (c.colour != 0) {
        EXPECT_EQ(ink, QColor(c.colour));
    } else {
        EXPECT_EQ(ink, client->palette().color(QPalette::WindowText));
    }
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

void ExpectEdit(const QWidget *client, QLineEdit *edit, const ControlCase &c) {
    EXPECT_EQ(edit->geometry(), QRect(c.left, c.top, c.width, c.height));
    EXPECT_EQ(edit->text().toStdString(), c.text);
    EXPECT_EQ(edit->hasFrame(), c.kind == Kind::BorderEdit);
    EXPECT_EQ(edit->isReadOnly(), c.kind == Kind::ResultEdit);
    // Focusable, selectable and copyable, the read-only ones too.
    EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);
    // White (the window colour) right up to the edge for the flat ones.
    const int inset = c.kind == Kind::BorderEdit ? 3 : 0;
    // Samples the bottom right, away from left-aligned text. A flat edit of 97 x 13 is read at
    // (96, 12), its very corner; a framed one of 121 x 21 at (117, 17), inside the frame.
    EXPECT_EQ(PixelOf(edit, c.width - 1 - inset, c.height - 1 - inset),
              client->palette().color(QPalette::Base));
}

void ExpectButton(TBitBtn *button, const ControlCase &c) {
    EXPECT_EQ(button->geometry(), QRect(c.left, c.top, c.width, c.height));
    EXPECT_EQ(button->text().toStdString(), c.text);
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    switch (c.kind) {
    case Kind::Button:
        EXPECT_EQ(button->kind(), TBitBtn::bkCustom);
        EXPECT_TRUE(button->icon().isNull());
        break;
    case Kind::GlyphButton:
        EXPECT_EQ(button->kind(), TBitBtn::bkCustom);
        EXPECT_EQ(button->glyph().size(), QSize(17, 17));
        EXPECT_EQ(button->iconSize(), QSize(17, 17));
        break;
    case Kind::CloseButton:
        EXPECT_EQ(button->kind(), TBitBtn::bkClose);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->isDefault());
        break;
    case Kind::OkButton:
        EXPECT_EQ(button->kind(), TBitBtn::bkOK);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->isDefault());
        EXPECT_EQ(button->modalResult(), mrOk);
        break;
    // ExpectControl sends every kind it has no case for to this function, so a new kind that
    // nobody handles is reported here and not passed over.
    default: ADD_FAILURE() << "not a button kind";
    }
}

}  // namespace

void ExpectControl(const QWidget *client, const ControlCase &c) {
    SCOPED_TRACE(c.name);
    QWidget *w =
        client->findChild<QWidget *>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    switch (c.kind) {
    case Kind::Bevel:
        ASSERT_NE(qobject_cast<TBevel *>(w), nullptr) << w->metaObject()->className();
        EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
        break;
    case Kind::Image: {
        auto *image = qobject_cast<TImage *>(w);
        ASSERT_NE(image, nullptr) << w->metaObject()->className();
        EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(image->picture().size(), QSize(32, 32));
        break;
    }
    case Kind::Label:
    case Kind::UnitLabel: {
        auto *label = qobject_cast<QLabel *>(w);
        ASSERT_NE(label, nullptr) << w->metaObject()->className();
        ExpectLabel(client, label, c);
        break;
    }
    case Kind::FlatEdit:
    case Kind::BorderEdit:
    case Kind::ResultEdit: {
        auto *edit = qobject_cast<QLineEdit *>(w);
        ASSERT_NE(edit, nullptr) << w->metaObject()->className();
        ExpectEdit(client, edit, c);
        break;
    }
    default: {
        auto *button = qobject_cast<TBitBtn *>(w);
        ASSERT_NE(button, nullptr) << w->metaObject()->className();
        ExpectButton(button, c);
    }
    }
}

void ExpectLayout(const QWidget *client, std::span<const ControlCase> controls) {
    QStringList names;
    for (const ControlCase &c : controls) {
        ExpectControl(client, c);
        names << QString::fromLatin1(c.name);
    }
    // The second pass catches what the rows cannot: controls too many. Only direct children are
    // looked at, so widgets that a control creates inside itself do not count as stray.
    for (QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(names.contains(w->objectName()))
            << "stray control " << w->objectName().toStdString();
    }
}
