#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMessageBox>

#include "application.h"
#include "controls.h"
#include "forms.h"

namespace {

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm *form) : QAccessibleWidget(form, QAccessible::Window) {}

    QAccessible::Role role() const override {
        // Asked each time: a form may be turned into a dialog after Qt has
        // made this object, which it keeps for the form's lifetime.
        const auto *form = static_cast<const TForm *>(widget());
        return form->IsDialog() ? QAccessible::Dialog : QAccessible::Window;
    }
};

class ImageAccessible : public QAccessibleWidget {
public:
    explicit ImageAccessible(QWidget *image) : QAccessibleWidget(image, QAccessible::Graphic) {}
};

class ErrorBoxAccessible : public QAccessibleWidget {
public:
    explicit ErrorBoxAccessible(QMessageBox *box) : QAccessibleWidget(box, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override {
        const auto *box = static_cast<const QMessageBox *>(widget());
        switch (t) {
        case QAccessible::Name: {
            // The caption, as for any window; the message where there is none.
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? box->text() : name;
        }
        case QAccessible::Description:
            return box->accessibleDescription().isEmpty() ? box->text()
                                                          : box->accessibleDescription();
        case QAccessible::Value: return box->text();
        default: return QAccessibleWidget::text(t);
        }
    }
};

// Qt asks with each class name of the object's class chain, most derived
// first, until some factory answers.
QAccessibleInterface *Factory(const QString &className, QObject *object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("TForm"))
        return new FormAccessible(static_cast<TForm *>(object));
    if (className == QLatin1String("TImage"))
        return new ImageAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("TErrorBox"))
        return new ErrorBoxAccessible(static_cast<QMessageBox *>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    // Qt forgets its factories when an application object ends, so this is
    // asked again for each one; Qt keeps a factory only once.
    QAccessible::installFactory(&Factory);
}
