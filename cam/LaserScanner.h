// TLaserScanner: the measuring core of the laser scanner window. It checks the machine and the scan
// against the travel, drives the controller line by line (linear scans on X or Y, rotary scans on the
// fourth axis), reads the laser's distance sensor through the analogue card that the controller's
// capture move clocks, and turns every line of samples into one contour of ScansPoly.
//
// Everything runs on the user-interface thread; every wait keeps the message loop running in 10 ms
// steps and ends on STOP (StopDown), Escape or its time-out.
#pragma once

#include "cam/ScanMachine.h"
#include "platform/devices/AnalogCard.h"
#include "platform/scene/MultiPolygon.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The scan set-up as the window's controls give it (mm, mm/min, degrees).
struct TScanSettings {
    int32_t ScanAxis = 0; // 0 X, 1 Y
    bool Circular = false;
    double StepOver = 1;
    double ScanFeed = 500;
    double ScanResolution = 0.05;
    double UseEvery = 1;
    double StepScaling = 1;
    double HeightOffsetLinear = 0, HeightOffsetCircular = 0;
    double MinHeight = 0, MaxHeight = 1000; // rotary: readings outside lie on the axis
    double StartX = 0, StartY = 0, EndX = 10, EndY = 10;
    double CircStartX = 0, CircStartY = 0, CircEnd = 10; // CircEnd: end along the scan axis
    double StartAngle = 0, EndAngle = 360;
    bool RotaryPositive = true;
    int32_t Range = 0;
    double HeightScale = 0.001; // mm per raw count
};

class TLaserScanner {
public:
    static constexpr int32_t WinBufferSize = 32000;
    static constexpr int32_t Options = 108;

    TLaserScanner();

    // The machine the window was given; nullptr when it cannot drive one.
    IScanMachine* Machine = nullptr;
    dev::TAnalogCard* Card = nullptr; // defaults to dev::AnalogCard()
    TScanSettings Settings;
    // The window's "STOP" button.
    bool StopDown = false;

    gls::TGLMultiPolygon ScansPoly;
    std::vector<std::string> DebugLog; // the window's hidden log
    std::vector<std::string> ScanLog;  // the "Read: " lines
    // The window's progress bar and the scan points view.
    std::function<void(void* Sender, double Pos, double Max)> OnProgress;
    std::function<void(void* Sender)> OnPointsChanged;
    std::function<void(void* Sender, bool Scanning)> OnScanning;
    // After a scan's last line, with the lines in their final order (kept however the scan ended).
    std::function<void(void* Sender)> OnScanDone;

    // ---- Checks ---------------------------------------------------------------------------------------
    bool MachineReady();
    bool SettingsOk();
    bool LimitsLinearOk();
    bool LimitsCircularOk();
    bool LimitCheckXY(std::string& Msg, double X, double Y) const;
    static bool ShortestIsCW(double Current, double Target);

    // ---- Scans ----------------------------------------------------------------------------------------
    // "Scan Now": the checks, then the scan the settings ask for.
    void ScanButtClick();
    void StartScan();
    void StartRotaryScan();
    // One clocked line of samples; StartMove starts the capture move once the card listens.
    bool StartSyncReading(double DistanceCounts, const std::function<void()>& StartMove = {});
    // A step scaling below 0.001 is taken from the controller (its scale factor, or the Trio rule).
    void ApplyStepScaling();
    void AddScan(int32_t DataCount);
    float CalcReading(uint16_t Raw) const;
    bool WaitForIdle();
    TScanPos ReadMachPos();
    // The live reading; false when the card gave none.
    bool ScanSingleShot(float& Height);
    uint16_t LastReading = 0; // the last live sample, raw
    void InitialiseAtoD();

    bool Scanning() const { return fScanning; }
    bool WasAborted() const { return Aborted; }
    std::vector<uint16_t> ADData;
    double CurrentStepAxisPos = 0, CurrentAngle = 0;
    TScanPos PosActualStart{}, PosActualEnd{};
    bool DoingRotaryScan = false;

private:
    dev::TAnalogCard& TheCard() const;
    double StepsPerMM(int32_t Axis) const;
    double Mult() const;
    TScanPos ToCounts(const TScanPos& MachineMM) const;
    TScanPos FromCounts(const TScanPos& Counts) const;
    TScanPos LineStartCounts(const TScanPos& Program) const;
    bool LimitsOk(bool CheckZeroSize);
    bool AskZero(TScanPos& Current);
    void PositionAt(const TScanPos& Counts, bool HoldY);
    bool CaptureLine(double DistanceCounts);
    void StartedScan();
    void FinishedScan();
    void Log(const std::string& Line) { DebugLog.push_back(Line); }
    bool StopAsked() const;

    bool fScanning = false, Aborted = false;
    double ScanWidth = 0, ScanHeight = 0;
};
