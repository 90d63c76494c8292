// Serilink: the RS232 communicator. Its settings file is named after the program, in the folder it
// was started in.
#include "tools/serilink/Main.h"
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/serilink/NetUtils.h"

#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Serilink");
    vcl::Application.SetTitle("Morvane RS232 communication utility");
    const std::string program = vcl::Application.ExeName();
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    serilink::TNetUtil settings(program, error ? std::string() : current);
    serilink::NetUtil = &settings;
    int result = 0;
    {
        serilink::TMainForm window(settings, program);
        window.show();
        result = vcl::Application.Run();
    }
    serilink::NetUtil = nullptr;
    return result;
}
