// The window that hosts the 3D view of the 2D/3D drawing output.
#pragma once

#include "sim3d/ViewContainer.h"

class TDraw2D3DContain : public TViewContainer {
public:
    explicit TDraw2D3DContain(QWidget* owner);

    std::function<void(void* Sender, int32_t LineNumber)> OnNeedEditor;
    QPointer<QWidget> ActiveMDIChild; // given the focus back when navigation ends
    const void* MachineData = nullptr;
    const void* Convert = nullptr;
    QAction *MRunTurbo, *MAutoSaveBitmap;

    void DoMCode(int32_t MCode) { (void)MCode; }
    bool GetPos(double& X, double& Y, double& Z) { return MorvisXFrame->GetPos(X, Y, Z); }
    void GetLastXYZ(double& X, double& Y, double& Z) { MorvisXFrame->GetLastXYZ(X, Y, Z); }
    void OptionsOpening() override;
};
