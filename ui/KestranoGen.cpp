#include "KestranoGen.h"

#include <string>

#include "About.h"
#include "calculate.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : TForm(parent) {
    ui.setupUi(ClientArea());
    Loaded();
    ui.BitBtn1->OnClick(this, &TForm1::BitBtn1Click);
    ui.BitBtn3->OnClick(this, &TForm1::BitBtn3Click);
    ReadSeparator();
    // The first field of the tab order has the focus when the window first
    // becomes active.
    ui.Edit1->setFocus(Qt::OtherFocusReason);
}

void TForm1::ReadSeparator() {
    // The C library's rule, as kestrano-batch and printf use it, not Qt's
    // own locale data: Qt knows locales that are not installed on the system.
    separator_ = DecimalSeparatorFromLocale();
}

void TForm1::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange) ReadSeparator();
    TForm::changeEvent(event);
}

void TForm1::BitBtn1Click() {
    // clang-format off
    const std::string texts[] = {
        ui.Edit7->text().toStdString(),  ui.Edit8->text().toStdString(),
        ui.Edit19->text().toStdString(), ui.Edit20->text().toStdString(),
        ui.Edit1->text().toStdString(),  ui.Edit2->text().toStdString(),
        ui.Edit3->text().toStdString(),  ui.Edit4->text().toStdString(),
        ui.Edit5->text().toStdString(),  ui.Edit6->text().toStdString(),
    };
    // clang-format on
    const CalculateInput in{texts[0], texts[1], texts[2], texts[3], texts[4],
                            texts[5], texts[6], texts[7], texts[8], texts[9]};
    const CalculateOutput out = Calculate(in, separator_);
    ui.Edit21->setText(QString::fromStdString(out.Edit21));
    ui.Edit22->setText(QString::fromStdString(out.Edit22));
    ui.Edit23->setText(QString::fromStdString(out.Edit23));
}

void TForm1::BitBtn3Click() { Aboutfrm->ShowModal(); }
