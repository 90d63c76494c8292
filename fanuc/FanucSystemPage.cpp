/*
 * Shows one of three panels at a time: fixed parameter lines, fixed diagnosis lines or a ladder
 * diagram. The ladder is composed once at start-up as text lines in which codes 1 to 6 stand for
 * halves of symbols, and the paint code turns those into strokes on a character grid. A timer
 * started by the constructor swaps two of the diagnosis lines while their panel is visible. The
 * three Show methods go through HideAll, which also fits the panels and their contents to the
 * page.
 */
#include "fanuc/FanucSystemPage.h"

#include "fanuc/FScreenLabels.h"
#include "platform/app/Timer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextEdit>

const std::vector<std::string> FanucParamLines = {"P0001  00000000       P0009  01000100",
                                                  "P0002  00000001       P0010  10000000",
                                                  "P0003  00000001       P0011  01000000",
                                                  "P0004  00110100       P0012  00000001",
                                                  "P0005  00110100       P0013  00000001",
                                                  "P0006  00110100       P0014  00000000",
                                                  "P0007  00010100       P0015  10000000",
                                                  "P0008  00000011       P0016  00000000",
                                                  " "};

const std::vector<std::string> FanucDiagLines = {
    "D0017  00000000       D0025  01000100", "D0018  00000001       D0026  10000000",
    "D0019  00000001       D0027  01000000", "D0020  00110100       D0028  00000001",
    "D0021  00110100       D0029  00000001", "D0022  00110100       D0030  00000000",
    "D0023  00010100       D0031  10000000", "D0024  00000011       D0032  00000000"};

namespace {

// The two states of the diagnosis lines at indexes 5 and 6. The second state repeats the texts of
// FanucDiagLines, so the list returns to its starting look on every other tick.
const char* const DiagFlash[2][2] = {
    {"D0022  10110100       D0030  00101010", "D0023  00100010       D0031  00000000"},
    {"D0022  00110100       D0030  00000000", "D0023  00010100       D0031  10000000"}};

// One rung: the signal names over their contacts and the coil.
void Rung(std::vector<std::string>& lines, const std::string& a, const std::string& b,
          const std::string& coil, bool closedB) {
    // Cuts as well as pads: a name longer than its field loses its end. The length counts bytes,
    // not characters.
    auto pad = [](std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    };
    // The bar takes two bytes in UTF-8 but one column, so 40 bytes make 39 columns. The first name
    // starts at column 3, counted from 0, right over its contact in the next line.
    lines.push_back(pad("\xC2\xA6  " + pad(a, 8) + pad(b, 20) + coil, 40));
    // The first contact is drawn open in each rung; closedB picks the second one. A hex escape
    // takes in every hex digit that follows it, so the text right after a code must not begin with
    // 0-9 or A-F.
    lines.push_back(std::string("\xC2\xA6--\x01\x02-----") + (closedB ? "\x03\x04" : "\x01\x02") +
                    "---------------------\x05\x06--\xC2\xA6");
    lines.push_back("\xC2\xA6                                       \xC2\xA6");
}

std::vector<std::string> BuildLadder() {
    std::vector<std::string> lines = {"+--------------------------------------+",
                                      "\xC2\xA6 PMC LADDER  LEVEL 1                  \xC2\xA6"};
    Rung(lines, "ONE", "*IT", "FLASHL", true);
    Rung(lines, "FLASHL", "SA", "DRONLA", false);
    Rung(lines, "SA", "*EMG", "DRONRE", true);
    Rung(lines, "DRONLA", "DRONRE", "DVONPB", false);
    Rung(lines, "*EMG", "ONE", "SA", true);
    Rung(lines, "PROKEY", "KEY1", "KEY2", false);
    Rung(lines, "KEY1", "KEY2", "KEY3", true);
    Rung(lines, "KEY3", "*IT", "PROKEY", false);
    Rung(lines, "DVONPB", "FLASHL", "*IT", true);
    Rung(lines, "KEY2", "PROKEY", "ONE", false);
    Rung(lines, "SA", "KEY3", "*EMG", true);
    Rung(lines, "DRONRE", "ONE", "KEY1", false);
    lines.push_back("\xC2\xA6 END1                                 \xC2\xA6");
    lines.push_back("+--------------------------------------+");
    return lines;
}

QPlainTextEdit* Memo(QWidget* parent, const std::vector<std::string>& lines) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(FanucScreenFont());
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + QString::fromStdString(lines[i]);
    memo->setPlainText(text);
    return memo;
}

} // namespace

// Filled during static initialisation, so a global object in another source file can't rely on it
// in its own constructor.
const std::vector<std::string> FanucLadderLines = BuildLadder();

TFanucLadder::TFanucLadder(QWidget* Parent) : QWidget(Parent), Lines(FanucLadderLines) {}

// Each character takes one cell of w by h, and a symbol spans two neighbouring cells. The cell
// height equals the font's 8 pixels, so the bars of successive rows follow without a gap.
void TFanucLadder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = FanucScreenFont();
    font.setPixelSize(8);
    p.setFont(font);
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance('M'), h = 8;
    p.setPen(Qt::black);
    for (size_t row = 0; row < Lines.size(); ++row) {
        // The conversion from UTF-8 turns the two-byte bar into one character, so col counts
        // screen columns.
        const QString line = QString::fromStdString(Lines[row]);
        const int y = static_cast<int>(row) * h;
        for (int col = 0; col < line.size(); ++col) {
            const QChar c = line[col];
            const int x = col * w, mid = y + h / 2;
            switch (c.unicode()) {
            case 1: // contact, left half
            case 3:
                // The left half draws the wire from the cell's edge to its middle and a plate
                // there; the right half mirrors it. With w = 5 the plates stand at x + 2 and x +
                // 7.
                p.drawLine(x, mid, x + w / 2, mid);
                p.drawLine(x + w / 2, y + 1, x + w / 2, y + h - 1);
                // The slash of a closed contact runs on into the next cell and is drawn by the
                // left half alone, so code 4 has to follow code 3 directly.
                if (c.unicode() == 3) p.drawLine(x + w / 2, y + h - 1, x + 2 * w - w / 2, y + 1);
                break;
            case 2: // contact, right half
            case 4:
                p.drawLine(x + w / 2, y + 1, x + w / 2, y + h - 1);
                p.drawLine(x + w / 2, mid, x + w, mid);
                break;
            case 5: // coil
                // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: a
                // start of 90 and a span of 180 give the left half of the ellipse.
                p.drawArc(QRect(x + w / 2, y + 1, w, h - 2), 90 * 16, 180 * 16);
                p.drawLine(x, mid, x + w / 2, mid);
                break;
            case 6:
                // The right half, from -90 to 90 degrees. Its rectangle starts half a cell back:
                // with w = 4, codes 5 and 6 use the same rectangle, and the two arcs close into
                // one coil.
                p.drawArc(QRect(x - w / 2, y + 1, w, h - 2), -90 * 16, 180 * 16);
                p.drawLine(x + w / 2, mid, x + w, mid);
                break;
            default:
                // drawText places the baseline and not the top of the text, hence the ascent.
                p.drawText(x, y + m.ascent(), QString(c));
            }
        }
    }
}

TFanucSystemForm::TFanucSystemForm(QWidget* Parent)
    : QWidget(Parent), Timer1(std::make_unique<vcl::TTimer>()) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xE1, 0xE1, 0xE1));
    palette.setColor(QPalette::Base, QColor(0xE1, 0xE1, 0xE1));
    setPalette(palette);
    Params = new QWidget(this);
    Diags = new QWidget(this);
    PMC = new QWidget(this);
    Memo1 = Memo(Params, FanucParamLines);
    Memo2 = Memo(Diags, FanucDiagLines);
    Memo3 = new TFanucLadder(PMC);
    Timer1->SetInterval(90);
    // The handler uses Diags and Memo2. Timer1 is a member, so it is destroyed before the QWidget
    // base deletes those children.
    Timer1->OnTimer = [this](void*) { Timer1Timer(); };
    Timer1->SetEnabled(true);
    HideAll();
}

TFanucSystemForm::~TFanucSystemForm() = default;

void TFanucSystemForm::Initialise(TUnits Units) {
    FUnits = Units;
}

void TFanucSystemForm::SetUnits(TUnits Units) {
    FUnits = Units;
}

// Leaves no panel visible; the Show methods then show their own. The panels are sized first
// because each content widget copies its parent's rectangle.
void TFanucSystemForm::HideAll() {
    for (QWidget* panel : {Params, Diags, PMC}) {
        panel->hide();
        panel->setGeometry(rect());
    }
    for (QWidget* memo :
         {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Memo2), static_cast<QWidget*>(Memo3)})
        memo->setGeometry(memo->parentWidget()->rect());
}

// No layout manages these widgets, so they follow the page by hand, again panels before contents.
void TFanucSystemForm::resizeEvent(QResizeEvent*) {
    for (QWidget* panel : {Params, Diags, PMC})
        panel->setGeometry(rect());
    for (QWidget* memo :
         {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Memo2), static_cast<QWidget*>(Memo3)})
        memo->setGeometry(memo->parentWidget()->rect());
}

void TFanucSystemForm::ShowParams() {
    HideAll();
    Params->show();
}

void TFanucSystemForm::ShowDiags() {
    HideAll();
    Diags->show();
}

void TFanucSystemForm::ShowPMC() {
    HideAll();
    PMC->show();
}

// OnOff flips even while the panel is hidden. It starts true, so the first tick makes it false and
// selects the second pair of lines.
void TFanucSystemForm::Timer1Timer() {
    OnOff = !OnOff;
    // isVisible is also false while a parent is hidden, so the text isn't rebuilt when nobody can
    // see it.
    if (!Diags->isVisible()) return;
    const auto& lines = DiagFlash[OnOff ? 0 : 1];
    QStringList text = Memo2->toPlainText().split('\n');
    // Indexes 5 and 6 are written below, so at least seven lines are needed.
    if (text.size() < 7) return;
    text[5] = lines[0];
    text[6] = lines[1];
    Memo2->setPlainText(text.join('\n'));
}
