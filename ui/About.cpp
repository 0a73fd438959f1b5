#include "About.h"

TAboutfrm *Aboutfrm = nullptr;

TAboutfrm::TAboutfrm(QWidget *parent) : TForm(parent) {
    ui.setupUi(ClientArea());
    Loaded();
    ui.BitBtn1->setFocus(Qt::OtherFocusReason);
}
