// TFormPosSize: remembers a window's position, size and state between runs in the form-positions
// file (".FPS", one INI section per window, shared by every window of the program).
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <string>

// Created as a Qt child of its form (`FormPosSize1 = new TFormPosSize(this)`): it restores the form's
// bounds once (Loaded, called by the form when its controls exist, or else on the first show), keeps
// the normal bounds while the form is maximised, and saves the bounds when it is destroyed with the
// form.
//
// Bounds are the form's client geometry in screen pixels; for a form inside another window (an MDI
// child) they are in its parent's co-ordinates, centred in and kept inside the parent's area. A form has a
// sizeable border unless its size is fixed (minimum size equal to maximum size, a layout of fixed size, or
// the fixed-size dialog hint): only sizeable forms store "WindowState", "Width" and "Height"; others keep
// their designed size.
class TFormPosSize : public QObject {
public:
    explicit TFormPosSize(QWidget* form);
    ~TFormPosSize() override;
    TFormPosSize(const TFormPosSize&) = delete;
    TFormPosSize& operator=(const TFormPosSize&) = delete;

    // The section name: ControlName when set, else the form's object name, else its caption, else its
    // class name after the first "T". Computed on first use and kept.
    const std::string& ControlName();
    void SetControlName(std::string name) { FControlName = std::move(name); }

    // The form-positions file: NetUtil->FPSFile() unless set before Loaded. Without either, nothing is
    // read or written.
    const std::string& IniFile() const { return FIniFile; }
    void SetIniFile(std::string fileName) { FIniFile = std::move(fileName); }
    bool CanWriteToIni() const { return FCanWriteToIni; }

    // Resolves the file, tests write access and restores the form's bounds and state. Runs once.
    void Loaded();
    // Writes the bounds to the file (when it can be written).
    void SaveBounds();
    // Sets the bound fields only; the form does not move.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    // True when the form stores its size and state (see above).
    static bool IsSizeable(const QWidget& form);
    // The rectangle inside the available area of the screen it lies on (or of the primary screen when
    // it lies on none): moved in, and for a sizeable form shrunk to fit.
    static QRect ClampToScreen(const QRect& bounds, bool sizeable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore();
    void CaptureNormalBounds();

    QPointer<QWidget> TheForm;
    std::string FIniFile;
    bool FCanWriteToIni = true;
    bool FLoaded = false;
    int32_t Ftop = 0;
    int32_t Fleft = 0;
    int32_t Fheight = 0;
    int32_t Fwidth = 0;
    std::string FControlName;
    int32_t NormWidth = 0;
    int32_t NormHeight = 0;
    int32_t NormLeft = 0;
    int32_t NormTop = 0;
    bool GotNormPos = false;
};
