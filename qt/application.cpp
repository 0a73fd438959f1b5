#include "application.h"

#include "accessibility.h"
#include "controls.h"
#include "exceptions.h"
#include "msgtext.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <unistd.h>

#include <array>

TApplication *Application = nullptr;

namespace {

const char *const kIconResource = ":/icons/MAINICON.png";

// The link text of /proc/self/exe, or an empty string.
QString ReadProcSelfExe() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    QString path = QFile::decodeName(QByteArray(buffer.data(), static_cast<qsizetype>(length)));
    // A file replaced or removed while running is shown with this suffix;
    // the file name the program was started as is the part before it.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path)) path.chop(deleted.size());
    return path;
}

}  // namespace

QString ApplicationTitleFromFileName(const QString &fileName) {
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    // The first character (a whole code point, which may take two UTF-16
    // units) in title case, so that "kestrano" reads "Kestrano" like a
    // window class name; the rest in lower case.
    const bool pair =
        name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate();
    const char32_t first =
        pair ? QChar::surrogateToUcs4(name.at(0), name.at(1)) : name.at(0).unicode();
    const qsizetype firstUnits = pair ? 2 : 1;
    const char32_t titled = QChar::toTitleCase(first);
    return QString::fromUcs4(&titled, 1) + name.mid(firstUnits).toLower();
}

QString ExecutableFilePath(const char *argv0) {
    QString path = ReadProcSelfExe();
    if (path.isEmpty() && argv0 != nullptr) path = QFile::decodeName(argv0);
    return path;
}

QString ErrorBoxLabelText(const Exception &e) {
    // The period is decided by the message's own last character, before any
    // character is replaced by its code.
    QString text = QString::fromStdString(WindowQuote(ErrorBoxText(e.Message())));
    // Qt takes a paragraph's direction from its first character of bidi
    // class L, R or AL; the message box's label does not skip isolated
    // runs when it looks, so isolating the user's text would not do. A
    // left-to-right mark first makes the paragraph left to right.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        if (direction == QChar::DirL) break;
        if (direction == QChar::DirR || direction == QChar::DirAL) {
            text.prepend(QChar(0x200E));
            break;
        }
    }
    return text;
}

QIcon LoadApplicationIcon(const QString &resourcePath) {
    // Read once, through the pixmap cache that the windows' pictures of the
    // same emblem come from; a missing or broken icon gets the default.
    const QPixmap picture = LoadPicture(resourcePath);
    if (!picture.isNull()) return QIcon(picture);
    // The freedesktop name of the generic program icon; without an icon
    // theme this is null and the window manager shows its own default.
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    std::fegetenv(&startupFloatingPoint_);
    title_ = ApplicationTitleFromFileName(ExecutableFilePath(argc > 0 ? argv[0] : nullptr));
    // The application name is the window class (WM_CLASS) on X11, which is
    // what task bars and docks show and group by. The display name stays
    // unset: Qt would append it to every window caption.
    setApplicationName(title_);
    setWindowIcon(LoadApplicationIcon(QString::fromLatin1(kIconResource)));
    // The end of the program is the closing of the main form, not of
    // whichever window happens to be the last one open.
    setQuitOnLastWindowClosed(false);
    InstallAccessibleInterfaces();
    Application = this;
}

TApplication::~TApplication() {
    // Most recently created first: the About box before the main window.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete it->data();
    forms_.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    // Qt reads and parses the icon theme's whole description (tens of
    // kilobytes of text, close to a megabyte while it is being parsed) the
    // first time any icon is looked up in it, and keeps only a summary.
    // Looked up now, before the windows are built, the memory that takes for
    // a moment is used again for the windows; looked up when the buttons are
    // first drawn, it would come on top of everything and raise the
    // program's peak memory. Which name is asked for does not matter.
    QIcon::hasThemeIcon(QStringLiteral("window-close"));
}

void TApplication::AddForm(QWidget *form) {
    forms_.emplace_back(form);
    if (!mainForm_) mainForm_ = form;
}

void TApplication::Run() {
    if (!mainForm_) return;
    // Some task bars label a window with its icon name: let that be the
    // title, as the window's class is, rather than the caption.
    mainForm_->setWindowIconText(title_);
    mainForm_->show();
    exec();
}

void TApplication::ResetFloatingPoint() {
    std::fesetenv(&startupFloatingPoint_);
    std::feclearexcept(FE_ALL_EXCEPT);
}

void TApplication::ShowException(const Exception &e) {
    if (dynamic_cast<const EAbort *>(&e) != nullptr) return;
    if (dynamic_cast<const EMathError *>(&e) != nullptr) ResetFloatingPoint();

    const QPointer<QWidget> previous = activeWindow();
    QWidget *parent = previous ? previous.data() : nullptr;
    if (parent == nullptr && mainForm_ && mainForm_->isVisible()) parent = mainForm_;

    TErrorBox box(parent);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(title_);
    // The message may carry the user's own text: plain text only, never
    // markup and never a format.
    box.setTextFormat(Qt::PlainText);
    box.setText(ErrorBoxLabelText(e));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();

    if (previous) {
        previous->activateWindow();
    }
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        const bool handled = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Close && event->isAccepted() && receiver != nullptr &&
            receiver == mainForm_.data())
            quit();
        return handled;
    } catch (const Exception &e) {
        // The handler that threw is over; the event counts as dealt with.
        event->accept();
        ShowException(e);
        return true;
    }
}
