// TDDEServer: the "CIM DDE Server" window that serves one status item to a cell controller on this
// computer (service, topic, item), shows the last data in and out, and hands each new poke to its
// owner; TDDEMan creates it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
namespace win {
class TDdeServer;
struct TDdeAnswer;
struct TDdeCall;
} // namespace win

struct TDDe_Server {
    uint32_t Inst = 0;
    uint32_t ConvHdl = 0;
    bool Advising = false;
    std::string tempstore; // the last poked text acted on
    bool replyed_to_client = false;
    std::string Data; // the status text requests and advise loops read
};

class TDDEServer : public QDialog {
public:
    explicit TDDEServer(QWidget* parent = nullptr);
    ~TDDEServer() override;

    bool Connected = false;
    int32_t Object_Number = 0;
    std::string object_name, topic, item;
    TDDe_Server DDE;
    // Called with each new poked text (object number, text); does nothing until the owner sets it.
    std::function<void(int32_t ObjectNumber, const std::string& Text)> Accept_Poke;
    // Called when a conversation ends, with "Closing".
    std::function<void(int32_t ObjectNumber, const std::string& Text)> On_close;

    // Registers the service (a previous registration is released first); false when the exchange
    // cannot be initialised. A refused name is reported in a message box and is not fatal.
    bool Register_Server(int32_t ObjectNumber, const std::string& Service, const std::string& Topic,
                         const std::string& Item, bool Visible);
    // Unregisters the service name (FormClose and the disconnect button).
    void CloseServer();
    // The new status text: kept, announced to advise loops and shown in "Data Out".
    void Send_data_out(const std::string& Text);
    // The text of the registration error box for an exchange error code.
    std::string RegistrationErrorText(int32_t Code) const;

    // Advise loops of the whole program: 1 at start, a loop opens while it is below 200.
    static inline int32_t AdviseCount = 1;

    QLineEdit* DDE_Input = nullptr;  // "Data In"
    QLineEdit* DDE_output = nullptr; // "Data Out"
    QPushButton* Con_Discon = nullptr;
    QPushButton* SendData = nullptr;
    QPushButton* OKButton = nullptr;

    void Con_DisconClick();
    win::TDdeServer* Exchange() const { return FServer.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    win::TDdeAnswer Callback(const win::TDdeCall& Call);
    void AcceptPoke(const std::string& Poked);
    bool Matches(const std::string& a, const std::string& b) const;
    std::unique_ptr<win::TDdeServer> FServer;
};

// Creating the manager creates the server window (hidden) and clears Connected.
class TDDEMan {
public:
    TDDEMan();
};

// The one server window (it exists from start-up until the program ends) and the manager.
extern TDDEServer* DDEServer;
extern TDDEMan* DDEMan;
// Creates the server window once (the manager is made and freed at once, as at start-up).
TDDEServer* EnsureDDEServer();
// Frees the server window (the end of the program, or a test).
void FreeDDEServer();
