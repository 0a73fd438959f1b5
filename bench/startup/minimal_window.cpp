// The yardstick for the start-up benchmark: the least a Qt Widgets program
// does to put one window on the screen. With the argument "text" the window
// also holds one label and one edit field, which is what it takes to load
// the fonts; that variant shows how much of the difference is fonts alone.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[]) {
    const bool withText = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(647, 505);  // the main window's client area
    if (withText) {
        auto *label = new QLabel(QStringLiteral("Equator radius"), &window);
        label->move(8, 8);
        auto *edit = new QLineEdit(QStringLiteral("6378388"), &window);
        edit->move(8, 32);
    }
    window.show();
    return app.exec();
}
