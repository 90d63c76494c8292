#include "sim3d/tests/support/FrameProbe.h"

#include "sim3d/MorvisFrame.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/ViewMotion.h"

namespace cvtest {

int32_t SpindleTag(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f && f->ToolVR ? f->ToolVR->Tag : 0;
}

size_t ToolPathNodes(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f && f->FObjectModule && f->FObjectModule->ToolPath ? f->FObjectModule->ToolPath->Nodes.size() : 0;
}

double BilletHeight(IViewMotion& View, double X, double Y) {
    TMorvisFrame* f = View.Frame();
    return f && f->FObjectModule ? f->FObjectModule->GetPointHeight(float(X), float(Y)) : 0;
}

} // namespace cvtest
