#pragma once
// The failure family of the program. Every failure the user can cause travels
// as one of these and is shown in one place (the application's exception
// display, or a batch line's error text). Each carries its message as UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>

// Base of the family: a message, nothing else.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message)
        : std::runtime_error(message), size_(message.size()) {}
    // The whole message, also when the user's text in it holds a NUL byte
    // (what() would end there).
    std::string Message() const { return std::string(what(), size_); }

private:
    std::size_t size_;
};

// A text that is not a number. Message: "'<text>' is not a valid floating point value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
    // The failure for a field whose text did not convert; the text is
    // inserted as data, untrimmed, however long.
    static EConvertError ForText(std::string_view text);
    // The same with another reason: the message is "'<text>'" and then
    // `tail` (" is not a valid latitude: minutes must be below 60").
    static EConvertError ForText(std::string_view text, std::string_view tail);
    // The message for a text that is already quoted as it should be shown.
    static std::string MessageFor(std::string_view quoted);
    // Whether the failure was made by ForText, and then the field's text.
    // Text() points into the message, so it costs no second copy of a long
    // field; it is empty for a failure made from a message alone.
    bool HasText() const { return hasText_; }
    std::string_view Text() const {
        return hasText_ ? std::string_view(what() + 1, textSize_) : std::string_view();
    }

private:
    bool hasText_ = false;
    std::size_t textSize_ = 0;
};

// Floating-point faults. The messages are fixed.
class EMathError : public Exception {
public:
    using Exception::Exception;
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// A silent failure: the exception display drops it without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// The text the error box shows for a message: the message, with "." appended
// when it is not empty and its last character's code is greater than that of
// "." (so nothing is added after ".", "!", ")", ",", "'", a blank, ...).
// Works on UTF-8: a multi-byte last character always counts as greater.
std::string ErrorBoxText(std::string_view message);

// The message of `e` for a terminal or a log: the text an EConvertError
// quotes is shortened and escaped by MessageQuote (a field of megabytes, a
// NUL or an escape sequence in it stay harmless); any other message as it is.
// The window shows Message() itself, whole.
std::string MessageForLog(const Exception &e);
