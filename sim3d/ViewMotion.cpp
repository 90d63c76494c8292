/*
 * Adapts the 3D view's frame to the plain-number interface that a machine link drives.
 * TFrameMotion forwards calls to a frame it refers to and passes the frame's events on to the
 * link's handlers. The classes derived from it add ownership, of a bare frame or of the window
 * that holds one, and finish LoadMachine with their own output mode and settings once the base has
 * loaded the machine. The Make functions at the end pick the class, and the window ones return
 * null when the window has no frame.
 */
#include "sim3d/ViewMotion.h"

#include "sim3d/Draw2D3DContainer.h"
#include "sim3d/MainSettings.h"
#include "sim3d/MorvisContainer.h"
#include "sim3d/MorvisFrame.h"

#include <QPointer>
#include <QToolButton>

namespace {

// The frame is referred to, not owned, so it must stay alive for as long as this object is used.
class TFrameMotion : public IViewMotion {
public:
    explicit TFrameMotion(TMorvisFrame& f) : F(f) { Wire(); }

    TMorvisFrame* Frame() override { return &F; }
    bool LoadMachine(const std::string& DLLName) override {
        F.SetMachineDLL(DLLName);
        // Success is judged by what the load left behind: a machine and all three linear axes must
        // be there, or the caller gets false.
        if (F.Machines == nullptr || !F.XAxis || !F.YAxis || !F.ZAxis) return false;
        // Tooling is loaded only when the frame has no tool model yet, so loading a machine again
        // keeps the present one.
        if (!F.ToolVR) F.LoadTooling(F.CurrentTool());
        return true;
    }
    bool Linear(double X, double Y, double Z) override { return F.Linear(X, Y, Z); }
    bool Rapid(double X, double Y, double Z) override { return F.Rapid(X, Y, Z); }
    bool Arc(double X, double Y, double Z, double I, double J, double K, double R, double A,
             int32_t Plane) override {
        return F.Arc(X, Y, Z, I, J, K, R, A, Plane);
    }
    void HomeAxis(int32_t Axis) override { F.HomeAxis(Axis); }
    void LinearJog(int32_t Axis, double Value) override { F.LinearJog(Axis, Value); }
    void MoveRel(int32_t Axis, double Target) override { F.MoveRel(Axis, Target); }
    bool Moving() override { return F.Moving(); }
    // A tool change is stopped by a call of its own, besides the one that stops the frame.
    void Stop() override {
        F.Stop();
        F.StopToolChange();
    }
    bool GetPos(double& X, double& Y, double& Z) override { return F.GetPos(X, Y, Z); }
    void GetLastXYZ(double& X, double& Y, double& Z) override { F.GetLastXYZ(X, Y, Z); }
    void SetFeed(double V) override { F.Set_Feed(V); }
    double Feed() override { return F.Get_Feed(); }
    void SetMFO(double V) override { F.Set_MFO(V); }
    void SetMSO(double V) override {
        F.Set_MSO(V);
        F.SpeedChange();
    }
    // Any state other than 1 or 2 counts as stopped, so 0 and 7 both give vcStopped.
    void SetCycle(int32_t State) override {
        F.SetCycleState(State == 1   ? TMorvisFrame::vcRunning
                        : State == 2 ? TMorvisFrame::vcPaused
                                     : TMorvisFrame::vcStopped);
    }
    void SetTurbo(bool On) override { F.Set_Turbo(On); }
    bool AutoDatum() override { return F.Get_AutoDatum(); }
    void SetAutoDatum(bool On) override { F.Set_AutoDatum(On); }
    void AutoDatumPos(double& X, double& Y, double& Z) override { F.AutoDatumPos(X, Y, Z); }
    void DatumSense(double& X, double& Y, double& Z) override {
        X = F.FDatumSlope[0], Y = F.FDatumSlope[1], Z = F.FDatumSlope[2];
    }
    void SetTool(int32_t Tool) override { F.SetTool(Tool); }
    void ToolDataChanged(int32_t Tool) override { F.ToolDataChanged(Tool); }
    void SetSpindle(int32_t Direction) override { F.DoSpindle(Direction); }
    void SetSpeed(double Speed) override { F.Set_Speed(Speed); }
    double Speed() override { return F.FSpeed; }
    bool GuardOpen() override { return F.GuardOpen(); }
    void SetGuardOpen(bool Open) override { F.SetGuardOpen(Open); }
    // The new size and place are handed over before the reset, so that the reset works on the new
    // billet and not the previous one.
    void SetBillet(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) override {
        F.SetBilletSizePos(PosX, PosY, SizeX, SizeY, SizeZ);
        F.ResetBillet();
    }
    void SetCurrentLine(int32_t Line) override { F.FCurrentLineNumber = Line; }
    void UpdateGM(double G, double M) override { F.UpdateGM(G, M); }
    void ShowDatum() override { F.ShowDatum(); }
    std::string VersionText() override { return F.GetVersionInfo(); }
    void SetCaption(const std::string& Caption) override { F.SetCaption(Caption); }
    void SetIniFile(const std::string& IniFile) override { F.SetIniFile(IniFile); }
    void SetMetric(bool Metric) override { F.Set_Units(Metric ? uMetric : uInch); }
    void HighLite(int32_t CNCLine) override { F.HighLite(CNCLine); }
    bool SaveBitmap(const std::string& FileName) override { return F.SaveBitmap(FileName); }
    void RedrawDatum() override {
        // Toggled twice: the marker is placed for the new billet and stays as the option stands.
        if (!F.DatumBtn || F.DatumBtn->isChecked()) return;
        F.MSelectBtn(cbDatum);
        F.MSelectBtn(cbDatum);
    }

private:
    // Each handler looks up the link's function when the event fires, so a link may set or replace
    // its functions after this object is made. With none set, arguments passed by reference keep
    // the values the frame gave them.
    void Wire() {
        F.OnPosChange = [this](void*) {
            if (OnPosChange) OnPosChange();
        };
        F.OnNeedTool = [this](void*, int32_t Index, TxCutterType& ToolType, double& Diameter, double& Length,
                              double& Offset, double& FluteLen, double& ToolAngle) {
            if (!OnNeedTool) return;
            // The cutter type crosses as a plain number, so a link needs no view types. The other
            // values are references which the link fills in directly.
            int32_t type = int32_t(ToolType);
            OnNeedTool(Index, type, Diameter, Length, Offset, FluteLen, ToolAngle);
            // The link's answer is range checked before it becomes an enum again: 0 up to
            // ctxUnknown is kept, while -1 or anything above ctxUnknown turns into ctxUnknown.
            ToolType = type >= 0 && type <= int32_t(ctxUnknown) ? TxCutterType(type) : ctxUnknown;
        };
        F.OnCurrentTool = [this](void*, int32_t& Tool) {
            if (OnCurrentTool) OnCurrentTool(Tool);
        };
        F.OnForceStop = [this](void*, const std::string& Message) {
            if (OnForceStop) OnForceStop(Message);
        };
        F.OnNeedEditor = [this](void*, int32_t Line) {
            if (OnNeedEditor) OnNeedEditor(Line);
        };
        F.OnOffsets = [this](void*, double& X, double& Y, double& Z) {
            if (OnOffsets) OnOffsets(X, Y, Z);
        };
        F.OnMaterialPos = [this](void*, double& PosX, double& PosY, double& DefX, double& DefY,
                                 double& DefZ) {
            if (OnMaterialPos) OnMaterialPos(PosX, PosY, DefX, DefY, DefZ);
        };
        F.OnBilletPosChange = [this](void*, double X, double Y) {
            if (OnBilletPosChange) OnBilletPosChange(X, Y);
        };
    }
    TMorvisFrame& F;
};

class TOwnFrameMotion : public TFrameMotion {
public:
    // The base is constructed before the members, so f still holds the frame when it is
    // dereferenced. Moving the pointer into Owned afterwards does not move the frame, and the
    // base's reference stays good.
    TOwnFrameMotion(std::unique_ptr<TMorvisFrame> f, bool drawing)
        : TFrameMotion(*f), Owned(std::move(f)), Drawing(drawing) {}
    // The frame is stopped while everything still exists. Owned is then destroyed before the base
    // part, so an event fired during that still finds the base's handlers.
    ~TOwnFrameMotion() override { Owned->Stop(); }
    bool LoadMachine(const std::string& DLLName) override {
        // A failed load returns here, before any output setting of the frame is touched.
        if (!TFrameMotion::LoadMachine(DLLName)) return false;
        if (Drawing) {
            // Without a face there is no mode switch: the drawing mode is set as it would leave it.
            Owned->FOutputMode = mt3D2D;
            Owned->VisualMode = m3D;
            Owned->Set_AutoDatum(true);
        } else {
            // The machine's work area gets its own base, as the machine window lays it.
            Owned->FOutputMode = mtAll;
            Owned->LoadWorkArea(std::string());
        }
        return true;
    }

private:
    std::unique_ptr<TMorvisFrame> Owned;
    bool Drawing;
};

class TWindowMotion : public TFrameMotion {
public:
    // The base takes the frame out of the window at once, so the window must already have one;
    // MakeMachineWindow checks that first.
    explicit TWindowMotion(TMorvisContain* w) : TFrameMotion(*w->MorvisXFrame), Window(w) {
        w->OnAutoDatumChange = [this](void*) {
            if (OnAutoDatumChange) OnAutoDatumChange();
        };
    }
    // The QPointer turns null if Qt has already deleted the window, for instance along with its
    // parent, and deleting null does nothing. Otherwise the window goes here and takes its frame
    // with it.
    ~TWindowMotion() override { delete Window.data(); }
    bool LoadMachine(const std::string& DLLName) override {
        if (!TFrameMotion::LoadMachine(DLLName)) return false;
        // The mode is set before the menu items are ticked, so that they show the frame's state
        // after the switch.
        Frame()->Set_OutputMode(mtAll);
        if (Window) {
            Window->setWindowTitle("VR - 3D - 2D Simulations");
            Window->MAutoDatum->setChecked(Frame()->Get_AutoDatum());
            if (Window->MDatumPosition) Window->MDatumPosition->setEnabled(Frame()->Get_AutoDatum());
            // The work holder item of the frame's holder is clicked, which applies it.
            const int holder = int(Frame()->Get_WorkHolder());
            if (holder >= 0 && holder < int(Window->WorkHolderItems.size()))
                Window->WorkHolderItems[holder]->trigger();
            Window->Initialised = true;
        }
        return true;
    }

private:
    QPointer<TMorvisContain> Window;
};

class TDrawWindowMotion : public TFrameMotion {
public:
    explicit TDrawWindowMotion(TDraw2D3DContain* w) : TFrameMotion(*w->MorvisXFrame), Window(w) {}
    // As with the machine window, the pointer is null if Qt deleted the window earlier, and the
    // frame goes with the window.
    ~TDrawWindowMotion() override { delete Window.data(); }
    bool LoadMachine(const std::string& DLLName) override {
        if (!TFrameMotion::LoadMachine(DLLName)) return false;
        if (Window) {
            // The item starts from the main settings file, with true as the value to use when the
            // entry is absent.
            Window->MAutoSaveBitmap->setChecked(
                ReadMainIniBool("Default Settings", "Auto Save Bitmap", true));
            Frame()->Set_OutputMode(mt3D2D);
            // The camera starts on the billet the mode placed, and again on the output's first one.
            Frame()->Position3DBillet(ptSwitch);
            Frame()->FirstBilletSize = true;
            Frame()->Set_AutoDatum(true);
            Window->setWindowTitle("Simulation");
            Window->Initialised = true;
        }
        return true;
    }
    // Once the window is gone the answer is false, so no picture is asked for.
    bool AutoSaveBitmap() override { return Window && Window->MAutoSaveBitmap->isChecked(); }
    void RedrawDatum() override {
        // The window's own Datum item is asked before the frame's button is; either one being on
        // leaves the marker untouched.
        auto* datum = Window ? Window->OptionItem(cbDatum) : nullptr;
        if (datum && datum->isChecked()) return;
        TFrameMotion::RedrawDatum();
    }

private:
    QPointer<TDraw2D3DContain> Window;
};

} // namespace

std::unique_ptr<IViewMotion> MakeFrameMotion(TMorvisFrame& Frame) {
    return std::make_unique<TFrameMotion>(Frame);
}

std::unique_ptr<IViewMotion> MakeOffscreenMachine() {
    // The flag picks the set-up LoadMachine applies later: false for the full machine with its
    // work area, true for the 3D and 2D drawing.
    return std::make_unique<TOwnFrameMotion>(std::make_unique<TMorvisFrame>(), false);
}

std::unique_ptr<IViewMotion> MakeOffscreenDrawing() {
    return std::make_unique<TOwnFrameMotion>(std::make_unique<TMorvisFrame>(), true);
}

std::unique_ptr<IViewMotion> MakeDrawWindow(QWidget* Owner) {
    auto* window = new TDraw2D3DContain(Owner);
    // TDrawWindowMotion dereferences the frame in its constructor, so a window without one is
    // deleted here and null returned. The caller has to test for that.
    if (!window->MorvisXFrame) {
        delete window;
        return nullptr;
    }
    // From here the returned object owns the window and deletes it in its destructor, even when
    // Owner is given.
    return std::make_unique<TDrawWindowMotion>(window);
}

std::unique_ptr<IViewMotion> MakeMachineWindow(QWidget* Owner) {
    auto* window = new TMorvisContain(Owner);
    // The same check as for the drawing window: without a frame there is nothing to drive, and the
    // caller gets null.
    if (!window->MorvisXFrame) {
        delete window;
        return nullptr;
    }
    return std::make_unique<TWindowMotion>(window);
}
