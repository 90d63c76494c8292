"""The main program's help (help file "Cutvane6.chm"): its windows, dialogs and common tasks."""
from pages_common import q, p, ul, ol, note, link, table, messages

PAGES = []


def page(name, title, intro, *sections):
    PAGES.append((name, title, intro, list(sections)))


page("main-window", "The main window",
     p("The main window holds everything Cutvane6 does: the menus, the toolbars, the program on show, the",
       "control panel of the machine and the simulation. Every other window opens inside it or in front",
       "of it. Press F1 in any window to open the help page of that window."),
     ("menus", "Menus",
      table(["Menu", "What it holds"],
            [q("File"), "%s, %s, %s (the programs opened last), %s, %s, %s and %s." % (
                q("New..."), q("Open..."), q("ReOpen"), q("Save"), q("Save As..."), q("Program Pre-Scan"), q("Exit"))],
            [q("Source"), "Where programs come from: %s, %s, %s, %s, %s and, where offered, the emulated "
             "controls. The ticked entry is the program source in use." % (
                 q("NC File"), q("Fast Editor"), q("Compiled File"), q("Editor"), q("Modern Editor"))],
            [q("Setup"), "%s and %s, the offsets, %s, %s, %s, %s, %s, %s, %s, %s and %s." % (
                q("Units"), q("View"), q("Select Machine ..."), q("Setup Machine Parameters..."), q("Jog Keys..."),
                q("Setup Backplate Position"), q("Search for machine . . ."), q("Create Machine Disk..."),
                q("Read Machine Disk..."), q("Macro Variables..."), q("Default Billet Size..."))],
            [q("Utilities"), "Other programs started from Cutvane6; %s adds and removes them." % q(
                "Configure Utilities...")],
            [q("Windows"), "%s and %s arrange the windows; the list below them brings one to the front." % (
                q("Cascade"), q("Tile"))],
            [q("Help"), "%s opens this help, %s the programming help (G and M codes), %s the licence and %s "
             "the program's version." % (q("Cutvane CNC Milling"), q("CNC Programming"), q("End User License"),
                                          q("About..."))])),
     ("toolbars", "Toolbars",
      p("The program toolbar has", q("Start"), ",", q("Pause"), ",", q("Stop"), "and", q("Rewind"), "(see",
        link("run-program.html", "Open and run a program") + "). The output toolbar chooses where the program goes:") +
      ul(q("VR Machine") + " (" + q("Select virtual machine") + "): the simulated machine in the 3D view.",
         q("Machine") + " (" + q("Select real machine") + "): the machine connected to this computer.",
         q("2D-3D Sim.") + " (" + q("Show 3D simulation window") + "): the tool path drawn in 2D and 3D.",
         q("Compiled") + " (" + q("Select Compiled Output") + ") and " + q("Post Output") + " (" +
         q("Select Post Processor output") + "): a file instead of a machine.") +
      p("The options toolbar has", q("Units"), ",", q("Offsets/Tools"), "(" + q("Show tool and offset editor window") + "),",
        q("Block Skip "), "(" + q("Switch Block skip On or Off") + "),", q("Continuous"), "(" +
        q("Switch between continuous and step mode ") + ") and", q("Block Search") + ".",
        "Right-click a toolbar for", q("ToolBar Icons"), "and", q("ToolBar Captions") + ";",
        link("toolbar-setup.html", "ToolBar Setup"), "hides and shows buttons.")),
     ("tasks", "Common tasks",
      ul(link("run-program.html", "Open and run a program on the simulated machine"),
         link("set-datum.html", "Set a datum and the tool offsets"),
         link("import-drawing.html", "Import a drawing"),
         link("pcb-program.html", "Make a PCB program"),
         link("connect-controller.html", "Connect a controller through its simulator"),
         link("fanuc-controls.html", "Use the emulated 21i and 0M controls"))),
     ("messages", "Messages",
      p("The messages the main window shows are explained in", link("messages.html", "Messages") + ".")))

page("run-program", "Open and run a program on the simulated machine",
     p("A program runs on the machine chosen on the output toolbar. The virtual machine", q("VR Machine"),
       "moves like the real one but nothing leaves the computer, which makes it the place to try a program."),
     ("steps", "Step by step",
      ol("In the " + q("Setup") + " menu choose " + q("Select Machine ...") + " and pick your machine in " +
         q("Please Select your machine type") + " (see " + link("select-machine.html", "Selecting the machine") + ").",
         "In the " + q("File") + " menu choose " + q("Open...") + " and pick a program (" +
         q("Fanuc Mill File (*.fnc)") + "). The sample " + q("BRACKET.FNC") + " is in the samples folder.",
         "Click " + q("VR Machine") + " on the output toolbar. The 3D view shows the machine and the billet.",
         "Check the datum and the tool offsets (" + link("set-datum.html", "Set a datum and the tool offsets") + ").",
         "Click " + q("Start") + ". With " + q("Continuous") + " pressed the program runs to its end; in step mode "
         "each " + q("Start") + " runs one block.",
         q("Pause") + " holds the program, " + q("Start") + " goes on; " + q("Stop") + " ends it and " +
         q("Rewind") + " goes back to its first block.") +
      note("Before a run the program can be checked with " + q("Program Pre-Scan") + " in the " + q("File") +
           " menu, and viewed as paths in " + link("program-information.html", "Program Information") + ".")),
     ("restart", "Starting in the middle",
      p(q("Block Search") + " on the options toolbar starts the program at a chosen block; see",
        link("block-search.html", "Block Search") + ".")),
     ("messages", "Messages",
      messages(("Your Datum positions are not set", "The work offsets were never set for this machine. Answer "
                "No, set them (" + link("set-datum.html#not-set", "datums not set") + ") and start again."),
               ("Cannot JOG machine - feedrate override is 0% !", "Turn the feed knob of the control panel up."))))

page("set-datum", "Set a datum and the tool offsets",
     p("The datum (work offset) tells the machine where the work lies: the point the program calls X0 Y0 Z0.",
       "The tool length offsets tell it how far each tool reaches. Both are kept per machine and set in the",
       link("offsets.html", "Tool and Offset Editor") + ", opened with", q("Offsets/Tools"), "on the options toolbar."),
     ("steps", "Setting the datum",
      ol("Open the control panel's " + q("Jog") + " page and move the tool over the point of the work that "
         "is X0 Y0 (see " + link("control-panel.html#jog", "Jog") + ").",
         "Click " + q("Offsets/Tools") + "; the " + q("Tool and Offset Editor") + " opens on " + q("Work Offsets") + ".",
         "Choose the work offset (G54 is the first) and click " + q("Set All") + " (" +
         q("Set X,Y and Z Datum to 0 at current positions") + "), or set one axis with its own button (" +
         q("Set datum offset from current position (%1 axis)").replace("%1", "X") + ").",
         "Check the values in " + q("X Offset") + ", " + q("Y Offset") + " and " + q("Z Offset") + ".")),
     ("tools", "Setting a tool's length offset",
      ol("Load the tool with " + q("Change Tool") + ".",
         "Jog the tool tip down onto the top of the work or a setting block.",
         "On the " + q("Tooling") + " page click " + q("Set Z") + " (" +
         q("Set tool Z length offset for the current tool at the current position") + ").",
         "Repeat for every tool the program uses; the program's " + q("Tools Used: ") + " line in " +
         link("program-information.html", "Program Information") + " lists them.")),
     ("not-set", "\"Your Datum positions are not set\"",
      p("Cutvane6 asks this at", q("Start"), "when the machine's datums were never set. Answer", q("No"),
        "and set them as above; answer", q("Yes"), "only when you know the offsets are right. Use the blue quick",
        "program information button to check that the program lies on the billet.")),
     ("virtual", "Virtual and real offsets",
      p(q("Virtual offsets are NOT the same as the ones for the real machine for safety reasons") + ": the",
        q("Virtual (VR) Machine Values"), "and the", q("Real Machine Values"), "are kept apart.")))

page("offsets", "Tool and Offset Editor",
     p("The", q("Tool and Offset Editor"), "holds the work offsets, the tools of the machine and the tool library.",
       "Open it with", q("Offsets/Tools"), "on the options toolbar."),
     ("work-offsets", "Work Offsets",
      p("One row per work offset with its", q("X Offset"), ",", q("Y Offset"), ",", q("Z Offset"), "and", q("Description") + ".") +
      ul(q("Set All") + ": " + q("Set X,Y and Z Datum to 0 at current positions") + ".",
         q("Create Offset") + " (" + q("Create new work offset") + ") and " + q("Delete Offset") + " (" +
         q("Delete current work offset") + ").",
         q("Copy Offset") + " and " + q("Paste Offset") + " copy one row onto another.",
         q("< Activate") + " makes the chosen offset the active one.")),
     ("tool-offsets", "Tooling",
      p("One row per tool:", q("Length"), ",", q("Diameter"), ",", q("Flute Length"), ",", q("Angle"), ",", q("Type"),
        "and", q("Description") + ".") +
      ul(q("Add Tool") + ", " + q("Delete Tool") + " (" + q("Delete currently selected tool") + ") and " + q("Clear Tool") + ".",
         q("Change Tool") + " (" + q("Change to this tool") + ") loads the tool into the spindle.",
         q("Set Z") + ": " + q("Set tool Z length offset for the current tool at the current position") + ".",
         q("From Library") + " (" + q("Load a predefined tool from the Tool Library") + ") and " + q("To Library") +
         " (" + q("Save the selected tool to the Tool Library") + ").")),
     ("tool-library", "Tool Library",
      p("Tools kept for every machine. " + q("Insert Library Tool") + " copies one into the tooling;",
        q("Delete") + " removes it from the library after", q("Delete Library Tool: "), "is confirmed.")),
     ("files", "Saving and loading",
      p(q("Save All Tooling and Offset Data"), "and", q("Load All Tooling and Offset Data"), "write and read",
        q("Offset Files (*.MOF)") + ";", q("Backup"), "and", q("Restore"), "keep a copy of the machine's offsets.",
        q("Print All"), "prints them.")),
     ("messages", "Messages",
      messages(("This tool description already exists\r\rOverwrite existing?".replace("\r\r", " "),
                "Answer Yes to replace the library tool of that name, No to keep it."),
               ("Cannot write to:", "The folder of the offsets file is read-only: check its permissions."))))

page("import-drawing", "Import a drawing",
     p("A drawing (DXF) becomes a program in the", q("Drawing Import CAM"), "wizard. Open the drawing with",
       q("Open...") + " in the", q("File"), "menu; the wizard opens on its first page.",
       q("Next >"), "and", q("< Back"), "move between the pages;", q("Cancel"), "leaves without a program."),
     ("layers", "Layers",
      p(q("Deselect any layers you wish to remove form the imported drawing.") + " Choose the",
        q("Import File Units"), "(" + q("Metric") + " or", q("Inch") + ") the drawing was saved in.",
        "Entities that cannot be cut are listed in a message and left out.")),
     ("billet", "Billet",
      p("Set the billet's", q("Width (X)"), ",", q("Depth (Y)"), "and", q("Height (Z)") + ", or let", q("Auto Size"),
        "fit it around the drawing.", q("Use Drawing Extents"), "and", q("Use Drawing Origin"), "place the origin;",
        q("Change Origin"), "moves it to", q("Origin X"), "and", q("Origin Y") + ".", q("Auto Join Entities"),
        "joins lines that meet into contours (on by default). If the design looks too small it may have been",
        "saved in inch units: go back and change the units.")),
     ("cuts", "Cuts",
      p("Add one cut after another:", q("Follow Cut"), ",", q("Inside Offset Cut"), ",", q("Outside Offset Cut"), ",",
        q("Area Clearance Cut"), ",", q("Raster Clearance Cut"), "and", q("Drill Cut") + ".",
        q("Properties"), "changes a cut,", q("Move Up"), "and", q("Move Down"), "change their order,",
        q("Delete"), "removes one after", q("Are you sure you wish delete this cut?") + ".") +
      p("Each cut asks for its contours (" + q("Contour selection:") + ",", q("Select All"), ",", q("Deselect All") + "),",
        "its", q("Tool:") + ",", q("Depth of cut:"), "and, for clearance,", q("Stepover:") + ".",
        q("Apply"), "calculates the path; Escape stops a long calculation (" + q("Cancelled by ESC") + ").")),
     ("result", "The program",
      p("The last page writes the program through the machine's post processor and opens it, ready to run",
        "(see", link("run-program.html", "Open and run a program") + ").")),
     ("messages", "Messages",
      messages(("The drawing holds nothing that can be cut.", "The drawing has no lines, arcs or polylines on "
                "the chosen layers: choose other layers or check the file."),
               ("No tools available !", "Add tools in the " + link("offsets.html#tool-offsets", "Tooling") + " first."))))

page("pcb-program", "Make a PCB program",
     p("The", q("PCB Manufacture Wizard"), "turns a Gerber file of a board's copper (RS-274X) and its drill file",
       "into a program that isolates the tracks and drills the holes. Open the Gerber file (" +
       q("Gerber Files (*.gb?)") + ") with", q("Open...") + "."),
     ("steps", "Step by step",
      ol(q("Read Gerber File") + " reads the copper; " + q("Read Drill File") + " the holes (" +
         q("NC Drill Files (*.dr?)") + ").",
         "Choose the side (" + q("Component Side") + " or " + q("Solder Side") + ") and, if needed, " +
         q("Turn the board:") + " " + q("Horizontally in the X axis") + " or " + q("Vertically in the Yaxis") + ".",
         "Set the " + q("Cutter Diameter") + ", " + q("Cutting Depth") + ", " + q("Number of passes") + " and " +
         q("Additional isolation gap passes") + ".",
         "Set the drilling: " + q("Drilling Depth") + ", " + q("Retract Safe Height") + ", the tool of each drill group, " +
         q("Spot drill all holes") + " or " + q("Auto Drill") + ".",
         q("Calculate...") + " works out the paths; " + q("Create CNC") + " writes the program (" +
         q("FNC Files (*.fnc)") + ") with " + q("Output cutter path") + " and " + q("Output drilling operation") +
         " as ticked.")),
     ("messages", "Messages",
      messages(("Open failed - Either not an RS-274X Gerber file or aperture data table is missing",
                "Export the board again as RS-274X (extended Gerber) with its apertures in the file."),
               ("Open failed - Not a valid drill file", "Choose the board's NC drill (Excellon) file."),
               ("Error - The drill file does not match the Gerber file", "The holes lie outside the copper: use "
                "the drill file of the same board and the same units."),
               ("WARNING - Possible isolation problem - cutter too big.", "Use a smaller cutter; some tracks lie "
                "closer together than the cutter is wide."))))

page("connect-controller", "Connect a controller through its simulator",
     p("Cutvane6 drives a real machine through its controller when", q("Machine"), "is chosen on the output",
       "toolbar. Every controller it knows also has a simulator: a program that answers like the controller,",
       "so that the whole route can be tried without a machine."),
     ("steps", "Step by step",
      ol("Start the simulator of your machine's controller (for the Trio machines " + q("triosim") + ", which " +
         q("scripts/run") + " starts; for the serial controllers " + q("routersim") + " or " + q("mintsim") +
         " with the COM port number), or start Cutvane6 with " + q("CUTVANE_SIMULATORS=mint") + " for the USB Mint controller.",
         "Select the machine that uses that controller with " + q("Select Machine ...") + ".",
         "Click " + q("Machine") + " on the output toolbar. Cutvane6 connects; the control panel shows the machine's state.",
         "Home the machine on the control panel's " + q("Home") + " page (" + q("Home All") + ").",
         "Open a program and click " + q("Start") + " as on the virtual machine.") +
      p(q("Search for machine . . .") + " in the", q("Setup"), "menu looks for a controller on the serial ports.")),
     ("problems", "\"Machine Connection Problem\"",
      p(q("Could not connect to Machine !") + " The list in the message says what to check:") +
      ul(q("Check that the machine is powered on."), q("Check that you have the correct machine type selected."),
         q("Check that the RS232 or USB cable is properly connected."),
         q("Check that the ethernet cable is properly connected."),
         q("Check that the ethernet port is correctly configured using the configuration software.")) +
      p("With a simulator: check that it runs and that it serves the port or address of the machine file.")))

page("fanuc-controls", "The emulated 21i and 0M controls",
     p("The emulated controls show a Fanuc 21i or 0M control panel with its screen, keypad and operator panel.",
       "They are program sources: where the", q("Source"), "menu offers", q("Fanuc 21i"), "or", q("Fanuc 0M") + ",",
       "choose it to work with the control."),
     ("keys", "Keys and their help",
      p("Press the keypad's HELP key (or F1) to enter help mode, then click any key: its help appears at the key.",
        "Press HELP again to leave help mode. The key help of each control is in its own help:",
        link("../FanucHelp/contents.html", "the 21i control"), "and", link("../FanucOM/contents.html", "the 0M control") + ".")))

page("simulation-view", "The simulation view",
     p("The simulation view shows the machine, the billet and the tool as the program runs. Drag with the",
       "mouse to turn the view, use the wheel to zoom."),
     ("vr", "VR Machine",
      p("The virtual machine:", q("VR Machine"), "on the output toolbar. The whole machine is drawn and moves as the",
        "real one would; the billet is cut as the tool passes.")),
     ("view-3d", "3D view",
      p("The tool path and the cut billet alone, seen in 3D:", q("2D-3D Sim.") + ".")),
     ("view-2d", "2D view",
      p("The tool path drawn flat from above. Rapid moves, straight cuts and arcs have their own colours.")),
     ("dialogs", "Settings of the view",
      p("The billet, its base, the auto datum, the update rate and the navigation are set in the",
        link("view-dialogs.html", "view's dialogs") + ".")))

page("view-dialogs", "Dialogs of the simulation view",
     p("These dialogs belong to the 3D view. Each has", q("OK"), "and", q("Cancel"), "and a", q("Help"),
       "button that opens its part of this page."),
     ("billet-setup", "Billet setup",
      p("Sets the billet's size and position, its material and how it is drawn. Alt+W switches the preview",
        "between solid and wire-frame.")),
     ("auto-datum", "Auto datum position",
      p("Places the datum on a corner or the centre of the billet, so that the program starts from there.")),
     ("base-type", "Select Workspace Base Type",
      p(q("Workspace Base Type") + ":", q("None"), ",", q("MDF"), "or", q("T-Slot") + ";", q("Base Height"),
        "is the height of the base under the billet.")),
     ("turbo", "Turbo Opions",
      p(q("Update simulation every time this many moves has been completed.") + " with the number of moves, or",
        q("Update simulation at end.") + ": fewer updates make long programs run faster.")),
     ("display-information", "Display Information",
      p("What the graphics card and its driver offer the 3D view.", q("Close"), "closes it.")),
     ("navigation", "Navigation settings",
      p("How the mouse and the navigation panel move the view.")))

page("billet-size", "Billet Size",
     p("Sets the default billet: the block of material a new program is cut from. Open it with",
       q("Default Billet Size...") + " in the", q("Setup"), "menu."),
     ("fields", "Fields",
      ul(q("X Size") + ", " + q("Y Size") + " and " + q("Z Size") + ": the billet's size in the units in use.",
         q("X Position") + " and " + q("Y Position") + ": where its corner lies on the machine table.",
         q("OK") + " keeps the values; " + q("Cancel") + " leaves them as they were.")))

page("axis-keys", "Axis Key Definition",
     p("Chooses the keys of the computer's keyboard that jog the machine. Open it with", q("Jog Keys...") +
       " in the", q("Setup"), "menu (it asks for the settings password)."),
     ("keys", "Choosing a key",
      ol("Click the button of a move (" + q("X Axis") + ", " + q("Y Axis") + ", " + q("Z Axis") + ", " + q("Fourth Axis") +
         ", " + q("Feed and Spindle") + ").",
         q("Press A Key On the KeyBoard Now") + " appears: press the key.",
         q("Close") + " keeps the keys.")))

page("block-search", "Block Search",
     p(q("Block Search . . .") + " starts a program at a chosen block, after scanning it from the start so that",
       "the tool, the spindle and the positions are those the block expects."),
     ("steps", "Step by step",
      ol("Click " + q("Block Search") + " on the options toolbar.",
         "Find the block with " + q("< Prev") + " and " + q("Next >") + " or pick it from " + q("BLOCK SEARCH HISTORY") + ".",
         q("Change Tool") + " loads the last tool the program called before that block.",
         q("Do M Code") + " (" + q("Execute the selected M Code now") + ") runs the M codes listed in " +
         q("M Code(s):") + ". " + q("Hint - Running M3 or M4 will start the spindle at this speed") + ".",
         "Move the axes to the block's start: " + q("Move all axes at once") + ", or one by one with " +
         q("Move each axis individually:") + ".",
         "Continue the program from the block (" + q("Continue execution of program from this block") + ").")))

page("program-information", "Program Information",
     p("Shows the paths of the program on show and its extents before it runs: the moves in colour, the",
       "billet, the tools used and the smallest and largest move."),
     ("colours", "Colours",
      ul(q("Rapid Move (G00/28)"), q("Linear Move (G01)"), q("Circular Move (G02/03)"), q("Tool change position move"),
         q("Move exceeds limits (outside working envelope)"))),
     ("buttons", "Buttons",
      ul(q("Refresh") + ": " + q("Refresh current program paths") + ".",
         q("Tool Offsets") + ": " + q("Toggle Tool length offsets on or off") + ".",
         q("Advanced") + ": " + q("Advanced information") + ".")),
     ("messages", "Messages",
      messages((" Machine movement error !", "A move goes outside the machine's travel: check the datum and the program."),
               ("Large program - arcs shown only as lines (start to end point)", "Nothing is wrong; the arcs are "
                "simply drawn straight to keep the window quick."))))

page("select-machine", "Selecting the machine",
     p(q("Please Select your machine type") + " lists the machines Cutvane6 knows. Open it with",
       q("Select Machine ...") + " in the", q("Setup"), "menu."),
     ("controls", "Controls",
      ul("Click a machine in the list; its picture appears on the right (" + q("(No Image Available)") + " when it has none).",
         q("<- Legacy Machines") + ": " + q("Select this option to show older Morvane machines") + ".",
         q("Backup Current Offsets") + " keeps the offsets of the machine in use before you change; the tick means " +
         q("Current offsets backed up") + ", the cross " + q("Current offsets not backed up") + ".",
         q("Help me choose...") + " opens the machine selection guide.",
         q("OK") + " makes the machine the active one; " + q("Cancel") + " keeps the old one.")),
     ("messages", "Messages",
      messages(("The machine selection guide could not be opened:", "The guide is missing from the Tutorials "
                "folder, or no PDF viewer is set up."))))

page("machine-settings", "Machine settings",
     p("Shows the settings of every machine Cutvane6 knows, by section, and lets you change them. Open it with",
       q("Setup Machine Parameters...") + " (it asks for the settings password)."),
     ("controls", "Controls",
      ul("The tree on the left lists the " + q("Active Machine") + " and every " + q("Available [Non Active] Machine") +
         " with their sections.",
         "A section's settings appear as tick boxes (TRUE or FALSE) and edit boxes; every change is written to the machine's file.",
         q("Set As Active Machine") + " makes the chosen machine the one in use.",
         q("Change Password") + " sets a new settings password.",
         q("Close") + " closes the window.")),
     ("messages", "Messages",
      messages(("cannot be written.", "The machine's file is read-only: check the folder's permissions."))))

page("control-panel", "The control panel",
     p("The", q("Control Panel"), "shows where the machine is and drives it by hand. Its pages are",
       q("Home"), ",", q("Jog"), ",", q("Auto"), "and", q("MDI"), "; no page changes while a program runs."),
     ("readout", "Readout and status",
      p("The axis readout shows the position;", q("Switch between machine and program position display"),
        "changes between them. Below are the feed and spindle (" + q("Current Programmed Feedrate") + ",",
        q("Current Actual Feedrate") + ") and the", q("Machine Status") + ".")),
     ("home", "Home",
      p(q("Home All") + " (" + q("Home all axes") + ") or one axis at a time (" + q("Home the X Axis") + ",",
        q("Home the Y axis") + ",", q("Home the Z axis") + "). Home a real machine before running a program.")),
     ("jog", "Jog",
      p("Move an axis with its + and - buttons or the jog keys (" + link("axis-keys.html", "Axis Key Definition") +
        "). The feed knob sets the speed;", q("Inc"), "moves a set step per press.") +
      messages(("Cannot JOG machine - feedrate override is 0% !", "Turn the feed knob up."),
               ("X Positive Limit Reached", "The axis reached its end of travel (the same for every axis and "
                "both directions): jog it back the other way."))),
     ("auto", "Auto",
      p("The program runs from here:", q("Run"), ",", q("Pause"), ",", q("Stop"), "and", q("Rewind") + ".",
        q("Turbo Mode") + " draws the simulation less often.", q("Material Override Mode - Automatically adjust program for different materials"),
        "uses the feeds and speeds of the material chosen in", q("Choose Material:") + ".")),
     ("mdi", "MDI",
      p(q("Manual M code entry") + ":", q("Perform M code Functions"), "runs an M code;", q("Perform a tool change"),
        "changes the tool;", q("Turn Coolant on or Off"), "switches the coolant.")))

page("toolbar-setup", "ToolBar Setup",
     p(q("ToolBar Setup") + " lists the toolbars and their buttons. Select a button and tick", q("Hidden"),
       "to hide it;", q("Show All"), "shows every button again."),
     ("save", "Saving a layout",
      p(q("Save"), "keeps the layout; its menu saves it as", q("Main Default"), ",", q("Level 1 Default"), ",",
        q("Level 2 Default"), "or", q("Level 3 Default") + ".", q("Close"), "closes the window.") +
      messages(("Cannot write to:", "The settings file is read-only: check its permissions."))))

page("menu-tools", "Configure Utilities",
     p(q("Configure Utilities") + " lists the programs of the", q("Utilities"), "menu."),
     ("controls", "Controls",
      ul(q("Add...") + " and " + q("Edit...") + " open " + q("Utility Properties") + ": its " + q("Title:") + ", " +
         q("Program:") + ", " + q("Parameters:") + ", " + q("Working dir:") + " and " + q("Show on toolbar:") + ".",
         q("Delete") + " removes one after " + q("Delete the item entitled ") + " is confirmed.",
         q("Search...") + " (" + q("Search for installed Morvane compatible applications") + ") looks for them on the disks.",
         q("Close") + " closes the window.")))

page("block-wizard", "The block wizard",
     p("The block wizard writes one G or M block into the editor from a form: choose the code, fill in its",
       "words, and the wizard inserts the line. Press F1 in the wizard for the code's page in the",
       link("../Mill/contents.html", "programming help") + "."),
     ("header", "Header Wizard",
      p(q("Header Wizard") + " writes the comment lines that start a program:", q("Author:"), ",", q("Date:"), ",",
        q("Description:"), ", the", q("Units"), "(" + q("Metric") + " or", q("Inch") + ") and the",
        q("Billet Definition") + ".")),
     ("unsupported", "Codes that are not supported",
      p("A code the machine does not run is shown as, for example,", q("G20 Not Supported") + ".")))

page("editor", "The editor",
     p("The", q("Editor"), "and the", q("Modern Editor"), "hold one NC program each, colour its words and run",
       "it from the caret. Choose them in the", q("Source"), "menu. F1 opens this page; Ctrl+F1 opens the",
       link("../Mill/contents.html", "programming help"), "of the G or M code on the caret's line."),
     ("editor-menu", "The Editor menu",
      p(q("Editor") + " holds", q("Hi Light"), ",", q("Show Normal"), ", the", q("Edit"), ",", q("Search"), ",",
        q("Modify"), "and", q("Preferences"), "menus and", q("Printer Setup..."), "and", q("Print...") + ".")),
     ("hi-light", "Hi Light",
      p("Highlights every word of one letter (X, Y, Z, F, ...).", q("Show Normal"), "ends it.")),
     ("edit-menu", "Edit",
      p(q("Undo") + ",", q("Redo") + ",", q("Cut") + ",", q("Copy") + ",", q("Paste"), "and", q("Select All") + ".")),
     ("search-menu", "Search",
      p(q("Find...") + ",", q("Goto Line Number..."), "and", q("Check Syntax") + ".")),
     ("find", "Find", p(q("Find...") + " (Ctrl+F) looks for a text; F3 finds the next one.")),
     ("goto-line", "Goto Line Number",
      p(q("Enter Line number") + " and the caret goes to that line.")),
     ("check-syntax", "Check Syntax",
      p("Reads the program as the machine would and stops at the first line with an error, naming it. Correct",
        "the line and check again.")),
     ("modify", "Modify",
      p("Changes many lines at once; see", link("editor-tools.html", "Editing many lines") + ".")),
     ("preferences-menu", "Preferences",
      ul(q("Font..."), q("Background Colour..."),
         q("Colour Formatting") + ": colours the words of the program by their letter.",
         q("Colour Format Options...") + ": the " + link("editor-tools.html#colour-preferences", "Colour Preferences") + ".",
         q("Choose Format File...") + " and " + q("Save Format File...") + " load and keep the colours and fonts.")),
     ("messages", "Messages",
      messages(("The file is large do you wish to turn Colour Formatting off?", "Yes makes a large program quick to edit."),
               ("Save alterations?", "Yes keeps your changes, No drops them, Cancel goes back to the editor."))))

page("editor-tools", "Editing many lines",
     p("The", q("Modify"), "menu of the editor changes every line of the program, or the selected lines, in one",
       "step that", q("Undo"), "takes back."),
     ("alter-values", "Altering values",
      p("The", q("Change "), "dialog alters one kind of value:", q("Alter all feed rates by %"), ",",
        q("Alter all spindle speeds by %"), ", the X, Y or Z values, or only values at a given value.")),
     ("case", "Letter case",
      p(q("Change to UpperCase"), "and", q("Change to LowerCase") + ".")),
     ("padding", "Padding tokens",
      p(q("Add Padding Token...") + " and", q("Remove Padding Token...") + ":", q("Enter Padding Token(s) below"),
        "(for example a space between the words).")),
     ("line-end", "Line end tokens",
      p(q("Append Line End Token...") + " and", q("Remove Line End Token...") + ":", q("Enter Line End Token(s) below") +
        ". Escape stops a long run (" + q("Press ESC, to stop line end token removal.") + ").")),
     ("line-numbering", "Line Numbering",
      p(q("Start Number") + ",", q("Numbering Increment") + ",", q("Minimum number length (eg 3 = 001)"), "and",
        q("Numbering Token"), "(usually N);", q("Remove Numbering"), "takes the numbers away.", q("OK"),
        "is available once a token is given.")),
     ("colour-preferences", "Colour Preferences",
      p("The colour and style of each kind of word when", q("Colour Formatting"), "is on.", q("OK"), "keeps them.")))

page("fast-editor", "The fast editor",
     p("The", q("File Input"), "window is the", q("Fast Editor") + ": it shows a large program a screenful at a",
       "time, so that even a very long program edits and runs quickly."),
     ("controls", "Controls",
      ul(q("Freeze") + ": " + q("Stops editor updating - use to speed up large programs and simulations") + ".",
         "The question-mark button: click it, then click a line for the help of its G or M code.",
         q("Help") + " (" + q("Get help about this item") + ") opens this page.",
         q(" L:") + " and " + q(" of") + " show the line and the number of lines.")),
     ("edit-menu", "The Edit menu",
      ul(q("Undo (Ctrl-Z)"), q("Find (Ctrl-F)"), q("Replace (Ctrl-R)"),
         q("Preferences...") + " with " + q("Color Scheme ...") + ": " + q("Black on White") + ", " + q("Black on Khaki") +
         ", " + q("White on Blue") + " or " + q("Yellow on Black") + ".")),
     ("messages", "Messages",
      messages(("Could not write to file:", "The program's folder is read-only or the disk is full: save it elsewhere with Save As."))))

page("messages", "Messages",
     p("Messages Cutvane6 may show, and what to do about each."),
     ("files-missing", "\"WARNING - The following File(s) are not present\"",
      p("Files the machine or the program needs are missing; the list names them. Reinstall the machine's files",
        "or read them from a machine disk with", q("Read Machine Disk...") + ".")),
     ("help", "Help that cannot be opened",
      p(q("Help topic ... could not be opened."), "means that no help page answers that window; the rest of",
        "the program is not affected.")),
     ("list", "Other messages",
      messages(("Your Datum positions are not set", "See " + link("set-datum.html#not-set", "datums not set") + "."),
               ("Could not connect to Machine !", "See " + link("connect-controller.html#problems", "Machine Connection Problem") + "."),
               ("Cannot JOG machine - feedrate override is 0% !", "Turn the feed knob up."),
               ("Cannot open", "The file named is missing beside the program."))))

MAIN = ("Cutvane6", "Cutvane CNC Milling",
        p("Cutvane6 controls and simulates CNC milling machines and routers: it runs G-code programs on a",
          "simulated machine or a real one, edits them, and makes them from drawings and PCB files.") +
        p("Programming words and codes are in", link("../Mill/contents.html", "CNC Programming") + "."),
        PAGES)
