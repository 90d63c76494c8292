// Netroster: sets up a network user's working directory from the program folder it is started in.
#include "tools/netroster/Main.h"
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"

#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Netroster");
    vcl::Application.SetTitle("Cutvane Network User Installation");
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    int result = 0;
    {
        netroster::TMainForm window(error ? std::string() : current);
        window.show();
        result = vcl::Application.Run();
    }
    return result;
}
