// The metric stage: turns the inch words of a parsed line into millimetres.
#pragma once

#include "interpreter/Base_cnc.h"

class TCNC_Metric : public TBase_cnc {
public:
    // In inch mode (units group 20) every length word given on the line (X Y Z U V W Q R I J K F D L
    // A B C) is multiplied by 25.4, except P; Y while polar co-ordinates are on (an angle); I, J, K
    // on the line that switches scaling on (factors); R on the line that switches rotation on (an
    // angle); K while a canned cycle is active (a repeat count). Raises OnNextNotify afterwards.
    // Always true. Inline, as most programs are metric and the stage then only passes the line on.
    bool Convert(TCNC_Groups& ops) {
        if (ops.groups[group06] == fnc_imperial) ToMillimetres(ops);
        if (FOnNextNotify) FOnNextNotify(this);
        return true;
    }

private:
    static void ToMillimetres(TCNC_Groups& ops);
};
