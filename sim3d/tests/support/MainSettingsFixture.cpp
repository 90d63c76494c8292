/*
 * Owns a TNetUtil store and publishes it through the global NetUtil while the fixture lives, with
 * ReadBack opening the INI file afresh to show what was really saved.
 */
#include "sim3d/tests/support/MainSettingsFixture.h"

#include "core/NetUtils.h"
#include "platform/rtl/IniFiles.h"

namespace cvtest {

struct MainSettingsFixture::Impl {
    std::unique_ptr<TNetUtil> settings;
};

MainSettingsFixture::MainSettingsFixture() : impl_(std::make_unique<Impl>()) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    impl_->settings = std::make_unique<TNetUtil>(std::move(start));
    NetUtil = impl_->settings.get();
    NetUtil->UpdateMemINI();
}

MainSettingsFixture::~MainSettingsFixture() {
    // Runs before impl_ is destroyed, so NetUtil does not point at a deleted store.
    NetUtil = nullptr;
}

std::string MainSettingsFixture::MainIni() const {
    return impl_->settings->EXE_INI();
}

std::string MainSettingsFixture::ReadBack(const std::string& section, const std::string& key) const {
    vcl::TMemIniFile ini(MainIni());
    return ini.ReadString(section, key, "");
}

} // namespace cvtest
