#include "exceptions.h"

#include "msgtext.h"

std::string EConvertError::MessageFor(std::string_view quoted) {
    // Built by concatenation: the user's text is data, never a format.
    std::string message;
    message.reserve(quoted.size() + 40);
    message += '\'';
    message += quoted;
    message += "' is not a valid floating point value";
    return message;
}

EConvertError EConvertError::ForText(std::string_view text) {
    EConvertError error(MessageFor(text));
    error.hasText_ = true;
    error.textSize_ = text.size();
    return error;
}

EConvertError EConvertError::ForText(std::string_view text, std::string_view tail) {
    std::string message;
    message.reserve(text.size() + tail.size() + 2);
    message += '\'';
    message += text;  // data, never a format
    message += '\'';
    message += tail;
    EConvertError error(message);
    error.hasText_ = true;
    error.textSize_ = text.size();
    return error;
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes: the last byte of a multi-byte UTF-8
    // character is >= 0x80, so such a character counts as greater than ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string MessageForLog(const Exception &e) {
    if (const auto *convert = dynamic_cast<const EConvertError *>(&e)) {
        if (convert->HasText()) {
            // The reason after the quote may name a character of the text
            // ("unexpected character '\x1b'"): escaped too, but whole.
            const std::string message = convert->Message();
            const std::string_view tail =
                std::string_view(message).substr(convert->Text().size() + 2);
            std::string log = "'";
            log += MessageQuote(convert->Text());
            log += '\'';
            log += MessageQuote(tail, std::string_view::npos);
            return log;
        }
    }
    return e.Message();
}
