#include "startguard.h"

#include "msgtext.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

const char *guardProgram = nullptr;
QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;

// The one line for a display that cannot be opened.
std::string DisplayFailureLine(const char *program) {
    const char *display = std::getenv("DISPLAY");
    std::string line = program;
    line += ": cannot open the display ";
    if (display != nullptr && *display != '\0') {
        // The variable's text is the user's: escaped, never a format.
        line += '\'';
        line += MessageQuote(display);
        line += "': set DISPLAY to a running X server";
    } else {
        line += "(DISPLAY is not set): set DISPLAY";
    }
    line += '\n';
    return line;
}

void Pass(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
        return;
    }
    const QByteArray line =
        (qFormatLogMessage(type, context, text) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

void HoldingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    // Qt's last word when no platform plugin could be started. Any other
    // fatal message is not about the display: it goes on as it would.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const std::string line = DisplayFailureLine(guardProgram);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);  // no abort, no core dump; nothing else is running yet
    }
    if (type == QtFatalMsg) {
        Pass(type, context, text);
        return;
    }
    held.push_back({type, QByteArray(context.category), text});
}

}  // namespace

StartGuard::StartGuard(const char *program) {
    guardProgram = program;
    held.clear();
    previousHandler = qInstallMessageHandler(HoldingHandler);
}

StartGuard::~StartGuard() {
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        Pass(message.type, context, message.text);
    }
    held.clear();
    guardProgram = nullptr;
}
