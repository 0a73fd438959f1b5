#include "About.h"

TAboutfrm *Aboutfrm = nullptr;

TAboutfrm::TAboutfrm(QWidget *parent) : TForm(parent) {
    ui.setupUi(ClientArea());
    Loaded();
    SetDialog(true);
    // What a screen reader reads out when the box opens: its texts, in the
    // order they stand.
    setAccessibleDescription(
        QStringList{ui.Label1->text(), ui.Label2->text(), ui.Label3->text(), ui.Label4->text()}
            .join(QStringLiteral(", ")));
    ui.BitBtn1->setFocus(Qt::OtherFocusReason);
}
