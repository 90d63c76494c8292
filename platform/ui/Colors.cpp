#include "platform/ui/Colors.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <iterator>
#include <optional>

namespace vclui {

namespace {

// One system colour: where the desktop palette keeps it, and the classic desktop value used when
// there is no window system (tests without a display, tools that only print).
struct TSystemColor {
    std::optional<QPalette::ColorRole> Role;
    QPalette::ColorGroup Group;
    TColor Classic;
};

constexpr auto Active = QPalette::Active;
constexpr auto Inactive = QPalette::Inactive;
constexpr auto Disabled = QPalette::Disabled;

const TSystemColor SystemColors[] = {
    {QPalette::Button, Active, 0xC8D0D4},            // scroll bar
    {QPalette::Window, Active, 0xA56E3A},            // desktop background
    {QPalette::Highlight, Active, 0x6A240A},         // active caption
    {QPalette::Mid, Inactive, 0x808080},             // inactive caption
    {QPalette::Window, Active, 0xC8D0D4},            // menu
    {QPalette::Base, Active, 0xFFFFFF},              // window
    {QPalette::Shadow, Active, 0x000000},            // window frame
    {QPalette::WindowText, Active, 0x000000},        // menu text
    {QPalette::Text, Active, 0x000000},              // window text
    {QPalette::HighlightedText, Active, 0xFFFFFF},   // caption text
    {QPalette::Window, Active, 0xC8D0D4},            // active border
    {QPalette::Window, Inactive, 0xC8D0D4},          // inactive border
    {QPalette::Dark, Active, 0x808080},              // application work space
    {QPalette::Highlight, Active, 0x6A240A},         // highlight
    {QPalette::HighlightedText, Active, 0xFFFFFF},   // highlight text
    {QPalette::Button, Active, 0xC8D0D4},            // button face
    {QPalette::Dark, Active, 0x808080},              // button shadow
    {QPalette::Text, Disabled, 0x808080},            // grey text
    {QPalette::ButtonText, Active, 0x000000},        // button text
    {QPalette::HighlightedText, Inactive, 0xC8D0D4}, // inactive caption text
    {QPalette::Light, Active, 0xFFFFFF},             // button highlight
    {QPalette::Shadow, Active, 0x404040},            // 3D dark shadow
    {QPalette::Midlight, Active, 0xC8D0D4},          // 3D light
    {QPalette::ToolTipText, Active, 0x000000},       // tool-tip text
    {QPalette::ToolTipBase, Active, 0xE1FFFF},       // tool-tip background
    {std::nullopt, Active, 0x000000},                // (unused index)
    {QPalette::Link, Active, 0x800000},              // hot-tracked item
    {QPalette::Highlight, Active, 0xF0CAA6},         // gradient of the active caption
    {QPalette::Mid, Inactive, 0xC0C0C0},             // gradient of the inactive caption
    {QPalette::Highlight, Active, 0x6A240A},         // menu highlight
    {QPalette::Window, Active, 0xC8D0D4},            // menu bar
};

TColor FromQColor(const QColor& c) {
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

} // namespace

TColor ColorToRGB(TColor color) {
    if (!IsSystemColor(color)) return color & 0x00FFFFFF;
    const size_t index = static_cast<size_t>(color & 0xFF);
    if (index >= std::size(SystemColors)) return clBlack;
    const TSystemColor& system = SystemColors[index];
    if (!system.Role || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return system.Classic;
    return FromQColor(QGuiApplication::palette().color(system.Group, *system.Role));
}

QColor ColorToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color) {
    return FromQColor(color);
}

} // namespace vclui
