#include "exceptions.h"

EConvertError EConvertError::ForText(std::string_view text)
{
    // Built by concatenation: the user's text is data, never a format.
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    return EConvertError(message);
}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Compared as unsigned bytes: the last byte of a multi-byte UTF-8
    // character is >= 0x80, so such a character counts as greater than ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
