"""The key help of the emulated controls (help files "FanucHelp.hlp" for the 21i, "FanucOM.hlp" for the
0M). The pages are short: the control shows a key's section in a pop-up at the key."""
from pages_common import q, p, ul, ol, link


def book(folder, name, om):
    help_key = "HELP key (Operator Alarm)" if om else "HELP key"
    keypad = [
        ("address", "Address and number keys",
         p("Type letters, digits, signs and the point into the key-in line at the bottom of the screen (shown as",
           q(">_") + ").", "Each key carries the characters of its legend." if om else
           "Keys with two legends give the second after SHIFT.")),
        ("eob", "EOB", p("End of block: types the ; that ends a program line.")),
        ("shift", "SHIFT", p("The next key gives its second legend; the cursor of the key-in line shows", q("^"),
                             "while SHIFT is set.")),
        ("can", "CAN", p("Cancel: deletes the last character of the key-in line.")),
        ("input", "INPUT", p("Enters the key-in line into the page on show: on the offset page it sets the chosen value.")),
        ("page", "PAGE keys", p("Show the page before or after in the program or in the offset tables.")),
        ("cursor", "Cursor keys", p("Move the cursor through the program or the tables.")),
        ("alter", "ALTER", p("Replaces the word at the cursor with the key-in line (program page, EDIT mode).")),
        ("insert", "INSERT", p("Inserts the key-in line after the word at the cursor (program page, EDIT mode).")),
        ("delete", "DELETE", p("Deletes the word at the cursor (program page, EDIT mode).")),
        ("reset", "RESET", p("Resets the control: a running program stops and the alarms clear.")),
        ("help", help_key, p("Enters help mode: the screen shows", q("* HELP *") + "; click any key for its help.",
                             "Press it again to leave help mode.")),
    ]
    functions = [
        ("pos", "POS", p("The position page: absolute, relative and all positions, in turn on each press.")),
        ("prog", "PROG", p("The program page: the program in memory, edited in EDIT mode.")),
        ("offset", "OFFSET SETTING" if not om else "Offset Menus",
         p("The tool offset page, and the work shift page on the next press.")),
    ]
    if om:
        functions += [
            ("diagnos", "Diagnose, Parameters", p("The system page: parameters and diagnosis.")),
            ("graph", "Auxilary Graphics", p("The graphics page: the 3D view of the tool path.")),
            ("start", "Ouput, Start", p("Starts output of the program.")),
        ]
    else:
        functions += [
            ("system", "SYSTEM", p("The system page: parameters, diagnosis and PMC in turn.")),
            ("message", "MESSAGE", p("The message page.")),
            ("graph", "CUSTOM GRAPH", p("The graphics page: the 3D view of the tool path.")),
        ]
    pages = [
        ("using", "Using the " + name + " control",
         p("The " + name + " control has a screen with soft keys below it, an MDI keypad beside it and an operator",
           "panel below. The PC keyboard types into the key-in line as the keypad does."),
         [("run", "Running a program",
           ol("Press the operator panel's EDIT key and PROG; load or type the program.",
              "Press AUTO, then CYCLE START. SINGL BLOCK runs one block per start; CYCLE STOP holds the program.",
              "RESET ends the program.")),
          ("offsets", "Setting offsets",
           ol("Press OFFSET and choose the offset with the cursor keys.",
              "Type the value into the key-in line and press INPUT.")),
          ("key-help", "Help on a key",
           p("Press the " + help_key + " (or F1), then click a key: its help appears at the key. Click elsewhere",
             "or press Escape to close it; press the " + help_key + " again to leave help mode."))]),
        ("keypad", "MDI keypad", p("The keys beside the screen."), keypad),
        ("function-keys", "Function keys", p("The keys that choose the page on the screen."), functions),
        ("soft-keys", "Soft keys", p("The keys under the screen. What each does is written above it on the screen",
                                     "and changes with the page; the outer keys return to and continue the menu."), []),
        ("operator-panel", "Operator panel",
         p("The machine's own keys below the control. Each shows its state with its lamp."),
         [("modes", "Mode keys", p("AUTO, EDIT, MDI, HOME, JOG and INC JOG choose how the machine is worked.")),
          ("jog", "Jog keys", p("+X, -X, +Y, -Y, +Z and -Z move an axis while held; LOW X1 to HIGH set the step of INC JOG.")),
          ("cycle", "Cycle keys", p("CYCLE START, CYCLE STOP and CYCLE PAUSE run and hold the program; SINGL BLOCK and "
                                    "BLOCK DELET change how it runs.")),
          ("spindle", "Spindle and coolant", p("SPDL CW, SPDL STOP, SPDL CCW, SPDL DEC and SPDL INC; CLNT ON and CLNT OFF.")),
          ("estop", "Emergency stop", p("Stops the machine at once. Click it again to release it; releasing resets the control."))]),
    ]
    about = p("The key help of the emulated " + name + " control. In the control press the " + help_key +
              " and click a key to see its help at the key.") + p(
        "For the rest of Cutvane6 see", link("../Cutvane6/contents.html", "Cutvane CNC Milling") + ".")
    return (folder, "The " + name + " control", about, pages)


FANUC21 = book("FanucHelp", "21i", False)
FANUCOM = book("FanucOM", "0M", True)
