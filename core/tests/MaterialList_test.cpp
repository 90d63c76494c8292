/*
 * These tests run TMaterialList against real INI files in temporary folders: loading one machine's
 * section, saving it back, saving to another file, and saves that must be refused. A typical test
 * writes a file, calls LoadFrom, edits items through GetItemData and calls SaveTo. The result is
 * then read back with OnDisk or FileText, so the assertions see what reached the disk and not what
 * the list holds in memory. Items and the current index count from 1. Where a warning is expected,
 * it is scripted before the call that raises it.
 */
#include "core/MaterialList.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "core/tests/support/ListFilesSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// The default "<missing>" tells an absent key from one that is present with an empty value.
// Opening the file anew on each call keeps the list's own state out of the answer.
std::string OnDisk(const fs::path& file, const char* section, const char* key) {
    vcl::TIniFile ini(file.string());
    return ini.ReadString(section, key, "<missing>");
}

// WRENBENCH has a complete material 1, a material 2 without a step-down and a lone 3_FEED, eight
// keys together, from which two materials are expected. 2_FEED uses a decimal comma on purpose.
// QUILLBED belongs to another machine and must survive saves of WRENBENCH.
const char* const kTwoMachines = "; feeds and speeds\n"
                                 "[WRENBENCH]\n"
                                 "1_FEED=600\n1_SPEED=1234.5\n1_DESCRIPTION=Aluminium - 6mm Slot Mill\n"
                                 "1_STEPDOWN=25\n"
                                 "2_FEED=1200,5\n2_SPEED=1235.5\n2_DESCRIPTION=Acrylic\n"
                                 "3_FEED=1\n"
                                 "[WRENBENCH_CURRENT]\nCURRENT_ACTIVE=2\n"
                                 "[QUILLBED]\n1_FEED=300\n1_SPEED=800\n1_DESCRIPTION=Brass\n1_STEPDOWN=10\n";

TEST(MaterialList, MaterialsLoadWithRoundedSpeedsAndDefaults) {
    const fs::path file = cvtest::MakeTempDir() / "Cutvane6.MAT";
    cvtest::WriteFile(file, kTwoMachines);
    TMaterialList materials;
    // The section is asked for in lower case while the file spells it in capitals, so this also
    // proves that the lookup ignores case.
    materials.LoadFrom(file.string(), "wrenbench");
    ASSERT_EQ(materials.Count(), 2); // 9 keys
    EXPECT_EQ(materials.CurrentIndex(), 2);
    EXPECT_EQ(materials.CurrentFile(), file.string());
    const TMaterialData* alu = materials.GetItemData(1);
    const TMaterialData* acrylic = materials.GetItemData(2);
    EXPECT_EQ(alu->Feed(), 600);
    // Halves round to the even neighbour: 1234.5 goes down to 1234, while material 2's 1235.5 goes
    // up to 1236. Rounding halves upwards would give 1235 here.
    EXPECT_EQ(alu->Speed(), 1234);
    EXPECT_EQ(alu->StepDown(), 25);
    EXPECT_EQ(alu->Description(), "Aluminium - 6mm Slot Mill");
    EXPECT_EQ(acrylic->Feed(), 1200.5);
    EXPECT_EQ(acrylic->Speed(), 1236);
    EXPECT_EQ(acrylic->StepDown(), 100); // no key
}

TEST(MaterialList, AMissingFileOrShortSectionGivesOneNewMaterial) {
    const fs::path dir = cvtest::MakeTempDir();
    // Three keys without a step-down are too few for even one material, so this file must end like
    // a missing one.
    cvtest::WriteFile(dir / "short.MAT", "[WRENBENCH]\n1_FEED=600\n1_SPEED=1000\n1_DESCRIPTION=Wax\n");
    for (const char* name : {"missing.MAT", "short.MAT"}) {
        SCOPED_TRACE(name);
        TMaterialList materials;
        // Fill the list with stale values first: three items, feed 99, step-down 5, index 3. The
        // load has to replace them all, and a leftover would show as a feed other than 0 or a
        // step-down other than 100.
        materials.SetCount(3);
        materials.GetItemData(1)->SetFeed(99);
        materials.GetItemData(1)->SetStepDown(5);
        materials.SetCurrentIndex(3);
        materials.LoadFrom((dir / name).string(), "WRENBENCH");
        ASSERT_EQ(materials.Count(), 1);
        const TMaterialData* only = materials.GetItemData(1);
        EXPECT_EQ(only->Description(), "New Material");
        EXPECT_EQ(only->Feed(), 0);
        EXPECT_EQ(only->Speed(), 0);
        EXPECT_EQ(only->StepDown(), 100);
        // Comparing the pointers shows that the current index went from 3 back to the only item
        // left.
        EXPECT_EQ(materials.CurrentData(), only);
        EXPECT_EQ(materials.CurrentFile(), (dir / name).string());
    }
}

TEST(MaterialList, SaveRewritesItsSectionAndSaveAsTakesTheOtherMachinesAlong) {
    const fs::path dir = cvtest::MakeTempDir();
    const fs::path file = dir / "Cutvane6.MAT";
    cvtest::WriteFile(file, kTwoMachines);
    TMaterialList materials;
    materials.LoadFrom(file.string(), "WRENBENCH");
    materials.GetItemData(1)->SetFeed(750.25);
    materials.AddItem();
    materials.SetCurrentIndex(3);
    ASSERT_TRUE(materials.SaveTo(file.string(), "WRENBENCH"));
    EXPECT_EQ(OnDisk(file, "WRENBENCH", "1_FEED"), "750.25");
    // The value was read as "1200,5" and is written with a point, so a save normalises the decimal
    // sign even for items nobody edited.
    EXPECT_EQ(OnDisk(file, "WRENBENCH", "2_FEED"), "1200.5");
    EXPECT_EQ(OnDisk(file, "WRENBENCH", "3_DESCRIPTION"), "New Material");
    EXPECT_EQ(OnDisk(file, "WRENBENCH", "3_STEPDOWN"), "100");
    EXPECT_EQ(OnDisk(file, "WRENBENCH_CURRENT", "CURRENT_ACTIVE"), "3");
    // Saving one machine's section must leave the other machines in the same file alone.
    EXPECT_EQ(OnDisk(file, "QUILLBED", "1_DESCRIPTION"), "Brass");

    const fs::path other = dir / "Shop.MAT";
    cvtest::WriteFile(other, "[OLD]\n1_FEED=5\n");
    // Changed after the first save, so the two files must differ afterwards: 2000 in the new one,
    // 1236 in the old one.
    materials.GetItemData(2)->SetSpeed(2000);
    ASSERT_TRUE(materials.SaveTo(other.string(), "WRENBENCH"));
    EXPECT_EQ(materials.CurrentFile(), other.string());
    // The list never loaded QUILLBED, so this value can only have come along from the previous
    // current file.
    EXPECT_EQ(OnDisk(other, "QUILLBED", "1_FEED"), "300");
    EXPECT_EQ(OnDisk(other, "WRENBENCH", "2_SPEED"), "2000");
    EXPECT_EQ(OnDisk(other, "OLD", "1_FEED"), "<missing>");  // overwritten by the copy
    EXPECT_EQ(OnDisk(file, "WRENBENCH", "2_SPEED"), "1236"); // the old file keeps its content

    TMaterialList back;
    back.LoadFrom(other.string(), "WRENBENCH");
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.CurrentIndex(), 3);
    EXPECT_EQ(back.GetItemData(1)->Feed(), 750.25);
}

// A socket in the folder: it exists, but it cannot be opened and read, for root too.
fs::path UnreadableFile(const fs::path& dir) {
    const fs::path path = dir / "sock.MAT";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialised, and the copy below stops one byte short, so the path always ends in a null
    // byte.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // Binding creates the entry in the folder, and it stays after the descriptor is closed. EXPECT
    // is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    ::close(fd);
    return path;
}

TEST(MaterialList, SaveAsWritesNothingWhenTheOtherSectionsCannotBeCopied) {
    const fs::path dir = cvtest::MakeTempDir();
    const fs::path target = dir / "Target.MAT";
    cvtest::WriteFile(target, "[QUILLBED]\n1_FEED=300\n");
    const std::string before = cvtest::FileText(target);
    TMaterialList materials;
    materials.SetCount(1);
    // The current file is the source of the other sections in a save-as. Setting it directly
    // avoids loading from a file that cannot be read.
    materials.SetCurrentFile(UnreadableFile(dir).string());
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Could not copy the materials file");
        EXPECT_FALSE(materials.SaveTo(target.string(), "WRENBENCH"));
    }
    // The target keeps its text and the current file stays the old one, so a failed save-as
    // changes neither.
    EXPECT_EQ(cvtest::FileText(target), before);
    EXPECT_EQ(materials.CurrentFile(), (dir / "sock.MAT").string());
}

TEST(MaterialList, UnwritableFilesAndTheMainIniAreRefusedWithAWarning) {
    cvtest::RunningSettings settings;
    const fs::path dir = cvtest::MakeTempDir();
    const fs::path file = dir / "Cutvane6.MAT";
    cvtest::WriteFile(file, kTwoMachines);
    TMaterialList materials;
    materials.LoadFrom(file.string(), "WRENBENCH");
    materials.GetItemData(1)->SetFeed(10);
    const std::string mainBefore = cvtest::FileText(settings.MainIniPath());
    {
        // The guard and the scripted dialog live only in this block, so the file is compared after
        // both are gone.
        cvtest::ReadOnlyFolder readOnly(dir);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You do not have permissions to write to the file:");
        EXPECT_FALSE(materials.SaveTo(file.string(), "WRENBENCH"));
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("WARNING - Cannot save Material data to the Main INI file: " +
                        settings.MainIniPath());
        EXPECT_FALSE(materials.SaveTo(settings.MainIniPath(), "WRENBENCH"));
    }
    EXPECT_EQ(cvtest::FileText(file), kTwoMachines);
    EXPECT_EQ(cvtest::FileText(settings.MainIniPath()), mainBefore);
    // A refused save must not cost the user the edit: the feed of 10 is still in memory, and the
    // current file has not moved to the refused path.
    EXPECT_EQ(materials.GetItemData(1)->Feed(), 10);
    EXPECT_EQ(materials.CurrentFile(), file.string());
}

TEST(MaterialList, TheShippedSampleHoldsTheSampleMachinesMaterials) {
    TMaterialList materials;
    materials.LoadFrom((cvtest::ShippedDataDir() / "Cutvane6.MAT").string(), "WRENBENCH");
    ASSERT_EQ(materials.Count(), 7);
    for (int32_t n = 1; n <= materials.Count(); ++n) {
        const TMaterialData* m = materials.GetItemData(n);
        SCOPED_TRACE(m->Description());
        // That name is what a failed load leaves behind, so this rules out the fallback item.
        EXPECT_NE(m->Description(), "New Material");
        EXPECT_GT(m->Feed(), 0);
        EXPECT_LE(m->Feed(), 2500); // the machine's fastest axis rate
        EXPECT_GE(m->Speed(), 200); // and its spindle range
        EXPECT_LE(m->Speed(), 5000);
    }
}

} // namespace
