// A desktop's screen-saver service for tests: a private session bus (dbus-daemon) with an
// org.freedesktop.ScreenSaver object that records the Inhibit and UnInhibit calls it answers. The
// process's session bus address points at it while the peer lives.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace cvtest {

class ScreenSaverPeer : public QDBusVirtualObject {
public:
    struct Call {
        std::string Member; // "Inhibit" or "UnInhibit"
        std::string Application, Reason;
        uint32_t Cookie = 0; // given out, or handed back
    };

    ScreenSaverPeer() {
        FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!FDaemon.waitForStarted(10000)) return;
        while (FAddress.isEmpty() && FDaemon.waitForReadyRead(10000))
            FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
        if (FAddress.isEmpty()) return;
        FOldAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", FAddress.toUtf8().constData(), 1);
        QDBusConnection bus = QDBusConnection::connectToBus(FAddress, "screensaver-peer");
        Ready = bus.isConnected() && bus.registerService("org.freedesktop.ScreenSaver") &&
                bus.registerVirtualObject("/org/freedesktop/ScreenSaver", this);
    }
    ~ScreenSaverPeer() override {
        QDBusConnection::disconnectFromBus("screensaver-peer");
        if (FOldAddress.empty())
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", FOldAddress.c_str(), 1);
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }

    bool Ready = false; // the bus runs and the service is registered
    std::vector<Call> Calls;
    // Cookies given out and not yet handed back.
    size_t Holds() const {
        size_t held = 0;
        for (const Call& c : Calls)
            held = c.Member == "Inhibit" ? held + 1 : (held > 0 ? held - 1 : 0);
        return held;
    }

    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\"><method name=\"Inhibit\"><arg type=\"s\" "
               "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
               "direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>";
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> args = message.arguments();
        if (message.member() == "Inhibit" && args.size() == 2) {
            Calls.push_back(
                {"Inhibit", args[0].toString().toStdString(), args[1].toString().toStdString(), ++FNext});
            return connection.send(message.createReply(QVariant::fromValue(FNext)));
        }
        if (message.member() == "UnInhibit" && args.size() == 1) {
            Calls.push_back({"UnInhibit", "", "", args[0].toUInt()});
            return connection.send(message.createReply());
        }
        return false;
    }

private:
    QProcess FDaemon;
    QString FAddress;
    std::string FOldAddress;
    uint32_t FNext = 40;
};

} // namespace cvtest
