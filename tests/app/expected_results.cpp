// What the Calculate command gives for ten input texts, for the smoke test
// to compare the window's result fields with. The texts come in the main
// window's field order: Edit1 Edit2 Edit3 Edit4 Edit5 Edit6 Edit19 Edit20
// Edit7 Edit8 (separator "."); prints Edit21, Edit22 and Edit23, one a line.

#include "calculate.h"
#include "exceptions.h"

#include <iostream>

int main(int argc, char **argv) {
    if (argc != 11) {
        std::cerr << "usage: kestrano_expected_results Edit1 Edit2 Edit3 Edit4 Edit5 Edit6 Edit19 "
                     "Edit20 Edit7 Edit8\n";
        return 2;
    }
    CalculateInput in;
    in.Edit1 = argv[1];
    in.Edit2 = argv[2];
    in.Edit3 = argv[3];
    in.Edit4 = argv[4];
    in.Edit5 = argv[5];
    in.Edit6 = argv[6];
    in.Edit19 = argv[7];
    in.Edit20 = argv[8];
    in.Edit7 = argv[9];
    in.Edit8 = argv[10];
    try {
        const CalculateOutput out = Calculate(in, DecimalSeparator());
        std::cout << out.Edit21 << '\n' << out.Edit22 << '\n' << out.Edit23 << '\n';
    } catch (const Exception &e) {
        std::cout << "error: " << e.Message() << '\n';
        return 1;
    }
    return 0;
}
