#!/usr/bin/env python3
"""Writes the source folders of the gantry router models (Machine.txt, meshes, version.txt).

Run from this folder after changing a router's sizes: python3 routers.py
Scene axes: X right, Y up, Z towards the viewer; millimetres. Machine X moves the carriage along the
beam, machine Y the gantry along the rails, machine Z the head; home is at the plus ends (right,
back, top) and the travel runs into negative co-ordinates.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def fmt(v):
    v = round(v, 3)
    return str(int(v)) if v == int(v) else str(v)


def facet(out, a, b, c):
    ux, uy, uz = (b[i] - a[i] for i in range(3))
    vx, vy, vz = (c[i] - a[i] for i in range(3))
    n = (uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx)
    l = math.sqrt(sum(x * x for x in n)) or 1
    out.append("  facet normal %s %s %s\n    outer loop\n" % tuple(fmt(x / l) for x in n))
    for p in (a, b, c):
        out.append("      vertex %s %s %s\n" % tuple(fmt(x) for x in p))
    out.append("    endloop\n  endfacet\n")


def prism(out, outline, x0, x1):
    """An outline in the (z, y) plane (counter-clockwise seen from +X) extruded from x0 to x1."""
    n = len(outline)
    for i in range(1, n - 1):  # fan caps
        a, b, c = outline[0], outline[i], outline[i + 1]
        facet(out, (x1, a[1], a[0]), (x1, b[1], b[0]), (x1, c[1], c[0]))
        facet(out, (x0, a[1], a[0]), (x0, c[1], c[0]), (x0, b[1], b[0]))
    for i in range(n):
        a, b = outline[i], outline[(i + 1) % n]
        facet(out, (x0, a[1], a[0]), (x0, b[1], b[0]), (x1, b[1], b[0]))
        facet(out, (x0, a[1], a[0]), (x1, b[1], b[0]), (x1, a[1], a[0]))


def lathe(out, profile, slices=24):
    """A solid of revolution about Y from (radius, y) pairs running from the bottom to the top."""
    for s in range(slices):
        t0, t1 = 2 * math.pi * s / slices, 2 * math.pi * (s + 1) / slices
        for (r0, y0), (r1, y1) in zip(profile, profile[1:]):
            p = [(r0 * math.cos(t), y0, -r0 * math.sin(t)) for t in (t0, t1)]
            q = [(r1 * math.cos(t), y1, -r1 * math.sin(t)) for t in (t0, t1)]
            if r0 > 0:
                facet(out, p[0], p[1], q[1])
            if r1 > 0:
                facet(out, p[0], q[1], q[0])
        # bottom and top caps
        rb, yb = profile[0]
        rt, yt = profile[-1]
        if rb > 0:
            facet(out, (0, yb, 0), (rb * math.cos(t1), yb, -rb * math.sin(t1)), (rb * math.cos(t0), yb, -rb * math.sin(t0)))
        if rt > 0:
            facet(out, (0, yt, 0), (rt * math.cos(t0), yt, -rt * math.sin(t0)), (rt * math.cos(t1), yt, -rt * math.sin(t1)))


def write_stl(folder, name, build):
    out = ["solid %s\n" % name.lower()]
    build(out)
    out.append("endsolid %s\n" % name.lower())
    with open(os.path.join(folder, name + ".stl"), "w") as f:
        f.write("".join(out))


class Tree:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def open(self, name, cls, **props):
        pad = "  " * self.depth
        self.lines.append("%sobject %s: %s\n" % (pad, name, cls))
        for k, v in props.items():
            k = k.replace("__", ".")
            if isinstance(v, str) and not v.startswith("["):
                v = "'%s'" % v if k.endswith("LibMaterialName") or k == "AnchorName" else v
            elif isinstance(v, bool):
                v = "True" if v else "False"
            elif not isinstance(v, str):
                v = fmt(v)
            self.lines.append("%s  %s = %s\n" % (pad, k, v))
        self.depth += 1

    def movement(self, paths):
        pad = "  " * self.depth
        self.lines.append("%sMovement = <\n" % pad)
        for i, (name, nodes) in enumerate(paths):
            self.lines.append("%s  item\n%s    Name = '%s'\n%s    Nodes = <\n" % (pad, pad, name, pad))
            for j, (x, y, z, speed) in enumerate(nodes):
                self.lines.append("%s      item\n" % pad)
                for k, v in (("X", x), ("Y", y), ("Z", z)):
                    if v != 0:
                        self.lines.append("%s        %s = %s\n" % (pad, k, fmt(v)))
                self.lines.append("%s        Speed = %s\n" % (pad, fmt(speed)))
                self.lines.append("%s      end%s\n" % (pad, ">" if j == len(nodes) - 1 else ""))
            self.lines.append("%s  end%s\n" % (pad, ">" if i == len(paths) - 1 else ""))

    def close(self):
        self.depth -= 1
        self.lines.append("%send\n" % ("  " * self.depth))

    def leaf(self, name, cls, **props):
        self.open(name, cls, **props)
        self.close()


def router(folder, tx, ty, tz, table_x, table_y, changer, version="1.0.0.0", pots=8, tc=(-10, -10)):
    folder = os.path.join(HERE, folder)
    os.makedirs(folder, exist_ok=True)
    top = 100.0                      # table top
    clear = 10.0                     # the holder over the table at the bottom of Z
    holder_home = top + tz + clear   # holder height at Z home
    spindle_fwd = 200.0              # holder in front of the gantry's centre line (clears a changer)
    x_home = tx / 2                  # carriage at home: right end of the travel over the table centre
    z_home = -ty / 2                 # the holder's scene Z at Y home (the back)
    gantry_z0 = z_home - spindle_fwd
    half_w = max(table_x, tx) / 2 + 40        # rails outside the table
    beam_y = holder_home + 80        # carriage and beam centre height
    rail_front = max(max(table_y, ty) / 2 + 20, z_home + ty - spindle_fwd + 110)
    rail_back = gantry_z0 - 110
    frame_d = rail_front - rail_back + 40
    frame_zc = (rail_front + rail_back) / 2
    motor_len = 200.0

    t = Tree()
    t.open("Machines", "TGLCube", Parts="[]", CubeWidth=1, CubeHeight=1, CubeDepth=1)
    t.leaf("Frame", "TGLCube", Material__LibMaterialName="GrayPaint", Position__Y=30, Position__Z=frame_zc,
           CubeWidth=2 * half_w + 100, CubeHeight=60, CubeDepth=frame_d)
    t.leaf("Table", "TGLCube", Material__LibMaterialName="Aluminium", Position__Y=top - 20,
           CubeWidth=max(table_x, tx), CubeHeight=40, CubeDepth=max(table_y, ty))
    for i, side in ((1, -1), (2, 1)):
        t.leaf("Rail%d" % i, "TGLCube", Material__LibMaterialName="Steel", Position__X=side * half_w,
               Position__Y=top, Position__Z=frame_zc, CubeWidth=40, CubeHeight=80, CubeDepth=frame_d - 40)
    t.open("WorkArea", "TGLCube", TagFloat=0.024, Parts="[]", Material__LibMaterialName="MDF",
           Position__Y=top + tz / 2, CubeWidth=max(table_x, tx), CubeHeight=tz, CubeDepth=max(table_y, ty))
    t.close()
    # Y: the gantry runs towards the viewer as Y goes negative.
    t.open("Gantry", "TGLDummyCube", TagFloat=0.23, Position__Z=gantry_z0, CubeSize=10)
    for i, side in ((1, -1), (2, 1)):
        t.leaf("GantrySide%d" % i, "TSTLMesh", Material__LibMaterialName="CreamPaint",
               Position__X=side * half_w)
    t.leaf("Beam", "TGLCube", Material__LibMaterialName="CreamPaint", Position__Y=beam_y,
           CubeWidth=2 * half_w, CubeHeight=100, CubeDepth=80)
    # X: the carriage runs along the front of the beam.
    t.open("Carriage", "TGLCube", TagFloat=0.12, Material__LibMaterialName="BluePaint", Position__X=x_home,
           Position__Y=beam_y, Position__Z=(40 + spindle_fwd - 60) / 2, CubeWidth=150, CubeHeight=170,
           CubeDepth=spindle_fwd - 100)
    # Z: the head plate carries the spindle motor.
    t.open("Head", "TGLCube", TagFloat=0.32, Material__LibMaterialName="BluePaint", Position__Y=10,
           Position__Z=(spindle_fwd - 50) - (40 + spindle_fwd - 60) / 2, CubeWidth=110, CubeHeight=220, CubeDepth=20)
    t.open("Motor", "TSTLMesh", Material__LibMaterialName="WhitePaint", Position__Y=holder_home - beam_y - 10,
           Position__Z=50)
    t.leaf("ToolHolder", "TGLDummyCube", TagFloat=0.03, CubeSize=10, VisibleAtRunTime=False)
    t.close()
    t.close()
    t.close()
    t.close()  # Gantry

    # Tool changers.
    hx, hz = x_home + tc[0], z_home - tc[1]  # holder at the tool change position
    if changer == "carousel":
        radius = 60.0
        park = (half_w + 200, holder_home, hz)
        inside = (hx + radius, holder_home, hz)
        down = (inside[0], holder_home - 60, hz)
        # The slide runs from over the carousel's middle, in under the spindle, out to the post.
        post_x = park[0] + radius + 50
        t.leaf("ChangerSlide", "TGLCube", Material__LibMaterialName="Steel", Position__X=(inside[0] - 20 + post_x) / 2,
               Position__Y=holder_home + 45, Position__Z=hz, CubeWidth=post_x - inside[0] + 20, CubeHeight=16,
               CubeDepth=40)
        t.leaf("ChangerPost", "TGLCube", Material__LibMaterialName="GrayPaint", Position__X=post_x,
               Position__Y=(holder_home + 45) / 2, Position__Z=hz, CubeWidth=40, CubeHeight=holder_home + 45,
               CubeDepth=40)
        t.open("ToolChanger", "TGLDummyCube", TagFloat=0.051, Position__X=park[0], Position__Y=park[1],
               Position__Z=park[2], CubeSize=10)
        # In under the spindle, down off the tool, (the carousel turns) up onto the new tool, out.
        t.movement([("In", [(*park, 150), (*inside, 150)]),
                    ("Down", [(*inside, 100), (*down, 100)]),
                    ("Up", [(*down, 100), (*inside, 100)]),
                    ("Out", [(*inside, 150), (*park, 150)])])
        t.leaf("Hanger", "TGLCube", Material__LibMaterialName="Steel", Position__Y=25, CubeWidth=30,
               CubeHeight=40, CubeDepth=30)
        t.open("Carousel", "TGLCylinder", TagFloat=0.061, Material__LibMaterialName="BlackPaint",
               BottomRadius=radius + 20, TopRadius=radius + 20, Height=8, Slices=32)
        # Loading turns the carousel by one pocket a tool number, so pocket n faces the spindle (-X) at
        # a turn of n pockets.
        for k in range(pots):
            a = 2 * math.pi * (k + 1) / pots
            t.leaf("Pocket%d" % (k + 1), "TGLCylinder", Material__LibMaterialName="GreenPaint",
                   Position__X=-radius * math.cos(a), Position__Z=-radius * math.sin(a), BottomRadius=20,
                   TopRadius=20, Height=14, Slices=16)
        t.close()
        t.close()
    elif changer == "rack":
        # A fixed rack of pots along Y at the left of the table; the machine fetches its tools itself.
        x = -tx / 2 + 20
        z0 = -ty / 2 + 60
        t.open("ToolChanger", "TGLDummyCube", TagFloat=0.05, Position__X=x, Position__Y=holder_home - 100,
               Position__Z=z0, CubeSize=10)
        t.open("ToolRack", "TGLCube", TagFloat=0.06, Material__LibMaterialName="BlackPaint",
               Position__Z=40 * (pots - 1) / 2, CubeWidth=50, CubeHeight=10, CubeDepth=40 * pots)
        for k in range(pots):
            t.leaf("Pot%d" % (k + 1), "TGLDummyCube", Position__Z=40 * k - 40 * (pots - 1) / 2, CubeSize=10,
                   VisibleAtRunTime=False)
        t.close()
        t.close()
        t.leaf("RackLeg", "TGLCube", Material__LibMaterialName="GrayPaint", Position__X=x,
               Position__Y=(top + holder_home - 105) / 2, Position__Z=z0 + 40 * (pots - 1) / 2,
               CubeWidth=30, CubeHeight=holder_home - 105 - top, CubeDepth=30)
    else:
        # Manual change: the tools wait on a tray at the front right of the frame.
        t.open("ToolChanger", "TGLDummyCube", TagFloat=0.05, Position__X=half_w + 20,
               Position__Y=70, Position__Z=rail_front - 30, CubeSize=10)
        t.open("ToolTray", "TGLCube", TagFloat=0.06, Material__LibMaterialName="BlackPaint", CubeWidth=60,
               CubeHeight=10, CubeDepth=40)
        t.leaf("Pocket1", "TGLDummyCube", Position__Y=60, CubeSize=10, VisibleAtRunTime=False)
        t.close()
        t.close()
    t.close()  # Machines
    with open(os.path.join(folder, "Machine.txt"), "w") as f:
        f.write("".join(t.lines))
    with open(os.path.join(folder, "version.txt"), "w") as f:
        f.write(version + "\n")

    # Gantry side: a plate in the YZ plane, foot on the rail, narrowing to the beam.
    foot = top + 40
    side = [(-110, foot), (110, foot), (45, beam_y + 50), (-45, beam_y + 50)]
    write_stl(folder, "GANTRYSIDE", lambda out: prism(out, side, -15, 15))
    # Spindle motor: the body, its cap and the nose, from the holder up.
    write_stl(folder, "MOTOR", lambda out: lathe(out, [(0, 0), (14, 0), (22, 18), (40, 30),
                                                          (40, motor_len - 10), (30, motor_len), (0, motor_len)]))


router("Router4100", 600, 400, 150, 700, 440, "carousel")
router("Router7700", 800, 500, 150, 900, 540, "rack")
router("PanelRouter", 250, 150, 120, 360, 130, "tray")
