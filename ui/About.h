#pragma once
// The About box: the emblem, the program's title, version, date and designer
// credit, and an OK button.

#include "forms.h"
#include "ui_About.h"

class TAboutfrm : public TForm {
    Q_OBJECT
public:
    explicit TAboutfrm(QWidget *parent = nullptr);

private:
    Ui::TAboutfrm ui;
};

extern TAboutfrm *Aboutfrm;
