// Comma-decimal locale for the number-text tests.
#include "platform/testing/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <unistd.h>

namespace cvtest {

namespace {

// Groups of three digits with points: 1234567.5 is written as 1.234.567,5.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Success is judged by the decimal sign now in force, not by the locale's name.
bool TrySystemLocale(const char* name) {
    if (!std::setlocale(LC_ALL, name)) return false;
    try {
        std::locale::global(std::locale(name));
    } catch (const std::exception&) {
        // The C library knows the locale but the C++ library refuses it, so streams get the facet
        // instead. The locale object owns and deletes it.
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    }
    return CLocaleHasCommaDecimal();
}

// Compiles de_DE.UTF-8 once per user into the temporary folder and points LOCPATH at it.
bool TryCompiledLocale() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path cache = fs::path("/tmp") / ("cutvane-test-locales-" + std::to_string(::getuid()));
    const fs::path target = cache / "de_DE.utf8";
    if (!fs::exists(target / "LC_NUMERIC", ec)) {
        fs::create_directories(cache, ec);
        // Built under a name of its own and then renamed, so another process does not find a
        // half-written locale.
        const fs::path temp = cache / ("build-" + std::to_string(::getpid()));
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + temp.string() + "' >/dev/null 2>&1";
        // localedef can return an error code for mere warnings, so an existing result is accepted.
        if (std::system(cmd.c_str()) != 0 && !fs::exists(temp / "LC_NUMERIC", ec)) return false;
        fs::rename(temp, target, ec);
        if (ec) fs::remove_all(temp, ec); // another process was first
    }
    ::setenv("LOCPATH", cache.c_str(), 1);
    // LOCPATH must be set before this call, which looks the locale up there.
    return TrySystemLocale("de_DE.UTF-8");
}

} // namespace

bool CLocaleHasCommaDecimal() {
    const std::lconv* lc = std::localeconv();
    return lc && std::strcmp(lc->decimal_point, ",") == 0;
}

std::string InstallCommaDecimalLocale() {
    if (TrySystemLocale("de_DE.UTF-8")) return "de_DE.UTF-8";
    if (TryCompiledLocale()) return "de_DE.UTF-8 (compiled)";
    // Last resort: it changes C++ streams, while printf and strtod keep the C locale in force.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    return "C++ comma facet";
}

} // namespace cvtest
