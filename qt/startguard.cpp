// How Qt 6 (6.4 as Debian builds it) chooses and starts its platform, as far
// as the line below depends on it:
// - the platform is the last "-platform NAME" (or "--platform NAME") on the
//   command line, else QT_QPA_PLATFORM, else Qt's default (xcb, or wayland
//   and then xcb in a Wayland session); "a;b" names platforms to try in
//   turn, "name:params" passes parameters to one; names match in any case.
//   Every argument is looked at, also after "--"; a "-platform" without a
//   value after it is ignored.
// - xcb opens the last "-display NAME" left after that, else DISPLAY (an
//   empty NAME means DISPLAY too), and says "could not connect to display
//   NAME" (category qt.qpa.xcb) when no server lets it in.
// - a platform plugin that cannot be found or started ends in one fatal
//   message: "This application failed to start because no Qt platform
//   plugin could be initialized. Reinstalling ...", then "Available
//   platform plugins are: ..."; eglfs, minimalegl and others end with a
//   fatal message of their own ("Could not find DRM device!").
// - linuxfb without a framebuffer device starts with no screen; Qt aborts
//   at the first window ("Cannot create window: no screens available").

#include "startguard.h"

#include "msgtext.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each of Qt's lines in the reason is cut after this many characters: the
// longest, the list of plugins, takes about a hundred.
constexpr std::size_t kReasonLineChars = 400;

enum class From { Unset, Option, Environment };

// What the command line and the environment ask Qt for.
struct Request {
    std::string platform;
    From platformFrom = From::Unset;
    std::string display;
    From displayFrom = From::Unset;
};

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::string guardProgram;
Request request;
QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::mutex heldMutex;  // Qt may log from a thread of its own while starting
std::vector<HeldMessage> held;

// "--name" is read as "-name", as Qt reads it.
bool IsOption(const char *arg, std::string_view name) {
    std::string_view a = arg;
    if (a.starts_with("--")) a.remove_prefix(1);
    return a == name;
}

Request ReadRequest(int argc, const char *const *argv) {
    Request r;
    if (const char *env = std::getenv("QT_QPA_PLATFORM"); env != nullptr && *env != '\0') {
        r.platform = env;
        r.platformFrom = From::Environment;
    }
    // The platform options are taken out of the arguments before the
    // platform reads the rest: a "-display" used up as a platform's name is
    // no display option.
    std::vector<const char *> rest;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (IsOption(argv[i], "-platform") && i + 1 < argc && argv[i + 1] != nullptr) {
            r.platform = argv[++i];
            r.platformFrom = From::Option;
        } else {
            rest.push_back(argv[i]);
        }
    }
    std::string displayOption;
    for (std::size_t i = 0; i + 1 < rest.size(); ++i)
        if (IsOption(rest[i], "-display")) displayOption = rest[++i];
    if (!displayOption.empty()) {
        r.display = displayOption;
        r.displayFrom = From::Option;
    } else if (const char *env = std::getenv("DISPLAY"); env != nullptr && *env != '\0') {
        r.display = env;
        r.displayFrom = From::Environment;
    }
    return r;
}

// What Qt said while starting, as one line: its lines in order, joined by
// "; ", each without blanks around it and without a closing period, and
// escaped (a platform's name and a device path come from the user). Qt's
// advice to reinstall the program, which comes with every platform it could
// not start, is left out: the line says that the platform did not start.
std::string QtReason(const std::vector<HeldMessage> &messages) {
    static const QString kAdvice = QStringLiteral("This application failed to start because");
    std::string reason;
    for (const HeldMessage &message : messages) {
        if (message.type == QtDebugMsg) continue;
        for (QString line : message.text.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.endsWith(QLatin1Char('.'))) line.chop(1);
            if (line.isEmpty() || line.startsWith(kAdvice)) continue;
            if (!reason.empty()) reason += "; ";
            reason += MessageQuote(line.toUtf8().toStdString(), kReasonLineChars);
        }
    }
    return reason;
}

// Whether xcb was the platform tried and the X display could not be opened.
bool DisplayCouldNotBeOpened(const std::vector<HeldMessage> &messages) {
    if (request.platformFrom != From::Unset) {
        // One platform, xcb (in any case, as Qt matches names), perhaps
        // with parameters; a list of several gets the platform line, with
        // the reason of each.
        const QString platform = QString::fromLocal8Bit(request.platform);
        if (platform.contains(QLatin1Char(';')) ||
            platform.section(QLatin1Char(':'), 0, 0)
                    .compare(QLatin1String("xcb"), Qt::CaseInsensitive) != 0)
            return false;
    }
    for (const HeldMessage &message : messages)
        if (message.category == "qt.qpa.xcb" &&
            message.text.startsWith(QLatin1String("could not connect to display")))
            return true;
    return false;
}

std::string DisplayLine() {
    std::string line = guardProgram + ": cannot open the display ";
    switch (request.displayFrom) {
    case From::Option:
        line += MessageQuoted(request.display);
        line += " (from -display): name a running X server";
        break;
    case From::Environment:
        line += MessageQuoted(request.display);
        line += ": set DISPLAY to a running X server";
        break;
    case From::Unset: line += "(DISPLAY is not set): set DISPLAY"; break;
    }
    return line;
}

// `platform` names the platform started when none was asked for, if known.
std::string PlatformLine(const std::string &reason, const QString &platform = {}) {
    std::string line = guardProgram + ": cannot start the ";
    switch (request.platformFrom) {
    case From::Option:
        line += "Qt platform ";
        line += MessageQuoted(request.platform);
        line += " (from -platform)";
        break;
    case From::Environment:
        line += "Qt platform ";
        line += MessageQuoted(request.platform);
        line += " (from QT_QPA_PLATFORM)";
        break;
    case From::Unset:
        line += "default Qt platform";
        if (!platform.isEmpty()) {
            line += ' ';
            line += MessageQuoted(platform.toUtf8().toStdString());
        }
        break;
    }
    line += ": ";
    line += reason.empty() ? std::string("Qt gave no reason") : reason;
    return line;
}

[[noreturn]] void FailStart(const std::vector<HeldMessage> &messages) {
    const std::string line =
        (DisplayCouldNotBeOpened(messages) ? DisplayLine() : PlatformLine(QtReason(messages))) +
        '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);  // no abort, no core dump; nothing else is running yet
}

void Pass(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
        return;
    }
    const QByteArray line =
        (qFormatLogMessage(type, context, text) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.data(), 1, static_cast<std::size_t>(line.size()), stderr);
}

void HoldingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtDebugMsg) {
        Pass(type, context, text);
        return;
    }
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        held.push_back({type, QByteArray(context.category), text});
        if (type != QtFatalMsg) return;
        messages = held;
    }
    // While the application object is being made, Qt's fatal message can
    // only be about the platform it is starting: Qt would abort next.
    FailStart(messages);
}

// Ends holding: restores the previous handler; the held messages are
// handed back.
std::vector<HeldMessage> StopHolding() {
    if (!holding) return {};
    holding = false;
    qInstallMessageHandler(previousHandler);
    const std::lock_guard<std::mutex> lock(heldMutex);
    std::vector<HeldMessage> messages;
    messages.swap(held);
    return messages;
}

void PassOn(const std::vector<HeldMessage> &messages) {
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        Pass(message.type, context, message.text);
    }
}

}  // namespace

StartGuard::StartGuard(const char *program, int argc, const char *const *argv) {
    guardProgram = program;
    request = ReadRequest(argc, argv);
    {
        const std::lock_guard<std::mutex> lock(heldMutex);
        held.clear();
    }
    holding = true;
    previousHandler = qInstallMessageHandler(HoldingHandler);
}

StartGuard::~StartGuard() { PassOn(StopHolding()); }

bool StartGuard::Started() {
    const std::vector<HeldMessage> messages = StopHolding();
    if (QGuiApplication::primaryScreen() != nullptr) {
        PassOn(messages);
        return true;
    }
    std::string reason = "it has no screen";
    if (const std::string qt = QtReason(messages); !qt.empty()) reason += "; " + qt;
    const std::string line = PlatformLine(reason, QGuiApplication::platformName()) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return false;
}
