// TFanucSystemForm: the SYSTEM page of the 21i: fixed parameter and diagnosis lists and the PMC
// ladder, whose contacts and coils are drawn from the codes 1 to 6 of its lines.
#pragma once

#include "core/data_types.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
namespace vcl {
class TTimer;
}

// The ladder: text lines in which the characters 1-2 are a normally open contact, 3-4 a normally
// closed one and 5-6 a coil.
class TFanucLadder : public QWidget {
public:
    explicit TFanucLadder(QWidget* Parent);
    std::vector<std::string> Lines;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TFanucSystemForm : public QWidget {
    Q_OBJECT
public:
    explicit TFanucSystemForm(QWidget* Parent);
    ~TFanucSystemForm() override;

    void Initialise(TUnits Units);
    void SetUnits(TUnits Units);
    void ShowParams();
    void ShowDiags();
    void ShowPMC();
    void HideAll();
    void Timer1Timer();

    QWidget *Params = nullptr, *Diags = nullptr, *PMC = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr;
    TFanucLadder* Memo3 = nullptr;
    bool OnOff = true;
    std::unique_ptr<vcl::TTimer> Timer1;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TUnits FUnits = Metric;
};

// The fixed texts of the three lists.
extern const std::vector<std::string> FanucParamLines, FanucDiagLines, FanucLadderLines;
