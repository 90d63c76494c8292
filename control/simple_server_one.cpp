/*
 * Runs a small DDE server that publishes one text item and accepts texts poked into it, with a
 * dialog showing both directions. Register_Server sets the names and starts the service; from then
 * on the exchange calls Callback, which answers from the shared DDE state. Outgoing text passes
 * through Send_data_out, which stores it before notifying clients. Incoming text passes through
 * AcceptPoke to the Accept_Poke handler, with repeats held back until the status is read or the
 * client disconnects. EnsureDDEServer and FreeDDEServer manage the single shared window.
 */
#include "control/simple_server_one.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Dde.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The one shared server window. FreeDDEServer resets it to null so that EnsureDDEServer can build
// a new one.
TDDEServer* DDEServer = nullptr;
TDDEMan* DDEMan = nullptr;

namespace {

// A poke is read into 255 bytes: the text ends at its first zero byte or there.
std::string PokedText(const std::string& Data) {
    std::string text = Data.substr(0, 255);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

} // namespace

TDDEServer::TDDEServer(QWidget* parent) : QDialog(parent) {
    setObjectName("DDEServer");
    setWindowTitle("CIM DDE Server");
    // Stays on top, fixed single border, no border icons.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* form = new QFormLayout;
    DDE_Input = new QLineEdit(this);
    DDE_Input->setObjectName("DDE_Input");
    DDE_Input->setReadOnly(true);
    DDE_output = new QLineEdit(this);
    DDE_output->setObjectName("DDE_output");
    form->addRow("Data In", DDE_Input);
    form->addRow("Data Out", DDE_output);
    Con_Discon = new QPushButton("Connect", this);
    Con_Discon->setObjectName("Con_Discon");
    SendData = new QPushButton("Send Data", this);
    SendData->setObjectName("SendData");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Con_Discon);
    buttons->addWidget(SendData);
    buttons->addWidget(OKButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    setFixedSize(360, 130);
    connect(Con_Discon, &QPushButton::clicked, this, [this] { Con_DisconClick(); });
    // Latin-1 gives one byte per character, so the length limit in Send_data_out counts characters
    // too.
    connect(SendData, &QPushButton::clicked, this,
            [this] { Send_data_out(DDE_output->text().toLatin1().toStdString()); });
    // OK only hides the window; the service stays registered.
    connect(OKButton, &QPushButton::clicked, this, [this] { hide(); });
    // Empty handlers stand in until the owner assigns its own.
    Accept_Poke = [](int32_t, const std::string&) {};
    On_close = [](int32_t, const std::string&) {};
}

// Withdraws the service while the members its callback uses still exist.
TDDEServer::~TDDEServer() {
    CloseServer();
}

void TDDEServer::showEvent(QShowEvent* event) {
    // Con_DisconClick decides by this label, and Register_Server does not set it, so it is brought
    // in line with Connected at each showing.
    Con_Discon->setText(Connected ? "Disconnect" : "Connect");
    QDialog::showEvent(event);
}

bool TDDEServer::Matches(const std::string& a, const std::string& b) const {
    return vcl::SameText(a, b);
}

std::string TDDEServer::RegistrationErrorText(int32_t Code) const {
    switch (Code) {
    case win::DdeNoError:
        return "No Error";
    case win::DdeNotInitialized:
        return "DDEML.dll not Initialised";
    case win::DdeDllUsage:
        return "Server, Client mis-action";
    case win::DdeInvalidParameter:
        // The exchange has no string handles: the names stand in their place.
        return "Invalid Parameter " + std::to_string(DDE.Inst) + " S=" + object_name + " T=" + topic +
               " I=" + item;
    default:
        return "";
    }
}

// Starts the service under new names. It returns false only if the exchange cannot be initialized;
// a registration error is shown in a message box.
bool TDDEServer::Register_Server(int32_t ObjectNumber, const std::string& Service, const std::string& Topic,
                                 const std::string& Item, bool Visible) {
    setVisible(Visible);
    Object_Number = ObjectNumber;
    object_name = Service;
    topic = Topic;
    item = Item;
    // A second registration releases the first instance instead of leaving it behind.
    CloseServer();
    // The callback captures this object, which also owns the server.
    FServer = std::make_unique<win::TDdeServer>([this](const win::TDdeCall& c) { return Callback(c); });
    if (!FServer->Initialize()) {
        FServer.reset();
        return false;
    }
    DDE.Inst = FServer->Instance();
    DDE.Data = "IDLE ";
    const int32_t code = FServer->RegisterService(object_name);
    if (code != win::DdeNoError) vcl::MessageBox(RegistrationErrorText(code), "Error", vcl::MB_OK);
    // Needs the topic and item set above, because the notification is addressed with them.
    Send_data_out("IDLE ");
    Connected = true;
    return true;
}

// Withdraws the service but keeps the server object, which is replaced at the next registration.
// Before the first one it does nothing.
void TDDEServer::CloseServer() {
    if (FServer) FServer->UnregisterService();
}

void TDDEServer::Send_data_out(const std::string& Text) {
    // A reply is built in 255 bytes: at most 254 characters.
    DDE.Data = Text.substr(0, 254);
    // The text must be stored first: the notification leads to an AdvReq call, and Callback
    // answers that from DDE.Data.
    if (FServer) FServer->PostAdvise(topic, item);
    DDE_output->setText(QString::fromLatin1(DDE.Data.data(), static_cast<qsizetype>(DDE.Data.size())));
}

void TDDEServer::Con_DisconClick() {
    if (Con_Discon->text() == "Connect") {
        if (Register_Server(3, "miller", "data", "status", true)) {
            // Clients with an advise link are notified of the connection, then the status settles
            // on idle.
            Send_data_out("CONNECT");
            Send_data_out("IDLE ");
            Con_Discon->setText("Disconnect");
        }
        return;
    }
    // Sent before the service is withdrawn, while linked clients can still be notified.
    Send_data_out("NOT CONNECTED");
    CloseServer();
    Connected = false;
    Con_Discon->setText("Connect");
}

void TDDEServer::AcceptPoke(const std::string& Poked) {
    const std::string text = PokedText(Poked);
    DDE_Input->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // A repeated poke is acted on again only after the client has read the status or reconnected.
    if (text == DDE.tempstore) return;
    // Stored before the handler runs. Done afterwards, it would undo a clear made by a client
    // reading the status in the meantime.
    DDE.tempstore = text;
    if (Accept_Poke) Accept_Poke(Object_Number, text);
    // Comes after the handler, so linked clients fetch whatever status it has set.
    if (DDE.Advising && FServer) FServer->PostAdvise(topic, item);
}

// Answers each kind of DDE call. One that does not match the registered names gets the default
// answer.
win::TDdeAnswer TDDEServer::Callback(const win::TDdeCall& Call) {
    win::TDdeAnswer a;
    const bool ours = Matches(Call.Topic, topic) && Matches(Call.Item, item);
    switch (Call.Type) {
    case win::TDdeXType::Connect:
        // Only the service name is checked here; the topic is compared in later calls.
        a.Ok = Matches(Call.Service, object_name);
        break;
    case win::TDdeXType::WildConnect: {
        const bool serviceOk = Call.Service.empty() || Matches(Call.Service, object_name);
        const bool topicOk = Call.Topic.empty() || Matches(Call.Topic, topic);
        // Answers only if at least one name was left open and any given name matches. The pair of
        // empty strings marks the end of the list.
        if (serviceOk && topicOk && (Call.Service.empty() || Call.Topic.empty()))
            a.Pairs = {{object_name, topic}, {"", ""}};
        break;
    }
    case win::TDdeXType::ConnectConfirm:
        DDE.ConvHdl = Call.Conv;
        break;
    case win::TDdeXType::Request:
    case win::TDdeXType::AdvReq:
        if (ours) {
            // The added zero byte ends the text for the client: 254 characters plus this byte fill
            // the 255-byte reply.
            a.Data = DDE.Data + '\0';
            // The client has now seen the status, so the same command may be sent and acted on
            // again.
            DDE.tempstore.clear();
        }
        break;
    case win::TDdeXType::AdvStart:
        // At most 200 advise links are accepted; further ones are refused.
        if (ours && AdviseCount < 200) {
            ++AdviseCount;
            DDE.Advising = true;
            a.Ok = true;
        }
        break;
    case win::TDdeXType::AdvStop:
        if (ours && AdviseCount > 0) {
            // Notifications after a poke stop only with the last link: of two links, ending one
            // leaves the count at 1 and Advising set.
            if (--AdviseCount == 0) DDE.Advising = false;
            a.Ok = true;
        }
        break;
    case win::TDdeXType::Poke:
        if (Matches(Call.Item, item)) {
            AcceptPoke(Call.Data);
            a.Ok = true;
        }
        break;
    case win::TDdeXType::Disconnect:
        // Lets the next client start with the same text the last one sent.
        DDE.tempstore.clear();
        if (On_close) On_close(Object_Number, "Closing");
        break;
    }
    return a;
}

// Creates the shared window if needed, then leaves it hidden and marked as not connected.
TDDEMan::TDDEMan() {
    if (DDEServer == nullptr) DDEServer = new TDDEServer(nullptr);
    DDEServer->hide();
    DDEServer->Connected = false;
}

TDDEServer* EnsureDDEServer() {
    // A run without widgets (a headless core) has no server window.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return DDEServer;
    if (DDEServer == nullptr) {
        // The constructor fills DDEServer, so the helper itself is needed only for this moment.
        DDEMan = new TDDEMan();
        delete DDEMan;
        DDEMan = nullptr;
    }
    return DDEServer;
}

// Can be called with no server, since deleting a null pointer does nothing.
void FreeDDEServer() {
    delete DDEServer;
    DDEServer = nullptr;
}
