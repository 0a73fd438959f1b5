#include "forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "accessibility.h"
#include "controls.h"

namespace {

// v * m / d rounded to the nearest integer, halves away from zero.
int MulDiv(int v, int m, int d) {
    const long long p = static_cast<long long>(v) * m;
    const long long q = (p >= 0 ? p + d / 2 : p - d / 2) / d;
    return static_cast<int>(q);
}

// The mnemonic letter of a caption ("&Close" -> 'C'), or a null QChar.
QChar Mnemonic(const QString &caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&') continue;
        if (caption.at(i + 1) == u'&') {
            ++i;  // "&&" is a literal ampersand
            continue;
        }
        return caption.at(i + 1);
    }
    return {};
}

}  // namespace

TForm::TForm(QWidget *parent) : QWidget(parent, Qt::Window) {
    InstallAccessibleInterfaces();
    // The client area sits in a scroll area so that scroll bars appear when
    // the window is made smaller than its layout; made larger, the controls
    // stay in the top-left corner.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ClientScroller"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scroll_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->viewport()->setBackgroundRole(QPalette::Window);
    scroll_->viewport()->setAutoFillBackground(true);

    client_ = new QWidget;
    client_->setBackgroundRole(QPalette::Window);
    client_->installEventFilter(this);
    scroll_->setWidget(client_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_);
}

TForm::~TForm() {
    // A form destroyed while shown modally must not leave its loop running.
    if (modalLoop_ != nullptr) modalLoop_->exit(mrCancel);
}

const QStringList &TForm::SubstituteFamilies() {
    static const QStringList families{QStringLiteral("DejaVu Sans Condensed"),
                                      QStringLiteral("DejaVu Sans")};
    return families;
}

QFont TForm::ResolveFormFont(const QFont &designed) {
    // QFontDatabase::hasFamily() makes fontconfig run its substitution rules
    // (to see whether the name is an alias), which takes a while: a family
    // in the list of installed ones needs no such check. Every form asks the
    // same, so each answer is kept (the family chosen, empty where none is
    // installed).
    static QHash<QString, QString> chosen;
    auto it = chosen.constFind(designed.family());
    if (it == chosen.constEnd()) {
        const QStringList installed = QFontDatabase::families();
        QString pick;
        QStringList candidates{designed.family()};
        candidates += SubstituteFamilies();
        for (const QString &family : candidates) {
            if (family.isEmpty()) continue;
            if (installed.contains(family, Qt::CaseInsensitive) ||
                QFontDatabase::hasFamily(family)) {
                pick = family;
                break;
            }
        }
        it = chosen.insert(designed.family(), pick);
    }
    QFont font = designed;
    if (!it->isEmpty()) font.setFamilies({*it});
    return font;
}

bool TForm::eventFilter(QObject *watched, QEvent *event) {
    // A layout file sets its font on the client area before it creates the
    // controls. Put the installed family in right then, so that the controls
    // are set up in the font they will show in: the layout's family is
    // usually not installed, and edit fields set up in it would have
    // fontconfig look for a stand-in and Qt load a font for it that never
    // shows any text.
    if (watched == client_ && event->type() == QEvent::FontChange &&
        client_->testAttribute(Qt::WA_SetFont)) {
        const QFont resolved = ResolveFormFont(client_->font());
        if (resolved.families() != client_->font().families()) client_->setFont(resolved);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::Loaded() {
    // The form's font is settled below; a font set on the client area after
    // this is meant as it is.
    client_->removeEventFilter(this);
    // The layout file describes the window through its top widget, which
    // here is the client area: take its caption and name for the window.
    setWindowTitle(client_->windowTitle());
    if (!client_->objectName().isEmpty()) setObjectName(client_->objectName());
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setWindowTitle(QString());

    const QFont formFont = ResolveFormFont(client_->font());
    setFont(formFont);
    client_->setFont(formFont);

    client_->setFixedSize(client_->size());
    const int textHeight = QFontMetrics(formFont).height();
    if (textHeight != DesignTextHeight) ScaleBy(textHeight, DesignTextHeight);

    // Labels size themselves to their text in the designed font; where the
    // font in use is wider, widen them rather than cut their text.
    for (QLabel *label : client_->findChildren<QLabel *>()) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->width()) label->resize(needed, label->height());
    }
    resize(client_->size());
}

void TForm::ScaleBy(int m, int d) {
    if (m == d || m <= 0 || d <= 0) return;
    for (QWidget *w : client_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = w->geometry();
        w->setGeometry(MulDiv(r.x(), m, d), MulDiv(r.y(), m, d), MulDiv(r.width(), m, d),
                       MulDiv(r.height(), m, d));
        if (w->testAttribute(Qt::WA_SetFont)) {
            QFont f = w->font();
            f.setPointSizeF(f.pointSizeF() * m / d);
            w->setFont(f);
        }
    }
    const QSize s = client_->size();
    client_->setFixedSize(MulDiv(s.width(), m, d), MulDiv(s.height(), m, d));
    resize(client_->size());
}

void TForm::setVisible(bool visible) {
    if (visible && !shownBefore_ && !isVisible()) {
        shownBefore_ = true;
        CenterOnPrimaryScreen();
    }
    QWidget::setVisible(visible);
}

void TForm::CenterOnPrimaryScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The whole screen, not the work area; the outer size includes the frame
    // where the window system has told it already.
    const QRect whole = screen->geometry();
    const QSize outer = frameGeometry().size();
    const int left = std::max(0, (whole.width() - outer.width()) / 2);
    const int top = std::max(0, (whole.height() - outer.height()) / 2);
    move(whole.x() + left, whole.y() + top);
}

int TForm::ShowModal() {
    if (modalLoop_ != nullptr) return mrNone;
    // The window it is opened from: the active one, or, while activation is
    // still on its way, the first other visible top-level window.
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (previous == this) previous = nullptr;
    if (previous == nullptr) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != this && w->isVisible() && w->windowType() == Qt::Window) {
                previous = w;
                break;
            }
        }
    }

    modalResult_ = mrNone;
    // Transient for the window it was opened from: stacked above it and
    // without a task-bar entry of its own. X11 window managers only honour
    // that for dialog-type windows; the hints keep the normal frame.
    if (windowType() != Qt::Dialog) {
        const QPoint at = pos();
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        if (shownBefore_) move(at);
    }
    setWindowModality(Qt::ApplicationModal);
    if (previous != nullptr) {
        winId();
        if (QWindow *handle = windowHandle()) handle->setTransientParent(previous->windowHandle());
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);

    if (previous != nullptr) previous->activateWindow();
    return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && modalLoop_ != nullptr) hide();
}

void TForm::EndModal() {
    if (modalLoop_ != nullptr) modalLoop_->exit(modalResult_);
}

void TForm::closeEvent(QCloseEvent *event) {
    // Closing only hides a form; the application decides what a closed main
    // window means.
    if (modalLoop_ != nullptr && modalResult_ == mrNone) modalResult_ = mrCancel;
    event->accept();
}

void TForm::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) EndModal();
}

void TForm::keyPressEvent(QKeyEvent *event) {
    // Enter reaching the form clicks its default button, if it has one.
    // Escape does nothing: a form has no cancel button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (auto *button : client_->findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->animateClick();
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

bool TForm::DialogChar(QChar c) {
    const QChar wanted = c.toUpper();
    for (auto *button : client_->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !button->isEnabled()) continue;
        const QChar mnemonic = Mnemonic(button->text());
        if (!mnemonic.isNull() && mnemonic.toUpper() == wanted) {
            button->animateClick();
            return true;
        }
    }
    return false;
}
