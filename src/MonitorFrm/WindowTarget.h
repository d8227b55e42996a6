#pragma once

// The window side of the engine's synchronous sends. Each engine gets a
// target of its own that carries the number of its monitoring run; a send
// from the engine thread is handed to the window thread and waits until the
// window's Dispatch has returned. It is handled by whatever loop the window
// thread is running, a modal box's included. Once the window has let go of
// the link, a send returns at once, and so does every send still waiting.

#include <QObject>
#include <memory>
#include <mutex>
#include <vector>

#include "MonitorThread/CommMessages.h"

namespace tarvik {

// One engine report as the window's message map receives it.
struct TMessage {
    EngineReport Report;
    unsigned Run = 0;  // the monitoring run of the engine that sent it
};

class TMessageReceiver {
  public:
    virtual ~TMessageReceiver() = default;
    virtual LRESULT Dispatch(const TMessage& message) = 0;
};

class TSendReply;

// Shared by the window and every target made for it: tells whether the
// window still takes reports. `context` is an object of the window thread
// that the window owns; it lives at least until Detach.
class TWindowLink {
  public:
    TWindowLink(TMessageReceiver& receiver, QObject& context);
    // Called on the window thread when the window stops taking reports (it
    // closes or goes): every send returns 0 from now on, those that wait for
    // the window thread at once, so the window can wait for its engines.
    void Detach();

  private:
    friend class TWindowTarget;
    LRESULT Deliver(const TMessage& message);

    std::mutex mutex_;
    TMessageReceiver* receiver_;
    QObject* context_;
    std::vector<std::weak_ptr<TSendReply>> waiting_;
};

class TWindowTarget : public ReportTarget {
  public:
    TWindowTarget(std::shared_ptr<TWindowLink> link, unsigned run);

  protected:
    LRESULT Receive(const EngineReport& report) override;

  private:
    std::shared_ptr<TWindowLink> link_;
    unsigned run_;
};

}  // namespace tarvik
