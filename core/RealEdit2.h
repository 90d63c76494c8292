// TRealEdit: a one-line edit for a real or integer value held in millimetres and shown in mm, metres,
// inches or feet, with optional limits, typing filter and a caption label beside it.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

enum TEditType { etReal, etInt };

enum TLabelPos {
    lpLeftTop,
    lpLeftCenter,
    lpLeftBottom,
    lpTopLeft,
    lpBottomLeft,
    lpLeftTopLeft,
    lpLeftCenterLeft,
    lpLeftBottomLeft,
    lpTopCenter,
    lpBottomCenter,
    lpRightTop,
    lpRightCenter,
    lpRighBottom
};

// Where the caption label goes (its top-left corner, in the parent's co-ordinates) for an edit at
// (editLeft, editTop) of the given size, a label of the given size whose caption is captionWidth
// pixels wide, and the margin between them.
struct TLabelPlace {
    int32_t Left = 0;
    int32_t Top = 0;
    bool operator==(const TLabelPlace&) const = default;
};
TLabelPlace PlaceLabel(TLabelPos position, int32_t editLeft, int32_t editTop, int32_t editWidth,
                       int32_t editHeight, int32_t labelWidth, int32_t labelHeight, int32_t captionWidth,
                       int32_t margin);

// The value rules of TRealEdit without a window: the text it reads and writes is held here unless a
// widget redirects Text/SetText to itself.
class TRealEditLogic {
public:
    using TNotifyEvent = std::function<void(TRealEditLogic* Sender)>;

    TRealEditLogic();
    virtual ~TRealEditLogic();
    TRealEditLogic(const TRealEditLogic&) = delete;
    TRealEditLogic& operator=(const TRealEditLogic&) = delete;

    // The text shown; SetText is the program writing it (not a user modification).
    virtual std::string Text() const { return FText; }
    virtual void SetText(const std::string& text) { FText = text; }
    // The caret position (0 = before the first character).
    virtual int32_t CaretPos() const { return static_cast<int32_t>(FText.size()); }
    virtual void SetMaxLength(int32_t length) { FMaxLength = length; }
    int32_t MaxLength() const { return FMaxLength; }

    // The user changed the text (typing, pasting); the mark is never cleared.
    void UserEdit(const std::string& text);
    bool Modified() const { return FModified; }
    void MarkModified() { FModified = true; }

    // The value in millimetres read from the text (limits applied afterwards, see GetRValue).
    long double GetRValue();
    void SetRValue(long double valueMm);
    long double ValueR() { return GetRValue(); }
    void SetValueR(long double valueMm) { SetRValue(valueMm); }
    int32_t GetIValue();
    void SetIValue(int32_t value);
    int32_t ValueI() { return GetIValue(); }
    void SetValueI(int32_t value) { SetIValue(value); }

    // Limits in millimetres; 0 means none for SetMax and SetMin, SetMaxMin applies them as they are.
    long double Max() const { return FMax; }
    long double Min() const { return FMin; }
    void SetMax(long double value);
    void SetMin(long double value);
    void SetMaxMin(long double max, long double min);

    TEditType EditType() const { return FEditType; }
    void SetEditType(TEditType type);
    bool PosOnly() const { return FPosOnly; }
    void SetPosOnly(bool posOnly);
    bool Metric() const { return FMetric; }
    void SetMetric(bool metric);
    bool ImperialFeet() const { return FImperialFeet; }
    void SetImperialFeet(bool feet);
    bool MetricMeter() const { return FMetricMeter; }
    void SetMetricMeter(bool meter);
    bool IgnoreImperialConversion() const { return FIgnoreImperialConversion; }
    void SetIgnoreImperialConversion(bool ignore) { FIgnoreImperialConversion = ignore; }

    // Raised at the commit points only: leaving the control after a modification, releasing Enter
    // after a modification, pasting with Ctrl+V, and leaving it emptied.
    TNotifyEvent OnChange;
    // Declared for windows that assign it; never raised.
    TNotifyEvent OnStartChange;
    // Replaces the built-in exit handler (CheckOnExit) when assigned.
    TNotifyEvent OnExit;

    // Whether the typed character may go into the text (Backspace is 8).
    bool IsValid(char32_t key);
    // An empty text becomes "0" and raises OnChange.
    void CheckOnExit();
    // Leaving the control: the exit handler, then OnChange when the text was ever modified.
    void DoExit();
    // A key was released (virtual-key code): Enter commits a modified text.
    void KeyUp(uint16_t key);
    // The user pasted: commits a modified text.
    void Pasted();

protected:
    void Change();

private:
    void ShowValueAgain();
    // The value and text become the limit without checking the limits again.
    void BecomeLimit(long double limit);
    std::string FormatShown(long double valueMm) const;
    void ApplyLimits();

    std::string FText = "0";
    int32_t FMaxLength = 0;
    bool FModified = false;

    bool FDecimal = false;
    bool FMinus = false;
    long double FValue = 0;
    long double FRValueStored = 0;
    long double FMax = 0;
    long double FMin = 0;
    TEditType FEditType = etReal;
    bool FPosOnly = false;
    bool FMetric = true;
    bool FImperialFeet = false;
    bool FMetricMeter = false;
    bool FIgnoreImperialConversion = false;
};

// The edit itself. The label is created on first use of SetLabelCaption in the edit's parent.
class TRealEdit : public QLineEdit, public TRealEditLogic {
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);
    ~TRealEdit() override;

    std::string Text() const override;
    void SetText(const std::string& text) override;
    int32_t CaretPos() const override;
    void SetMaxLength(int32_t length) override;

    std::string LabelCaption() const { return FLabelCaption; }
    void SetLabelCaption(const std::string& caption);
    TLabelPos LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPos position);
    int32_t LabelMargin() const { return FLabelMargin; }
    void SetLabelMargin(int32_t margin);
    QLabel* Label() const { return FLabel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceTheLabel();
    void UpdateColours();

    QPointer<QLabel> FLabel;
    std::string FLabelCaption;
    TLabelPos FLabelPosition = lpTopLeft;
    int32_t FLabelMargin = 4;
};
