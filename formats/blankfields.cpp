#include "blankfields.h"

std::vector<std::string_view> SplitBlankFields(std::string_view text) {
    std::vector<std::string_view> fields;
    BlankFieldScanner scanner(text);
    for (BlankField field; scanner.Next(field);) fields.push_back(field.Text);
    return fields;
}
