// The application object: its title, the standard exception display for an
// exception that escapes the handling of an event, and the real boxes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "MonitorFrm/Dialogs.h"
#include "ScriptedDialogs.h"
#include "app/TarvikApplication.h"

namespace tarvik::test {
namespace {

// The cast checks nothing: the process must have created a TApplication before any test runs.
TApplication& App() {
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

// An object whose event handler throws what the test gives it.
class Thrower : public QObject {
  public:
    explicit Thrower(std::function<void()> raise) : raise_(std::move(raise)) {}
    bool event(QEvent* event) override {
        // Only the user event raises; whatever else Qt sends to the object is handled normally.
        if (event->type() == QEvent::User) raise_();
        return QObject::event(event);
    }

  private:
    std::function<void()> raise_;
};

class ApplicationTest : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so dialogs_ already exists and is shared with
    // the application.
    ApplicationTest() { App().SetDialogs(dialogs_); }
    // The application outlives each test, so the real boxes are put back for the tests that
    // follow.
    ~ApplicationTest() override { App().SetDialogs(std::make_shared<TQtDialogs>()); }

    void Deliver(std::function<void()> raise) {
        Thrower thrower(std::move(raise));
        QEvent event(QEvent::User);
        // sendEvent delivers through the application before it returns, so both objects can live
        // on the stack and the message is already in dialogs_->shown afterwards. An exception not
        // caught on the way would come out here and fail the test.
        QCoreApplication::sendEvent(&thrower, &event);
    }

    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
};

TEST_F(ApplicationTest, IsTitledTarvik) {
    EXPECT_EQ(QApplication::applicationDisplayName(), "Tarvik");
    EXPECT_EQ(QString::fromUtf8(kApplicationTitle), "Tarvik");
}

// The title bar and the task switcher find the program's own picture in the
// sizes they ask for, not the platform's generic one.
TEST_F(ApplicationTest, HasItsOwnIconInEverySizeThePlatformsAskFor) {
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 256}) {
        // The exact size must be listed, because pixmap() alone could hide a missing one by
        // scaling down a larger picture.
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
        // The sampled point lies an eighth in from the left at half height, for example (2, 8) at
        // 16 pixels and (32, 128) at 256.
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        ASSERT_EQ(image.size(), QSize(side, side)) << side;
        // The picture's dark blue ground, not an empty or stand-in image.
        EXPECT_EQ(image.pixelColor(side / 8, side / 2), QColor(0x1f, 0x3a, 0x68)) << side;
    }
}

TEST_F(ApplicationTest, AnExceptionEscapingAnEventIsShownAndTheProgramGoesOn) {
    // A full stop is added only where it is missing: this text gains one, the next stays as it is.
    // The thrown 7 is no std::exception and has no text, so its box is empty.
    Deliver([] { throw std::runtime_error("invalid format character"); });
    Deliver([] { throw std::runtime_error("invalid send format."); });
    Deliver([] { throw 7; });
    ASSERT_EQ(dialogs_->shown.size(), 3u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Error, QString("invalid format character.")}));
    EXPECT_EQ(dialogs_->shown[1].text, "invalid send format.");
    EXPECT_EQ(dialogs_->shown[2], (ShownMessage{MessageKind::Error, QString()}));
}

// Opens a real box, reads it once it is up and presses the given button.
struct BoxSeen {
    QString title;
    QString text;
    // Stays NoIcon if no box was read, which matches none of the icons expected below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

BoxSeen AnswerBox(MessageKind kind, const QString& text, QMessageBox::StandardButton press,
                  bool* answer) {
    BoxSeen seen;
    // ShowMessage blocks until the box is answered, so the reading is queued first and runs inside
    // the box's own event loop. Capturing by reference works because that loop ends before this
    // function returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
        // Last, since the click closes the box and lets ShowMessage return.
        box->button(press)->click();
    });
    *answer = TQtDialogs().ShowMessage(nullptr, kind, text);
    return seen;
}

TEST_F(ApplicationTest, RealBoxesCarryTheTitleIconAndJapaneseButtons) {
    bool answer = false;
    BoxSeen seen =
        AnswerBox(MessageKind::Question, QString::fromUtf8("通信監視中ですが、終了しますか？"),
                  QMessageBox::No, &answer);
    EXPECT_FALSE(answer);
    EXPECT_EQ(seen.title, "Tarvik");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    ASSERT_EQ(seen.buttons.size(), 2);
    // The labels are joined and searched, so neither the order of the buttons nor an added
    // shortcut letter matters.
    EXPECT_TRUE(seen.buttons.join(' ').contains(QString::fromUtf8("はい")));
    EXPECT_TRUE(seen.buttons.join(' ').contains(QString::fromUtf8("いいえ")));

    // The same kind of box answered with Yes shows that the result follows the button pressed.
    seen = AnswerBox(MessageKind::Question, "?", QMessageBox::Yes, &answer);
    EXPECT_TRUE(answer);

    const std::pair<MessageKind, QMessageBox::Icon> kinds[] = {
        {MessageKind::Information, QMessageBox::Information},
        {MessageKind::Warning, QMessageBox::Warning},
        {MessageKind::Error, QMessageBox::Critical},
    };
    // Only the question offers a choice; these kinds have a single OK button, and their answer is
    // not checked.
    for (const auto& [kind, icon] : kinds) {
        seen = AnswerBox(kind, "text", QMessageBox::Ok, &answer);
        EXPECT_EQ(seen.icon, icon);
        EXPECT_EQ(seen.title, "Tarvik");
        EXPECT_EQ(seen.text, "text");
        EXPECT_EQ(seen.buttons.size(), 1);
    }
}

TEST_F(ApplicationTest, TheSaveDialogOffersTextFilesAndAddsTheExtension) {
    QStringList filters;
    QString suffix;
    bool confirmsOverwrite = false;
    // Queued before the dialog opens, for the same reason as in AnswerBox. The values are copied
    // out because the dialog is gone when they are checked.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        // Qt asks before replacing a file unless this option is set, so the absence of the option
        // is what is wanted.
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // Cancelling must give no file name at all, not an empty one.
        dialog->reject();
    });
    EXPECT_EQ(TQtDialogs().ChooseSaveFile(nullptr), std::nullopt);
    EXPECT_EQ(filters, (QStringList{QString::fromUtf8("テキストファイル (*.txt)"),
                                    QString::fromUtf8("すべてのファイル (*)")}));
    // Qt appends this suffix to a name typed without an extension, so "log" becomes "log.txt".
    EXPECT_EQ(suffix, "txt");
    EXPECT_TRUE(confirmsOverwrite);
}

}  // namespace
}  // namespace tarvik::test
