// TCalculator: the small modal four-function calculator that edits a number and hands it back in its
// display text (read it after an OK close).
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QToolButton;

enum TOperator { opAdd, opSubtract, opMultiply, opDivide, opNone };

// The calculator's commands without a window. Commands are numbered as the buttons' tags:
// 0-9 digits, 10 pi, 11 and 12 add, 13 subtract, 14 and 15 evaluate, 16 delete the last character,
// 17 clear, 18 ".", 19 divide, 20 multiply, 21 change sign.
class TCalculatorLogic {
public:
    static constexpr int32_t cmdPi = 10;
    static constexpr int32_t cmdAdd = 11;
    static constexpr int32_t cmdSubtract = 13;
    static constexpr int32_t cmdEquals = 14;
    static constexpr int32_t cmdDeleteLast = 16;
    static constexpr int32_t cmdClear = 17;
    static constexpr int32_t cmdPoint = 18;
    static constexpr int32_t cmdDivide = 19;
    static constexpr int32_t cmdMultiply = 20;
    static constexpr int32_t cmdChangeSign = 21;

    TCalculatorLogic();
    virtual ~TCalculatorLogic() = default;

    // Starts a use with the number to edit.
    void SetDisplay(const std::string& text);
    // The display text.
    const std::string& Display() const { return CommandLine; }

    // Runs one command. False when evaluating met a display or accumulator that is no number: the
    // state stays as it was and error tells why.
    bool DoCommand(int32_t command, std::string* error = nullptr);
    // The command of a virtual key, or -1.
    static int32_t CommandOfKey(uint16_t key);

    std::string Accumulator = "0";
    std::string CommandLine = "0";
    TOperator Operator = opNone;

protected:
    // Shows CommandLine; the window overrides it.
    virtual void ShowDisplay() {}

private:
    void Append(char c);
    void StartOperation(TOperator op);
    bool Evaluate(std::string* error);
    void ChangeSign();
};

class TCalculator : public QDialog, public TCalculatorLogic {
    Q_OBJECT
public:
    explicit TCalculator(QWidget* parent = nullptr);
    ~TCalculator() override;

    // The buttons by tag (0..21), then "<<" (22) and "X" (23).
    QToolButton* Button(int32_t index) const { return FButtons.at(static_cast<size_t>(index)); }
    QLabel* DisplayLabel() const { return FDisplay; }

protected:
    void ShowDisplay() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    // Runs the command; a failed evaluation is reported to the user.
    bool Run(int32_t command);

    QLabel* FDisplay = nullptr;
    std::array<QToolButton*, 24> FButtons{};
};
