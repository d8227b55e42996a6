#pragma once

// The find bar under the receive log: a pattern written as a send text (in
// the chosen encoding), 次へ / 前へ (F3 / Shift+F3), whether ASCII case
// matters, the match count, and a close button (Esc). The search runs on a
// thread of its own over a snapshot of the log; the bar follows the log as it
// grows and starts again when it is cleared.

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "logformat/ReceiveLogSnapshot.h"
#include "logsearch/LogSearch.h"
#include "logsearch/SearchPattern.h"
#include "platform/codepage/TextEncoding.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

class FindBar : public QWidget {
    Q_OBJECT

  public:
    FindBar(QWidget* parent, std::function<ReceiveLogSnapshot()> log,
            std::function<TextEncoding()> encoding);
    ~FindBar() override;

    // Shows the bar with the pattern selected, ready for typing.
    void Open();
    void Close();
    // The log has grown (a running search goes on to its newest byte) or was
    // cleared (the search starts again).
    void LogGrew();
    void LogCleared();
    // The encoding of typed characters changed: an open bar searches its
    // pattern again, as the bytes it stands for may have changed.
    void EncodingChanged();

    // Next or previous match, starting the search when the pattern changed.
    void FindNext();
    void FindPrevious();

  signals:
    // The match the user moved to: the view scrolls to it and highlights it.
    void MatchChosen(std::uint64_t position, std::uint64_t length);
    // No match is chosen any more (the bar closed, the pattern changed).
    void MatchCleared();
    void Closed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool StartSearchIfChanged();
    void StartSearch();
    void StopSearch();
    void TakeUpdate(unsigned generation, SearchUpdate update);
    void Choose(std::uint64_t n);
    void Step(bool forward);
    void ShowCount();

    std::function<ReceiveLogSnapshot()> log_;
    std::function<TextEncoding()> encoding_;

    QLineEdit* PatternEdit;
    QPushButton* NextButton;
    QPushButton* PreviousButton;
    QCheckBox* MatchCaseCheck;
    QLabel* CountLabel;
    QPushButton* StopButton;
    QPushButton* CloseButton;

    // What the running or last search looked for, as typed.
    QString searchedText_;
    bool searchedMatchCase_ = false;
    TextEncoding searchedEncoding_ = TextEncoding::Cp932;
    std::optional<SearchPattern> pattern_;
    std::unique_ptr<LogSearch> search_;
    // Reports of an earlier search that arrive after a new one started are dropped.
    unsigned generation_ = 0;
    QElapsedTimer searchTime_;
    SearchUpdate last_;
    std::optional<std::uint64_t> current_;
    // Move to the first match as soon as one is reported.
    bool chooseFirst_ = false;
};

}  // namespace tarvik
