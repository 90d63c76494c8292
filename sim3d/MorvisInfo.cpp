#include "sim3d/MorvisInfo.h"

#include "platform/rtl/NumberText.h"
#include "sim3d/ViewDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <sstream>

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

std::string TMrvsInfoForm::T(std::string text) const {
    if (FTranslate) FTranslate(const_cast<TMrvsInfoForm*>(this), text);
    return text;
}

void TMrvsInfoForm::Row(QWidget* page, const std::string& caption, const QString& value) {
    auto* form = static_cast<QFormLayout*>(page->layout());
    auto* label = new QLabel(value, page);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(Q(T(caption)), label);
    FValues.emplace_back(caption, label);
}

TMrvsInfoForm::TMrvsInfoForm(QWidget* owner, const gls::TGLFacts& f, const TTranslateEvent& translate)
    : QDialog(owner), FTranslate(translate) {
    setWindowTitle(Q(T("Display Information")));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);
    auto page = [&](const std::string& name) {
        auto* w = new QWidget(Pages);
        new QFormLayout(w);
        Pages->addTab(w, Q(T(name)));
        return w;
    };
    auto num = [](int v) { return QString::number(v); };
    auto yesNo = [&](bool b) { return Q(T(b ? "yes" : "no")); };

    QWidget* common = page("Common");
    Row(common, "OpenGL vendor :", Q(f.Vendor));
    const char* accel = !f.GenericFormat       ? "Installable Client Driver"
                        : f.GenericAccelerated ? "Mini-Client Driver"
                                               : "Generic Software Driver";
    Row(common, "Acceleration :", Q(T(accel)));
    Row(common, "Version Info :", Q(f.Version));
    Row(common, "Double buffered :", yesNo(f.DoubleBuffered));
    // The pixel format's swap flags have no counterpart here.
    Row(common, "Buffer switch mode :", Q(T(f.DoubleBuffered ? "no info available" : "n/a")));
    Row(common, "Stereo enabled :", yesNo(f.Stereo));

    QWidget* depths = page("Buffer and pixel depths");
    const std::string rgba = T("red: %d,  green: %d,  blue: %d,  alpha: %d  bits");
    const std::string bits = T("%d bits");
    Row(depths, "Color buffer :", Q(vcl::Format(rgba, {f.RedBits, f.GreenBits, f.BlueBits, f.AlphaBits})));
    Row(depths, "Depth buffer :", Q(vcl::Format(bits, {f.DepthBits})));
    Row(depths, "Stencil buffer :", Q(vcl::Format(bits, {f.StencilBits})));
    Row(depths, "Accumulation buffer :",
        Q(vcl::Format(rgba, {f.AccumRedBits, f.AccumGreenBits, f.AccumBlueBits, f.AccumAlphaBits})));
    Row(depths, "Auxilliary buffers :", num(f.AuxBuffers));
    Row(depths, "Subpixels :", num(f.Subpixels));
    Row(depths, "supported overlays :", num(f.Overlays));
    Row(depths, "supported underlays :", num(f.Underlays));

    QWidget* limits = page("Maximum values");
    Row(limits, "Clip planes :", num(f.MaxClipPlanes));
    Row(limits, "Evaluation order :", num(f.MaxEvalOrder));
    Row(limits, "Light sources :", num(f.MaxLights));
    Row(limits, "List nesting :", num(f.MaxListNesting));
    Row(limits, "Modelview stack :", num(f.MaxModelViewStack));
    Row(limits, "Name stack :", num(f.MaxNameStack));
    Row(limits, "Pixel map table:", num(f.MaxPixelMapTable));
    Row(limits, "Projection stack :", num(f.MaxProjectionStack));
    Row(limits, "Texture size:", num(f.MaxTextureSize));
    Row(limits, "Texture stack :", num(f.MaxTextureStack));
    Row(limits, "Viewport Dimensions :", num(std::max(f.MaxViewportWidth, f.MaxViewportHeight)));

    Extensions = new QListWidget(Pages);
    std::istringstream words(f.Extensions);
    for (std::string w; words >> w;)
        Extensions->addItem(Q(w));
    Pages->addTab(Extensions, Q(T("Supported extensions")));

    auto* box = new QDialogButtonBox(this);
    auto* close = box->addButton(Q(T("Close")), QDialogButtonBox::RejectRole);
    box->addButton(viewdlg::HelpButton(box, 190), QDialogButtonBox::HelpRole);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(box);
}

QString TMrvsInfoForm::ValueOf(const std::string& caption) const {
    for (const auto& [c, label] : FValues)
        if (c == caption) return label->text();
    return {};
}

void ShowInfoForm(QWidget* owner, const gls::TGLFacts& facts, const TTranslateEvent& translate) {
    TMrvsInfoForm form(owner, facts, translate);
    viewdlg::FixAndCentre(form, owner);
    form.exec();
}
