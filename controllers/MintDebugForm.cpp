/*
 * Shows a Mint control's axes, inputs, outputs and analogue values live, and runs two cross checks
 * on its guard and emergency-stop signals. A timer drives it: each pass reads the control into
 * members, displays them, updates the program state and any flashing, then runs the checks. The
 * window only borrows the control, which has to outlive it because the destructor still talks to
 * it. ShowMintDebug creates the window and returns a handle whose release destroys it.
 */
#include "controllers/MintDebugForm.h"

#include "controllers/NextStepDebugForm.h"

#include "controllers/NextMove.h"
#include "core/GeneralUtils.h"
#include "platform/app/Timer.h"
#include "platform/devices/MintController.h"
#include "platform/ui/ChildWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A lamp of 14 pixels in a pitch of 19 leaves a gap of 5, the same as the margin.
constexpr int kLampSize = 14, kLampPitch = 19, kLampMargin = 5, kLampsPerRow = 8;
const QColor kLampOff(102, 2, 2), kLampOn(255, 5, 5);
const QColor kOkColour(153, 208, 130), kNotOkColour(255, 128, 128);
// By the numbering in the lamp hints, bank 1 inputs continue from 16, so 17 is input 1 and 22 is
// input 6 of that bank.
constexpr int kSpindleInput = 17, kGuardInput = 6, kEStopRelayOutput = 4, kEStopFeedbackInput = 22;

// Fills columns 0 and 1 of the row; column 2 stays free for a lamp panel or a range label.
QLineEdit* ReadOut(QGridLayout* grid, int row, const char* caption) {
    grid->addWidget(new QLabel(caption), row, 0);
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setMaximumWidth(90);
    grid->addWidget(edit, row, 1);
    return edit;
}

QWidget* LampPanel(QGridLayout* grid, int row, int lamps) {
    auto* panel = new QWidget;
    // Rounds up to whole rows: 16 lamps take 2 rows and 8 take 1, giving panels of 162 by 48 and
    // 162 by 29 pixels.
    const int rows = (lamps + kLampsPerRow - 1) / kLampsPerRow;
    panel->setFixedSize(2 * kLampMargin + kLampsPerRow * kLampPitch, 2 * kLampMargin + rows * kLampPitch);
    grid->addWidget(panel, row, 2);
    return panel;
}

void ShowResult(QLabel* label, bool ok) {
    label->setText(ok ? "OK" : "NOT OK");
    // Without this the label would not paint the Window colour set below.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ok ? kOkColour : kNotOkColour);
    label->setPalette(p);
}

QString Number(float value) {
    return QString::fromStdString(FloatToStrU(value, Metric));
}

} // namespace

// ---- Lamps --------------------------------------------------------------------------------------

TMintLamp::TMintLamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(kLampSize, kLampSize);
}

void TMintLamp::SetOn(bool On) {
    // Lamps are set again on every reading, so an unchanged one is not repainted.
    if (On == FOn) return;
    FOn = On;
    update();
}

QColor TMintLamp::Colour() const {
    return FOn ? kLampOn : kLampOff;
}

void TMintLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Colour());
    painter.setPen(Qt::black);
    // Pulled in by one pixel because the outline would otherwise be cut off at the right and
    // bottom edges.
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

// ---- The window ---------------------------------------------------------------------------------

TMintDebug::TMintDebug(dev::IMintController* Control, QWidget* owner) : FControl(Control) {
    setObjectName("MintDebug");
    setWindowTitle("Mint I/O Debug");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    for (int a = 0; a < 4; ++a) {
        const std::string caption = "Axis " + std::to_string(a);
        AxisEdits[static_cast<size_t>(a)] = ReadOut(grid, a, caption.c_str());
    }
    // Hides the fourth axis together with its caption; ShowData still writes to the hidden field.
    for (QWidget* w : {static_cast<QWidget*>(AxisEdits[3]), grid->itemAtPosition(3, 0)->widget()})
        w->hide();
    Input0Edit = ReadOut(grid, 4, "Inputs 0:");
    QWidget* i0 = LampPanel(grid, 4, 16);
    Output0Edit = ReadOut(grid, 5, "Outputs 0:");
    QWidget* o0 = LampPanel(grid, 5, 8);
    Input1Edit = ReadOut(grid, 6, "Inputs 1:");
    QWidget* i1 = LampPanel(grid, 6, 8);
    Output1Edit = ReadOut(grid, 7, "Outputs 1:");
    QWidget* o1 = LampPanel(grid, 7, 8);
    Analog0Edit = ReadOut(grid, 8, "Analog Input 0 (Spindle)");
    grid->addWidget(new QLabel("0 to 50"), 8, 2);
    Analog1Edit = ReadOut(grid, 9, "Analog Input 1 (Feedrate)");
    grid->addWidget(new QLabel("0 to 50"), 9, 2);
    AuxEncoderEdit = ReadOut(grid, 10, "Aux Encoder (Handwheel)");

    StartButt = new QPushButton("Start Reading");
    layout->addWidget(StartButt);
    layout->addWidget(new QLabel("Select Debug Machine I/O Menu again to close..."));

    auto* group = new QGroupBox(" Failsafe Monitor Tests");
    auto* checks = new QGridLayout(group);
    SpindleDisconnected = new QCheckBox("Spindle Disconnected");
    GuardOpen = new QCheckBox("Guard Open");
    GuardResult = new QLabel;
    EStopEnableRly = new QCheckBox("EStop Enable Rly");
    EStopEnableRly->setProperty("Tag", kEStopRelayOutput);
    EStopFeedback = new QCheckBox("E Stop Feedback");
    EStopResult = new QLabel;
    checks->addWidget(SpindleDisconnected, 0, 0);
    checks->addWidget(GuardOpen, 0, 1);
    checks->addWidget(GuardResult, 0, 2);
    checks->addWidget(EStopEnableRly, 1, 0);
    checks->addWidget(EStopFeedback, 1, 1);
    checks->addWidget(EStopResult, 1, 2);
    layout->addWidget(group);

    FlashButt = new QPushButton("Flash All Outputs");
    MintRunButt = new QPushButton("Mint Running");
    DtoAvalue = new QSlider(Qt::Horizontal);
    DtoAvalue->setRange(0, 100);
    DtoAvalue->setValue(5);
    DtoAvalue->setToolTip("Analogue Output");
    AxisCount = new QComboBox;
    AxisCount->addItems({"1", "2", "3", "4"});
    AxisCount->setCurrentIndex(2);
    auto* okPanel = new QPushButton("OK");
    // These controls are out of the user's reach but still in use: GetData takes the number of
    // axes from AxisCount and ShowData sends the value of DtoAvalue.
    for (QWidget* w :
         std::initializer_list<QWidget*>{FlashButt, MintRunButt, DtoAvalue, AxisCount, okPanel}) {
        w->setEnabled(false);
        w->hide();
        layout->addWidget(w);
    }
    // The handlers of both buttons read isChecked, which needs a checkable button to change with a
    // click.
    FlashButt->setCheckable(true);
    MintRunButt->setCheckable(true);

    // The buttons and check boxes use clicked, which setChecked does not emit. The timer can
    // therefore show the control's state on them without sending a command back.
    connect(StartButt, &QPushButton::clicked, this, [this] { StartButtClick(); });
    connect(okPanel, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(FlashButt, &QPushButton::clicked, this, [this] { FlashButtClick(); });
    connect(MintRunButt, &QPushButton::clicked, this, [this] { MintRunButtClick(); });
    connect(EStopEnableRly, &QCheckBox::clicked, this, [this] { CheckBoxClick(EStopEnableRly); });
    connect(DtoAvalue, &QSlider::valueChanged, this, [this] { DtoAvalueChange(); });

    CreateI0Leds(i0, i1, o0, o1);
    for (QLineEdit* e : AxisEdits)
        e->setText("999.999");

    // Created disabled, so that no reading starts before the window is built and shown.
    Timer = std::make_unique<vcl::TTimer>(this);
    Timer->SetEnabled(false);
    Timer->SetInterval(ReadInterval);
    Timer->OnTimer = [this](void*) { TimerTimer(); };

    FFrame = PlaceChildWindow(this, owner);
    FFrame->show();
    show();
    // Showing the window starts the reading.
    Timer->SetEnabled(true);
    StartButt->setText("Stop Reading");
}

TMintDebug::~TMintDebug() {
    // Readings stop before anything is taken down. MintRun then restarts the controller's program
    // if it was stopped, so closing the window does not leave it halted.
    Timer->SetEnabled(false);
    MintRun();
    DestroyIoLeds();
}

void TMintDebug::CreateI0Leds(QWidget* i0, QWidget* i1, QWidget* o0, QWidget* o1) {
    const auto make = [](QWidget* panel, int count, std::vector<TMintLamp*>& lamps, auto hint) {
        for (int n = 0; n < count; ++n) {
            auto* lamp = new TMintLamp(panel);
            // Lamps fill each row from the left: number 10 is column 2 of row 1, at x = 5 + 2 * 19
            // = 43 and y = 5 + 19 = 24.
            lamp->move(kLampMargin + (n % kLampsPerRow) * kLampPitch,
                       kLampMargin + (n / kLampsPerRow) * kLampPitch);
            lamp->setToolTip(QString::fromStdString(hint(n)));
            lamps.push_back(lamp);
        }
    };
    make(i0, 16, i0Leds, [](int n) { return "Bank:0 Input:" + std::to_string(n); });
    make(i1, 8, i1Leds,
         [](int n) { return "Bank:1 Input:" + std::to_string(n) + " (" + std::to_string(n + 16) + ")"; });
    make(o0, 8, o0Leds, [](int n) { return "Bank:0 Output:" + std::to_string(n); });
    make(o1, 8, o1Leds, [](int n) { return "Bank:1 Output:" + std::to_string(n + 8); });
}

void TMintDebug::DestroyIoLeds() {
    for (auto* lamps : {&i0Leds, &i1Leds, &o0Leds, &o1Leds}) {
        // The lamps are children of their panels, but a deleted child removes itself from its
        // parent, so the panels do not delete them a second time.
        for (TMintLamp* lamp : *lamps)
            delete lamp;
        lamps->clear();
    }
}

// ---- Reading ------------------------------------------------------------------------------------

void TMintDebug::TimerTimer() {
    // Switched off for the length of a pass and on again at its end, so the interval runs between
    // passes and a slow control cannot make them overlap.
    Timer->SetEnabled(false);
    if (FControl != nullptr) {
        GetData();
        ShowData();
        bool running = false;
        // Keeps the button in step with the program even when it was started or stopped elsewhere;
        // after a failed query the button stays as it was.
        if (FControl->Get_MintRunning(running)) MintRunButt->setChecked(running);
        if (StartFlashing) {
            // The outputs are off while the counter is below 5 and on from 5. The first round is
            // off for counts 0 to 4 and on for 5 to 10; the counter then goes on from 1, so later
            // rounds are off for 4 passes and on for 6.
            if (FlashCounter < 5) {
                FControl->Set_Out(0, 0);
                FControl->Set_Out(1, 0);
            } else if (FlashCounter > 4) {
                FControl->Set_Out(0, 255);
                FControl->Set_Out(1, 255);
            }
            if (FlashCounter > 9) FlashCounter = 0;
            ++FlashCounter;
        } else if (FlashCounter > 0) {
            FControl->Set_Out(0, 0);
            FControl->Set_Out(1, 0);
            FlashCounter = 0;
        }
        CrossMonitorChecks();
    }
    Timer->SetEnabled(true);
}

void TMintDebug::GetData() {
    if (FControl == nullptr) return;
    dev::IMintController& c = *FControl;
    for (int a = 0; a < 4; ++a) {
        // Axis 0 is read whatever is selected. The starting index of 2 reads axes 0, 1 and 2 and
        // stops before axis 3.
        if (a > 0 && AxisCount->currentIndex() < a) break;
        double pos = 0;
        // A failed read keeps the last known position on display.
        if (c.Get_Pos(a, pos)) axpos[static_cast<size_t>(a)] = static_cast<float>(pos);
    }
    c.Get_In_(0, Input0);
    c.Get_In_(1, Input1);
    c.Get_Out(0, Output0);
    c.Get_Out(1, Output1);
    c.Get_AnalogueInput(0, ad0);
    c.Get_AnalogueInput(1, ad1);
    c.Get_AuxEncoder(0, auxenc);
}

void TMintDebug::ShowData() {
    for (size_t a = 0; a < 4; ++a)
        AxisEdits[a]->setText(Number(axpos[a]));
    Analog0Edit->setText(Number(ad0));
    Analog1Edit->setText(Number(ad1));
    AuxEncoderEdit->setText(Number(auxenc));
    Input0Edit->setText(QString::number(Input0));
    Input1Edit->setText(QString::number(Input1));
    Output0Edit->setText(QString::number(Output0));
    Output1Edit->setText(QString::number(Output1));
    const auto light = [](std::vector<TMintLamp*>& lamps, int32_t bits) {
        for (size_t n = 0; n < lamps.size(); ++n)
            lamps[n]->SetOn((bits >> n & 1) != 0);
    };
    light(i0Leds, Input0);
    light(i1Leds, Input1);
    light(o0Leds, Output0);
    light(o1Leds, Output1);
    // This display step also writes to the control: each pass sends the slider's value, which
    // starts at 5, to the auxiliary analogue output.
    if (FControl != nullptr) FControl->Set_AuxDAC(0, static_cast<float>(DtoAvalue->value()));
}

void TMintDebug::CrossMonitorChecks() {
    if (FControl == nullptr) return;
    bool spindle = false, guard = false, relay = false, feedback = false;
    FControl->Get_InStateX(kSpindleInput, spindle);
    FControl->Get_InStateX(kGuardInput, guard);
    FControl->Get_OutX(kEStopRelayOutput, relay);
    FControl->Get_InStateX(kEStopFeedbackInput, feedback);
    SpindleDisconnected->setChecked(spindle);
    GuardOpen->setChecked(guard);
    // Agreement is enough here, so both signals off also counts as OK, unlike the emergency-stop
    // check below.
    ShowResult(GuardResult, spindle == guard);
    EStopEnableRly->setChecked(relay);
    EStopFeedback->setChecked(feedback);
    // The relay and its feedback must agree and be on: feedback without the relay is the fault the
    // check exists to catch.
    ShowResult(EStopResult, relay && feedback);
}

// ---- Handlers -----------------------------------------------------------------------------------

void TMintDebug::StartButtClick() {
    // The timer's own state decides which way the button toggles, so the caption is set to match
    // and is not consulted.
    if (Timer->Enabled()) {
        Timer->SetEnabled(false);
        StartButt->setText("Start Reading");
    } else {
        StartButt->setText("Stop Reading");
        Timer->SetEnabled(true);
    }
}

void TMintDebug::Button1Click() {
    Timer->SetEnabled(false);
}

void TMintDebug::FlashButtClick() {
    StartFlashing = FlashButt->isChecked();
    FlashCounter = 0;
}

void TMintDebug::MintRunButtClick() {
    // The click has already flipped the button, so its checked state is the state the user wants.
    if (MintRunButt->isChecked())
        MintRun();
    else
        MintStop();
}

void TMintDebug::CheckBoxClick(QCheckBox* Box) {
    // The output number comes from the property set in the constructor, so a further box needs
    // only its own Tag to use this handler.
    const int32_t number = Box->property("Tag").toInt();
    if (Box->isChecked())
        SetOutput(number);
    else
        ClearOutput(number);
}

void TMintDebug::SetOutput(int32_t Number) {
    if (FControl != nullptr) FControl->Set_OutX(Number, true);
}

void TMintDebug::ClearOutput(int32_t Number) {
    if (FControl != nullptr) FControl->Set_OutX(Number, false);
}

void TMintDebug::MintRun() {
    bool running = true;
    // The program is started only after a successful answer that it is stopped; no control or a
    // failed query leaves it alone. MintStop mirrors this for a running program.
    if (FControl != nullptr && FControl->Get_MintRunning(running) && !running) FControl->DoMintRun();
}

void TMintDebug::MintStop() {
    bool running = false;
    if (FControl != nullptr && FControl->Get_MintRunning(running) && running) FControl->DoMintBreak();
}

std::shared_ptr<void> ShowMintDebug(TBasicController& Controller) {
    // Only a TNextMove driver that already has its control gets a window; for any other the result
    // is null.
    auto* driver = dynamic_cast<TNextMove*>(&Controller);
    if (driver == nullptr || !driver->MintController) return nullptr;
    // Both pointers turn null by themselves if Qt destroys the window or frame first, so releasing
    // the handle later deletes nothing twice.
    QPointer<TMintDebug> window = new TMintDebug(driver->MintController.get(), MainWindowWithMdi());
    QPointer<QWidget> frame = window->Frame();
    // The handle's deleter ignores the pointer it is passed and uses the guarded ones. It deletes
    // the frame if there is one, and the window itself only when no frame is left.
    return std::shared_ptr<void>(window.data(), [window, frame](void*) {
        if (frame)
            delete frame.data();
        else if (window)
            delete window.data();
    });
}
