// A status bar of fixed-width text panels, as the 3D view's bars use them.
#pragma once

#include <QLabel>
#include <QWidget>

#include <vector>

class QHBoxLayout;

class TStatusPanels : public QWidget {
public:
    // One panel per width; a width below 0 makes the last panel take the rest.
    TStatusPanels(const std::vector<int>& widths, QWidget* parent);
    int Count() const { return int(FPanels.size()); }
    QString Text(int i) const { return FPanels[i]->text(); }
    void SetText(int i, const QString& text);
    int Width(int i) const { return FPanels[i]->maximumWidth(); }
    void SetWidth(int i, int width);
    // Widens panel i to the text's width plus margin when the text does not fit; never shrinks it.
    void FitText(int i, int margin);
    // The width the panel's text takes.
    int TextWidth(int i) const;
    QLabel* Panel(int i) const { return FPanels[i]; }
    QHBoxLayout* Layout() const { return FLayout; }

private:
    std::vector<QLabel*> FPanels;
    QHBoxLayout* FLayout;
};
