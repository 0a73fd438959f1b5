// Test entry point: the window tests need an application object, and one
// that catches handler failures where events are dispatched, as the
// program's own does.
#include "gui_support.h"

#include "exceptions.h"

namespace {

std::vector<std::string> caught;

class RecordingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception &e) {
            caught.push_back(e.Message());
            return false;
        }
    }
};

}  // namespace

std::vector<std::string> TakeCaughtFailures() {
    std::vector<std::string> out;
    out.swap(caught);
    return out;
}

int main(int argc, char **argv) {
    // Test discovery runs this program without the test's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    RecordingApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
