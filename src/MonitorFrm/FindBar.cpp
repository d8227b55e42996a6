/*
 * Turns the typed pattern into bytes, searches a snapshot of the log for them and steps through
 * the matches by number. A step first compares the controls with what was last searched: a
 * difference starts a new search, otherwise the current match moves on. Reports from the search
 * are queued to the bar's own thread, where they replace the last result and refresh the count. A
 * generation number, raised at each start and stop, ties a report to its search, so late ones are
 * ignored.
 */
#include "MonitorFrm/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace tarvik {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A search that has run this long shows its progress and a stop button.
constexpr qint64 kShowProgressAfterMs = 300;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(U(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Both functions are kept and called again at each use, so the bar works with the log and encoding
// of that moment.
FindBar::FindBar(QWidget* parent, std::function<ReceiveLogSnapshot()> log,
                 std::function<TextEncoding()> encoding)
    : QWidget(parent), log_(std::move(log)), encoding_(std::move(encoding)) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    PatternEdit = new QLineEdit(this);
    PatternEdit->setObjectName(QStringLiteral("FindPatternEdit"));
    PatternEdit->setAccessibleName(U("検索"));
    PreviousButton = MakeButton(this, "FindPreviousButton", "前へ");
    NextButton = MakeButton(this, "FindNextButton", "次へ");
    MatchCaseCheck = new QCheckBox(U("大文字と小文字を区別"), this);
    MatchCaseCheck->setObjectName(QStringLiteral("FindMatchCaseCheck"));
    // Bytes are found exactly unless the user asks otherwise.
    MatchCaseCheck->setChecked(true);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("FindCountLabel"));
    StopButton = MakeButton(this, "FindStopButton", "中止");
    StopButton->hide();
    CloseButton = MakeButton(this, "FindCloseButton", "×");
    CloseButton->setAccessibleName(U("閉じる"));
    for (QWidget* widget :
         std::initializer_list<QWidget*>{PatternEdit, PreviousButton, NextButton, MatchCaseCheck,
                                         CountLabel, StopButton, CloseButton})
        layout->addWidget(widget, widget == PatternEdit || widget == CountLabel ? 1 : 0);

    connect(PatternEdit, &QLineEdit::returnPressed, this, &FindBar::FindNext);
    connect(NextButton, &QPushButton::clicked, this, &FindBar::FindNext);
    connect(PreviousButton, &QPushButton::clicked, this, &FindBar::FindPrevious);
    connect(StopButton, &QPushButton::clicked, this, [this] {
        StopSearch();
        ShowCount();
    });
    connect(CloseButton, &QPushButton::clicked, this, &FindBar::Close);
}

FindBar::~FindBar() = default;

void FindBar::Open() {
    show();
    PatternEdit->setFocus();
    PatternEdit->selectAll();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void FindBar::Close() {
    StopSearch();
    current_.reset();
    emit MatchCleared();
    hide();
    emit Closed();
}

void FindBar::FindNext() {
    Step(true);
}

void FindBar::FindPrevious() {
    Step(false);
}

// A new pattern or case choice starts a search that moves to its first
// match; the same pattern moves on from the current match, round the ends.
void FindBar::Step(bool forward) {
    // When a search has just started there are no matches to step through yet; TakeUpdate makes
    // the first move once a report brings one.
    if (StartSearchIfChanged() || !pattern_) return;
    const std::uint64_t total = last_.index.total;
    if (total == 0) return;
    if (!current_) {
        Choose(forward ? 0 : total - 1);
    } else {
        // Adding total - 1 steps back without taking an unsigned number below zero: with 5
        // matches, 0 goes back to (0 + 4) % 5 = 4, and 4 goes forward to 5 % 5 = 0.
        Choose(forward ? (*current_ + 1) % total : (*current_ + total - 1) % total);
    }
}

// An empty or unparsable text leaves no pattern behind, so asking again with the same text tries
// it again.
bool FindBar::StartSearchIfChanged() {
    if (pattern_ && PatternEdit->text() == searchedText_ &&
        MatchCaseCheck->isChecked() == searchedMatchCase_ && encoding_() == searchedEncoding_)
        return false;
    StartSearch();
    return true;
}

void FindBar::StartSearch() {
    StopSearch();
    pattern_.reset();
    current_.reset();
    last_ = SearchUpdate{};
    emit MatchCleared();
    // Recorded before parsing, as StartSearchIfChanged compares the controls with these values and
    // not with the parsed bytes.
    searchedText_ = PatternEdit->text();
    searchedMatchCase_ = MatchCaseCheck->isChecked();
    searchedEncoding_ = encoding_();
    if (searchedText_.isEmpty()) {
        CountLabel->clear();
        return;
    }
    try {
        pattern_ =
            ParseSearchPattern(searchedEncoding_, searchedText_.toStdString(), searchedMatchCase_);
    } catch (const std::runtime_error& error) {
        // The parser's own message; nothing is searched.
        CountLabel->setText(QString::fromStdString(error.what()));
        return;
    }
    if (pattern_->bytes.empty()) return;
    // Taken after StopSearch has raised the number too, so this search shares its value with no
    // report still queued from the one before.
    const unsigned generation = ++generation_;
    chooseFirst_ = true;
    searchTime_.start();
    search_ =
        std::make_unique<LogSearch>(*pattern_, log_(), [this, generation](SearchUpdate update) {
            // The report is handed over through the event queue, so the labels and the last result
            // are touched only on the bar's thread. Qt drops the queued call if the bar is
            // destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, generation, update = std::move(update)]() mutable {
                    TakeUpdate(generation, std::move(update));
                },
                Qt::QueuedConnection);
        });
    ShowCount();
}

void FindBar::StopSearch() {
    // Dropping the search does not take back reports already queued; raising the number makes
    // TakeUpdate ignore them. Reports marked 2, for example, no longer count once this is 3.
    ++generation_;
    search_.reset();
    StopButton->hide();
}

void FindBar::TakeUpdate(unsigned generation, SearchUpdate update) {
    if (generation != generation_) return;
    last_ = std::move(update);
    if (chooseFirst_ && last_.index.total > 0) {
        // Cleared before choosing, so later reports of the same search update the count without
        // pulling the user back to the first match.
        chooseFirst_ = false;
        Choose(0);
    }
    ShowCount();
}

// `n` counts from 0. If the match cannot be located, the current match stays as it was and no
// signal goes out.
void FindBar::Choose(std::uint64_t n) {
    const std::optional<std::uint64_t> position = FindMatch(*pattern_, last_.index, log_(), n);
    if (!position) return;
    current_ = n;
    emit MatchChosen(*position, pattern_->bytes.size());
    ShowCount();
}

// An error replaces the count. Otherwise match 0 of 12 reads "1 / 12 件", with "-" for the number
// while none is chosen; the not-found text waits until the search is no longer running.
void FindBar::ShowCount() {
    const bool running = search_ && !last_.Done();
    StopButton->setVisible(running && searchTime_.elapsed() >= kShowProgressAfterMs);
    if (!last_.error.empty()) {
        CountLabel->setText(QString::fromStdString(last_.error));
        return;
    }
    QString text;
    if (last_.index.total > 0) {
        text = U("%1 / %2 件")
                   .arg(current_ ? QString::number(*current_ + 1) : U("-"))
                   .arg(last_.index.total);
    } else if (!running) {
        text = U("見つかりません");
    }
    // The check on `known` also guards the division: 250 of 1000 searched gives 25%.
    if (running && searchTime_.elapsed() >= kShowProgressAfterMs && last_.known > 0) {
        text += U(" (検索中 %1%)").arg(last_.searched * 100 / last_.known);
    }
    CountLabel->setText(text);
}

void FindBar::LogGrew() {
    // A finished search is still held until StopSearch, so it too takes in new bytes; after a stop
    // there is nothing to extend.
    if (search_) search_->Extend(log_());
}

void FindBar::EncodingChanged() {
    // A hidden bar can wait: its next step sees that the encoding differs and starts the search
    // then.
    if (isVisible() && !searchedText_.isEmpty()) StartSearch();
}

void FindBar::LogCleared() {
    if (pattern_ && !pattern_->bytes.empty()) StartSearch();
}

}  // namespace tarvik
