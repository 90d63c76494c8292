// TRSpinEdit: an edit for a real value with an up/down button pair that adds or subtracts an
// increment, with optional limits.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/SpinButton.h"

// The value rules of TRSpinEdit without a window: the text is held here unless a widget redirects
// Text/SetText to itself.
class TRSpinEditLogic {
public:
    using TNotifyEvent = std::function<void(TRSpinEditLogic* Sender)>;

    TRSpinEditLogic() = default;
    virtual ~TRSpinEditLogic() = default;
    TRSpinEditLogic(const TRSpinEditLogic&) = delete;
    TRSpinEditLogic& operator=(const TRSpinEditLogic&) = delete;

    virtual std::string Text() const { return FText; }
    virtual void SetText(const std::string& text);
    virtual bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    virtual void Beep() {}

    // Equal limits mean none.
    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double value) { FMinValue = value; }
    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double value) { FMaxValue = value; }
    long double Increment() const { return FIncrement; }
    void SetIncrement(long double value) { FIncrement = value; }
    // False: the text cannot be typed into, only spun.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool enabled) { FEditorEnabled = enabled; }

    // The text as a number; MinValue when it is none.
    long double GetValue() const;
    long double Value() const { return GetValue(); }
    // Shows the value, limited, with up to 15 significant digits.
    void SetValue(long double value);
    long double CheckValue(long double value) const;

    void UpClick(void* Sender = nullptr);
    void DownClick(void* Sender = nullptr);
    bool IsValidChar(char32_t key) const;
    // Leaving the control: a value outside the limits is limited.
    void DoExit();

    // Raised for every change of the text and every key release.
    TNotifyEvent OnChange;

protected:
    void Change();

private:
    std::string FText = "0";
    bool FReadOnly = false;
    long double FMinValue = 0;
    long double FMaxValue = 0;
    long double FIncrement = 1;
    bool FEditorEnabled = true;
};

class TRSpinEdit : public QLineEdit, public TRSpinEditLogic {
    Q_OBJECT
public:
    explicit TRSpinEdit(QWidget* parent = nullptr);
    ~TRSpinEdit() override;

    std::string Text() const override;
    void SetText(const std::string& text) override;
    bool ReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool readOnly) override { setReadOnly(readOnly); }
    void Beep() override;

    vclui::TSpinButton* Button() const { return FButton; }
    // Entering the control selects the whole text (unless the left mouse button is down).
    bool AutoSelect = true;
    // The smallest height that shows the text whole.
    int32_t GetMinHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void PlaceButton();

    vclui::TSpinButton* FButton = nullptr;
};
