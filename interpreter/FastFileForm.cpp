/*
 * Builds a small fixed-size progress window and places it in a frame supplied by PlaceChildWindow.
 * Position, bounds and deletion all go through that frame, while the progress bar and labels are
 * public for the caller to update. The frame must exist before the caption is set or the position
 * store is attached.
 */
#include "interpreter/FastFileForm.h"

#include "core/FormPosSize.h"
#include "platform/ui/ChildWindows.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 386;
constexpr int kClientHeight = 47;
constexpr int kStatusHeight = 20;
constexpr int kSecondLabelLeft = 120;

} // namespace

TFastFileInputForm::TFastFileInputForm(QWidget* owner) {
    setObjectName(QStringLiteral("FastFileInputForm"));
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("Panel1"));
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(2, 2, 2, 2);
    Progress = new QProgressBar(upper);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    upperLayout->addWidget(Progress);
    layout->addWidget(upper, 1);

    auto* lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("Panel2"));
    lower->setFixedHeight(kStatusHeight);
    LineStatus0 = new QLabel(lower);
    LineStatus0->setObjectName(QStringLiteral("LineStatus0"));
    // The labels are placed by hand: the first spans 2 to 118, and the second starts at 120 and is
    // 386 - 120 - 2 = 264 wide.
    LineStatus0->setGeometry(2, 2, kSecondLabelLeft - 4, kStatusHeight - 4);
    LineStatus1 = new QLabel(lower);
    LineStatus1->setObjectName(QStringLiteral("LineStatus1"));
    LineStatus1->setGeometry(kSecondLabelLeft, 2, kClientWidth - kSecondLabelLeft - 2, kStatusHeight - 4);
    layout->addWidget(lower);

    FFrame = PlaceChildWindow(this, owner);
    SetCaption(QStringLiteral("File Input"));

    // Attached to the frame, since that is what moves among the siblings.
    FormPosSize1 = new TFormPosSize(FFrame);
    FormPosSize1->SetControlName("FastFileInputForm");
    // Runs before the window is shown, so a restored position does not appear as a jump.
    FormPosSize1->Loaded();
    FFrame->show();
    show();
}

TFastFileInputForm::~TFastFileInputForm() = default;

QWidget* TFastFileInputForm::Frame() const {
    return FFrame;
}

QRect TFastFileInputForm::Bounds() const {
    return Frame()->frameGeometry();
}

// move() places a window by its frame, so the frame's top left lands on the rectangle's.
void TFastFileInputForm::SetBounds(const QRect& bounds) {
    // Only the position is used; the size in the rectangle is ignored because the form is fixed.
    Frame()->move(bounds.topLeft());
}

void TFastFileInputForm::SetCaption(const QString& caption) {
    SetChildWindowCaption(this, FFrame, caption);
}

void TFastFileInputForm::Release() {
    // An MDI child's frame owns the form (and the position store, which saves as it goes).
    delete Frame();
}
