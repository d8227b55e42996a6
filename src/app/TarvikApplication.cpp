#include "app/TarvikApplication.h"

#include <QLibraryInfo>

#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/ExceptionDisplay.h"
#include "MonitorFrm/Fonts.h"

namespace tarvik {

namespace {

// The translation installed with the program comes first (share/tarvik
// beside bin/, or a folder beside a copied executable), so that it speaks
// Japanese without Qt's translation package; then Qt's own.
QStringList TranslationFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/../share/tarvik/translations"),
            program + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), dialogs_(std::make_shared<TQtDialogs>()) {
    // No display name: the platform would add it to every window title
    // ("Tarvik (Serial Tester) — Tarvik"). The boxes take the title
    // themselves.
    setApplicationName(QString::fromUtf8(kApplicationTitle));
    setDesktopFileName(QStringLiteral("io.github.tarvik.Tarvik"));
    setStyle(QStringLiteral("Fusion"));
    InstallFontSubstitutions();
    setFont(WindowFont());
    // The interface is Japanese whatever the user's locale: the standard
    // buttons read はい and いいえ.
    for (const QString& folder : TranslationFolders()) {
        if (translator_.load(QStringLiteral("qtbase_ja"), folder)) {
            installTranslator(&translator_);
            break;
        }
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
