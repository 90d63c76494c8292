/*
 * Turns key presses and button clicks into command numbers and applies them to a single text entry
 * with at most one pending operation. Both input routes meet in Run, which calls DoCommand and
 * shows a message when an evaluation fails. The state is two strings and an operator: the left
 * operand, the text being typed, and what to do with them. Numbers stay text until Evaluate parses
 * them, and each command ends in the virtual ShowDisplay, through which the window copies the
 * entry to its label.
 */
#include "core/CalculatorForm.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <iterator>
#include <numbers>

#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/KeyEvents.h"

// ---- TCalculatorLogic -----------------------------------------------------------------------------

namespace {

// The key at position n gives command n.
constexpr uint16_t KeyTable[] = {
    '0',
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',
    'P',
    vclui::VK_ADD,
    vclui::VK_OEM_PLUS,
    vclui::VK_SUBTRACT,
    vclui::VK_RETURN,
    0x3D,
    vclui::VK_BACK,
    vclui::VK_DELETE,
    vclui::VK_DECIMAL,
    vclui::VK_DIVIDE,
    vclui::VK_MULTIPLY,
    vclui::VK_INSERT,
};

// Limits typing only: Append drops further characters at this length, while pi, results and an
// inserted minus sign are not checked against it.
constexpr size_t MaxDisplayLength = 19;

int32_t PositionOf(uint16_t key) {
    for (size_t n = 0; n < std::size(KeyTable); ++n)
        if (KeyTable[n] == key) return static_cast<int32_t>(n);
    return -1;
}

// Empty text counts as 0. The error pointer may be null when the caller wants no message.
bool ToNumber(const std::string& text, double& value, std::string* error) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    if (vcl::TryStrToFloat(text, value)) return true;
    if (error != nullptr) *error = "'" + text + "' is not a valid floating point value";
    return false;
}

} // namespace

TCalculatorLogic::TCalculatorLogic() = default;

void TCalculatorLogic::SetDisplay(const std::string& text) {
    Accumulator = text;
    CommandLine = text;
    ShowDisplay();
}

// The table is searched with the key as it is before the keypad shift is tried, so keys listed
// there keep their own command. Keypad 1 is code 97: it is not in the table, 97 - 48 = 49 is '1',
// and the command is 1. Codes up to 48 stop early because subtracting would give zero or wrap
// around.
int32_t TCalculatorLogic::CommandOfKey(uint16_t key) {
    const int32_t position = PositionOf(key);
    if (position >= 0 || key <= 48) return position;
    // The keypad's digits sit 48 codes above the main block's.
    return PositionOf(static_cast<uint16_t>(key - 48));
}

// An unknown command changes nothing and still returns true; only an evaluation can return false.
// The display is refreshed in either case.
bool TCalculatorLogic::DoCommand(int32_t command, std::string* error) {
    bool done = true;
    if (command >= 0 && command <= 9)
        Append(static_cast<char>('0' + command));
    else
        switch (command) {
        case cmdPi:
            CommandLine = vcl::FloatToStr(std::numbers::pi);
            break;
        case cmdAdd:
        case cmdAdd + 1:
            StartOperation(opAdd);
            break;
        case cmdSubtract:
            StartOperation(opSubtract);
            break;
        case cmdEquals:
        case cmdEquals + 1:
            done = Evaluate(error);
            break;
        case cmdDeleteLast:
            if (!CommandLine.empty()) CommandLine.pop_back();
            // The entry falls back to "0" rather than going empty, so deleting from "7" gives "0",
            // which the next typed character replaces.
            if (CommandLine.empty()) CommandLine = "0";
            break;
        case cmdClear:
            Accumulator = "0";
            CommandLine = "0";
            Operator = opNone;
            break;
        case cmdPoint:
            Append('.');
            break;
        case cmdDivide:
            StartOperation(opDivide);
            break;
        case cmdMultiply:
            StartOperation(opMultiply);
            break;
        case cmdChangeSign:
            ChangeSign();
            break;
        default:
            break;
        }
    ShowDisplay();
    return done;
}

// A lone "0" is a placeholder that the new character replaces, so 0 then 5 gives "5", not "05".
void TCalculatorLogic::Append(char c) {
    if (CommandLine == "0") CommandLine.clear();
    if (CommandLine.size() < MaxDisplayLength) CommandLine += c;
}

// The entry becomes the left operand as text, without being parsed here; a malformed number is
// noticed only in Evaluate. The new operator replaces any earlier one.
void TCalculatorLogic::StartOperation(TOperator op) {
    Accumulator = CommandLine;
    CommandLine = "0";
    Operator = op;
}

bool TCalculatorLogic::Evaluate(std::string* error) {
    // With nothing pending the entry is neither parsed nor reformatted: "5" stays "5".
    if (Operator == opNone) return true;
    double a = 0;
    double b = 0;
    // Both operands are parsed before any member is written, which is what leaves the state intact
    // on failure.
    if (!ToNumber(Accumulator, a, error) || !ToNumber(CommandLine, b, error)) return false;
    std::string result;
    switch (Operator) {
    case opAdd:
        result = vcl::FloatToStrF(a + b, vcl::ffFixed, 10, 4);
        break;
    case opSubtract:
        result = vcl::FloatToStrF(a - b, vcl::ffFixed, 10, 4);
        break;
    case opMultiply:
        result = vcl::FloatToStrF(a * b, vcl::ffFixed, 10, 4);
        break;
    case opDivide:
        // Division by zero is not an error: it gives "0" and counts as success. Other results
        // carry four decimals, so 7 / 2 becomes "3.5000".
        result = b == 0 ? "0" : vcl::FloatToStrF(a / b, vcl::ffFixed, 10, 4);
        break;
    case opNone:
        break;
    }
    CommandLine = result;
    Accumulator = result;
    // Clearing the operator makes a second evaluation in a row do nothing.
    Operator = opNone;
    return true;
}

// Toggles a leading minus: "5" becomes "-5" and then "5" again. Zero gets no sign, and text whose
// only minus is further in, as in an exponent, is left alone.
void TCalculatorLogic::ChangeSign() {
    if (CommandLine.empty() || CommandLine == "0") return;
    if (CommandLine.find('-') != std::string::npos) {
        if (CommandLine.front() == '-') CommandLine.erase(0, 1);
    } else {
        CommandLine.insert(0, 1, '-');
    }
}

// ---- TCalculator ----------------------------------------------------------------------------------

namespace {

// These continue after the last command, 21, so they can index FButtons, but the click handler
// deals with them itself and never passes them to DoCommand.
constexpr int32_t OkButton = 22;
constexpr int32_t CancelButton = 23;

struct TButtonPlace {
    int32_t Index; // tag, or OkButton / CancelButton
    const char* Caption;
    int Row;
    int Column;
};

// Row 0 belongs to the display, so the buttons start at row 1.
constexpr TButtonPlace ButtonPlaces[] = {
    {TCalculatorLogic::cmdClear, "C", 1, 0},
    {TCalculatorLogic::cmdDeleteLast, "CE", 1, 1},
    {OkButton, "<<", 1, 2},
    {CancelButton, "X", 1, 3},
    {7, "7", 2, 0},
    {8, "8", 2, 1},
    {9, "9", 2, 2},
    {TCalculatorLogic::cmdDivide, "/", 2, 3},
    {4, "4", 3, 0},
    {5, "5", 3, 1},
    {6, "6", 3, 2},
    {TCalculatorLogic::cmdMultiply, "*", 3, 3},
    {1, "1", 4, 0},
    {2, "2", 4, 1},
    {3, "3", 4, 2},
    {TCalculatorLogic::cmdSubtract, "-", 4, 3},
    {0, "0", 5, 0},
    {TCalculatorLogic::cmdPoint, ".", 5, 1},
    {TCalculatorLogic::cmdChangeSign, "+/-", 5, 2},
    {TCalculatorLogic::cmdAdd, "+", 5, 3},
    {TCalculatorLogic::cmdPi, "PI", 6, 0},
    {TCalculatorLogic::cmdEquals, "=", 6, 1},
};

} // namespace

TCalculator::TCalculator(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Calculator"));
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    FDisplay = new QLabel(this);
    FDisplay->setObjectName(QStringLiteral("Display"));
    FDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FDisplay->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FDisplay->setMinimumWidth(150);
    grid->addWidget(FDisplay, 0, 0, 1, 4);
    for (const TButtonPlace& place : ButtonPlaces) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromLatin1(place.Caption));
        // Without focus on the buttons, key presses keep reaching the dialog's keyPressEvent after
        // a click.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(32, 24);
        grid->addWidget(button, place.Row, place.Column);
        FButtons.at(static_cast<size_t>(place.Index)) = button;
        const int32_t index = place.Index;
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (index == CancelButton) {
                reject();
            } else if (index == OkButton) {
                // A display that is no number keeps the calculator open.
                if (Run(cmdEquals)) accept();
            } else {
                Run(index);
            }
        });
    }
    // Tags 12 and 15 have keys but no buttons of their own.
    FButtons.at(12) = FButtons.at(cmdAdd);
    FButtons.at(15) = FButtons.at(cmdEquals);
    // Must come after FDisplay is created, because clearing writes to the label.
    FormCreate();
}

TCalculator::~TCalculator() = default;

void TCalculator::FormCreate() {
    DoCommand(cmdClear);
    Operator = opNone;
}

void TCalculator::ShowDisplay() {
    FDisplay->setText(QString::fromStdString(CommandLine));
}

bool TCalculator::Run(int32_t command) {
    std::string error;
    if (DoCommand(command, &error)) return true;
    vcl::MessageDlg(error, vcl::mtError, {vcl::mbOK});
    return false;
}

// The base class is not called, so Return evaluates instead of triggering a default button. Keys
// without a command are accepted too and go no further.
void TCalculator::keyPressEvent(QKeyEvent* event) {
    const uint16_t key = vclui::VirtualKeyOf(*event);
    if (key == vclui::VK_ESCAPE) {
        reject();
        return;
    }
    const int32_t command = CommandOfKey(key);
    if (command >= 0) Run(command);
    event->accept();
}
