// Facetwork: the mesh editor. An STL file named on the command line is opened at start.
#include "core/GLFileSTL_MORVANE.h"
#include "platform/app/Application.h"
#include "platform/app/ErrorBox.h"
#include "tools/facetwork/FacetworkMainForm.h"

int main(int argc, char** argv) {
    vcl::TErrorBoxApplication app(argc, argv);
    app.setApplicationName("Facetwork");
    RegisterSTLVectorFile();
    TMainForm window;
    window.show();
    if (argc > 1) vcl::Guarded([&] { window.LoadSTLFile(argv[1]); });
    return vcl::Application.Run();
}
