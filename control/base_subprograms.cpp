// The control core's subprograms: M98 calls with repeats, M99 returns, and SUBPROGRAM declarations
// of where a program number is found.
#include "control/base.h"

#include "core/BasicInput.h"
#include "interpreter/Base_cnc.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <cmath>

namespace {

std::string PadNumber(std::string Text) {
    if (Text.size() < 4) Text.insert(0, 4 - Text.size(), '0');
    return Text;
}

bool HasFolder(const std::string& Name) {
    return Name.find_first_of("/\\") != std::string::npos;
}

bool HasExtension(const std::string& Name) {
    const std::size_t dot = Name.rfind('.');
    return dot != std::string::npos && Name.find_first_of("/\\", dot) == std::string::npos;
}

} // namespace

void TBaseForm::DecSubProgCount() {
    if (SubProgramCount > 0) --SubProgramCount;
}

void TBaseForm::DeclareSubPrograms(const std::string& Text) {
    if (!Ops->group_changed[group_morvane] || Ops->groups[group_morvane] != subprogramdirective) return;
    // Declarations past the table are not kept: a call to such a number looks for its own file.
    if (IdentCount > SubIdentity.High()) return;
    const std::size_t blank = Text.find(' ');
    TSubIdentity& entry = SubIdentity[IdentCount];
    entry.IdentNumber = PadNumber(Text.substr(0, blank));
    if (blank == std::string::npos) {
        entry.CallName.clear();
    } else {
        const std::size_t close = Text.find(']');
        entry.CallName = close != std::string::npos && close > blank
                             ? Text.substr(blank + 1, close - blank - 1)
                             : Text.substr(blank + 1);
    }
    ++IdentCount;
}

void TBaseForm::FindSubProgram(long double P, int32_t& loops, std::string& GotoProgram, std::string& Id) {
    loops = 0;
    const std::string text = vcl::FloatToStr(static_cast<double>(P));
    if (P > 9999 && text.size() > 4) {
        Id = text.substr(text.size() - 4);
        loops = vcl::StrToIntDef(text.substr(0, text.size() - 4), 1) - 1;
    } else {
        Id = text;
    }
    Id = PadNumber(Id);

    const std::string folder = vcl::ExtractFilePath(FMainCNCFileName);
    const std::string extension = vcl::ExtractFileExt(FMainCNCFileName);
    GotoProgram = folder + Id + extension;
    // Only the entries declared so far count: those past IdentCount belong to no declaration.
    for (int i = 0; i < IdentCount && i <= SubIdentity.High(); ++i) {
        if (SubIdentity[i].IdentNumber != Id) continue;
        GotoProgram = SubIdentity[i].CallName;
        if (!HasFolder(GotoProgram)) GotoProgram = folder + GotoProgram;
        if (!HasExtension(GotoProgram)) GotoProgram += extension;
        break;
    }
    Id = "O" + Id;
}

void TBaseForm::CheckSubPrograms(TCNC_Groups& ModalOps) {
    if (RoundWord(ModalOps.Values[mCode]) != fnc_SubProgram) return;
    if (currentSource == iFanuc21i || currentSource == iFanucOM) {
        vcl::ShowMessage(currentSource == iFanuc21i
                             ? "Sub-programming is not supported with the Fanuc 21i Editor"
                             : "Sub-programming is not supported with the Fanuc 0M Editor");
        CycleStop();
        return;
    }
    // Every call opens a level of its own. The calling window's number tells nothing about the depth:
    // a source hands a sub-program that has returned its earlier window again, so a call from such a
    // window can come from deeper than its number.
    const int32_t caller = std::max<int32_t>(CurrentSubProg, 0);
    const int32_t level = caller + 1;
    if (level > SubProgram.High()) {
        // The call table is full; the run stops rather than losing track of where to return.
        CycleStop();
        vcl::ShowMessage("Sub Program calls nested too deeply: no more than " +
                         std::to_string(SubProgram.High()) + " calls can be open at once.");
        ModalOps.Values[mCode] = NotGivenWord;
        return;
    }
    // The new level remembers the level it was opened from: the return goes back to that level, not
    // to the caller's window number, which after earlier calls returned is a different count.
    SubProgram[level].CallingLevel = caller;
    CurrentSubProg = level;
    ++SubProgramCount;
    TSubProgram& call = SubProgram[CurrentSubProg];
    FindSubProgram(ModalOps.Values[pPrefix], call.loops, call.GotoProgram, call.Id);
    // The repeat count may also come as an L word (M98 P1 L3), as with the controls the programs are
    // written for; the count in P wins when both are given.
    const long double passes =
        ModalOps.Changed[lprefix] && call.loops == 0 ? ModalOps.Values[lprefix] : call.loops + 1.0L;
    if (!(passes >= 1 && passes <= MaxSubProgramRepeats) || passes != std::floor(passes)) {
        CycleStop();
        vcl::ShowMessage("Sub Program call on line " + std::to_string(ModalOps.LineNumber) +
                         ": the repeat count must be a whole number from 1 to " +
                         std::to_string(MaxSubProgramRepeats));
        ModalOps.Values[mCode] = NotGivenWord;
        return;
    }
    call.loops = static_cast<int32_t>(passes) - 1;
    call.CallingProgram = ModalOps.InputSource;
    if (vcl::FileExists(win::ResolvePath(call.GotoProgram))) {
        OpenCNC(win::ResolvePath(call.GotoProgram), false, ModalOps.InputSource);
    } else {
        CycleStop();
        vcl::ShowMessage("Sub Program: " + call.GotoProgram + " not found - check file and path." + "\r\n" +
                         "Subprog directory must be same as the calling program");
    }
    ModalOps.groups[group07] = 0;
    ModalOps.groups[group20] = 0;
    ModalOps.Values[pPrefix] = 0;
    ModalOps.Changed[pPrefix] = false;
    ModalOps.Values[mCode] = NotGivenWord;
}

void TBaseForm::CheckSubReturn(TCNC_Groups& ModalOps) {
    if (RoundWord(ModalOps.Values[mCode]) != fnc_SubReturn || !ModalOps.Changed[mCode] ||
        ModalOps.Changed[pPrefix])
        return;
    if (SubProgramCount <= 0 || CurrentSubProg < SubProgram.Low() || CurrentSubProg > SubProgram.High())
        return;
    TSubProgram& call = SubProgram[CurrentSubProg];
    if (call.loops <= 0) {
        if (theInput != nullptr) {
            theInput->ResetSubProg(ModalOps.InputSource);
            theInput->SetEditorInput(call.CallingProgram);
        }
        CurrentSubProg = call.CallingLevel;
        DecSubProgCount();
    } else {
        --call.loops;
        if (theInput != nullptr) theInput->ResetSubProg(ModalOps.InputSource);
    }
    ModalOps.groups[group07] = 0;
    ModalOps.groups[group20] = 0;
    ModalOps.Values[pPrefix] = 0;
}
