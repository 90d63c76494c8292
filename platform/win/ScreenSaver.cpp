/*
 * Asks the session's screen saver service for an inhibition and gives it back later by its cookie.
 * Hold sends the request and returns; the reply arrives through the Qt event loop and fills a
 * state object shared with the callback. Release sends the cookie back, or, if the reply is still
 * on its way, leaves a mark that makes the callback do so.
 */
#include "platform/win/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace win {

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";

const char* const kConnection = "cutvane-screensaver";

// The session bus as it is now: a bus that was not there at an earlier call is looked for again.
QDBusConnection SessionBus() {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    // connectToBus returns an existing connection of the same name, so a failed one must be
    // dropped or later calls would get it again.
    if (!bus.isConnected()) QDBusConnection::disconnectFromBus(kConnection);
    return bus;
}

bool ServiceThere(QDBusConnection& bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    const QDBusReply<bool> there = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    return there.isValid() && there.value();
}

void UnInhibit(uint32_t Cookie) {
    QDBusConnection bus = SessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
    call << Cookie;
    // Sent without waiting for an answer, so a failure goes unnoticed.
    bus.call(call, QDBus::NoBlock);
}

} // namespace

// The cookie comes back later; a release that comes first is carried out when it arrives.
struct TScreenSaverHold::TState {
    bool Pending = false;      // an Inhibit is on its way
    bool ReleaseAsked = false; // given back while it was on its way
    bool HaveCookie = false;
    uint32_t Cookie = 0;
};

// The callback holds its own reference to this state, so a reply that arrives after the hold is
// destroyed still has somewhere to go.
TScreenSaverHold::TScreenSaverHold() : FState(std::make_shared<TState>()) {}

TScreenSaverHold::~TScreenSaverHold() {
    Release();
}

void TScreenSaverHold::Hold(const std::string& Application, const std::string& Reason) {
    if (FHeld) return;
    // Set even when no service is found. Hold then does nothing until Release has been called, and
    // that Release finds no cookie and sends nothing.
    FHeld = true;
    QDBusConnection bus = SessionBus();
    if (!ServiceThere(bus)) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call << QString::fromStdString(Application) << QString::fromStdString(Reason);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    FState->Pending = true;
    FState->ReleaseAsked = false;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [state = FState](QDBusPendingCallWatcher* w) {
                         // Deleted through the event loop because the watcher is still emitting
                         // its signal here.
                         w->deleteLater();
                         state->Pending = false;
                         const QDBusPendingReply<uint32_t> reply = *w;
                         // A refused request leaves no cookie, so there is nothing to give back.
                         if (reply.isError()) return;
                         if (state->ReleaseAsked) {
                             UnInhibit(reply.value());
                             return;
                         }
                         state->HaveCookie = true;
                         state->Cookie = reply.value();
                     });
}

void TScreenSaverHold::Release() {
    if (!FHeld) return;
    FHeld = false;
    if (FState->Pending) {
        FState->ReleaseAsked = true;
        return;
    }
    if (!FState->HaveCookie) return;
    // Cleared first, so one cookie is given back only once.
    FState->HaveCookie = false;
    UnInhibit(FState->Cookie);
}

} // namespace win
