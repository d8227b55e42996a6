/*
 * Gives the log view tests a view that is already on screen, with helpers to feed it and read it
 * back.
 */
#pragma once

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "LogLayoutTestSupport.h"
#include "MonitorFrm/logview/CommLogMemo.h"

namespace tarvik::test {

// A shown log view over a log, fed the way the window feeds it.
class CommLogMemoFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        memo_.resize(400, 300);
        memo_.SetLog(&log_);
        memo_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo_));
    }

    // The log must hold the chunk before the view is told, since the call passes no bytes.
    void Receive(const Bytes& chunk) {
        log_.Append(chunk);
        memo_.LogAppended();
    }
    QString Shown() const { return memo_.TextRange(0, memo_.TextLength()); }
    bool FollowsTheEnd() const {
        return memo_.verticalScrollBar()->value() == memo_.verticalScrollBar()->maximum() &&
               memo_.CaretPosition() == memo_.TextLength() &&
               memo_.SelectionStart() == memo_.SelectionEnd();
    }

    // Declared before the view, which points to it, so it is destroyed after it.
    ReceiveLog log_;
    CommLogMemo memo_;
};

}  // namespace tarvik::test
