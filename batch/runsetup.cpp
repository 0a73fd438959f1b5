#include "runsetup.h"

#include <variant>

bool MolodenskyAtPoles(const OperationPlan &plan, ShiftMethod method) {
    if (method == ShiftMethod::Geocentric) return false;
    for (const OperationStep &step : plan.Steps) {
        if (const auto *t = std::get_if<TranslationStep>(&step)) {
            if (t->Shift.dX != 0.0 || t->Shift.dY != 0.0) return true;
        }
    }
    return false;
}
