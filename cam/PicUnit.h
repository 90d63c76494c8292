// The drawing-import wizard's pictures: a check box ticked and unticked, and one picture per cut kind,
// drawn in code.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

class QLabel;
class QPainter;
class QString;
class QWidget;

class TPicModule {
public:
    TPicModule();

    std::vector<QImage> CheckImages;      // 16 x 16: 0 unticked, 1 ticked
    std::vector<QImage> LargeCheckImages; // 32 x 32, by cut kind
    std::vector<QImage> TickImages;
    const std::vector<QImage>* FUseImages = &LargeCheckImages;

    void Draw(QPainter& Canvas, int32_t X, int32_t Y, int32_t Index) const;
    void DrawCheck(QPainter& Canvas, int32_t X, int32_t Y, bool Ticked) const;
    QImage Picture(int32_t Index) const;
};

// The wizard's picture module while a wizard runs.
extern TPicModule* PicModule;

// Sizes of the cut and check pictures; 0 without a module.
int32_t GetPicWidth();
int32_t GetPicHeight();
int32_t GetCheckWidth();
int32_t GetCheckHeight();

// A page's bold header line ("Image1", the place of the header picture).
QLabel* PageHeader(QWidget* Page, const QString& Text);
