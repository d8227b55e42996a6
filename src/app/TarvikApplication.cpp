#include "app/TarvikApplication.h"

#include <QIcon>

#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/ExceptionDisplay.h"
#include "MonitorFrm/fonts/Fonts.h"
#include "platform/memory/FreeMemory.h"

namespace tarvik {

namespace {

// A capture at full speed passes hundreds of megabytes a minute through the
// heap: what a burst freed goes back to the system. The heap is set up
// before Qt starts its threads.
int& WithHeapPrepared(int& argc) {
    PrepareHeapForBursts();
    return argc;
}

// The program's icon in every size the title bar, the task switcher and the
// desktop ask for, built into the program (app/CMakeLists.txt).
QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/tarvik-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(WithHeapPrepared(argc), argv), dialogs_(std::make_shared<TQtDialogs>()) {
    // No display name: the platform would add it to every window title
    // ("Tarvik (Serial Tester) — Tarvik"). The boxes take the title
    // themselves.
    setApplicationName(QString::fromUtf8(kApplicationTitle));
    setDesktopFileName(QStringLiteral("io.github.tarvik.Tarvik"));
    setWindowIcon(ProgramIcon());
    setStyle(QStringLiteral("Fusion"));
    InstallFontSubstitutions();
    setFont(WindowFont());
    // The interface is Japanese whatever the user's locale: the standard
    // buttons read はい and いいえ. The translation is built in (app/CMakeLists.txt).
    if (translator_.load(QStringLiteral("qtbase_ja"), QStringLiteral(":/translations"))) {
        installTranslator(&translator_);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void TApplication::ShowException(std::exception_ptr error) {
    tarvik::ShowException(*dialogs_, activeWindow(), error);
}

void TApplication::SetDialogs(std::shared_ptr<TDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

}  // namespace tarvik
