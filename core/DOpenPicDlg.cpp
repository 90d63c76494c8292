/*
 * Adds a picture preview to a file dialog. Each selection change looks for a picture beside the
 * selected file, loads it into the object and refreshes the pane, whose paint box draws straight
 * from that stored image. The pane's widgets belong to the Qt dialog and the object holds plain
 * pointers to them, which are cleared when the pane is destroyed. The picture, label text and
 * button state live in the object itself, so selection changes can be handled with no pane on
 * screen.
 */
#include "core/DOpenPicDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/rtl/FileNames.h"
#include "platform/win/FileAccess.h"
#include "platform/win/WinPaths.h"

namespace {

// The picture beside a program, in the order it is looked for.
constexpr std::array<const char*, 3> kPictureExtensions{".bmp", ".bm3", ".bm2"};

// The preview pane's designed size and the gap the preview window leaves around its picture.
constexpr int kPaneWidth = 200;
constexpr int kPaneHeight = 169;
constexpr int kPreviewBorder = 5;
constexpr int kPreviewExtra = 10;

// Windows' MulDiv: a * b / c rounded to the nearest integer.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // The product is taken in 64 bits, so two 32-bit sizes cannot overflow before the division.
    const int64_t product = a * b;
    const int64_t half = c / 2;
    // Half the divisor is added away from zero because integer division truncates: 5 * 1 / 2 gives
    // (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3. This holds for a positive divisor, which
    // PictureRect passes.
    return static_cast<int32_t>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The case is folded first, so "PART.BM2" and "part.bm2" are treated alike.
bool IsPlainBitmapName(const std::string& fileName) {
    const std::string ext = win::FoldCase(vcl::ExtractFileExt(fileName));
    return ext == ".bm2" || ext == ".bm3";
}

// The paint box of the preview pane: the picture, or "(None)" without one.
class TPaintBox : public QWidget {
public:
    // Keeps a reference to the dialog object and not a copy of its picture, so that object must
    // outlive the widget.
    TPaintBox(TDOpenPictureDialog& owner, QWidget* parent) : QWidget(parent), FOwner(owner) {
        setObjectName(QStringLiteral("PaintBox"));
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter canvas(this);
        const QRect r = rect();
        const QImage& picture = FOwner.Picture();
        // A null image has width 0, so this one test covers both no picture and a failed load.
        if (picture.width() < 1) {
            canvas.drawText(r, Qt::AlignCenter, QStringLiteral("(None)"));
            return;
        }
        canvas.setRenderHint(QPainter::SmoothPixmapTransform);
        canvas.drawImage(TDOpenPictureDialog::PictureRect(picture.size(), r), picture);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { FOwner.ShowPreview(); }

private:
    TDOpenPictureDialog& FOwner;
};

} // namespace

TDOpenPictureDialog::TDOpenPictureDialog() {
    Filter = GraphicFilter();
}

TDOpenPictureDialog::~TDOpenPictureDialog() = default;

// Builds pairs of description and pattern separated by "|", with the combined entry in front. The
// order of the table is the order in the filter. If bmp were the one readable format, the first
// entry would be "All (*.bm2;*.bm3;*.bmp)|*.bm2;*.bm3;*.bmp", followed by three "Bitmaps" entries.
std::string TDOpenPictureDialog::GraphicFilter() {
    struct TFormat {
        const char* Description;
        const char* Extension;
        const char* Reader; // Qt's name of the format that reads it
    };
    static constexpr std::array<TFormat, 7> kFormats{{{"Bitmaps", "bm2", "bmp"},
                                                      {"Bitmaps", "bm3", "bmp"},
                                                      {"Bitmaps", "bmp", "bmp"},
                                                      {"GIF Image", "gif", "gif"},
                                                      {"JPEG Image File", "jpg", "jpeg"},
                                                      {"JPEG Image File", "jpeg", "jpeg"},
                                                      {"Portable Network Graphics", "png", "png"}}};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    std::string all;
    std::string each;
    for (const TFormat& f : kFormats) {
        // Qt reads some formats through plugins, so what is readable can differ between
        // installations; a format without a reader is left out of the combined entry and of the
        // single ones.
        if (!readable.contains(QByteArray(f.Reader))) continue;
        const std::string pattern = std::string("*.") + f.Extension;
        all += (all.empty() ? "" : ";") + pattern;
        each += "|" + std::string(f.Description) + " (" + pattern + ")|" + pattern;
    }
    return "All (" + all + ")|" + all + each;
}

// Swaps the extension and keeps folder and name: for "PART1.NC" it tries "PART1.bmp" first and
// stops at the first hit, so a ".bm2" is reached when neither of the others is there.
std::string TDOpenPictureDialog::PictureFileFor(const std::string& selected) {
    for (const char* ext : kPictureExtensions) {
        const std::string candidate = win::ResolvePath(vcl::ChangeFileExt(selected, ext));
        if (vcl::FileExists(candidate) && win::FileAttributes(candidate) >= 0) return candidate;
    }
    return {};
}

QImage TDOpenPictureDialog::LoadPicture(const std::string& fileName) {
    QImageReader reader(QString::fromStdString(fileName));
    // The format is named outright for these extensions, which Qt does not know as image suffixes.
    if (IsPlainBitmapName(fileName)) reader.setFormat("bmp");
    return reader.read();
}

// Replaces the stored picture, then brings the pane up to date. A name without an extension is not
// probed and leaves no picture.
void TDOpenPictureDialog::DoSelectionChange(const std::string& selected) {
    const bool hasExtension = !vcl::ExtractFileExt(selected).empty();
    // A removable medium is never probed for a picture: it would have to spin up for it.
    if (hasExtension && win::GetDriveType(selected) != win::TDriveType::Removable) {
        const std::string pictureFile = PictureFileFor(selected);
        FPicture = pictureFile.empty() ? QImage() : LoadPicture(pictureFile);
        // A file that exists but cannot be decoded gives a null image and is treated like a
        // missing one: neutral label, preview button off.
        if (!FPicture.isNull()) {
            FLabelText =
                " (" + std::to_string(FPicture.width()) + "x" + std::to_string(FPicture.height()) + ")";
            FPreviewEnabled = true;
        } else {
            FLabelText = "Picture:";
            FPreviewEnabled = false;
            FPicture = QImage();
        }
    } else {
        FPicture = QImage();
    }
    ShowPreviewState();
}

// Works in 64 bits because the proportions are compared by cross-multiplication. A 400x100 picture
// in a 200x100 box gives 40000 >= 20000, so the width becomes 200 and the height 100 * 200 / 400 =
// 50. A 100x400 picture gives 10000 < 80000, so the height becomes 100 and the width 25.
QRect TDOpenPictureDialog::PictureRect(QSize picture, const QRect& box) {
    const int64_t pw = picture.width();
    const int64_t ph = picture.height();
    const int64_t bw = box.width();
    const int64_t bh = box.height();
    // An empty picture gives an empty rectangle, which also keeps zero out of the divisions below.
    if (pw < 1 || ph < 1) return {};
    if (pw <= bw && ph <= bh) {
        // Half of the spare room goes before the picture: 100 pixels in a box of 200 start 50 from
        // its left edge.
        return {box.left() + static_cast<int>((bw - pw) / 2), box.top() + static_cast<int>((bh - ph) / 2),
                static_cast<int>(pw), static_cast<int>(ph)};
    }
    // The side that is longer in proportion to the box takes the box's length, so a wide picture in a
    // low box cannot run out of it.
    if (pw * bh >= ph * bw) return {box.left(), box.top(), static_cast<int>(bw), MulDiv(ph, bw, pw)};
    return {box.left(), box.top(), MulDiv(pw, bh, ph), static_cast<int>(bh)};
}

// Builds the window on the stack and blocks in exec until it is closed; the child widgets are
// freed with it. It works on the stored picture, so it can be called without the pane.
void TDOpenPictureDialog::ShowPreview() {
    // Parented to the active modal widget, normally the running file dialog, so that the preview
    // stays above it.
    QDialog form(QApplication::activeModalWidget(), Qt::Tool);
    form.setObjectName(QStringLiteral("PreviewForm"));
    form.setWindowTitle(QStringLiteral("Preview"));
    form.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    layout->addWidget(panel);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(kPreviewBorder, kPreviewBorder, kPreviewBorder, kPreviewBorder);
    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image"));
    image->setScaledContents(true);
    // An explicit minimum overrides the label's own, which would follow the picture's size; the
    // user can thus shrink the window below the picture, and the scaled contents follow.
    image->setMinimumSize(1, 1);
    if (!FPicture.isNull()) image->setPixmap(QPixmap::fromImage(FPicture));
    inner->addWidget(image);
    if (FPicture.width() > 0) {
        // The border and the frame line count on both sides: 2 * (5 + 1) = 12. With the extra 10,
        // a 320x240 picture opens a window of 342x262.
        const int chrome = 2 * (kPreviewBorder + panel->frameWidth());
        form.resize(FPicture.width() + chrome + kPreviewExtra, FPicture.height() + chrome + kPreviewExtra);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), form.size());
        frame.moveCenter(screen->geometry().center());
        form.move(frame.topLeft());
    }
    form.exec();
}

// Builds the pane and wires it up before the dialog runs. This object must outlive the dialog,
// because the connected handlers capture it by pointer.
void TDOpenPictureDialog::DoShow(QFileDialog& dialog) {
    // Only Qt's own dialog takes an extra pane; it also matches name filters without regard to case.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Drops the picture of an earlier run, so the pane starts with "(None)" until something is
    // selected.
    FPicture = QImage();

    auto* panel = new QWidget(&dialog);
    panel->setObjectName(QStringLiteral("PicturePanel"));
    panel->setMinimumSize(kPaneWidth, kPaneHeight);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 4, 6, 6);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QString::fromStdString(FLabelText), panel);
    label->setObjectName(QStringLiteral("PictureLabel"));
    auto* button = new QToolButton(panel);
    button->setObjectName(QStringLiteral("PreviewButton"));
    button->setToolTip(QStringLiteral("Preview"));
    button->setIcon(panel->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setEnabled(false);
    top->addWidget(label, 1);
    top->addWidget(button);
    column->addLayout(top);
    auto* paintPanel = new QFrame(panel);
    paintPanel->setObjectName(QStringLiteral("PaintPanel"));
    paintPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(paintPanel);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    auto* paintBox = new TPaintBox(*this, paintPanel);
    frameLayout->addWidget(paintBox);
    column->addWidget(paintPanel, 1);

    vcl::AddChooserPane(dialog, panel);

    // These five pointers are set together and cleared together; ShowPreviewState tests just the
    // first and then relies on the others.
    FPicturePanel = panel;
    FPictureLabel = label;
    FPreviewButton = button;
    FPaintPanel = paintPanel;
    FPaintBox = paintBox;
    // With the panel as context object, this connection and the next end when the panel is
    // destroyed, so no selection change arrives for a pane that is gone.
    QObject::connect(button, &QToolButton::clicked, panel, [this] { ShowPreview(); });
    QObject::connect(&dialog, &QFileDialog::currentChanged, panel,
                     [this](const QString& path) { DoSelectionChange(path.toStdString()); });
    // The pane goes with the dialog; the picture and its label text stay for the caller.
    QObject::connect(panel, &QObject::destroyed, [this] { ForgetPane(); });
}

// Copies the stored state into the widgets. Without a pane it returns at once, which lets
// DoSelectionChange run outside a shown dialog.
void TDOpenPictureDialog::ShowPreviewState() {
    if (FPicturePanel == nullptr) return;
    FPictureLabel->setText(QString::fromStdString(FLabelText));
    FPreviewButton->setEnabled(FPreviewEnabled);
    // Schedules a repaint; the paint box fetches the new picture itself when it paints.
    FPaintBox->update();
}

void TDOpenPictureDialog::ForgetPane() {
    FPicturePanel = nullptr;
    FPictureLabel = nullptr;
    FPreviewButton = nullptr;
    FPaintPanel = nullptr;
    FPaintBox = nullptr;
}
