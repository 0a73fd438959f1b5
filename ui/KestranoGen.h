#pragma once
// The main window: two reference ellipsoids, the geocentric shift, the
// position on ellipsoid A, and the shifted position on ellipsoid B.

#include "forms.h"
#include "numtext.h"
#include "ui_KestranoGen.h"

class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Calculate: runs the Calculate command on the ten input fields with the
    // decimal separator in force and writes the three result fields, only
    // once the whole computation has succeeded. Catches nothing: a failure
    // (EConvertError, EOverflow, EZeroDivide, EInvalidOp) leaves the results
    // as they were and goes on to the application's exception display.
    void BitBtn1Click();
    // About: shows the About box modally and returns once it is closed.
    void BitBtn3Click();

    // The decimal separator numbers are read and written with: the
    // environment's LC_NUMERIC by the C library's rule
    // (DecimalSeparatorFromLocale), read again whenever a locale change is
    // announced.
    DecimalSeparator Separator() const { return separator_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void ReadSeparator();

    Ui::TForm1 ui;
    DecimalSeparator separator_;
};

extern TForm1 *Form1;
