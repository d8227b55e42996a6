// The engine's synchronous sends: handled on the window thread, returning
// after the handler, also from inside a modal loop, and at once once the
// window has let go of the link, a send already waiting included.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

#include "MonitorFrm/WindowTarget.h"
#include "support/WaitUntil.h"

namespace tarvik::test {
namespace {

class RecordingReceiver : public TMessageReceiver {
  public:
    LRESULT Dispatch(const TMessage& message) override {
        onWindowThread = QThread::currentThread() == qApp->thread();
        received.push_back(message);
        return 0x55;
    }
    std::vector<TMessage> received;
    bool onWindowThread = false;
};

class WindowTargetTest : public ::testing::Test {
  protected:
    // A send waiting for the window thread has queued a call that holds the
    // link: one reference more than this fixture's and the target's.
    bool WaitUntilASendIsQueued() {
        return testsupport::WaitUntil([&] { return link_.use_count() >= 3; },
                                      [] { std::this_thread::yield(); });
    }

    QObject context_;
    RecordingReceiver receiver_;
    std::shared_ptr<TWindowLink> link_ = std::make_shared<TWindowLink>(receiver_, context_);
};

TEST_F(WindowTargetTest, ASendFromAnotherThreadRunsTheHandlerOnTheWindowThreadAndWaitsForIt) {
    TWindowTarget target(link_, 4);
    const comm::COMSTAT status{};
    const char* const text = "text";
    std::atomic<bool> returned{false};
    std::thread engine([&] {
        EXPECT_EQ(SendReport(target, CommStatus{&status, text}), 0x55);
        returned = true;
    });
    // Nothing is handled until the window thread runs its loop.
    ASSERT_TRUE(WaitUntilASendIsQueued());
    EXPECT_FALSE(returned);
    EXPECT_TRUE(receiver_.received.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, testsupport::kPatienceMs));
    engine.join();
    ASSERT_EQ(receiver_.received.size(), 1u);
    const auto* received = std::get_if<CommStatus>(&receiver_.received[0].Report);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->status, &status);
    EXPECT_EQ(received->text, text);
    EXPECT_EQ(receiver_.received[0].Run, 4u);
    EXPECT_TRUE(receiver_.onWindowThread);
}

TEST_F(WindowTargetTest, SendsAreHandledInsideAModalLoop) {
    TWindowTarget target(link_, 1);
    std::thread engine;
    QEventLoop modal;
    QTimer::singleShot(0, [&] {
        engine = std::thread([&] {
            SendReport(target, CommWritten{3});
            QMetaObject::invokeMethod(&modal, &QEventLoop::quit, Qt::QueuedConnection);
        });
    });
    modal.exec();
    engine.join();
    EXPECT_EQ(receiver_.received.size(), 1u);
}

TEST_F(WindowTargetTest, ASendOnTheWindowThreadIsHandledDirectly) {
    TWindowTarget target(link_, 2);
    EXPECT_EQ(SendReport(target, CommAborted{}), 0x55);
    EXPECT_EQ(receiver_.received.size(), 1u);
}

TEST_F(WindowTargetTest, ASendToAWindowThatIsGoneReturnsAtOnce) {
    TWindowTarget target(link_, 1);
    link_->Detach();
    auto answer = std::async(std::launch::async, [&] { return SendReport(target, CommAborted{}); });
    ASSERT_EQ(answer.wait_for(testsupport::kPatience), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_TRUE(receiver_.received.empty());
}

TEST_F(WindowTargetTest, ASendWaitingWhenTheWindowLetsGoIsReleasedUnhandled) {
    TWindowTarget target(link_, 1);
    auto answer = std::async(std::launch::async, [&] { return SendReport(target, CommAborted{}); });
    ASSERT_TRUE(WaitUntilASendIsQueued());
    // The window lets go without running its loop again, as it does before
    // it waits for its engines.
    link_->Detach();
    ASSERT_EQ(answer.wait_for(testsupport::kPatience), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    // The queued call, run later, hands nothing to the receiver.
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver_.received.empty());
}

}  // namespace
}  // namespace tarvik::test
