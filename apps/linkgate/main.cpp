// Linkgate: sets up the Ethernet link to the Trio controller without starting the control program.
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/linkgate/Linkgate.h"

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Linkgate");
    return linkgate::RunLinkgate();
}
